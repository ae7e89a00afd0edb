#pragma once
// What a user reads when the database refused a statement that no check of the screen
// caught first: that nothing was saved, in the session's language. The database's own text
// and the statement go to the log only.
#include <string>

#include "platform/db/AnswerLimit.h"

namespace db {
class DatasetError;
}

namespace ui {

// Logs the database's text and the statement, and answers the message for the current
// session (English when none is current).
std::string DatabaseFailureText(const std::string& databaseText, const std::string& sql);
// The same for data a screen could not read (a list, a picker, a record to edit): that the
// data could not be opened, in the session's language; the text and the statement logged.
std::string DatabaseReadFailureText(const std::string& databaseText, const std::string& sql);
// What a user reads when the database gave no answer in time or could not be reached (see
// db::Silence): that nothing was saved (or, when the commit was under way, that whether it
// was kept shows once the database answers), in the session's language.
std::string DatabaseSilenceText(db::Silence silence);
// A dataset's refusal as the user reads it: its own text in the session's language, or, when
// the database refused, the failure to read or to save (the database's text logged).
std::string DatasetErrorText(const db::DatasetError& e);

}  // namespace ui
