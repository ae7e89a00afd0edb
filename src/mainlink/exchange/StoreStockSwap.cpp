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

// Differing rows a slice of the swap writes: a few tenths of a second, their change logs
// included.
constexpr int kSwapRows = 5000;

// The rows the swap writes, numbered (Seq) in the order it writes them: a row sent that the
// store holds otherwise or not at all, and a row of the store that was not sent (Gone, its
// figures null).
constexpr const char* kMakeDiffering =
    "CREATE TEMPORARY TABLE IF NOT EXISTS Stock_differing AS SELECT 0 AS Seq, Item_id, Batch_id, Exp_date, Qty_in, "
    "Qty_out, Qty_book, 0 AS Gone FROM Items_stock WHERE 1 = 0";
constexpr const char* kDifferingKey = "CREATE UNIQUE INDEX IF NOT EXISTS Stock_differing_Key ON Stock_differing (Seq)";
const std::vector<std::string>& DifferingColumns() {
  static const std::vector<std::string> columns = {"Item_id", "Batch_id", "Exp_date", "Qty_in",
                                                   "Qty_out", "Qty_book", "Gone",     "Seq"};
  return columns;
}

// The option that marks a store's swap under way, holding the change its package was made at.
std::string StockSwapMark(long long store) { return "Items_Stock_Swap_" + std::to_string(store); }

// A sent row and the store's row of the same key.
constexpr const char* kSameKey =
    "s.Item_id = Items_stock.Item_id AND s.Batch_id = Items_stock.Batch_id AND s.Exp_date = Items_stock.Exp_date";

// A figure the store's row holds other than sent (a null equals a null only).
std::string Differs(const char* column) {
  const std::string held = std::string("Items_stock.") + column, sent = std::string("s.") + column;
  return "NOT (" + held + " = " + sent + " OR (" + held + " IS NULL AND " + sent + " IS NULL))";
}

}  // namespace

namespace {

// A number the link keeps in Options for every user: none when the option is absent; false
// from ok (the database's words in error) when the database did not answer.
struct KeptNumber {
  bool ok = false;
  std::optional<long long> value;
  std::string error;
};
KeptNumber ReadKeptNumber(db::Connection& c, const std::string& name) {
  KeptNumber out;
  const db::QueryResult r =
      c.query("SELECT Option_data FROM Options WHERE User_id = -1 AND Lower(Option_name) = Lower(?)", {name});
  if (!r.ok) {
    out.error = r.error;
    return out;
  }
  out.ok = true;
  if (!r.empty()) out.value = ParseInt(r.scalar().AsString());
  return out;
}

}  // namespace

SwapUnderWay StoreStockSwapUnderWay(db::Connection& c, long long store) {
  const KeptNumber kept = ReadKeptNumber(c, StockSwapMark(store));
  return {kept.ok, kept.value, kept.error};
}

HeldPosition HeldStockPosition(db::Connection& c, long long store) {
  const KeptNumber kept = ReadKeptNumber(c, StockLogPosition(store));
  return {kept.ok, kept.value.value_or(0), kept.error};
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
  const size_t sentRows = rows.size();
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
  // Writes `all` into `table` a slice at a time, each slice a unit of its own; what an
  // earlier upload on this connection left there (one cut short) goes first.
  auto writeSlices = [&](const char* make, const char* key, const char* table, const std::vector<std::string>& columns,
                         std::vector<db::Params>& all) {
    size_t next = 0;
    bool first = true;
    return db::RunSlices(
        c,
        [&] {
          if (first) {
            first = false;
            if (!run(make) || !run(key) || !run(std::string("DELETE FROM ") + table)) return db::SliceEnd::Failed;
          }
          if (next < all.size()) {
            RowWriter w(c, table, columns, {}, RowWriter::Mode::Insert);
            const size_t last = std::min(all.size(), next + perSlice);
            for (; next < last; ++next)
              if (!w.add(std::move(all[next]))) return refused(w.statement(), w.error());
            if (!w.flush()) return refused(w.statement(), w.error());
          }
          return next < all.size() ? db::SliceEnd::More : db::SliceEnd::Done;
        },
        out.dbText);
  };
  if (writeSlices(kMakeSent, kSentKey, "Stock_sent", SentStockColumns(), rows) != db::SliceEnd::Done) return out;
  rows = {};

  const std::string markName = StockSwapMark(store);
  const size_t perSwap = static_cast<size_t>(db::SliceRows(kSwapRows));
  const db::Params at = {db::Value(store)};
  // Marks the store as being taken before what differs is read again, so that its stock
  // changes wait from then on and the read stays true until the swap (under the store's
  // position lock, refusing a package older than what the store holds or is taking).
  auto markBeforeTheRead = [&] {
    return db::RunSlices(
        c,
        [&] {
          if (!c.lockNextKey("Options", positionName)) return refused("lock " + positionName, c.lastError());
          const HeldPosition held = HeldStockPosition(c, store);
          if (!held.ok) return refused("Options " + positionName, held.error);
          out.held = held.value;
          const SwapUnderWay mark = StoreStockSwapUnderWay(c, store);
          if (!mark.ok) return refused("Options " + markName, mark.error);
          if (made < out.held || (mark.made && *mark.made > made)) {
            if (made >= out.held) out.held = *mark.made;
            out.outcome = StoreStockTake::Outcome::Stale;
            return db::SliceEnd::Failed;
          }
          if (!WriteOption(conn, markName, db::Value(std::to_string(made)), -1))
            return refused("Options " + markName, conn.ErrorMessage);
          return db::SliceEnd::Done;
        },
        out.dbText);
  };
  // A package of the store taken between the read and the swap (its stock changes, uploaded
  // meanwhile) may have moved rows the read found as sent: what differs is read again, the
  // second time with the store marked, rather than found over the whole store in one unit.
  for (int attempt = 1;; ++attempt) {
    const bool marked = attempt > 1;
    if (marked && markBeforeTheRead() != db::SliceEnd::Done) return out;
    // What differs from the store's rows, read without holding anyone up: the swap writes
    // these rows alone, so it lasts as long as the difference does, not the store.
    std::vector<db::Params> differing;
    long long heldAtRead = 0;
    {
      db::LongRead read(&c);
      if (!read.Reading()) {
        refused("read the store's stock", c.lastError());
        return out;
      }
      const HeldPosition held = HeldStockPosition(c, store);
      if (!held.ok) {
        refused("Options " + positionName, held.error);
        return out;
      }
      heldAtRead = held.value;
      const std::string changed =
          std::string("SELECT s.Item_id, s.Batch_id, s.Exp_date, s.Qty_in, s.Qty_out, s.Qty_book, 0 FROM Stock_sent s "
                      "WHERE NOT EXISTS (SELECT 1 FROM Items_stock WHERE Items_stock.Store_id = ? AND ") +
          kSameKey + " AND NOT (" + Differs("Qty_in") + " OR " + Differs("Qty_out") + " OR " + Differs("Qty_book") +
          ")) ORDER BY s.Item_id, s.Batch_id, s.Exp_date";
      const std::string gone =
          std::string("SELECT Item_id, Batch_id, Exp_date, NULL, NULL, NULL, 1 FROM Items_stock WHERE Store_id = ? AND "
                      "NOT EXISTS (SELECT 1 FROM Stock_sent s WHERE ") +
          kSameKey + ") ORDER BY Item_id, Batch_id, Exp_date";
      for (const std::string& sql : {changed, gone}) {
        db::QueryResult r = c.query(sql, {db::Value(store)});
        if (!r.ok) {
          refused(RenderStatement(sql, {db::Value(store)}), r.error);
          return out;
        }
        for (auto& row : r.rows) {
          differing.push_back(std::move(row));
          differing.back().emplace_back(static_cast<long long>(differing.size()));
        }
      }
      if (!read.End()) {
        refused("read the store's stock", c.lastError());
        return out;
      }
    }
    const size_t differingRows = differing.size();
    if (writeSlices(kMakeDiffering, kDifferingKey, "Stock_differing", DifferingColumns(), differing) !=
        db::SliceEnd::Done)
      return out;

    size_t written = 0;  // the Seq of the last differing row written
    bool first = true;
    bool readAgain = false;
    // The rows of `source` (those `only` keeps) made the store's: figures changed, rows new.
    auto writeFrom = [&](const std::string& source, const std::string& only) {
      return run(c.dialect().updateFrom("Items_stock", "Qty_in = s.Qty_in, Qty_out = s.Qty_out, Qty_book = s.Qty_book",
                                        source + " s",
                                        "Items_stock.Store_id = ? AND " + only + kSameKey + " AND (" +
                                            Differs("Qty_in") + " OR " + Differs("Qty_out") + " OR " +
                                            Differs("Qty_book") + ")"),
                 at) &&
             run("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                 "SELECT ?, s.Item_id, s.Batch_id, s.Exp_date, s.Qty_in, s.Qty_out, s.Qty_book FROM " +
                     source + " s WHERE " + only + "NOT EXISTS (SELECT 1 FROM Items_stock WHERE "
                     "Items_stock.Store_id = ? AND " + kSameKey + ")",
                 {db::Value(store), db::Value(store)});
    };
    // The last slice: the tables emptied, the mark gone, the position moved to the package.
    auto finish = [&] {
      if (!run("DELETE FROM Stock_sent") || !run("DELETE FROM Stock_differing")) return db::SliceEnd::Failed;
      if (!run("DELETE FROM Options WHERE User_id = -1 AND Lower(Option_name) = Lower(?)", {db::Value(markName)}))
        return db::SliceEnd::Failed;
      // The stock-change reader goes on from here: changes at or below this position are in
      // the rows just taken.
      if (made > out.held && !WriteOption(conn, positionName, db::Value(std::to_string(made)), -1))
        return refused("Options " + positionName, conn.ErrorMessage);
      return db::SliceEnd::Done;
    };
    const db::SliceEnd end = db::RunSlices(
        c,
        [&] {
          // Each slice under the store's position lock, so a newer package of the store (whole
          // or changes) taken meanwhile is never undone.
          if (!first) out.partly = true;  // the slice before committed
          if (!c.lockNextKey("Options", positionName)) return refused("lock " + positionName, c.lastError());
          const HeldPosition held = HeldStockPosition(c, store);
          if (!held.ok) return refused("Options " + positionName, held.error);
          out.held = held.value;
          if (made < out.held) {
            out.outcome = StoreStockTake::Outcome::Stale;
            return db::SliceEnd::Failed;
          }
          const SwapUnderWay mark = StoreStockSwapUnderWay(c, store);
          if (!mark.ok) return refused("Options " + markName, mark.error);
          if (first) {
            first = false;
            // A newer whole stock of the store is being taken: this one is older.
            if (mark.made && *mark.made > made) {
              out.held = *mark.made;
              out.outcome = StoreStockTake::Outcome::Stale;
              return db::SliceEnd::Failed;
            }
            // Every row sent and every row found differing must be here: a table lost with its
            // connection holds none.
            for (const auto& [table, count] :
                 {std::pair<std::string, size_t>{"Stock_sent", sentRows}, {"Stock_differing", differingRows}}) {
              const std::string sql = "SELECT COUNT(*) FROM " + table;
              const db::QueryResult n = c.query(sql);
              if (!n.ok) return refused(sql, n.error);
              if (n.scalar().AsInteger() != static_cast<long long>(count))
                return refused(sql, "the " + table + " rows held " + n.scalar().AsString() + " rows of " +
                                        std::to_string(count));
            }
            if (out.held != heldAtRead && !marked) {
              readAgain = true;
              return db::SliceEnd::Failed;
            }
            if (out.held != heldAtRead) {
              // Even with the store marked, another upload of it took a package since the read
              // (the same stock sent twice at once): what differs is found again over the whole
              // store, in this one unit.
              if (!run(std::string("DELETE FROM Items_stock WHERE Store_id = ? AND NOT EXISTS (SELECT 1 FROM "
                                   "Stock_sent s WHERE ") +
                           kSameKey + ")",
                       at) ||
                  !writeFrom("Stock_sent", ""))
                return db::SliceEnd::Failed;
              return finish();
            }
            if (c.kind() == db::Kind::Postgres && !run("ANALYZE Stock_differing")) return db::SliceEnd::Failed;
            if (differingRows > perSwap && !WriteOption(conn, markName, db::Value(std::to_string(made)), -1))
              return refused("Options " + markName, conn.ErrorMessage);
          } else if (!mark.made || *mark.made != made) {
            // Another upload of the store took the swap over: it holds a newer stock.
            if (mark.made) out.held = *mark.made;
            out.outcome = StoreStockTake::Outcome::Stale;
            return db::SliceEnd::Failed;
          }
          // Rows a clerk changed since the read and not found differing then were as sent:
          // their change stands on the rows sent, as if made after the swap. Rows found
          // differing are written as sent whatever they hold now.
          const size_t upTo = std::min(differingRows, written + perSwap);
          const std::string slice =
              "s.Seq > " + std::to_string(written) + " AND s.Seq <= " + std::to_string(upTo) + " AND ";
          const std::string count = "SELECT COUNT(*) FROM Stock_differing s WHERE " + slice + "1 = 1";
          const db::QueryResult n = c.query(count);
          if (!n.ok) return refused(count, n.error);
          if (n.scalar().AsInteger() != static_cast<long long>(upTo - written))
            return refused(count, "the Stock_differing rows held " + n.scalar().AsString() + " rows of " +
                                      std::to_string(upTo - written));
          if (!run("DELETE FROM Items_stock WHERE Store_id = ? AND (Item_id, Batch_id, Exp_date) IN (SELECT Item_id, "
                   "Batch_id, Exp_date FROM Stock_differing s WHERE " +
                       slice + "s.Gone = 1)",
                   at) ||
              !writeFrom("Stock_differing", slice + "s.Gone = 0 AND "))
            return db::SliceEnd::Failed;
          written = upTo;
          return written < differingRows ? db::SliceEnd::More : finish();
        },
        out.dbText);
    if (readAgain) {
      out.dbText.clear();
      continue;
    }
    if (end == db::SliceEnd::Done) out.outcome = StoreStockTake::Outcome::Done;
    return out;
  }
}

}  // namespace exchange
