#include "webshop/RegistrationThrottle.h"

bool TRegistrationThrottle::Take(const std::string& address) { return Take(address, Clock::now()); }

bool TRegistrationThrottle::Take(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (perHour_ <= 0) return true;
  // Addresses whose registrations are all older than the window are forgotten, so the map
  // stays small; beyond its bound the whole map starts afresh rather than grow.
  for (auto it = taken_.begin(); it != taken_.end();) {
    while (!it->second.empty() && now - it->second.front() >= kWindow) it->second.pop_front();
    it = it->second.empty() ? taken_.erase(it) : std::next(it);
  }
  if (taken_.size() >= kMaxAddresses) taken_.clear();
  auto& times = taken_[address];
  if (static_cast<int>(times.size()) >= perHour_) return false;
  times.push_back(now);
  return true;
}

void TRegistrationThrottle::GiveBack(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = taken_.find(address);
  if (it == taken_.end() || it->second.empty()) return;
  it->second.pop_back();
}

void TRegistrationThrottle::SetPerHour(int n) {
  std::lock_guard lock(mutex_);
  perHour_ = n < 0 ? kPerHour : n;
}

int TRegistrationThrottle::PerHour() const {
  std::lock_guard lock(mutex_);
  return perHour_;
}

void TRegistrationThrottle::Reset() {
  std::lock_guard lock(mutex_);
  taken_.clear();
}

TRegistrationThrottle& RegistrationThrottle() {
  static TRegistrationThrottle throttle;
  return throttle;
}
