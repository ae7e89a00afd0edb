#pragma once
// Slows password guessing. Every attempt is counted before its password is checked, in
// one step, so attempts arriving together cannot slip past the count while the slow check
// runs; a right password takes its attempt back.
//
// Two counts, each with a few free failures and then a wait that doubles with every further
// one (1 s up to 5 minutes):
//   - per user name from one address: one user's wrong guesses make only that name wait
//     from that address, so everyone else behind the same address (an office behind one
//     router, a reverse proxy on the server) still logs in;
//   - per address over all names, with more free failures: guessing across many names.
// It never locks an account (an attacker could lock out its owner), and an entry that
// stays quiet for a while is forgotten. Shared by all sessions.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class TLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Failures one name may have from one address before it has to wait.
  static constexpr int kFreeFailures = 5;
  // Failures one address may have over all names before it has to wait, unless the
  // settings file says otherwise (SetFreeAddressFailures). An attempt counts until its
  // password is found right, so this is also how many logins of different users one
  // address may have under way at the same moment.
  static constexpr int kFreeAddressFailures = 30;
  // The longest wait, and how long a quiet entry is remembered.
  static constexpr std::chrono::seconds kMaxDelay{300};
  static constexpr std::chrono::minutes kForgetAfter{15};
  // Entries kept at most; the quietest go first.
  static constexpr std::size_t kMaxEntries = 20000;

  // Counts an attempt of the name from the address, before its password is checked.
  // Answers 0 when it may be checked now, else the whole seconds (rounded up) to wait; a
  // waiting attempt is not counted and must not be checked.
  int Begin(const std::string& address, const std::string& name);
  int Begin(const std::string& address, const std::string& name, Clock::time_point now);
  // The attempt was right: the name starts afresh from that address, and the address's
  // count takes the attempt back.
  void Succeeded(const std::string& address, const std::string& name);
  // Failures counted so far for the name from the address (for the log).
  int Failures(const std::string& address, const std::string& name) const;
  // The address's bound: at least kFreeFailures, so that it never binds before a name's.
  void SetFreeAddressFailures(int n);
  int FreeAddressFailures() const;
  // The time the throttle reads (the steady clock; a test holds it still to make attempts
  // that arrive over a second on a busy machine count as arriving together). Empty: the clock.
  void SetClock(std::function<Clock::time_point()> clock);
  void Reset();

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last{};
    Clock::time_point until{};
  };
  static void count(Entry& e, int free, Clock::time_point now);
  static int waitOf(const Entry* e, Clock::time_point now);
  void forgetQuiet(Clock::time_point now);

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Entry> names_;  // (address, name)
  std::map<std::string, Entry> addresses_;
  int freeAddressFailures_ = kFreeAddressFailures;
  std::function<Clock::time_point()> clock_;
};

// The process's throttle of staff logins.
TLoginThrottle& LoginThrottle();
