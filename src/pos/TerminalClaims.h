#pragma once
// One till per terminal: which session has a terminal's till open, across the process. Two
// tills of one terminal would share its invoice numbers and its cash box, each refusing
// the other's saves; the second one is refused at the door instead.
#include <string>

namespace pos {

// A terminal of one database (its connection string) held by one session.
struct TTerminalClaim {
  std::string Database;
  int Pos = 0;
  std::string Session;
  bool Held() const { return Pos > 0 && !Session.empty(); }
};

// Takes the terminal for the session: true when it was free or already the session's own;
// false while another session holds it.
bool ClaimTerminal(const TTerminalClaim& claim);
// Lets the terminal go, when the session still holds it.
void ReleaseTerminal(const TTerminalClaim& claim);

}  // namespace pos
