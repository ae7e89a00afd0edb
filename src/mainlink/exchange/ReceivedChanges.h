#pragma once
// One change of a change-log package, read and held to its columns' rules, and how it is
// applied here: the removal rule for the item changes, the records it names, a record deleted
// here that the sender still changes.
#include <string>

#include "mainlink/exchange/ChangeReplay.h"

namespace db {
class Connection;
}

namespace exchange {

class ReplayedRemovals;

struct ReceivedChange {
  long long pid = 0;
  int row = 0;  // its row in the package, from 1
  std::string batch;
  ReplayStatement st;
};

struct ChangeOutcome {
  enum class Kind { Applied, Refused, Failed };
  Kind kind = Kind::Applied;
  // Refused: the user's words, in the session's language, naming the row. Failed: the
  // database's words.
  std::string why;
  // Refused by the database's own check: its words, for the log.
  std::string dbWords;
};

// Applies the change in the unit open on `c`. removals: the removal rule of the item changes
// (null for a store's stock changes). A change skipped by that rule counts as applied.
ChangeOutcome ApplyChange(db::Connection& c, ChangeLog log, const ReceivedChange& ch, ReplayedRemovals* removals);

}  // namespace exchange
