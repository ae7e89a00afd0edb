#pragma once
// The operation log "Dravik.LOG" in the files folder: one line per call, exactly the text
// given (callers put in what they need: "Migration process started", ...). Sessions write
// it at the same time; lines are appended whole and never interleave.
#include <string>

// The log file inside a files folder ("files/" gives "files/Dravik.LOG").
std::string OperationLogFile(const std::string& filesFolder);

// Appends Text and a line end to the operation log of the given files folder, creating the
// file when missing. Throws std::system_error when the log cannot be written.
void WriteLogIn(const std::string& filesFolder, const std::string& Text);

// The same in the current session's files folder (AppPath); throws std::system_error when
// no session module is current.
void WriteLog(const std::string& Text);
