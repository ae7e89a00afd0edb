#pragma once
// How long this thread waits for the database server's answer to a statement. Unlimited by
// default (a report may rightly take minutes); a short exchange a person waits on at a door
// (the login's read of the account) sets a limit for its span, so that a server that has
// stopped answering is told as unreachable within seconds instead of holding the screen. A
// statement that passes the limit fails, and its connection is treated as lost.
#include <chrono>
#include <optional>

namespace db {

class ScopedAnswerLimit {
 public:
  explicit ScopedAnswerLimit(std::chrono::milliseconds limit);
  ~ScopedAnswerLimit();
  ScopedAnswerLimit(const ScopedAnswerLimit&) = delete;
  ScopedAnswerLimit& operator=(const ScopedAnswerLimit&) = delete;

 private:
  std::optional<std::chrono::milliseconds> before_;
};

// The limit in force on this thread, if any.
std::optional<std::chrono::milliseconds> AnswerLimit();

}  // namespace db
