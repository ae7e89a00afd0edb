#pragma once
// What a thread does once its statements have kept it waiting a while: a long read (a
// report's run, a print of a whole store) shows its progress window then, while the database
// still reads, instead of leaving the person before a busy cursor until the rows are in; a
// quick read (a receipt) never shows one. The engines give the notice from inside a running
// statement (SQLite's progress handler, PostgreSQL's wait for the answer), on the
// statement's own thread, at most once per span.
#include <chrono>
#include <functional>
#include <optional>

namespace db {

class ScopedLongReadNotice {
 public:
  // `notice` is given once the span is `after` old and a statement is still running.
  ScopedLongReadNotice(std::chrono::milliseconds after, std::function<void()> notice);
  ~ScopedLongReadNotice();
  ScopedLongReadNotice(const ScopedLongReadNotice&) = delete;
  ScopedLongReadNotice& operator=(const ScopedLongReadNotice&) = delete;

  std::chrono::steady_clock::time_point due() const { return due_; }
  bool given() const { return given_; }
  void give();

 private:
  ScopedLongReadNotice* outer_;
  std::chrono::steady_clock::time_point due_;
  std::function<void()> notice_;
  bool given_ = false;
};

// For the engines: when this thread's notice falls due (none when there is none, or it was
// given), and its giving once its time has come. A notice that throws is given up quietly:
// the statement goes on.
std::optional<std::chrono::steady_clock::time_point> LongReadNoticeDue();
void GiveLongReadNoticeIfDue();

}  // namespace db
