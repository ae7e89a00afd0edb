#pragma once
#include <functional>
#include <string>

#include "platform/ui/Component.h"

namespace ui {

// A picture served from a file of the server (a URL the browser can load).
class Image : public Component {
 public:
  const char* type() const override { return "image"; }
  std::string Url;
  bool Stretch = false, Proportional = true;
  void writeProps(Writer& w) const override;
};

class ProgressBar : public Component {
 public:
  const char* type() const override { return "progress"; }
  int Position = 0, Max = 100;
  void writeProps(Writer& w) const override;
};

// Shows a PDF or a page by its URL.
class UrlFrame : public Component {
 public:
  const char* type() const override { return "urlframe"; }
  std::string Url;
  void writeProps(Writer& w) const override;
};

// Shows HTML given by the server.
class HtmlFrame : public Component {
 public:
  const char* type() const override { return "htmlframe"; }
  std::string Html;
  void writeProps(Writer& w) const override;
};

// While Enabled, the browser sends a tick every Interval milliseconds.
class Timer : public Component {
 public:
  Timer() { Visible = false; }
  const char* type() const override { return "timer"; }
  bool drawn() const override { return false; }
  int Interval = 1000;
  bool TimerEnabled = true;
  std::function<void()> OnTimer;
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
