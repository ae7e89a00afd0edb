#pragma once
// Catches what the routines show when no browser session is current: the ui layer then
// writes each message box to the server log, which this fixture reads back.
#include <string>
#include <vector>

#include "platform/ui/Log.h"

class RefusalCapture {
 public:
  RefusalCapture() {
    ui::SetLogSink([this](const std::string& line) { lines_.push_back(line); });
  }
  ~RefusalCapture() { ui::SetLogSink({}); }
  RefusalCapture(const RefusalCapture&) = delete;
  RefusalCapture& operator=(const RefusalCapture&) = delete;

  // True when an error box (or, with kind "info", an information box) showed exactly text.
  bool shown(const std::string& text, const std::string& kind = "error") const {
    for (const auto& l : lines_)
      if (l == "[" + kind + "] " + text) return true;
    return false;
  }
  std::size_t count() const { return lines_.size(); }
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};
