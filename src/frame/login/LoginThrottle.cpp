#include "frame/login/LoginThrottle.h"

#include <algorithm>

int TLoginThrottle::WaitSeconds(const std::string& address, Clock::time_point now) {
  std::lock_guard lk(mutex_);
  auto it = entries_.find(address);
  if (it == entries_.end() || now - it->second.last >= kForgetAfter || now >= it->second.until) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.until - now).count();
  return static_cast<int>((left + 999) / 1000);
}

int TLoginThrottle::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lk(mutex_);
  forgetQuiet(now);
  Entry& e = entries_[address];
  ++e.failures;
  e.last = now;
  if (e.failures >= kFreeFailures) {
    // 1 s after the fifth failure, doubling with each further one.
    const int doublings = std::min(e.failures - kFreeFailures, 16);
    const auto delay = std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kMaxDelay);
    e.until = now + delay;
  }
  return e.failures;
}

void TLoginThrottle::Succeeded(const std::string& address) {
  std::lock_guard lk(mutex_);
  entries_.erase(address);
}

void TLoginThrottle::Reset() {
  std::lock_guard lk(mutex_);
  entries_.clear();
}

void TLoginThrottle::forgetQuiet(Clock::time_point now) {
  // Bounded memory: quiet addresses go whenever a failure is recorded.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = now - it->second.last >= kForgetAfter ? entries_.erase(it) : std::next(it);
}

TLoginThrottle& LoginThrottle() {
  static TLoginThrottle throttle;
  return throttle;
}
