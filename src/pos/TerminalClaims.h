#pragma once
// One till per terminal: which session has a terminal's till open, across the process. Two
// tills of one terminal would share its invoice numbers and its cash box, each refusing
// the other's saves; the second one is refused at the door instead.
//
// A till whose browser has gone (closed, crashed, its connection lost) does not keep its
// terminal: once its session has been away for a short grace (a reload comes back well
// within it) the next till of that terminal takes it. A till left open and untouched in a
// browser that is still there may be taken over by a user with the right; the till taken
// from is closed, and the taking till goes on with the invoice it showed, whose saved lines
// are all in the database.
#include <chrono>
#include <memory>
#include <string>

#include "frame/documents/DocumentDecl.h"

namespace ui {
class Session;
}

namespace pos {

// A terminal of one database (its connection string) held by one session and its user.
struct TTerminalClaim {
  std::string Database;
  int Pos = 0;
  std::string Session;
  int User = 0;
  std::string UserName;
  bool Held() const { return Pos > 0 && !Session.empty(); }
};

struct TTerminalTimes {
  // Away this long without a connection (or ended): the holder's browser has gone.
  std::chrono::steady_clock::duration Gone = std::chrono::seconds(20);
  // Connected but without a key or a click this long: the holder's till is idle.
  std::chrono::steady_clock::duration Idle = std::chrono::minutes(2);
};
void SetTerminalTimes(TTerminalTimes times);
TTerminalTimes TerminalTimes();

enum class TClaimState {
  Taken,  // the terminal is the claimant's now
  Busy,   // another session works at it
  Idle,   // another session holds it and has been idle: it may be taken over
};

struct TClaimAnswer {
  TClaimState State = TClaimState::Busy;
  // The session that held the terminal (Busy, Idle) or that it was taken from (Taken from
  // a session whose browser had gone); empty Session when there was none.
  TTerminalClaim Holder;
  std::weak_ptr<ui::Session> HolderSession;
  // How long the holder has been away or idle.
  std::chrono::steady_clock::duration Away{};
  // The invoice the holder's till showed last.
  TDocumentKey Invoice;
  bool FromOther() const { return !Holder.Session.empty(); }
};

// Takes the terminal for the calling session (the current one, named in the claim): when
// it is free, already this session's, or its holder's browser has gone.
TClaimAnswer ClaimTerminal(const TTerminalClaim& claim);
// Takes the terminal over from the session `from`, while that session still holds it and
// is still idle (or gone); answer tells what was taken. False otherwise.
bool TakeOverTerminal(const TTerminalClaim& claim, const std::string& from, TClaimAnswer& answer);
// Whether the session of the claim still holds its terminal (true for a claim of none).
bool HoldsTerminal(const TTerminalClaim& claim);
// Lets the terminal go, when the session still holds it.
void ReleaseTerminal(const TTerminalClaim& claim);
// The invoice the till of the claim shows now (the one a till taking over goes on with).
void NoteTerminalInvoice(const TTerminalClaim& claim, const TDocumentKey& invoice);

}  // namespace pos
