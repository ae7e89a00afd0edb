#pragma once
// The item changes of a package written a slice of changes at a time, each slice a unit of its
// own, so the other users' saves go through between two slices whatever the size of the
// package (a price rise of every item is a change per item). The package is checked whole
// before, by reading alone. Each slice moves the item position to its last change whose
// effect is whole: a deletion that waits for its item's deletion, or the making again of an
// item kept here whose kept rows are settled at the end (ReplayedRemovals.h), holds the
// position before it, and how far the changes were applied past it is kept beside it. A
// download cut short (the server stopped) goes on from there when run again, and completes it
// exactly: the changes it applied before are not applied twice, and what still waited waits
// again.
#include <string>
#include <vector>

#include "mainlink/exchange/ReceivedChanges.h"
#include "mainlink/exchange/ReplayedRemovals.h"

class Tx11AdoConnection;

namespace db {
class Connection;
}

namespace exchange {

// Where the item changes received here stand: every change up to `whole` is applied with all
// it does (Options row Items_Log_P_ID, which the next download starts after); changes up to
// `applied`, past it, were applied by a run cut short, but for the deletions that waited.
struct ItemsLogHeld {
  long long whole = 0;
  long long applied = 0;  // == whole when nothing past it was applied
  std::string mark;       // the stored text of the note of `applied`, as read
  std::string said;       // what the slices of a run cut short kept and have not said yet
};
// Read without writing; false with the database's words in `error`.
bool ReadItemsLogHeld(db::Connection& c, ItemsLogHeld& held, std::string& error);
// All items data wrote the rows as they stood at its position: what a run cut short applied
// past the position is forgotten, so the next download applies every change after it again.
// In the caller's unit; false with the database's words in `error`.
bool ForgetAppliedPastPosition(Tx11AdoConnection& conn, db::Connection& c, std::string& error);

struct ItemChangesWritten {
  bool ok = false;
  std::string error;   // when not ok: the user's words, in the session's language
  std::string notice;  // what the removal rule kept (in the slices committed, when not ok), or empty
  const ReceivedChange* stoppedAt = nullptr;  // the change refused, when one was
  std::string dbWords;                        // the database's words, for the log
};

// Writes `changes` (those after held.whole, in package order) in slices; `deleted`: the items
// whose own row the package deletes. What the caller had open is committed first.
ItemChangesWritten WriteItemChanges(Tx11AdoConnection& conn, db::Connection& c, const std::vector<ReceivedChange>& changes,
                                    ItemDeletions deleted, const ItemsLogHeld& held);

}  // namespace exchange
