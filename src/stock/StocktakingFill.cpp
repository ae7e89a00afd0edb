// The stocktaking's fill from the store's stock.
#include "stock/StocktakingFill.h"

#include <set>
#include <tuple>

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "platform/db/Money.h"

bool FillStocktaking(int store, int trans, bool movedOnly, std::string& error,
                     const std::function<void(const std::string&)>& progress) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) {
    error = "There is no database connection.";
    return false;
  }
  db::Connection& c = *conn->Db();
  using TKey = std::tuple<std::string, int, int, int>;  // item, batch, expiry, unit
  std::set<TKey> have;
  const auto lines = c.query("SELECT Item_id, Batch_id, Exp_date, Unit_id FROM Stock_b WHERE Store_id = ? AND Trans_id = ?",
                             {store, trans});
  if (!lines) {
    error = lines.error;
    return false;
  }
  for (const auto& r : lines.rows)
    have.emplace(r[0].AsString(), static_cast<int>(r[1].AsInteger()), static_cast<int>(r[2].AsInteger()),
                 static_cast<int>(r[3].AsInteger()));
  // Book quantities are exact: a stock of 2.5 is counted as 2.5.
  const auto rows =
      movedOnly
          ? c.query("SELECT s.Item_id, s.Batch_id, s.Exp_date, s.Qty_in - s.Qty_out, i.Unit_id, 1 FROM Items_stock s "
                    "JOIN Items i ON s.Item_id = i.Item_id WHERE s.Store_id = ? ORDER BY s.Item_id, s.Batch_id, s.Exp_date",
                    {store})
          : c.query("SELECT i.Item_id, COALESCE(s.Batch_id, 0), COALESCE(s.Exp_date, 0), "
                    "COALESCE(s.Qty_in - s.Qty_out, 0), i.Unit_id, CASE WHEN s.Item_id IS NULL THEN 0 ELSE 1 END "
                    "FROM Items i LEFT JOIN Items_stock s ON s.Item_id = i.Item_id AND s.Store_id = ? "
                    "ORDER BY i.Item_id, s.Batch_id, s.Exp_date",
                    {store});
  if (!rows) {
    error = rows.error;
    return false;
  }
  if (progress) progress("Reset:" + std::to_string(rows.size()));
  for (const auto& r : rows.rows) {
    if (progress) progress("Update:1");
    const std::string item = r[0].AsString();
    const int batch = static_cast<int>(r[1].AsInteger()), exp = static_cast<int>(r[2].AsInteger());
    const int unit = ValueInt(r[4]);
    if (!have.emplace(item, batch, exp, unit).second) continue;
    const Currency q = ValueMoney(r[3]);
    if (r[5].AsInteger() == 0) {
      const auto s = c.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                            "VALUES (?, ?, ?, ?, 0, 0, 0)",
                            {store, item, batch, exp});
      if (!s) {
        error = s.error;
        return false;
      }
    }
    const auto w = c.exec("INSERT INTO Stock_b (Trans_id, Store_id, Item_id, Batch_id, Exp_date, Qty, Difference, "
                          "Qty_Stock, Unit_id, Unit_qty) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 1)",
                          {trans, store, item, batch, exp, q, q, unit});
    if (!w) {
      error = w.error;
      return false;
    }
  }
  return true;
}
