#pragma once
// A branch store's whole stock made the main stock's stock of that store without holding the
// database for the whole package. The rows sent go first into a table of the connection's
// own (a temporary table, seen by no other session) a slice at a time, each slice a short
// unit of its own, so other users' saves go through between them. What differs from the
// store's rows (rows gone, figures changed, rows new) is read without any lock and written
// beside them the same way; then the store's rows are made equal to the rows sent, the
// differing rows a slice at a time, so no unit grows with the store or with the difference.
// A row a clerk moves meanwhile is as if moved after the swap when it was as sent at the
// read, and is written as sent otherwise. Until the swap's first slice the store's stock is
// as it was, for every reader; from its first slice to its last a mark says the store is
// being taken, the store's stock changes wait, and its position moves to the package's
// change with the last slice. A package of the store taken between the read and the swap
// (its stock changes) has what differs read again, the store marked from before that second
// read so that its changes wait until the swap ends. A task cut before the swap (a crash,
// the server stopped, a slice refused) leaves the store as it was (marked, when cut after
// that mark); one cut during the swap leaves it partly taken and marked, and the next whole
// upload of the store completes it.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/Connection.h"

class Tx11AdoConnection;

namespace exchange {

// The columns of a stock row as sent, after its store: the key and the three figures.
const std::vector<std::string>& SentStockColumns();

// Where the stock held for a branch store stands (StockLogPosition): 0 when nothing was
// taken yet. Read only; false from ok when the database did not answer.
struct HeldPosition {
  bool ok = false;
  long long value = 0;
  std::string error;
};
HeldPosition HeldStockPosition(db::Connection& c, long long store);

// The change a store's whole stock being taken was made at, from its first slice of the swap
// to its last (a swap cut short leaves it): none when no swap is under way. Stock changes of
// the store wait while it stands. Read in the caller's unit; false from ok when the database
// did not answer.
struct SwapUnderWay {
  bool ok = false;
  std::optional<long long> made;
  std::string error;
};
SwapUnderWay StoreStockSwapUnderWay(db::Connection& c, long long store);

struct StoreStockTake {
  enum class Outcome { Done, Stale, Failed };
  Outcome outcome = Outcome::Failed;
  long long held = 0;     // the store's position found under its lock
  bool partly = false;    // Failed: part of the stock was taken before it stopped
  std::string dbText;     // Failed: the database's own words (for the log)
  std::string statement;  // Failed: the statement they answered
};

// Makes `rows` (in SentStockColumns order, each key once) the stock of `store`. The package
// was made at the branch's stock change `made`: under the store's position lock it is taken
// only when not older than the stock held (Stale otherwise, nothing changed), and the
// position moves to it. A unit the caller has open is committed first.
StoreStockTake TakeStoreStock(db::Connection& c, Tx11AdoConnection& conn, long long store, long long made,
                              std::vector<db::Params> rows);

}  // namespace exchange
