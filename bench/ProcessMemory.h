#pragma once
// This process's memory as /proc tells it, for benchmarks that measure what a task holds.
#include <fstream>
#include <string>

namespace benchmem {

// A line of /proc/self/status in KiB (VmRSS: resident now; VmHWM: the peak since the last
// ResetPeak); -1 when absent.
inline long StatusKiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// Starts the peak (VmHWM) again from the resident memory of now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace benchmem
