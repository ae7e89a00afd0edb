// The stocktaking's fill from the store's stock, a slice of items at a time.
#include "stock/StocktakingFill.h"

#include <algorithm>
#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/LongTask.h"

namespace {

// Items (all items) or stock rows (moved items) per slice: a few thousand lines, written in
// well under half a second.
constexpr int kSliceItems = 2000;

// The items of a slice: after `from` (from the first when none), up to and with `to` (to
// the last when none).
struct TItemRange {
  std::optional<std::string> from, to;
  std::string where(const std::string& column, db::Params& p) const {
    std::string w;
    if (from) {
      w += " AND " + column + " > ?";
      p.emplace_back(*from);
    }
    if (to) {
      w += " AND " + column + " <= ?";
      p.emplace_back(*to);
    }
    return w;
  }
};

class TFill {
 public:
  TFill(db::Connection& c, int store, int trans, bool movedOnly) : c_(c), store_(store), trans_(trans), moved_(movedOnly) {}

  // How many items (stock rows, moved items only) the fill goes over.
  bool count(int& total) {
    const auto r = moved_ ? c_.query("SELECT COUNT(*) FROM Items_stock WHERE Store_id = ?", {store_})
                          : c_.query("SELECT COUNT(*) FROM Items");
    if (!r) return false;
    total = static_cast<int>(r.scalar().AsInteger());
    return true;
  }

  // The next slice's last item: the item `rows` items (stock rows) on; none at the end.
  bool nextEnd(const std::optional<std::string>& from, int rows, std::optional<std::string>& to) {
    db::Params p;
    std::string sql = moved_ ? "SELECT Item_id FROM Items_stock WHERE Store_id = ?" : "SELECT Item_id FROM Items WHERE 1 = 1";
    if (moved_) p.emplace_back(store_);
    if (from) {
      sql += " AND Item_id > ?";
      p.emplace_back(*from);
    }
    sql += " ORDER BY Item_id LIMIT 1 OFFSET ?";
    p.emplace_back(rows - 1);
    const auto r = c_.query(sql, p);
    if (!r) return false;
    to = r.empty() ? std::nullopt : std::optional<std::string>(r.rows[0][0].AsString());
    return true;
  }

  // Writes the slice's empty stock rows and lines; adds the lines written to `added`.
  bool write(const TItemRange& range, int& added) {
    if (!moved_) {
      // An item without a stock row in the store: an empty row, which the lines below
      // then count at 0.
      db::Params p{store_};
      const std::string w = range.where("i.Item_id", p);
      p.emplace_back(store_);
      if (!c_.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                   "SELECT ?, i.Item_id, 0, 0, 0, 0, 0 FROM Items i WHERE 1 = 1" + w +
                       " AND NOT EXISTS (SELECT 1 FROM Items_stock s WHERE s.Store_id = ? AND s.Item_id = i.Item_id)",
                   p))
        return false;
    }
    // Book quantities are exact: a stock of 2.5 is counted as 2.5. A line the sheet has
    // (its key: item, unit, batch and expiry) stays as it is: each row is tried against the
    // key's index, with no plan over the lines the sheet holds so far. A line filled has no
    // cost and no price yet: its count is worth 0 at both, which it keeps.
    db::Params p{trans_, store_};
    const std::string w = range.where("s.Item_id", p);
    const auto lines = c_.exec(
        "INSERT INTO Stock_b (Trans_id, Store_id, Item_id, Batch_id, Exp_date, Qty, Difference, Qty_Stock, Unit_id, "
        "Unit_qty, cost, Price, Count_cost, Count_price) SELECT ?, s.Store_id, s.Item_id, s.Batch_id, s.Exp_date, "
        "ROUND(COALESCE(s.Qty_in, 0) - COALESCE(s.Qty_out, 0), 4), 0, "
        "ROUND(COALESCE(s.Qty_in, 0) - COALESCE(s.Qty_out, 0), 4), COALESCE(i.Unit_id, 0), 1, 0, 0, 0, 0 "
        "FROM Items_stock s JOIN Items i ON i.Item_id = s.Item_id WHERE s.Store_id = ?" + w + " ON CONFLICT DO NOTHING",
        p);
    if (!lines) return false;
    added += static_cast<int>(lines.affected);
    return true;
  }

 private:
  db::Connection& c_;
  int store_, trans_;
  bool moved_;
};

}  // namespace

TStocktakingFill FillStocktaking(int store, int trans, bool movedOnly,
                                 const std::function<void(const std::string&)>& progress) {
  TStocktakingFill out;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) {
    out.Error = "There is no database connection.";
    return out;
  }
  db::Connection& c = *conn->Db();
  TFill fill(c, store, trans, movedOnly);
  const int rows = db::SliceRows(kSliceItems);
  int total = 0, done = 0;
  std::optional<std::string> from;
  bool counted = false;
  std::string error;
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        if (!counted) {
          if (!fill.count(total)) return db::SliceEnd::Failed;
          counted = true;
          if (progress) progress("Reset:" + std::to_string(total));
        }
        TItemRange range{from, {}};
        if (!fill.nextEnd(from, rows, range.to) || !fill.write(range, out.Added)) return db::SliceEnd::Failed;
        const int step = std::max(0, range.to ? std::min(rows, total - done) : total - done);
        done += step;
        if (progress && step > 0) progress("Update:" + std::to_string(step));
        if (!range.to) return db::SliceEnd::Done;
        from = range.to;
        return db::SliceEnd::More;
      },
      error);
  out.Ok = end == db::SliceEnd::Done;
  if (!out.Ok) out.Error = error.empty() ? c.lastError() : error;
  return out;
}
