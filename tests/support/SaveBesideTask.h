#pragma once
// The answer limit a test gives another session's save made beside a long task (between its
// slices, while a report or a print reads): far above what one save takes on this machine, so
// only a wait for the task's lock can pass it. A task that wrongly kept the database locked
// keeps it for as long as the save waits (the save runs on the task's own thread, or the task
// waits for it), so such a save is refused whatever this limit.
#include <chrono>

#include "support/Patience.h"

namespace testlimits {

inline std::chrono::milliseconds SaveBesideTask() { return Patient(std::chrono::seconds(10)); }

}  // namespace testlimits
