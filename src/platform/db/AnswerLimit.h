#pragma once
// How long this thread waits for the database's answer to a statement. Unlimited outside any
// limit's span; a browser's event runs under the event limit (a person waits on it, so a
// database that stopped answering, paused or out of the network is told within seconds), a
// door's short exchange (the login's read of the account) may set a shorter one, and work
// that rightly runs long (a report, the stock recalculation) a longer one. A PostgreSQL
// statement that passes the limit fails and its connection is cut and made again on the next
// call; an SQLite write that waits for another connection's lock gives up at the limit.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace db {

// Why statements got no answer (see Connection::takeSilence), from the least to the most
// telling.
enum class Silence {
  None,
  Busy,          // another connection's lock was waited for until the answer limit passed
  Overran,       // the database answered, but the statement's work took longer than the limit:
                 // it was stopped there (the server reachable and the connection kept)
  Away,          // the server stopped answering within the limit, or cannot be reached
  AwayAtCommit,  // the same while the unit's commit was on its way: whether it was kept is unknown
};

class ScopedAnswerLimit {
 public:
  explicit ScopedAnswerLimit(std::chrono::milliseconds limit);
  ~ScopedAnswerLimit();
  ScopedAnswerLimit(const ScopedAnswerLimit&) = delete;
  ScopedAnswerLimit& operator=(const ScopedAnswerLimit&) = delete;

 private:
  std::optional<std::chrono::milliseconds> before_;
  std::uint64_t beforeSpan_ = 0;
};

// Whether a statement's failure text says that the server gave no answer in time or could
// not be reached (as the PostgreSQL connection words it).
bool Unanswered(std::string_view failureText);

// Whether a statement's failure text says that it was stopped because its work ran past the
// answer limit in force (see OverranText), the database being otherwise reachable.
bool Overran(std::string_view failureText);
// The failure text of a statement stopped at the limit in force: `engineWords` are what the
// database said of it (kept for the log).
std::string OverranText(std::string_view engineWords);

// How long the server itself lets a statement run under the limit in force, so that it stops
// the statement and says so before the connection gives up waiting and cuts it: a
// tenth less, but no more than a second and no less than 20 ms less. Unlimited (0) outside
// any limit.
std::chrono::milliseconds ServerStatementLimit();

// The limit in force on this thread, if any.
std::optional<std::chrono::milliseconds> AnswerLimit();
// A number that stands for the innermost limit's span on this thread, different for every
// span the process ever opened; 0 outside any. A connection that found its server gone
// within a span does not try it again in that span: the rest of the event fails at once.
std::uint64_t AnswerSpan();

// The limit of a browser's event: five seconds unless the environment's
// KESTRUM_ANSWER_LIMIT_MS says otherwise (tests make it short) or a test sets it.
std::chrono::milliseconds EventAnswerLimit();
void SetEventAnswerLimit(std::chrono::milliseconds limit);
// The limit of work that rightly runs long (reports, recalculation): ten minutes, or twelve
// times the event limit when that is longer.
std::chrono::milliseconds LongWorkAnswerLimit();

}  // namespace db
