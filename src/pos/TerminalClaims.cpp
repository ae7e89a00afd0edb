/*
 * Keeps, in process memory, which session holds each terminal of a database and decides who may
 * have it next. ClaimTerminal grants a terminal that is free, already the caller's or left by a
 * holder that has gone; otherwise it reports the holder as idle or busy. TakeOverTerminal can then
 * move an idle one, provided the session it was told about still holds it. One mutex guards both
 * the table and the time limits, and it is not recursive, so the helpers here expect the caller to
 * have locked it.
 */
#include "pos/TerminalClaims.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/ui/Session.h"

namespace pos {
namespace {

struct THeld {
  TTerminalClaim Claim;
  std::weak_ptr<ui::Session> Session;
  TDocumentKey Invoice;
};

std::mutex& claimsLock() {
  static std::mutex m;
  return m;
}

TTerminalTimes& times() {
  static TTerminalTimes t;
  return t;
}

// (database, terminal) -> who holds it.
std::map<std::pair<std::string, int>, THeld>& claims() {
  static std::map<std::pair<std::string, int>, THeld> held;
  return held;
}

// How the holder of a terminal stands now: gone, idle or at work, and for how long.
enum class TPresence { Gone, Idle, Working };
// Call with claimsLock() held, since it reads times(). An ended or destroyed session has no last
// activity to measure, so away is set to the Gone limit itself.
TPresence presence(const THeld& h, std::chrono::steady_clock::duration& away) {
  const std::shared_ptr<ui::Session> s = h.Session.lock();
  if (!s || s->ended()) {
    away = times().Gone;
    return TPresence::Gone;
  }
  away = std::chrono::steady_clock::now() - s->lastActive();
  // A lost connection is never reported as Idle: with the default 20 seconds, a holder away for 5
  // still counts as Working and cannot be taken over, and at 20 it is Gone.
  if (!s->connected()) return away >= times().Gone ? TPresence::Gone : TPresence::Working;
  return away >= times().Idle ? TPresence::Idle : TPresence::Working;
}

std::weak_ptr<ui::Session> currentSession() {
  ui::Session* s = ui::Session::current();
  return s ? s->weak_from_this() : std::weak_ptr<ui::Session>();
}

// Hands the terminal to the claim; answer names the holder it was taken from.
void takeFrom(THeld& h, const TTerminalClaim& claim, TClaimAnswer& answer) {
  answer.State = TClaimState::Taken;
  answer.Holder = h.Claim;
  answer.HolderSession = h.Session;
  answer.Invoice = h.Invoice;
  // The old holder must be copied into answer before this line overwrites it. The invoice starts
  // empty until the new holder notes its own.
  h = THeld{claim, currentSession(), {}};
}

}  // namespace

void SetTerminalTimes(TTerminalTimes t) {
  const std::lock_guard<std::mutex> lock(claimsLock());
  times() = t;
}

TTerminalTimes TerminalTimes() {
  const std::lock_guard<std::mutex> lock(claimsLock());
  return times();
}

TClaimAnswer ClaimTerminal(const TTerminalClaim& claim) {
  TClaimAnswer answer;
  // A claim without a terminal or session gets the default answer, Busy with an empty Holder, and
  // leaves the table alone.
  if (!claim.Held()) return answer;
  const std::lock_guard<std::mutex> lock(claimsLock());
  auto [at, free] = claims().try_emplace({claim.Database, claim.Pos}, THeld{claim, currentSession(), {}});
  if (free || at->second.Claim.Session == claim.Session) {
    // The claim matches by its session name, so the weak pointer is refreshed to follow the
    // session object now calling.
    if (!free) at->second.Session = currentSession();
    answer.State = TClaimState::Taken;
    return answer;
  }
  const TPresence p = presence(at->second, answer.Away);
  if (p == TPresence::Gone) {
    takeFrom(at->second, claim, answer);
    return answer;
  }
  answer.State = p == TPresence::Idle ? TClaimState::Idle : TClaimState::Busy;
  answer.Holder = at->second.Claim;
  answer.HolderSession = at->second.Session;
  answer.Invoice = at->second.Invoice;
  return answer;
}

bool TakeOverTerminal(const TTerminalClaim& claim, const std::string& from, TClaimAnswer& answer) {
  if (!claim.Held()) return false;
  const std::lock_guard<std::mutex> lock(claimsLock());
  auto at = claims().find({claim.Database, claim.Pos});
  if (at == claims().end()) {
    // Let go meanwhile: the terminal is simply free.
    claims().emplace(std::make_pair(claim.Database, claim.Pos), THeld{claim, currentSession(), {}});
    answer = TClaimAnswer{};
    answer.State = TClaimState::Taken;
    return true;
  }
  // The holder may have changed or become active since the caller saw it as idle, so both are
  // checked again under the lock.
  if (at->second.Claim.Session != from) return false;
  std::chrono::steady_clock::duration away{};
  if (presence(at->second, away) == TPresence::Working) return false;
  takeFrom(at->second, claim, answer);
  answer.Away = away;
  return true;
}

bool HoldsTerminal(const TTerminalClaim& claim) {
  if (!claim.Held()) return true;
  const std::lock_guard<std::mutex> lock(claimsLock());
  const auto at = claims().find({claim.Database, claim.Pos});
  return at != claims().end() && at->second.Claim.Session == claim.Session;
}

void ReleaseTerminal(const TTerminalClaim& claim) {
  if (!claim.Held()) return;
  const std::lock_guard<std::mutex> lock(claimsLock());
  const auto at = claims().find({claim.Database, claim.Pos});
  if (at != claims().end() && at->second.Claim.Session == claim.Session) claims().erase(at);
}

void NoteTerminalInvoice(const TTerminalClaim& claim, const TDocumentKey& invoice) {
  if (!claim.Held()) return;
  const std::lock_guard<std::mutex> lock(claimsLock());
  const auto at = claims().find({claim.Database, claim.Pos});
  if (at != claims().end() && at->second.Claim.Session == claim.Session) at->second.Invoice = invoice;
}

}  // namespace pos
