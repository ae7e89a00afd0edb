#pragma once
#include <functional>
#include <string>

namespace ui {

// One line to the server log. By default lines go to stderr; the program points this at
// its error log at start-up. Safe to call from any thread.
void LogLine(const std::string& line);
void SetLogSink(std::function<void(const std::string&)> sink);

}  // namespace ui
