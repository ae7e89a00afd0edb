#pragma once
// What a user reads when reading or writing data failed on an exception no check of the
// screen caught: a dataset's own refusal (a field's value, a record changed by another
// user) in the session's language as the dataset words it; anything the database or the
// program said is logged with the statement, and the user reads in the session's language
// that the data could not be opened (reading) or saved (writing). Never the database's
// text, an exception's name or a statement.
#include <exception>
#include <string>

namespace ui {
class Form;
}

enum class TDataAccess { Reading, Writing };

std::string FailureText(const std::exception& Error, const std::string& Sql, TDataAccess Access);
// FailureText in the error box; the event carries on.
void ShowFailure(ui::Form* Owner, const std::exception& Error, const std::string& Sql = {},
                 TDataAccess Access = TDataAccess::Reading);
