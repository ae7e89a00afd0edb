/*
 * Pushes the progress of a long operation to the browser. step stores the newest state and sends
 * it when enough time has passed; flush sends a state still held back, and done flushes before it
 * sends the closing message.
 */
#include "platform/ui/controls/Progress.h"

#include <atomic>

#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"

namespace ui {

namespace {
std::atomic<int> progressIds{0};
}

Progress::Progress(std::string caption) : Progress(std::move(caption), [] { return std::chrono::steady_clock::now(); }) {}

Progress::Progress(std::string caption, Clock clock)
    : session_(Session::current()), id_(++progressIds), caption_(std::move(caption)), clock_(std::move(clock)) {}

Progress::~Progress() {
  try {
    // An exception must not leave a destructor: during stack unwinding it would end the program.
    done();
  } catch (...) {
  }
}

void Progress::step(int position, int max, const std::string& text) {
  pos_ = position;
  max_ = max;
  text_ = text;
  if (!session_ || done_) return;
  held_ = true;
  const auto now = clock_();
  // With steps at 0, 100, 200 and 260 ms, the first and the last are sent and the two between are
  // held.
  if (sentAny_ && now - lastSent_ < kEvery) return;
  lastSent_ = now;
  send();
}

void Progress::flush() {
  if (held_ && session_ && !done_) send();
}

void Progress::send() {
  held_ = false;
  sentAny_ = true;
  const int id = id_;
  session_->pushNow([&](Writer& w) {
    w.prop("op", "progress");
    w.prop("id", id);
    w.prop("caption", caption_);
    w.prop("pos", pos_);
    w.prop("max", max_);
    w.prop("text", text_);
    w.prop("done", false);
  });
}

void Progress::done() {
  if (done_) return;
  // Must come before done_ is set, because flush sends nothing once it is.
  flush();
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
