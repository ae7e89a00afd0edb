#pragma once
// The failure-reporting convention of Messages.h for a statement that only read (a report's
// data, a sum the screen shows, a record to check): the user reads that the data could not
// be read, in the session's language; the database's text and the statement go to the log.
// Then the silent abort.
#include <string>

namespace ui {
class Form;
}

[[noreturn]] void RaiseDatabaseReadError(const std::string& DatabaseText, const std::string& Sql,
                                         ui::Form* Form = nullptr);
