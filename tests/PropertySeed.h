#pragma once
// The seed of a seeded random test: the test's own for CI, or KESTRUM_PROPERTY_SEED to
// explore another one or replay a failure.
#include <cstdint>
#include <cstdlib>

namespace proptest {

inline uint32_t Seed(uint32_t fallback) {
  const char* s = std::getenv("KESTRUM_PROPERTY_SEED");
  return s && *s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : fallback;
}

}  // namespace proptest
