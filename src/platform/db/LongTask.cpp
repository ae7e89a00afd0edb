/*
 * Carries large work over one connection: RunSlices commits a unit for each slice, while LongRead
 * keeps one unit from Begin to End. A unit already open is committed first, except where a long
 * read can join it. The hooks share one mutex and are called through runHook.
 */
#include "platform/db/LongTask.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace db {
namespace {

std::atomic<int> sliceRows{0};
std::mutex hookMutex;
std::function<void()>& betweenSlices() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& sliceRead() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& longReadEnd() {
  static std::function<void()> hook;
  return hook;
}

void runHook(std::function<void()>& which) {
  std::function<void()> hook;
  {
    // Copied under the lock but called after its release, so a hook can itself set a hook without
    // deadlocking.
    std::lock_guard lk(hookMutex);
    hook = which;
  }
  if (hook) hook();
}

}  // namespace

SliceEnd RunSlices(Connection& c, const std::function<SliceEnd()>& slice, std::string& error) {
  if (c.inUnitOfWork() && !c.commit()) {
    error = c.lastError();
    return SliceEnd::Failed;
  }
  for (bool first = true;; first = false) {
    if (!first) {
      LetWaitingWritersIn(c);
      runHook(betweenSlices());
    }
    if (!c.beginUnit()) {
      error = c.lastError();
      return SliceEnd::Failed;
    }
    const SliceEnd end = slice();
    if (end == SliceEnd::Failed) {
      c.rollback();
      return end;
    }
    if (!c.commit()) {
      error = c.lastError();
      return SliceEnd::Failed;
    }
    if (end == SliceEnd::Done) return end;
  }
}

bool BeginLongRead(Connection& c, bool& own) {
  own = false;
  // Joining leaves own false, so the caller's unit stays open when the read ends.
  if (c.inUnitOfWork() && (c.inReadUnit() || c.transactionLevel() > 0)) return true;
  if (c.inUnitOfWork() && !c.commit()) return false;
  if (!c.beginReadUnit()) return false;
  own = true;
  return true;
}

bool LongRead::Begin(Connection* c) {
  End();
  if (!c) return true;
  if (!BeginLongRead(*c, own_)) return false;
  c_ = c;
  return true;
}

bool LongRead::End() {
  // Clearing c_ first makes a second End, such as the destructor's after an explicit one, return
  // true without running the hook again.
  Connection* c = std::exchange(c_, nullptr);
  if (!c) return true;
  runHook(longReadEnd());
  const bool own = std::exchange(own_, false);
  return !own || !c->inUnitOfWork() || c->commit();
}

void SetLongReadHook(std::function<void()> hook) {
  std::lock_guard lk(hookMutex);
  longReadEnd() = std::move(hook);
}

int SliceRows(int normal) {
  // After SetSliceRows(-5) the stored number is 0, so SliceRows(500) gives 500; after
  // SetSliceRows(2) it gives 2.
  const int rows = sliceRows.load();
  return rows > 0 ? rows : normal;
}

void SetSliceRows(int rows) { sliceRows.store(rows > 0 ? rows : 0); }

void SetBetweenSlicesHook(std::function<void()> hook) {
  std::lock_guard lk(hookMutex);
  betweenSlices() = std::move(hook);
}

void AfterSliceRead() { runHook(sliceRead()); }

void SetSliceReadHook(std::function<void()> hook) {
  std::lock_guard lk(hookMutex);
  sliceRead() = std::move(hook);
}

}  // namespace db
