// Locks taken in one order before a unit of work moves several stock rows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/StockInternal.h"

namespace {

constexpr const char* kLockPrefix = "[LockStockRows]\r\n";

// Locks the stock rows of the keys, kits taken apart into their components on the server,
// in the order of (store, item, batch, expiry), the item compared byte by byte as the
// engine's keys compare. One statement, whatever the keys: no round trip to learn which
// items are kits first. Every step goes by key, as an index finds it, whatever the
// planner guesses of tables it has no statistics of yet: an item's parts are looked up
// first (a plain item has none, so its row in Items is never read), and each stock row is
// found and locked as the sorted keys reach it. Four values per key.
std::string RowLockSql(std::size_t keys) {
  std::string values;
  for (std::size_t i = 0; i < keys; ++i) {
    if (i) values += ", ";
    values += "(CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS INTEGER), 0)";
  }
  return "WITH RECURSIVE k (Store_id, Item_id, Batch_id, Exp_date, Depth) AS (VALUES " + values +
         " UNION ALL SELECT k.Store_id, CAST(a.Asm_id AS TEXT), k.Batch_id, k.Exp_date, k.Depth + 1 FROM k "
         "CROSS JOIN LATERAL (SELECT Item_id, Asm_id FROM Items_asm WHERE Item_id = k.Item_id OFFSET 0) a "
         "WHERE k.Depth <= " +
         std::to_string(TTStock::kMaxKitDepth) +
         " AND EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = a.Item_id AND i.Is_asm <> 0)" +
         ") SELECT x.Qty_in FROM (SELECT Store_id, Item_id, Batch_id, Exp_date FROM k "
         "GROUP BY Store_id, Item_id, Batch_id, Exp_date ORDER BY Store_id, Item_id COLLATE \"C\", Batch_id, Exp_date) w "
         "CROSS JOIN LATERAL (SELECT s.Qty_in FROM Items_stock s WHERE s.Store_id = w.Store_id AND "
         "s.Item_id = w.Item_id AND s.Batch_id = w.Batch_id AND s.Exp_date = w.Exp_date FOR UPDATE) x";
}

// The same for keys of plain items, known to be no kits: each stock row by its key, in the
// keys' order (sorted as RowLockSql sorts them), nothing of Items_asm or Items read.
std::string PlainRowLockSql(std::size_t keys) {
  constexpr const char* row = "SELECT s.Qty_in FROM Items_stock s WHERE s.Store_id = CAST(? AS INTEGER) AND "
                              "s.Item_id = CAST(? AS TEXT) AND s.Batch_id = CAST(? AS INTEGER) AND "
                              "s.Exp_date = CAST(? AS INTEGER)";
  if (keys == 1) return std::string(row) + " FOR UPDATE";
  std::string values;
  for (std::size_t i = 0; i < keys; ++i) {
    if (i) values += ", ";
    values += "(" + std::to_string(i) +
              ", CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS INTEGER))";
  }
  return "SELECT x.Qty_in FROM (SELECT * FROM (VALUES " + values +
         ") v (n, Store_id, Item_id, Batch_id, Exp_date) ORDER BY n) w CROSS JOIN LATERAL (SELECT s.Qty_in FROM "
         "Items_stock s WHERE s.Store_id = w.Store_id AND s.Item_id = w.Item_id AND s.Batch_id = w.Batch_id AND "
         "s.Exp_date = w.Exp_date FOR UPDATE) x";
}

// The items this unit of work locked the stock rows of as no kits (on this thread): a later
// lock of the same rows in the unit takes them the same way, so the connection knows them
// held and sends nothing, even where what the unit read of the item no longer holds (a
// write it cannot name, such as a hold on the records a line names, came between). What
// the lock chooses is only the order rows are taken in.
struct TPlainLocked {
  std::uint64_t conn = 0, unit = 0;
  std::unordered_set<std::string> items;
};
thread_local TPlainLocked plainLocked;

// Whether every key's item is known, without a statement, to be no kit: from what this
// unit of work read of it, or because the unit locked its rows as such already. Its stock
// rows are then locked by key alone.
bool AllKnownPlain(db::Connection& c, const std::vector<TTStock::TRowKey>& keys) {
  const std::uint64_t unit = c.othersVersion();  // one number for the whole unit
  if (plainLocked.conn != c.serial() || plainLocked.unit != unit) plainLocked = {c.serial(), unit, {}};
  std::unordered_set<std::string>& known = plainLocked.items;
  for (const auto& k : keys) {
    if (known.count(k.Item_id)) continue;
    TItemFacts facts;
    if (!KeptItemFacts(c, k.Item_id, facts) || facts.IsKit) return false;
  }
  for (const auto& k : keys) known.insert(k.Item_id);
  return true;
}

}  // namespace

bool TTStock::LockStockRows(std::vector<TRowKey> Keys) {
  db::Connection& c = Db();
  if (!c.beginUnit()) {
    ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
    return false;
  }
  if (c.kind() != db::Kind::Postgres || Keys.empty()) return true;  // SQLite: the unit holds the write lock
  std::sort(Keys.begin(), Keys.end());
  Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
  // Stock rows first, then each item's ledger: the order every posting of a line follows
  // (the batch, then the item's months, whose postings all take the item's ledger lock).
  // Only the keys' own items have their ledgers posted (a kit's movement posts the kit's
  // months, never its components'). The locks travel with the unit's next statement, in
  // the same exchange; a lock this unit already holds is not asked again.
  db::Params rows;
  for (const auto& k : Keys)
    for (const db::Value& v : db::Params{k.Store_id, k.Item_id, k.Batch_id, k.Exp_date}) rows.push_back(v);
  // A kit's parts are locked as it is taken apart on the server, as is any item not yet
  // known not to be a kit.
  const std::string lock = AllKnownPlain(c, Keys) ? PlainRowLockSql(Keys.size()) : RowLockSql(Keys.size());
  if (!c.lockWithNext(lock, rows)) {
    ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
    return false;
  }
  std::vector<std::pair<int, std::string>> items;
  for (const auto& k : Keys) items.emplace_back(k.Store_id, k.Item_id);
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  for (const auto& [store, item] : items)
    if (!c.lockNextKeyWithNext("Items_ledger", std::to_string(store) + "/" + item)) {
      ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
      return false;
    }
  return true;
}
