#pragma once
// Slows password guessing from one network address: after a few failed logins from an
// address, each further attempt from it must wait, longer after every failure, before it
// is checked at all. It never locks an account (an attacker could lock out its owner), and
// an address that stays quiet for a while is forgotten. Shared by all sessions.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

class TLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Failures an address may have before it has to wait.
  static constexpr int kFreeFailures = 5;
  // The longest wait, and how long a quiet address is remembered.
  static constexpr std::chrono::seconds kMaxDelay{300};
  static constexpr std::chrono::minutes kForgetAfter{15};

  // Whole seconds (rounded up) the address must still wait; 0 when it may try now.
  int WaitSeconds(const std::string& address, Clock::time_point now = Clock::now());
  // A failed attempt from the address; answers the failures counted so far.
  int Failed(const std::string& address, Clock::time_point now = Clock::now());
  // A successful login from the address clears its failures.
  void Succeeded(const std::string& address);
  void Reset();

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point last{};
    Clock::time_point until{};
  };
  void forgetQuiet(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// The process's throttle of staff logins.
TLoginThrottle& LoginThrottle();
