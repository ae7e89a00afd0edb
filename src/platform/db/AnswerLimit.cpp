#include "platform/db/AnswerLimit.h"

namespace db {
namespace {
thread_local std::optional<std::chrono::milliseconds> current;
}

ScopedAnswerLimit::ScopedAnswerLimit(std::chrono::milliseconds limit) : before_(current) { current = limit; }

ScopedAnswerLimit::~ScopedAnswerLimit() { current = before_; }

std::optional<std::chrono::milliseconds> AnswerLimit() { return current; }

}  // namespace db
