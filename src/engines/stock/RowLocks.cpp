// Locks taken in one order before a unit of work moves several stock rows.
#include <algorithm>
#include <utility>

#include "engines/stock/StockInternal.h"

namespace {

constexpr const char* kLockPrefix = "[LockStockRows]\r\n";

}  // namespace

bool TTStock::expandKits(const TRowKey& key, std::vector<TRowKey>& out, int depth) {
  out.push_back(key);
  db::Connection& c = Db();
  if (depth > kMaxKitDepth || !stockdb::IsKit(c, key.Item_id)) return true;
  std::vector<TKitPart> parts;
  if (!stockdb::KitParts(c, key.Item_id, parts)) {
    ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
    return false;
  }
  for (const auto& p : parts)
    if (!expandKits({key.Store_id, p.Asm_id, key.Batch_id, key.Exp_date}, out, depth + 1)) return false;
  return true;
}

bool TTStock::LockStockRows(std::vector<TRowKey> Keys) {
  db::Connection& c = Db();
  if (!c.beginUnit()) {
    ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
    return false;
  }
  if (c.kind() != db::Kind::Postgres) return true;  // the unit holds the database's write lock
  std::vector<TRowKey> rows;
  for (const auto& k : Keys)
    if (!expandKits(k, rows, 0)) return false;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Stock rows first, then each item's ledger: the order every posting of a line follows
  // (the batch, then the item's months, whose postings all take the item's ledger lock).
  // The locks travel with the unit's next statement, in the same exchange; a lock this
  // unit already holds is not asked again.
  for (const auto& r : rows)
    if (!c.lockWithNext("SELECT Qty_in FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND "
                        "Exp_date = ? FOR UPDATE",
                        {r.Store_id, r.Item_id, r.Batch_id, r.Exp_date})) {
      ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
      return false;
    }
  std::vector<std::pair<int, std::string>> items;
  for (const auto& r : rows) items.emplace_back(r.Store_id, r.Item_id);
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  for (const auto& [store, item] : items)
    if (!c.lockNextKeyWithNext("Items_ledger", std::to_string(store) + "/" + item)) {
      ErrorMsg = TStockText::DbFailure(kLockPrefix, c);
      return false;
    }
  return true;
}
