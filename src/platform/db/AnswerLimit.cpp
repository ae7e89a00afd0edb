/*
 * Keeps, for each thread, the answer limit in force and the number of the span that set it.
 * ScopedAnswerLimit swaps both in and puts the earlier pair back, so nested limits must end in
 * reverse order on their own thread. The event limit is one value for the whole process.
 */
#include "platform/db/AnswerLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace db {
namespace {
thread_local std::optional<std::chrono::milliseconds> current;
thread_local std::uint64_t currentSpan = 0;
std::atomic<std::uint64_t> spans{0};

constexpr std::chrono::milliseconds kEventDefault{5000};

long long fromEnvironment() {
  const char* v = std::getenv("KESTRUM_ANSWER_LIMIT_MS");
  // Unset, empty, non-positive or partly numeric text counts as no setting: "250" gives 250,
  // "250ms" gives 0.
  if (!v || !*v) return 0;
  char* end = nullptr;
  const long long ms = std::strtoll(v, &end, 10);
  return end && *end == '\0' && ms > 0 ? ms : 0;
}

std::atomic<long long>& eventLimit() {
  // The environment is read once, at first use; later only SetEventAnswerLimit changes the value.
  static std::atomic<long long> ms{[] {
    const long long env = fromEnvironment();
    return env > 0 ? env : static_cast<long long>(kEventDefault.count());
  }()};
  return ms;
}
}  // namespace

ScopedAnswerLimit::ScopedAnswerLimit(std::chrono::milliseconds limit) : before_(current), beforeSpan_(currentSpan) {
  // An inner limit replaces the outer one, even when it is longer.
  current = limit;
  currentSpan = ++spans;
}

ScopedAnswerLimit::~ScopedAnswerLimit() {
  current = before_;
  currentSpan = beforeSpan_;
}

bool Unanswered(std::string_view failureText) {
  for (std::string_view said : {"no answer from the database server", "The database server cannot be reached",
                                "The connection to the database server was lost"})
    if (failureText.find(said) != std::string_view::npos) return true;
  return false;
}

namespace {
// Shared by Overran and OverranText, so that what one writes the other recognises.
constexpr std::string_view kOverran = "The statement ran past the answer limit";
}  // namespace

bool Overran(std::string_view failureText) { return failureText.find(kOverran) != std::string_view::npos; }

std::string OverranText(std::string_view engineWords) {
  const auto limit = current;
  std::string text(kOverran);
  text += " of " + std::to_string(limit ? limit->count() : 0) + " ms and was stopped";
  if (!engineWords.empty()) text += ": " + std::string(engineWords);
  return text;
}

std::chrono::milliseconds ServerStatementLimit() {
  if (!current) return std::chrono::milliseconds(0);
  // 5000 ms gives 4500, 100 gives 80 and 20000 gives 19000. A limit of 15 would fall to -5, so the
  // result is held at 1, because 0 means unlimited.
  const auto margin = std::clamp(*current / 10, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
  return std::max(*current - margin, std::chrono::milliseconds(1));
}

std::optional<std::chrono::milliseconds> AnswerLimit() { return current; }

std::uint64_t AnswerSpan() { return currentSpan; }

std::chrono::milliseconds EventAnswerLimit() { return std::chrono::milliseconds(eventLimit().load()); }

void SetEventAnswerLimit(std::chrono::milliseconds limit) { eventLimit() = limit.count() > 0 ? limit.count() : 1; }

std::chrono::milliseconds LongWorkAnswerLimit() {
  // The twelvefold limit wins only above 50 seconds: 5 seconds gives ten minutes, 60 gives twelve.
  return std::max(std::chrono::milliseconds(std::chrono::minutes(10)), 12 * EventAnswerLimit());
}

}  // namespace db
