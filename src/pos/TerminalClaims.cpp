#include "pos/TerminalClaims.h"

#include <map>
#include <mutex>
#include <utility>

namespace pos {
namespace {

std::mutex& claimsLock() {
  static std::mutex m;
  return m;
}

// (database, terminal) -> the session holding it.
std::map<std::pair<std::string, int>, std::string>& claims() {
  static std::map<std::pair<std::string, int>, std::string> held;
  return held;
}

}  // namespace

bool ClaimTerminal(const TTerminalClaim& claim) {
  if (!claim.Held()) return false;
  const std::lock_guard<std::mutex> lock(claimsLock());
  auto [at, taken] = claims().try_emplace({claim.Database, claim.Pos}, claim.Session);
  return taken || at->second == claim.Session;
}

void ReleaseTerminal(const TTerminalClaim& claim) {
  if (!claim.Held()) return;
  const std::lock_guard<std::mutex> lock(claimsLock());
  const auto at = claims().find({claim.Database, claim.Pos});
  if (at != claims().end() && at->second == claim.Session) claims().erase(at);
}

}  // namespace pos
