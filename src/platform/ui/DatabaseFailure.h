#pragma once
// What a user reads when the database refused a statement that no check of the screen
// caught first: that nothing was saved, in the session's language. The database's own text
// and the statement go to the log only.
#include <string>

namespace ui {

// Logs the database's text and the statement, and answers the message for the current
// session (English when none is current).
std::string DatabaseFailureText(const std::string& databaseText, const std::string& sql);
// The same for data a screen could not read (a list, a picker, a record to edit): that the
// data could not be opened, in the session's language; the text and the statement logged.
std::string DatabaseReadFailureText(const std::string& databaseText, const std::string& sql);

}  // namespace ui
