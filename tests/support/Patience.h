#pragma once
// How long a test waits on this machine. A test of behaviour at a time limit waits for the
// event it tests where it can; where a limit must not run out (another session's save, a
// server's start, a wait for an event that comes), it is made this machine's own by
// Patient, so a loaded machine or a small runner has the same room a quiet one has.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace testlimits {

// How many times slower than a quiet developer's machine this one may answer:
// KESTRUM_TEST_SLOWNESS (scripts/test and the browser tests' run set it from the machine's
// cores and load), at least 1; 1 when unset.
inline int Slowness() {
  static const int factor = [] {
    const char* given = std::getenv("KESTRUM_TEST_SLOWNESS");
    const int n = given ? std::atoi(given) : 1;
    return n < 1 ? 1 : n;
  }();
  return factor;
}

// A limit or a wait given on a quiet machine, as long as this one needs.
template <class Rep, class Period>
std::chrono::milliseconds Patient(std::chrono::duration<Rep, Period> onAQuietMachine) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(onAQuietMachine) * Slowness();
}

// Waits until `done` holds, looking every few milliseconds; gives up after `atMost` made
// patient, a bound that only an event that never comes reaches. Whether it holds.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds atMost = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + Patient(atMost);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace testlimits
