#include "platform/db/ReadWatch.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace db {
namespace {

std::atomic<bool> watching{false};
std::mutex watchMutex;
ReadWatch watcher;

}  // namespace

void WatchReads(ReadWatch watch) {
  const std::lock_guard<std::mutex> lock(watchMutex);
  watching.store(static_cast<bool>(watch));
  watcher = std::move(watch);
}

void NoteRead(std::string_view sql, const Params& params) {
  // Unwatched, a read costs one load of a flag.
  if (!watching.load(std::memory_order_relaxed)) return;
  const std::lock_guard<std::mutex> lock(watchMutex);
  if (watcher) watcher(sql, params);
}

}  // namespace db
