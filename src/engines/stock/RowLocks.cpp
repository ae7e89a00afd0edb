// Locks taken in one order before a unit of work moves several stock rows.
#include <algorithm>
#include <string>
#include <utility>

#include "engines/stock/StockInternal.h"

namespace {

constexpr const char* kLockPrefix = "[LockStockRows]\r\n";

// Locks the stock rows of the keys, kits taken apart into their components on the server,
// in the order of (store, item, batch, expiry), the item compared byte by byte as the
// engine's keys compare. One statement, whatever the keys: no round trip to learn which
// items are kits first. Four values per key.
std::string RowLockSql(std::size_t keys) {
  std::string values;
  for (std::size_t i = 0; i < keys; ++i) {
    if (i) values += ", ";
    values += "(CAST(? AS INTEGER), CAST(? AS TEXT), CAST(? AS INTEGER), CAST(? AS INTEGER), 0)";
  }
  return "WITH RECURSIVE k (Store_id, Item_id, Batch_id, Exp_date, Depth) AS (VALUES " + values +
         " UNION ALL SELECT k.Store_id, CAST(a.Asm_id AS TEXT), k.Batch_id, k.Exp_date, k.Depth + 1 FROM k "
         "JOIN Items i ON i.Item_id = k.Item_id AND i.Is_asm <> 0 JOIN Items_asm a ON a.Item_id = k.Item_id "
         "WHERE k.Depth <= " +
         std::to_string(TTStock::kMaxKitDepth) +
         ") SELECT s.Qty_in FROM (SELECT DISTINCT Store_id, Item_id, Batch_id, Exp_date FROM k) w "
         "JOIN Items_stock s ON s.Store_id = w.Store_id AND s.Item_id = w.Item_id AND s.Batch_id = w.Batch_id "
         "AND s.Exp_date = w.Exp_date "
         "ORDER BY s.Store_id, s.Item_id COLLATE \"C\", s.Batch_id, s.Exp_date FOR UPDATE OF s";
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
  if (!c.lockWithNext(RowLockSql(Keys.size()), rows)) {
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
