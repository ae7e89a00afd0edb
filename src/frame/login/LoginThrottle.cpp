/*
 * Makes repeated login attempts wait, using one count per address and name and another per
 * address. Begin refuses while either has a wait running; otherwise it adds a failure to both
 * before the password is checked, and Succeeded takes that back once the password proves right. A
 * failed login therefore needs no further call. One mutex guards all the state, and the private
 * helpers run with it already held.
 */
#include "frame/login/LoginThrottle.h"

#include <algorithm>
#include <vector>

void TLoginThrottle::count(Entry& e, int free, Clock::time_point now) {
  if (now - e.last >= kForgetAfter) e = Entry{};  // quiet long enough: a clean start
  ++e.failures;
  e.last = now;
  if (e.failures >= free) {
    // 1 s at the last free failure, doubling with each further one.
    const int doublings = std::min(e.failures - free, 16);
    // With 5 free failures, failure 5 sets 1 s, failure 6 sets 2 s, failure 13 sets 256 s, and
    // failure 14 would be 512 s, so it is cut to 300.
    e.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kMaxDelay);
  }
}

int TLoginThrottle::waitOf(const Entry* e, Clock::time_point now) {
  // A wait lasts at most 5 minutes and an entry is remembered for 15, so forgetting never cuts a
  // wait short.
  if (!e || now - e->last >= kForgetAfter || now >= e->until) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(e->until - now).count();
  return static_cast<int>((left + 999) / 1000);
}

int TLoginThrottle::Begin(const std::string& address, const std::string& name) {
  Clock::time_point now;
  {
    // Released before the other overload locks again, since one thread cannot take a std::mutex
    // twice.
    std::lock_guard lk(mutex_);
    now = clock_ ? clock_() : Clock::now();
  }
  return Begin(address, name, now);
}

void TLoginThrottle::SetClock(std::function<Clock::time_point()> clock) {
  std::lock_guard lk(mutex_);
  clock_ = std::move(clock);
}

int TLoginThrottle::Begin(const std::string& address, const std::string& name, Clock::time_point now) {
  std::lock_guard lk(mutex_);
  const auto key = std::make_pair(address, name);
  auto pair = names_.find(key);
  auto addr = addresses_.find(address);
  const int wait = std::max(waitOf(pair == names_.end() ? nullptr : &pair->second, now),
                            waitOf(addr == addresses_.end() ? nullptr : &addr->second, now));
  // Returning before count leaves last and until alone, so trying again during a wait does not
  // lengthen it.
  if (wait > 0) return wait;
  if (names_.size() + addresses_.size() >= kMaxEntries) {
    forgetQuiet(now);
    // The purge may have erased what these iterators pointed at, so both are looked up again.
    pair = names_.find(key);
    addr = addresses_.find(address);
  }
  count(pair == names_.end() ? names_[key] : pair->second, kFreeFailures, now);
  count(addr == addresses_.end() ? addresses_[address] : addr->second, freeAddressFailures_, now);
  return 0;
}

void TLoginThrottle::Succeeded(const std::string& address, const std::string& name) {
  std::lock_guard lk(mutex_);
  names_.erase(std::make_pair(address, name));
  auto addr = addresses_.find(address);
  if (addr == addresses_.end()) return;
  Entry& e = addr->second;
  if (--e.failures <= 0) {
    addresses_.erase(addr);
  } else if (e.failures < freeAddressFailures_) {
    // With 30 free, going from 30 back to 29 also lifts the 1 s wait; while the count stays at the
    // bound or above, the wait runs on.
    e.until = {};
  }
}

int TLoginThrottle::Failures(const std::string& address, const std::string& name) const {
  std::lock_guard lk(mutex_);
  auto it = names_.find(std::make_pair(address, name));
  return it == names_.end() ? 0 : it->second.failures;
}

void TLoginThrottle::SetFreeAddressFailures(int n) {
  std::lock_guard lk(mutex_);
  freeAddressFailures_ = std::max(n, kFreeFailures);
}

int TLoginThrottle::FreeAddressFailures() const {
  std::lock_guard lk(mutex_);
  return freeAddressFailures_;
}

void TLoginThrottle::Reset() {
  std::lock_guard lk(mutex_);
  names_.clear();
  addresses_.clear();
}

void TLoginThrottle::forgetQuiet(Clock::time_point now) {
  // Bounded memory: quiet entries go; when that is not enough (names made up by the
  // thousand), the quietest of the rest go too, down to nine tenths of the bound.
  auto quiet = [&](const Entry& e) { return now - e.last >= kForgetAfter; };
  std::erase_if(names_, [&](const auto& kv) { return quiet(kv.second); });
  std::erase_if(addresses_, [&](const auto& kv) { return quiet(kv.second); });
  const std::size_t keep = kMaxEntries * 9 / 10;
  if (names_.size() + addresses_.size() <= keep) return;
  std::vector<Clock::time_point> lasts;
  for (const auto& [k, e] : names_) lasts.push_back(e.last);
  for (const auto& [k, e] : addresses_) lasts.push_back(e.last);
  const std::size_t drop = lasts.size() - keep;
  std::nth_element(lasts.begin(), lasts.begin() + static_cast<std::ptrdiff_t>(drop), lasts.end());
  // With 20000 entries and 18000 to keep, drop is 2000 and the cut is the 2001st oldest time. Only
  // strictly older entries go; those level with the cut stay.
  const Clock::time_point cut = lasts[drop];
  std::erase_if(names_, [&](const auto& kv) { return kv.second.last < cut; });
  std::erase_if(addresses_, [&](const auto& kv) { return kv.second.last < cut; });
}

TLoginThrottle& LoginThrottle() {
  static TLoginThrottle throttle;
  return throttle;
}
