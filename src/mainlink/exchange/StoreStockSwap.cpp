#include "mainlink/exchange/StoreStockSwap.h"

#include <algorithm>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageXml.h"
#include "platform/db/LongTask.h"

namespace exchange {
namespace {

// Rows a slice writes into the connection's own table: a few tenths of a second on SQLite.
constexpr int kSliceRows = 20000;

// The rows sent, for this connection alone, shaped as the stock's own columns.
constexpr const char* kMakeSent =
    "CREATE TEMPORARY TABLE IF NOT EXISTS Stock_sent AS SELECT Item_id, Batch_id, Exp_date, Qty_in, Qty_out, "
    "Qty_book FROM Items_stock WHERE 1 = 0";
constexpr const char* kSentKey = "CREATE UNIQUE INDEX IF NOT EXISTS Stock_sent_Key ON Stock_sent (Item_id, Batch_id, Exp_date)";

// A sent row and the store's row of the same key.
constexpr const char* kSameKey =
    "s.Item_id = Items_stock.Item_id AND s.Batch_id = Items_stock.Batch_id AND s.Exp_date = Items_stock.Exp_date";

// A figure the store's row holds other than sent (a null equals a null only).
std::string Differs(const char* column) {
  const std::string held = std::string("Items_stock.") + column, sent = std::string("s.") + column;
  return "NOT (" + held + " = " + sent + " OR (" + held + " IS NULL AND " + sent + " IS NULL))";
}

}  // namespace

HeldPosition HeldStockPosition(db::Connection& c, long long store) {
  HeldPosition out;
  const db::QueryResult r = c.query("SELECT Option_data FROM Options WHERE User_id = -1 AND Lower(Option_name) = Lower(?)",
                                    {StockLogPosition(store)});
  if (!r.ok) {
    out.error = r.error;
    return out;
  }
  out.ok = true;
  if (!r.empty()) out.value = ParseInt(r.scalar().AsString()).value_or(0);
  return out;
}

const std::vector<std::string>& SentStockColumns() {
  static const std::vector<std::string> columns = {"Item_id", "Batch_id", "Exp_date", "Qty_in", "Qty_out", "Qty_book"};
  return columns;
}

StoreStockTake TakeStoreStock(db::Connection& c, Tx11AdoConnection& conn, long long store, long long made,
                              std::vector<db::Params> rows) {
  StoreStockTake out;
  const std::string positionName = StockLogPosition(store);
  const size_t perSlice = static_cast<size_t>(db::SliceRows(kSliceRows));
  size_t next = 0;
  bool first = true;
  auto refused = [&](const std::string& statement, const std::string& words) {
    out.statement = statement;
    out.dbText = words;
    return db::SliceEnd::Failed;
  };
  auto run = [&](const std::string& sql, const db::Params& params = {}) -> bool {
    const db::ExecResult r = c.exec(sql, params);
    if (!r.ok) refused(RenderStatement(sql, params), r.error);
    return r.ok;
  };
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        if (first) {
          // What an earlier upload on this connection left (one cut short) goes first.
          first = false;
          if (!run(kMakeSent) || !run(kSentKey) || !run("DELETE FROM Stock_sent")) return db::SliceEnd::Failed;
        }
        if (next < rows.size()) {
          RowWriter w(c, "Stock_sent", SentStockColumns(), {}, RowWriter::Mode::Insert);
          const size_t last = std::min(rows.size(), next + perSlice);
          for (; next < last; ++next)
            if (!w.add(std::move(rows[next]))) return refused(w.statement(), w.error());
          if (!w.flush()) return refused(w.statement(), w.error());
          if (next < rows.size()) return db::SliceEnd::More;
        }
        // The swap: one unit, under the store's position lock, so a newer package of the
        // store (whole or changes) taken meanwhile is never undone.
        if (!c.lockNextKey("Options", positionName)) return refused("lock " + positionName, c.lastError());
        const HeldPosition held = HeldStockPosition(c, store);
        if (!held.ok) return refused("Options " + positionName, held.error);
        out.held = held.value;
        if (made < out.held) {
          out.outcome = StoreStockTake::Outcome::Stale;
          return db::SliceEnd::Failed;
        }
        // Every row sent must be here: a table lost with its connection holds none.
        const db::QueryResult n = c.query("SELECT COUNT(*) FROM Stock_sent");
        if (!n.ok) return refused("SELECT COUNT(*) FROM Stock_sent", n.error);
        if (n.scalar().AsInteger() != static_cast<long long>(rows.size()))
          return refused("SELECT COUNT(*) FROM Stock_sent",
                         "the rows sent held " + n.scalar().AsString() + " rows of " + std::to_string(rows.size()));
        const db::Params at = {db::Value(store)};
        if (!run(std::string("DELETE FROM Items_stock WHERE Store_id = ? AND NOT EXISTS (SELECT 1 FROM Stock_sent s "
                             "WHERE ") +
                     kSameKey + ")",
                 at))
          return db::SliceEnd::Failed;
        if (!run(c.dialect().updateFrom("Items_stock", "Qty_in = s.Qty_in, Qty_out = s.Qty_out, Qty_book = s.Qty_book",
                                        "Stock_sent s",
                                        std::string("Items_stock.Store_id = ? AND ") + kSameKey + " AND (" +
                                            Differs("Qty_in") + " OR " + Differs("Qty_out") + " OR " +
                                            Differs("Qty_book") + ")"),
                 at))
          return db::SliceEnd::Failed;
        if (!run("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) SELECT ?, "
                 "s.Item_id, s.Batch_id, s.Exp_date, s.Qty_in, s.Qty_out, s.Qty_book FROM Stock_sent s WHERE NOT "
                 "EXISTS (SELECT 1 FROM Items_stock WHERE Items_stock.Store_id = ? AND " +
                     std::string(kSameKey) + ")",
                 {db::Value(store), db::Value(store)}))
          return db::SliceEnd::Failed;
        if (!run("DELETE FROM Stock_sent")) return db::SliceEnd::Failed;
        // The stock-change reader goes on from here: changes at or below this position are in
        // the rows just taken.
        if (made > out.held && !WriteOption(conn, positionName, db::Value(std::to_string(made)), -1))
          return refused("Options " + positionName, conn.ErrorMessage);
        return db::SliceEnd::Done;
      },
      out.dbText);
  if (end == db::SliceEnd::Done) out.outcome = StoreStockTake::Outcome::Done;
  return out;
}

}  // namespace exchange
