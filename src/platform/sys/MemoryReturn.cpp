/*
 * Trims glibc's heap on demand and from one detached thread, which sleeps first, so its first trim
 * follows one full interval.
 */
#include "platform/sys/MemoryReturn.h"

#include <malloc.h>

#include <mutex>
#include <thread>

namespace sys {

void ReturnFreeMemory() { ::malloc_trim(0); }

void StartMemoryReturn(std::chrono::seconds every) {
  static std::once_flag once;
  std::call_once(once, [every] {
    std::thread([every] {
      for (;;) {
        std::this_thread::sleep_for(every);
        ReturnFreeMemory();
      }
    }).detach();
  });
}

}  // namespace sys
