#pragma once
// The progress callback a long operation reports through. Messages are short texts:
// "Reset:N" starts again with N steps, "Update:K" advances by K, a bare number advances by
// that number. The steps reach the browser through the session's progress window while the
// operation is still running, a few times a second at most, the last one always.
#include <memory>
#include <string>

namespace ui {
class Progress;
}

class TMyCallBack_ {
 public:
  // Takes over the progress window (one is made when none is given) and sets it to 0.
  TMyCallBack_();
  explicit TMyCallBack_(std::unique_ptr<ui::Progress> pBar);
  ~TMyCallBack_();
  TMyCallBack_(const TMyCallBack_&) = delete;
  TMyCallBack_& operator=(const TMyCallBack_&) = delete;

  // One message of the operation. A count that is not a whole number moves nothing
  // (a malformed message never ends the operation that sent it).
  void Execute(const std::string& pData);

  int Position() const { return pos_; }
  int Max() const { return max_; }
  ui::Progress& Bar() { return *bar_; }

 private:
  std::unique_ptr<ui::Progress> bar_;
  int pos_ = 0;
  int max_ = 0;
};
