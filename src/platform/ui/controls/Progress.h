#pragma once
// The progress callback object long operations report through. Steps go to the browser
// while the operation is still running in the session's event, but at a steady pace: at
// most one update every kEvery, whatever the caller reports (a task of a million rows may
// step once per row), and the last state reported always reaches the browser before the
// window closes. Without a current session, steps are dropped.
#include <chrono>
#include <functional>
#include <string>

namespace ui {

class Session;

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The least time between two updates sent: a few a second.
  static constexpr std::chrono::milliseconds kEvery{250};

  explicit Progress(std::string caption = {});
  // The pace measured on `clock` instead of the steady clock.
  Progress(std::string caption, Clock clock);
  ~Progress();  // sends the last state held back and closes the progress window
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void step(int position, int max, const std::string& text = {});
  // Sends the last state reported, when it was held back.
  void flush();
  void done();
  int position() const { return pos_; }

 private:
  void send();

  Session* session_;
  int id_;
  std::string caption_;
  Clock clock_;
  int pos_ = 0;
  int max_ = 0;
  std::string text_;
  bool held_ = false;  // the state above has not been sent yet
  bool sentAny_ = false;
  std::chrono::steady_clock::time_point lastSent_{};
  bool done_ = false;
};

}  // namespace ui
