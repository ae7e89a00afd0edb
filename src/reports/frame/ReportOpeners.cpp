/*
 * Keeps one process-wide table of report keys and opening procedures behind a single lock. Lookups
 * copy the procedure out under the lock, and OpenReport runs that copy after the lock is released.
 */
#include "reports/frame/ReportOpeners.h"

#include <map>
#include <mutex>

namespace {

// Folds only a to z, so other bytes compare as they stand. "rep402" and "REP402" are one key, and
// "Rep40" sorts before "Rep402" because a prefix comes first.
struct Caseless {
  bool operator()(const std::string& a, const std::string& b) const {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const char x = static_cast<char>(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 'a' + 'A' : a[i]);
      const char y = static_cast<char>(b[i] >= 'a' && b[i] <= 'z' ? b[i] - 'a' + 'A' : b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// Filled at program start, read by every session afterwards.
std::mutex openersLock;
// Callers must hold openersLock while they use the returned map.
std::map<std::string, std::function<void()>, Caseless>& openers() {
  static std::map<std::string, std::function<void()>, Caseless> all;
  return all;
}

std::function<void()> openerOf(const std::string& key) {
  std::lock_guard lk(openersLock);
  auto it = openers().find(key);
  return it == openers().end() ? std::function<void()>() : it->second;
}

}  // namespace

void RegisterReportOpener(const std::string& Key, std::function<void()> Opener) {
  std::lock_guard lk(openersLock);
  openers()[Key] = std::move(Opener);
}

bool ReportOpenerRegistered(const std::string& Key) { return static_cast<bool>(openerOf(Key)); }

bool OpenReport(const std::string& Key) {
  std::function<void()> opener = openerOf(Key);
  if (!opener) return false;
  opener();  // outside the lock: an opener may look keys up itself
  return true;
}
