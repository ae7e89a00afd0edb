#include "platform/ui/controls/Progress.h"

#include <atomic>

#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"

namespace ui {

namespace {
std::atomic<int> progressIds{0};
}

Progress::Progress(std::string caption)
    : session_(Session::current()), id_(++progressIds), caption_(std::move(caption)) {}

Progress::~Progress() {
  try {
    done();
  } catch (...) {
  }
}

void Progress::step(int position, int max, const std::string& text) {
  pos_ = position;
  if (!session_ || done_) return;
  const int id = id_;
  const std::string& cap = caption_;
  session_->pushNow([&](Writer& w) {
    w.prop("op", "progress");
    w.prop("id", id);
    w.prop("caption", cap);
    w.prop("pos", position);
    w.prop("max", max);
    w.prop("text", text);
    w.prop("done", false);
  });
}

void Progress::done() {
  if (done_) return;
  done_ = true;
  if (!session_) return;
  const int id = id_;
  session_->pushNow([&](Writer& w) {
    w.prop("op", "progress");
    w.prop("id", id);
    w.prop("done", true);
  });
}

}  // namespace ui
