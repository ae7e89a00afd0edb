#pragma once
// The processor time the calling thread has used: the work it did, which other work on the
// machine does not lengthen (as it does the time on the clock).
#include <time.h>

namespace testlimits {

inline double ThreadProcessorSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace testlimits
