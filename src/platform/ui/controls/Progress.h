#pragma once
// The progress callback object long operations report through. Each step is pushed to the
// browser at once (the operation is still running in the session's event); without a
// current session, steps are dropped.
#include <string>

namespace ui {

class Session;

class Progress {
 public:
  explicit Progress(std::string caption = {});
  ~Progress();  // closes the progress window
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void step(int position, int max, const std::string& text = {});
  void done();
  int position() const { return pos_; }

 private:
  Session* session_;
  int id_;
  int pos_ = 0;
  std::string caption_;
  bool done_ = false;
};

}  // namespace ui
