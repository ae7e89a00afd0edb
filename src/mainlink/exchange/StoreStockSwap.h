#pragma once
// A branch store's whole stock made the main stock's stock of that store without holding the
// database for the whole package. The rows sent go first into a table of the connection's
// own (a temporary table, seen by no other session) a slice at a time, each slice a short
// unit of its own, so other users' saves go through between them; then one short unit makes
// the store's rows equal to them, writing only what differs (rows gone, figures changed,
// rows new). Until that unit commits the store's stock is as it was, for every reader; a
// task cut before (a crash, the server stopped, a slice refused) leaves it so, and its rows
// sent go with the connection or are cleared by the next upload on it.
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

struct StoreStockTake {
  enum class Outcome { Done, Stale, Failed };
  Outcome outcome = Outcome::Failed;
  long long held = 0;     // the store's position found under its lock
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
