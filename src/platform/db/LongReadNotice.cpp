#include "platform/db/LongReadNotice.h"

#include <utility>

namespace db {
namespace {
thread_local ScopedLongReadNotice* innermost = nullptr;
}  // namespace

ScopedLongReadNotice::ScopedLongReadNotice(std::chrono::milliseconds after, std::function<void()> notice)
    : outer_(innermost), due_(std::chrono::steady_clock::now() + after), notice_(std::move(notice)) {
  innermost = this;
}

// Normally the innermost goes first; one ended early (its read done while an inner span
// lives on) is taken out of the chain where it stands.
ScopedLongReadNotice::~ScopedLongReadNotice() {
  if (innermost == this) {
    innermost = outer_;
    return;
  }
  for (ScopedLongReadNotice* n = innermost; n; n = n->outer_)
    if (n->outer_ == this) {
      n->outer_ = outer_;
      return;
    }
}

void ScopedLongReadNotice::give() {
  if (given_) return;
  given_ = true;
  try {
    if (notice_) notice_();
  } catch (...) {
  }
}

std::optional<std::chrono::steady_clock::time_point> LongReadNoticeDue() {
  if (!innermost || innermost->given()) return std::nullopt;
  return innermost->due();
}

void GiveLongReadNoticeIfDue() {
  if (innermost && !innermost->given() && std::chrono::steady_clock::now() >= innermost->due()) innermost->give();
}

}  // namespace db
