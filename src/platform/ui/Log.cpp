#include "platform/ui/Log.h"

#include <iostream>
#include <mutex>

namespace ui {

namespace {
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::string&)>& logSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void LogLine(const std::string& line) {
  std::lock_guard lk(logMutex());
  if (logSink()) {
    try {
      logSink()(line);
      return;
    } catch (...) {
      // fall through to stderr: a broken log must not break the caller
    }
  }
  std::cerr << line << '\n';
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lk(logMutex());
  logSink() = std::move(sink);
}

}  // namespace ui
