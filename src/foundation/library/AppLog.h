#pragma once
// The program log ("Kestrum.LOG" beside the program): one line per call,
// appended. Sessions write at the same time, so lines are written whole under
// a process-wide lock and never interleave.
#include <string>

// Appends text and a line break to LogFileName(). A file-system failure
// throws std::system_error to the caller.
void WriteAppLog(const std::string& text);
// The same to a given file.
void AppendLogLine(const std::string& fileName, const std::string& text);
