#pragma once
// Bounds the new registrations one client address may make in an hour: a visitor cannot fill
// the customers table from one browser. Counted when a registration is written and taken
// back when its unit of work does not commit; the bound comes from "RegistrationsPerAddress"
// in section "Limits" of Kestrum.ini (0 switches it off). Shared by all sessions.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

class TRegistrationThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kPerHour = 10;
  static constexpr std::chrono::hours kWindow{1};
  static constexpr std::size_t kMaxAddresses = 20000;

  // Takes one registration for the address: true when it may register now, and the
  // registration then counts; false when the address has had its bound this hour.
  bool Take(const std::string& address);
  bool Take(const std::string& address, Clock::time_point now);
  // A taken registration that was not written.
  void GiveBack(const std::string& address);
  void SetPerHour(int n);
  int PerHour() const;
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> taken_;
  int perHour_ = kPerHour;
};

// The process's throttle.
TRegistrationThrottle& RegistrationThrottle();
