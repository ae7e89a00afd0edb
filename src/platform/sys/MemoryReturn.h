#pragma once
// Memory the server freed goes back to the system. glibc keeps what a big task freed in
// its arenas (one per thread that allocated), so a print of thousands of pages or a day of
// events left the process at its peak long after. A thread of its own hands free pages back
// every little while; work that frees a lot at once may ask for it at its end.
#include <chrono>

namespace sys {

// Starts the periodic return (once per process; later calls do nothing).
void StartMemoryReturn(std::chrono::seconds every = std::chrono::seconds(20));

// Hands every arena's free pages back now.
void ReturnFreeMemory();

}  // namespace sys
