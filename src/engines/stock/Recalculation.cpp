// Rebuilding batch stock (Items_stock) and the monthly item ledger (Items_ledger) from the
// document lines, and finding the items whose stock disagrees with their lines.
//
// A database holds hundreds of thousands of items, so the rebuild is a long task
// (platform/db/LongTask.h): a slice of items at a time, in item id order, each slice a unit
// of its own that repairs its items' lines, sums them and writes their stock and ledger.
// A kit and its components (and every kit sharing one of them) go in one slice, since a
// kit's lines move its components' stock. After every slice the books balance: the items
// done are rebuilt from the lines as they stood in that slice's unit, and a save landing
// between two slices moves totals that are already right or lines a later slice reads.
// A rebuild that stops midway leaves the items of its committed slices rebuilt and the
// others as they were; running it again rebuilds everything.
// A task that adds lines for some items (the adjustment's fill) walks those items only,
// writing its lines in each slice's unit before the slice reads them (RecalcListedItems).
//
// Each slice is computed set-based, in a handful of statements over work tables of the
// connection (temporary tables, dropped at the end):
//   recalc_slice   the slice's items; recalc_stores every store holding stock or ledger
//                  rows (so the stock and ledger keys are found by their index);
//   recalc_moves   the undeleted lines summed per store, item, batch, expiry, month and kind
//                  (1 in, 2 out, 3 reserved by a booking not yet converted); transfers
//                  count out of their store and in to the header's target store;
//                  a kit's line moves nothing itself: the rows it recorded of its parts
//                  (Trans_kit_parts, KitLine.h) are its parts' moves, whatever the kit's
//                  parts are now;
//   recalc_stock   what every batch row should hold;
//   recalc_ledger  every ledger month of the items, with its ins, outs and opening: the
//                  ledger moves what the stock moves, so a kit keeps no months of its own.
// A batch whose lines take out more than they bring in cannot be replayed whole: its
// take-outs are replayed day by day, and those the batch cannot hold are left out of
// both stock and ledger and reported (RecalcRefusals, the operation log).
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engines/stock/StockInternal.h"
#include "engines/stock/StoppedTexts.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/OperationLog.h"
#include "platform/db/LongTask.h"

namespace {

constexpr int kIn = 1, kOut = 2, kBook = 3;

// Items per slice: the lines, batches and ledger months of a thousand items, a fraction of
// a second of work on either engine.
constexpr int kSliceItems = 1000;
// On PostgreSQL a slice holds a lock of each of its items' ledgers in every store it
// rebuilds until it commits, and those locks share the server's lock table with every other
// session: a slice takes no more items than keep them near this many (a kit's group, which
// cannot be parted, may pass it).
constexpr int kLedgerLocksPerSlice = 1000;

// The conditions keeping a statement to the slice's items, by the column that holds the
// item (and the store, for the stock and ledger tables, so their keys are found by index).
std::string InSlice(const std::string& item) { return item + " IN (SELECT Item_id FROM recalc_slice)"; }
std::string InSlice(const std::string& store, const std::string& item) {
  return store + " IN (SELECT Store_id FROM recalc_stores) AND " + InSlice(item);
}

using TRowKey = std::tuple<int, std::string, int, int>;  // store, item, batch, expiry

struct TRecalcError {
  std::string text;
};

class TRecalcSql {
 public:
  explicit TRecalcSql(db::Connection& c) : c_(c), pg_(c.kind() == db::Kind::Postgres) {}

  const char* money() const { return pg_ ? "NUMERIC(19,4)" : "REAL"; }

  void run(const std::string& sql, const db::Params& p = {}) {
    if (!c_.exec(sql, p)) throw TRecalcError{c_.lastError()};
  }
  db::QueryResult read(const std::string& sql, const db::Params& p = {}) {
    auto r = c_.query(sql, p);
    if (!r) throw TRecalcError{c_.lastError()};
    return r;
  }
  void table(const std::string& name, const std::string& columns) {
    run("DROP TABLE IF EXISTS " + name);
    run("CREATE TEMP TABLE " + name + " (" + columns + ")");
  }
  // PostgreSQL plans the joins on work tables well only once it knows their size.
  void analyze(const std::string& name) {
    if (pg_) run("ANALYZE " + name);
  }
  void dropAll() {
    for (const char* t : {"recalc_moves", "recalc_stock", "recalc_ledger", "recalc_items",
                          "recalc_over", "recalc_slice", "recalc_stores"})
      c_.exec(std::string("DROP TABLE IF EXISTS ") + t);
  }
  bool postgres() const { return pg_; }
  bool wide = false;  // the slice holds a good share of all items (see MovesUnion)
  // The condition keeping a statement on the document lines to the slice's items.
  std::string linesOf(const std::string& item) const { return InSlice(wide && !pg_ ? "+" + item : item); }
  // A slice's statements reach a few thousand rows of the big tables by their keys. Seeing
  // those tables whole, PostgreSQL's planner would rather read them through (and hash them)
  // every slice, which makes the walk cost the square of the database: within a slice it
  // goes by the indexes (until the slice's end: the setting lasts no longer).
  void byKeys(bool on) {
    if (!pg_ || wide) return;
    for (const char* way : {"enable_hashjoin", "enable_mergejoin"})
      run(std::string("SET LOCAL ") + way + (on ? " = off" : " = on"));
  }

 private:
  db::Connection& c_;
  bool pg_;
};

// Every undeleted line of the slice's items that moves stock, summed per row, period and
// kind; the period is the line's date through dateOf (its month for the rebuild, its day
// to order take-outs). The lines are found by their item ("+Trans_type" keeps SQLite from
// reading every line of the types instead).
std::string MovesUnion(bool monthly, bool withIns, bool scanLines) {
  // A slice holding a good share of all items reads the lines through instead (SQLite,
  // told so by "+Item_id"; PostgreSQL's planner sees it): one pass costs less than fetching
  // most lines one by one through the item index.
  const auto ofSlice = [scanLines](const std::string& item) { return InSlice(scanLines ? "+" + item : item); };
  auto dateOf = [&](const char* col) { return monthly ? std::string("(") + col + " / 100)" : std::string(col); };
  // A kit's line is left out: the rows it recorded of its parts stand for it.
  const auto notKit = [](const std::string& item) {
    return " AND NOT EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = " + item + " AND i.Is_asm <> 0)";
  };
  auto part = [&](const char* table, const char* types, int kind, const char* qty) {
    const std::string d = dateOf("Trans_date");
    return std::string("SELECT Store_id, Item_id, Batch_id, Exp_date, ") + d + " AS D, " + std::to_string(kind) +
           " AS Kind, SUM(COALESCE(" + qty + ", 0)) AS Qty FROM " + table + " WHERE Deleted = 0 AND +Trans_type IN (" +
           types + ") AND " + ofSlice("Item_id") + notKit(std::string(table) + ".Item_id") +
           " GROUP BY Store_id, Item_id, Batch_id, Exp_date, " + d;
  };
  // What kit lines of the types moved of the slice's parts, by their lines' dates.
  auto kitPart = [&](bool till, const char* types, int kind, const char* qty) {
    const std::string d = dateOf("b.Trans_date");
    return std::string("SELECT k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, ") + d + ", " + std::to_string(kind) +
           ", SUM(COALESCE(k." + qty + ", 0)) FROM Trans_kit_parts k JOIN " + (till ? "Trans_pos_b" : "Trans_b") +
           " b ON b.Store_id = k.Store_id AND b.Trans_type = k.Trans_type AND b.Trans_id = k.Trans_id AND "
           "b.Row_id = k.Row_id" + (till ? " AND b.Cashier_id = k.Cashier_id" : "") + " WHERE k.Till = " +
           (till ? "1" : "0") + " AND k.Trans_type IN (" + types + ") AND b.Deleted = 0 AND " + ofSlice("k.Item_id") +
           " GROUP BY k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, " + d;
  };
  const std::string d = dateOf("b.Trans_date");
  // A booking holds its stock until it becomes an invoice (its header posted); from then
  // on the invoice's own lines take it out.
  const std::string booked = "SELECT b.Store_id, b.Item_id, b.Batch_id, b.Exp_date, " + d + ", " +
                             std::to_string(kBook) + ", SUM(COALESCE(b.Qty_out, 0)) FROM Trans_b b JOIN Trans_a a ON "
                             "a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
                             "WHERE +b.Trans_type = 9 AND b.Deleted = 0 AND COALESCE(a.Posted, 0) = 0 AND " +
                             ofSlice("b.Item_id") + notKit("b.Item_id") +
                             " GROUP BY b.Store_id, b.Item_id, b.Batch_id, b.Exp_date, " + d;
  const std::string bookedKits =
      "SELECT k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, " + d + ", " + std::to_string(kBook) +
      ", SUM(COALESCE(k.Qty_out, 0)) FROM Trans_kit_parts k JOIN Trans_b b ON b.Store_id = k.Store_id AND "
      "b.Trans_type = k.Trans_type AND b.Trans_id = k.Trans_id AND b.Row_id = k.Row_id JOIN Trans_a a ON "
      "a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
      "WHERE k.Till = 0 AND k.Trans_type = 9 AND b.Deleted = 0 AND COALESCE(a.Posted, 0) = 0 AND " +
      ofSlice("k.Item_id") + " GROUP BY k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, " + d;
  std::string sql = part("Trans_b", "2, 3, 4, 6, 7", kOut, "Qty_out") + " UNION ALL " + booked + " UNION ALL " +
                    part("Trans_pos_b", "7", kOut, "Qty_out") + " UNION ALL " +
                    kitPart(false, "2, 3, 4, 6, 7", kOut, "Qty_out") + " UNION ALL " + bookedKits + " UNION ALL " +
                    kitPart(true, "7", kOut, "Qty_out");
  if (withIns) {
    sql += " UNION ALL " + part("Trans_b", "1, 3, 5, 8", kIn, "Qty_in") + " UNION ALL " +
           part("Trans_pos_b", "8", kIn, "Qty_in") + " UNION ALL " + kitPart(false, "1, 3, 5, 8", kIn, "Qty_in") +
           " UNION ALL " + kitPart(true, "8", kIn, "Qty_in") +
           // What a transfer takes out of its store arrives in the header's target store.
           " UNION ALL SELECT a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, " + d + ", " + std::to_string(kIn) +
           ", SUM(COALESCE(b.Qty_out, 0)) FROM Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id "
           "AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
           "WHERE +b.Trans_type = 4 AND b.Deleted = 0 AND a.TStore_id IS NOT NULL AND " + ofSlice("b.Item_id") +
           " GROUP BY a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, " + d;
  }
  return sql;
}

// The moves of every month of the slice's items (Ym = yyyymm).
void BuildMoves(TRecalcSql& q) {
  q.table("recalc_moves", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Batch_id INTEGER NOT NULL, "
                                      "Exp_date INTEGER NOT NULL, Ym INTEGER NOT NULL, Kind INTEGER NOT NULL, Qty ") +
                          q.money() + " NOT NULL");
  q.run("INSERT INTO recalc_moves (Store_id, Item_id, Batch_id, Exp_date, Ym, Kind, Qty) " + MovesUnion(true, true, q.wide && !q.postgres()));
  q.analyze("recalc_moves");
}

// What every batch row should hold from the moves not refused.
void BuildStock(TRecalcSql& q) {
  q.table("recalc_stock", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Batch_id INTEGER NOT NULL, "
                                      "Exp_date INTEGER NOT NULL, Qty_in ") +
                          q.money() + ", Qty_out " + q.money() + ", Qty_book " + q.money() +
                          ", PRIMARY KEY (Store_id, Item_id, Batch_id, Exp_date)");
  q.run("INSERT INTO recalc_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
        "SELECT Store_id, Item_id, Batch_id, Exp_date, "
        "ROUND(SUM(CASE WHEN Kind = 1 THEN Qty ELSE 0 END), 4), ROUND(SUM(CASE WHEN Kind <> 1 THEN Qty ELSE 0 END), 4), "
        "ROUND(SUM(CASE WHEN Kind = 3 THEN Qty ELSE 0 END), 4) FROM recalc_moves"
        " GROUP BY Store_id, Item_id, Batch_id, Exp_date");
  q.analyze("recalc_stock");
}

std::string RefusalText(int store, const std::string& item, int batch, int exp, int date, Currency qty) {
  std::string t = TStockText::Pick(
      "لم يُعَد إخراج الكمية @1 من الصنف @2 (التشغيلة @3، الصلاحية @4) من المستودع @5 بتاريخ @6: الرصيد لا يكفي.",
      "Could not replay taking out @1 of item @2 (batch @3, expiry @4) from store @5 on @6: not enough in stock.");
  // An item id holding "@3" stays as typed instead of being taken for the next mark.
  return TStockText::Fill(t, {qty.toString(), item, std::to_string(batch), std::to_string(exp), std::to_string(store),
                              std::to_string(date)});
}

void LogLine(const std::string& text) {
  try {
    WriteLog(text);
  } catch (...) {
    // Without a session (or a writable files folder) the caller still gets the texts.
  }
}

// Batches whose lines take out more than they bring in: their take-outs are replayed in
// date order and each one the batch cannot hold any more is refused whole (a kit's line's
// part by part, as it recorded them). Returns the refusals as (item, text).
using TRefusals = std::vector<std::pair<std::string, std::string>>;
TRefusals RefuseOverdrawn(TRecalcSql& q) {
  TRefusals refusals;
  const auto over = q.read(
      "SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in FROM recalc_stock WHERE ROUND(Qty_out, 4) > ROUND(Qty_in, 4)");
  if (over.rows.empty()) return refusals;
  std::map<TRowKey, std::pair<Currency, Currency>> room;  // key -> (brought in, taken so far)
  q.table("recalc_over", "Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Batch_id INTEGER NOT NULL, "
                         "Exp_date INTEGER NOT NULL");
  for (const auto& r : over.rows) {
    const TRowKey k{static_cast<int>(r[0].AsInteger()), r[1].AsString(), static_cast<int>(r[2].AsInteger()),
                    static_cast<int>(r[3].AsInteger())};
    room[k] = {r[4].AsCurrency(), Currency{}};
    q.run("INSERT INTO recalc_over (Store_id, Item_id, Batch_id, Exp_date) VALUES (?, ?, ?, ?)",
          {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)});
  }
  const auto candidates = q.read(
      "SELECT m.Store_id, m.Item_id, m.Batch_id, m.Exp_date, m.D, m.Kind, SUM(m.Qty) FROM (" + MovesUnion(false, false, q.wide && !q.postgres()) +
      ") m WHERE EXISTS (SELECT 1 FROM recalc_over o WHERE o.Store_id = m.Store_id AND o.Item_id = m.Item_id AND "
      "o.Batch_id = m.Batch_id AND o.Exp_date = m.Exp_date)" +
      " GROUP BY m.Store_id, m.Item_id, m.Batch_id, m.Exp_date, m.D, m.Kind "
      "ORDER BY m.D, m.Kind, m.Store_id, m.Item_id, m.Batch_id, m.Exp_date");
  for (const auto& r : candidates.rows) {
    const int store = static_cast<int>(r[0].AsInteger()), batch = static_cast<int>(r[2].AsInteger()),
              exp = static_cast<int>(r[3].AsInteger()), date = static_cast<int>(r[4].AsInteger()),
              kind = static_cast<int>(r[5].AsInteger());
    const std::string item = r[1].AsString();
    const Currency qty = r[6].AsCurrency();
    const auto it = room.find({store, item, batch, exp});
    if (it == room.end() || it->second.second + qty <= it->second.first) {
      if (it != room.end()) it->second.second += qty;
      continue;
    }
    // Taken back out of its month's moves.
    q.run("INSERT INTO recalc_moves (Store_id, Item_id, Batch_id, Exp_date, Ym, Kind, Qty) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {store, item, batch, exp, date / 100, kind, -qty});
    refusals.emplace_back(item, RefusalText(store, item, batch, exp, date, qty));
  }
  return refusals;
}

// recalc_stock of the slice's items for their lines as they stand, with the take-outs no
// batch can hold refused.
TRefusals ExpectedStock(TRecalcSql& q) {
  BuildMoves(q);
  BuildStock(q);
  auto refusals = RefuseOverdrawn(q);
  if (!refusals.empty()) BuildStock(q);
  return refusals;
}

// The slice's items whose stock rows differ from recalc_stock, in id order.
std::vector<std::string> ProblemItems(TRecalcSql& q) {
  const auto r = q.read(
      "SELECT s.Item_id FROM Items_stock s LEFT JOIN recalc_stock r ON r.Store_id = s.Store_id AND r.Item_id = s.Item_id "
      "AND r.Batch_id = s.Batch_id AND r.Exp_date = s.Exp_date WHERE " + InSlice("s.Store_id", "s.Item_id") +
      " AND (ROUND(COALESCE(s.Qty_in, 0), 4) <> ROUND(COALESCE(r.Qty_in, 0), 4) "
      "OR ROUND(COALESCE(s.Qty_out, 0), 4) <> ROUND(COALESCE(r.Qty_out, 0), 4) "
      "OR ROUND(COALESCE(s.Qty_book, 0), 4) <> ROUND(COALESCE(r.Qty_book, 0), 4)) "
      "UNION SELECT r.Item_id FROM recalc_stock r WHERE (r.Qty_in <> 0 OR r.Qty_out <> 0) AND NOT EXISTS "
      "(SELECT 1 FROM Items_stock s WHERE s.Store_id = r.Store_id AND s.Item_id = r.Item_id AND s.Batch_id = r.Batch_id "
      "AND s.Exp_date = r.Exp_date) ORDER BY 1");
  std::vector<std::string> items;
  for (const auto& row : r.rows) items.push_back(row[0].AsString());
  return items;
}

// A stock row for every batch the lines name (those of the slice's items, or all), but a
// kit's: a kit holds no stock of its own.
void InsertMissingStockRows(TRecalcSql& q, bool slice = true) {
  const std::string where = slice ? " WHERE " + q.linesOf("Item_id") : "";
  q.run("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
        "SELECT l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, 0, 0, 0 FROM ("
        "SELECT Store_id, Item_id, Batch_id, Exp_date FROM Trans_b" + where + " UNION "
        "SELECT Store_id, Item_id, Batch_id, Exp_date FROM Trans_pos_b" + where + ") l "
        "WHERE NOT EXISTS (SELECT 1 FROM Items_stock s WHERE s.Store_id = l.Store_id AND s.Item_id = l.Item_id "
        "AND s.Batch_id = l.Batch_id AND s.Exp_date = l.Exp_date) "
        "AND NOT EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = l.Item_id AND i.Is_asm <> 0)");
}

// The slice's lines whose stored factor differs from their unit's present factor are
// brought to it: base quantities are rescaled from the line's own factor to the unit's (a
// line without a usable factor of its own is taken as written in base units).
void RealignUnits(TRecalcSql& q) {
  for (const char* t : {"Trans_b", "Trans_pos_b"}) {
    const std::string T = t;
    const std::string factor = "(SELECT u.Qty FROM Items_units u WHERE u.Item_id = " + T + ".Item_id AND u.Unit_id = " +
                               T + ".Unit_id)";
    const std::string own = "CASE WHEN Unit_qty > 0 THEN Unit_qty ELSE 1 END";
    q.run("UPDATE " + T + " SET Qty_in = ROUND(COALESCE(Qty_in, 0) * " + factor + " / " + own + ", 4), Qty_out = "
          "ROUND(COALESCE(Qty_out, 0) * " + factor + " / " + own + ", 4), Unit_qty = " + factor +
          " WHERE " + q.linesOf(T + ".Item_id") + " AND EXISTS (SELECT 1 FROM Items_units u WHERE u.Item_id = " + T +
          ".Item_id AND u.Unit_id = " + T + ".Unit_id AND u.Qty > 0 AND (" + T + ".Unit_qty IS NULL OR u.Qty <> " + T +
          ".Unit_qty))");
  }
}

// The orders' and offers' lines carry the factor only, for show: brought to it once, over
// the whole tables.
void RealignOrderUnits(TRecalcSql& q) {
  for (const char* t : {"Purchase_b", "Purchase_b_REQ", "Purchase_Offers_b", "Offers_b", "Imported_Data_b"}) {
    const std::string T = t;
    q.run("UPDATE " + T + " SET Unit_qty = (SELECT u.Qty FROM Items_units u WHERE u.Item_id = " + T +
          ".Item_id AND u.Unit_id = " + T + ".Unit_id) WHERE EXISTS (SELECT 1 FROM Items_units u WHERE u.Item_id = " +
          T + ".Item_id AND u.Unit_id = " + T + ".Unit_id AND u.Qty > 0 AND (" + T + ".Unit_qty IS NULL OR u.Qty <> " +
          T + ".Unit_qty))");
  }
}

// The slice's lines whose document header is gone.
void DropHeaderlessLines(TRecalcSql& q) {
  for (const auto& [lines, headers] : {std::pair{"Trans_b", "Trans_a"}, std::pair{"Trans_pos_b", "Trans_pos_a"}}) {
    const std::string L = lines;
    q.run("DELETE FROM " + L + " WHERE " + q.linesOf(L + ".Item_id") + " AND NOT EXISTS (SELECT 1 FROM " + headers +
          " h WHERE h.Trans_type = " + L + ".Trans_type AND h.Trans_id = " + L + ".Trans_id)");
  }
}

// The items of `items` (recalc_slice, or recalc_items for the slice's items with problems)
// get the stock of recalc_stock. Only the rows that differ are written: most of a rebuild
// finds its rows right.
void ApplyStock(TRecalcSql& q, db::Connection& c, const std::string& items) {
  const std::string inScope = " AND Items_stock.Item_id IN (SELECT Item_id FROM " + items + ")";
  const std::string sameRow = "r.Store_id = Items_stock.Store_id AND r.Item_id = Items_stock.Item_id AND "
                              "r.Batch_id = Items_stock.Batch_id AND r.Exp_date = Items_stock.Exp_date";
  q.run("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0 WHERE " +
        InSlice("Items_stock.Store_id", "Items_stock.Item_id") + inScope +
        " AND (Qty_in IS NULL OR Qty_in <> 0 OR Qty_out IS NULL OR Qty_out <> 0 OR Qty_book IS NULL OR Qty_book <> 0) "
        "AND NOT EXISTS (SELECT 1 FROM recalc_stock r WHERE " + sameRow + ")");
  q.run(c.dialect().updateFrom(
      "Items_stock", "Qty_in = r.Qty_in, Qty_out = r.Qty_out, Qty_book = r.Qty_book", "recalc_stock r",
      sameRow + " AND " + InSlice("Items_stock.Store_id", "Items_stock.Item_id") + inScope +
          " AND (COALESCE(Items_stock.Qty_in, 0) <> r.Qty_in OR COALESCE(Items_stock.Qty_out, 0) <> r.Qty_out OR "
          "COALESCE(Items_stock.Qty_book, 0) <> r.Qty_book OR Items_stock.Qty_in IS NULL OR Items_stock.Qty_out IS NULL "
          "OR Items_stock.Qty_book IS NULL)"));
  q.run("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
        "SELECT r.Store_id, r.Item_id, r.Batch_id, r.Exp_date, r.Qty_in, r.Qty_out, r.Qty_book FROM "
        "recalc_stock r WHERE (r.Qty_in <> 0 OR r.Qty_out <> 0) AND r.Item_id IN (SELECT Item_id FROM " + items + ")"
        " AND NOT EXISTS (SELECT 1 FROM Items_stock s WHERE s.Store_id = r.Store_id AND s.Item_id = r.Item_id "
        "AND s.Batch_id = r.Batch_id AND s.Exp_date = r.Exp_date)");
}

// Every month of the items of `items` that has a row or a movement gets its ins and outs,
// and opens at what all earlier months of the store and item brought in less what they
// took out.
void ApplyLedger(TRecalcSql& q, db::Connection& c, const std::string& items) {
  q.table("recalc_ledger", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Year_id INTEGER NOT NULL, "
                                       "Month_id INTEGER NOT NULL, Qty_start ") +
                           q.money() + ", Qty_in " + q.money() + ", Qty_out " + q.money() +
                           ", PRIMARY KEY (Store_id, Item_id, Year_id, Month_id)");
  const std::string itemScope = " AND Item_id IN (SELECT Item_id FROM " + items + ")";
  // A kit's lines are in its parts' months: months a kit still holds (written before kits
  // posted their parts) go.
  q.run("DELETE FROM Items_ledger WHERE " + InSlice("Store_id", "Item_id") + itemScope +
        " AND Item_id IN (SELECT Item_id FROM Items WHERE Is_asm <> 0)");
  q.run("INSERT INTO recalc_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out) "
        "SELECT Store_id, Item_id, Ym / 100, Ym % 100, "
        "COALESCE(ROUND(SUM(Qin - Qout) OVER (PARTITION BY Store_id, Item_id ORDER BY Ym "
        "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 4), 0), Qin, Qout FROM ("
        "SELECT Store_id, Item_id, Ym, ROUND(SUM(Qin), 4) AS Qin, ROUND(SUM(Qout), 4) AS Qout FROM ("
        "SELECT Store_id, Item_id, Ym, "
        "CASE WHEN Kind = 1 THEN Qty ELSE 0 END AS Qin, CASE WHEN Kind <> 1 THEN Qty ELSE 0 END AS Qout "
        "FROM recalc_moves WHERE 1 = 1" + itemScope +
        " UNION ALL SELECT Store_id, Item_id, Year_id * 100 + Month_id, 0, 0 FROM Items_ledger WHERE " +
        InSlice("Store_id", "Item_id") + itemScope +
        ") m GROUP BY Store_id, Item_id, Ym) g");
  q.analyze("recalc_ledger");
  q.run(c.dialect().updateFrom(
      "Items_ledger",
      "Qty_start = r.Qty_start, Qty_in = r.Qty_in, Qty_out = r.Qty_out, "
      "Qty_end = ROUND(r.Qty_start + r.Qty_in - r.Qty_out, 4)",
      "recalc_ledger r",
      "r.Store_id = Items_ledger.Store_id AND r.Item_id = Items_ledger.Item_id AND r.Year_id = Items_ledger.Year_id "
      "AND r.Month_id = Items_ledger.Month_id AND (Items_ledger.Qty_start IS NULL OR Items_ledger.Qty_in IS NULL OR "
      "Items_ledger.Qty_out IS NULL OR Items_ledger.Qty_end IS NULL OR Items_ledger.Qty_start <> r.Qty_start OR "
      "Items_ledger.Qty_in <> r.Qty_in OR Items_ledger.Qty_out <> r.Qty_out OR "
      "Items_ledger.Qty_end <> ROUND(r.Qty_start + r.Qty_in - r.Qty_out, 4))"));
  q.run("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
        "SELECT r.Store_id, r.Item_id, r.Year_id, r.Month_id, r.Qty_start, r.Qty_in, r.Qty_out, "
        "ROUND(r.Qty_start + r.Qty_in - r.Qty_out, 4) FROM recalc_ledger r WHERE NOT EXISTS (SELECT 1 FROM "
        "Items_ledger l WHERE l.Store_id = r.Store_id AND l.Item_id = r.Item_id AND l.Year_id = r.Year_id "
        "AND l.Month_id = r.Month_id)");
}

// The ids as SQL literals for an In list: an item id is typed by a user and may hold a
// quote, which is doubled so the list keeps its meaning wherever it is pasted.
std::string QuotedList(const std::vector<std::string>& items) {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) {
    s += i == 0 ? " '" : ", '";
    for (char ch : items[i]) {
      s += ch;
      if (ch == '\'') s += '\'';
    }
    s += "' ";
  }
  return s;
}

// The walk over every item a slice at a time, in item id order (the database's order),
// each slice closed under kits: a kit, its components and every other kit sharing one of
// them are taken together, in the slice of the first of them the walk reaches.
class TRecalcWalk {
 public:
  explicit TRecalcWalk(TRecalcSql& q) : q_(q) {}

  // In the first slice's unit: the stores, the kit groups, and how many items there are.
  int start() {
    prepare();
    return static_cast<int>(q_.read("SELECT COUNT(*) FROM Items").scalar().AsInteger());
  }

  // The same for a walk over the listed items only (and the kits and parts sharing lines
  // with them), in the order given.
  void start(std::vector<std::string> items) {
    prepare();
    listed_ = std::move(items);
  }

  // recalc_slice := the next listed items (`mine`) with every member of their kits' groups.
  // Returns whether they are the last.
  bool nextListed(std::vector<std::string>& mine) {
    const std::size_t rows = static_cast<std::size_t>(db::SliceRows(sliceItems_));
    const std::size_t end = std::min(listed_.size(), at_ + rows);
    mine.assign(listed_.begin() + static_cast<std::ptrdiff_t>(at_), listed_.begin() + static_cast<std::ptrdiff_t>(end));
    at_ = end;
    q_.table("recalc_slice", "Item_id VARCHAR(35) NOT NULL PRIMARY KEY");
    for (const auto& item : mine) {
      q_.run("INSERT INTO recalc_slice (Item_id) VALUES (?) ON CONFLICT DO NOTHING", {item});
      const auto g = groupOf_.find(item);
      if (g == groupOf_.end()) continue;
      for (const auto& member : groups_[g->second])
        q_.run("INSERT INTO recalc_slice (Item_id) VALUES (?) ON CONFLICT DO NOTHING", {member});
    }
    q_.analyze("recalc_slice");
    return at_ >= listed_.size();
  }

 private:
  void prepare() {
    q_.table("recalc_stores", "Store_id INTEGER NOT NULL PRIMARY KEY");
    // Each store found by the stock and ledger keys' index, one step per store.
    auto stores = [](const char* table) {
      const std::string T = table;
      return "SELECT Id FROM (WITH RECURSIVE s (Id) AS (SELECT MIN(Store_id) FROM " + T +
             " UNION ALL SELECT (SELECT MIN(Store_id) FROM " + T +
             " WHERE Store_id > s.Id) FROM s WHERE s.Id IS NOT NULL) SELECT Id FROM s) x WHERE Id IS NOT NULL";
    };
    q_.run("INSERT INTO recalc_stores (Store_id) SELECT Store_id FROM Stores UNION " + stores("Items_stock") + " UNION " +
           stores("Items_ledger"));
    q_.analyze("recalc_stores");
    loadKits();
    if (q_.postgres()) {
      // A slice locks each of its items' ledgers in every store (see lock).
      const auto stores = q_.read("SELECT COUNT(*) FROM recalc_stores").scalar().AsInteger();
      sliceItems_ = static_cast<int>(std::clamp<long long>(kLedgerLocksPerSlice / std::max<long long>(1, stores), 1, kSliceItems));
    }
  }

 public:
  // recalc_slice := the next slice's items. Returns whether it is the last; `counted` is
  // how many rows of Items its range holds (for the last, the caller knows the rest).
  bool next(int& counted) {
    const int rows = db::SliceRows(sliceItems_);
    db::Params p;
    std::string sql = "SELECT Item_id FROM Items";
    if (after_) {
      sql += " WHERE Item_id > ?";
      p.emplace_back(*after_);
    }
    p.emplace_back(rows - 1);
    const auto end = q_.read(sql + " ORDER BY Item_id LIMIT 1 OFFSET ?", p);
    std::optional<std::string> upTo;
    if (!end.empty()) upTo = end.rows[0][0].AsString();
    counted = rows;

    // Every item of the range, wherever it has rows: lines of an item no longer in Items
    // are rebuilt too.
    db::Params rp;
    auto range = [&](const std::string& col) {
      std::string w = "1 = 1";
      if (after_) {
        w += " AND " + col + " > ?";
        rp.emplace_back(*after_);
      }
      if (upTo) {
        w += " AND " + col + " <= ?";
        rp.emplace_back(*upTo);
      }
      return w;
    };
    const std::string atStores = "Store_id IN (SELECT Store_id FROM recalc_stores) AND ";
    q_.table("recalc_slice", "Item_id VARCHAR(35) NOT NULL PRIMARY KEY");
    std::string fill = "INSERT INTO recalc_slice (Item_id) SELECT Item_id FROM Items WHERE " + range("Item_id");
    fill += " UNION SELECT Item_id FROM Trans_b WHERE " + range("Item_id");
    fill += " UNION SELECT Item_id FROM Trans_pos_b WHERE " + range("Item_id");
    fill += " UNION SELECT Item_id FROM Items_stock WHERE " + atStores + range("Item_id");
    fill += " UNION SELECT Item_id FROM Items_ledger WHERE " + atStores + range("Item_id");
    q_.run(fill, rp);

    if (!groupOf_.empty()) {
      rp.clear();
      const std::string kin = "SELECT Item_id FROM Items_asm WHERE " + range("Item_id") +
                              " UNION SELECT Asm_id FROM Items_asm WHERE " + range("Asm_id");
      std::set<int> here;
      for (const auto& r : q_.read(kin, rp).rows) {
        const std::string item = r[0].AsString();
        const auto g = groupOf_.find(item);
        if (g == groupOf_.end()) continue;  // a kit made after the walk began: taken as a plain item
        if (taken_[g->second] && !here.count(g->second)) {
          q_.run("DELETE FROM recalc_slice WHERE Item_id = ?", {item});  // rebuilt with its kit already
          continue;
        }
        if (taken_[g->second]) continue;
        taken_[g->second] = true;
        here.insert(g->second);
        for (const auto& member : groups_[g->second])
          q_.run("INSERT INTO recalc_slice (Item_id) VALUES (?) ON CONFLICT DO NOTHING", {member});
      }
    }
    q_.analyze("recalc_slice");
    after_ = upTo;
    return !upTo;
  }

  // PostgreSQL: the slice's stock rows and ledgers are locked as every posting locks them
  // (rows in key order, then each item's ledger), so a save of these items either ends
  // before the slice reads its lines or waits for the slice. The ledger of every item in
  // every store the slice rebuilds, whether or not it has a row there yet: a first receipt
  // into another store takes that ledger's lock before it writes anything, so it cannot
  // land between the slice's read and its write (which would leave the new stock out).
  // SQLite's unit holds the write lock already.
  void lock(db::Connection& c) {
    if (!q_.postgres()) return;
    q_.read("SELECT s.Store_id FROM Items_stock s WHERE " + InSlice("s.Store_id", "s.Item_id") +
            " ORDER BY s.Store_id, s.Item_id COLLATE \"C\", s.Batch_id, s.Exp_date FOR UPDATE OF s");
    std::set<std::pair<int, std::string>> ledgers;
    for (const auto& row : q_.read("SELECT st.Store_id, s.Item_id FROM recalc_stores st CROSS JOIN recalc_slice s").rows)
      ledgers.emplace(static_cast<int>(row[0].AsInteger()), row[1].AsString());
    for (const auto& [store, item] : ledgers)
      if (!c.lockNextKeyWithNext("Items_ledger", std::to_string(store) + "/" + item)) throw TRecalcError{c.lastError()};
  }

  // Stores the slice's lines name that had no stock or ledger row when the walk began.
  void noteLineStores() {
    q_.run("INSERT INTO recalc_stores (Store_id) SELECT DISTINCT l.Store_id FROM (SELECT Store_id FROM Trans_b WHERE " +
           q_.linesOf("Item_id") + " UNION SELECT Store_id FROM Trans_pos_b WHERE " + q_.linesOf("Item_id") +
           ") l WHERE NOT EXISTS (SELECT 1 FROM recalc_stores s WHERE s.Store_id = l.Store_id)");
  }

 private:
  // Kits and components joined into groups (union-find over Items_asm).
  void loadKits() {
    std::unordered_map<std::string, int> index;
    std::vector<int> parent;
    auto id = [&](const std::string& item) {
      const auto [it, added] = index.emplace(item, static_cast<int>(parent.size()));
      if (added) parent.push_back(it->second);
      return it->second;
    };
    auto root = [&](int x) {
      while (parent[x] != x) x = parent[x] = parent[parent[x]];
      return x;
    };
    for (const auto& r : q_.read("SELECT Item_id, Asm_id FROM Items_asm").rows) {
      const int a = root(id(r[0].AsString())), b = root(id(r[1].AsString()));
      if (a != b) parent[b] = a;
    }
    std::unordered_map<int, int> groupOfRoot;
    for (const auto& [item, i] : index) {
      const auto [g, added] = groupOfRoot.emplace(root(i), static_cast<int>(groups_.size()));
      if (added) groups_.emplace_back();
      groups_[g->second].push_back(item);
      groupOf_[item] = g->second;
    }
    taken_.assign(groups_.size(), false);
  }

  TRecalcSql& q_;
  std::optional<std::string> after_;  // the last item of Items the walk has passed
  std::vector<std::string> listed_;   // a walk over these items only
  std::size_t at_ = 0;                // the listed items passed
  int sliceItems_ = kSliceItems;
  std::unordered_map<std::string, int> groupOf_;
  std::vector<std::vector<std::string>> groups_;
  std::vector<bool> taken_;
};

// A slice's rebuild once its stores are known and its locks held: the slice's lines
// repaired, what its items should hold worked out from them, and the stock and ledger of
// its items (or of those with problems) written. Returns the refusals of the items written.
TRefusals RebuildSlice(TRecalcSql& q, db::Connection& c, bool onlyProblems) {
  InsertMissingStockRows(q);
  RealignUnits(q);
  DropHeaderlessLines(q);
  TRefusals refusals = ExpectedStock(q);
  db::AfterSliceRead();
  std::string items = "recalc_slice";
  if (onlyProblems) {
    const auto problems = ProblemItems(q);
    q.table("recalc_items", "Item_id VARCHAR(35) NOT NULL PRIMARY KEY");
    for (const auto& item : problems) q.run("INSERT INTO recalc_items (Item_id) VALUES (?)", {item});
    // Only the refusals of items whose stock is rebuilt here.
    const std::set<std::string> rebuilt(problems.begin(), problems.end());
    std::erase_if(refusals, [&](const auto& r) { return !rebuilt.count(r.first); });
    items = "recalc_items";
  }
  // With only the items with problems and none here, no total is touched.
  if (!onlyProblems || !q.read("SELECT 1 FROM recalc_items LIMIT 1").rows.empty()) {
    ApplyStock(q, c, items);
    ApplyLedger(q, c, items);
  }
  return refusals;
}

}  // namespace

std::string RecalcStoppedText() {
  return TStockText::Pick(
      "توقفت إعادة الاحتساب قبل نهايتها: الأصناف التي سبقت موضع التوقف أعيد احتسابها، والباقية كما كانت. "
      "أعد تشغيل إعادة الاحتساب لإعادة احتساب الأصناف كلها.",
      "The recalculation stopped before its end: the items before the point where it stopped are recalculated, the "
      "others are as they were. Run the recalculation again to recalculate every item.");
}

void TTStock::FixMissedITemInItemsStock() {
  db::Connection& c = Db();
  if (!c.isOpen()) return;
  TStockCall call(*this);
  if (!call.begun()) return;
  TRecalcSql q(c);
  try {
    InsertMissingStockRows(q, false);
  } catch (const TRecalcError& e) {
    ErrorMsg = e.text;
    return;
  }
  call.commit();
}

std::string TTStock::GetItemsStockProblem() {
  db::Connection& c = Db();
  if (!c.isOpen()) return {};
  // Only work tables are written; they go with the rollback.
  TStockCall call(*this);
  if (!call.begun()) return {};
  TRecalcSql q(c);
  try {
    TRecalcWalk walk(q);
    walk.start();
    std::vector<std::string> items;
    q.byKeys(true);
    for (int counted = 0;;) {
      const bool last = walk.next(counted);
      ExpectedStock(q);
      for (auto& item : ProblemItems(q)) items.push_back(std::move(item));
      if (last) break;
    }
    q.dropAll();
    std::sort(items.begin(), items.end());
    return QuotedList(items);
  } catch (const TRecalcError& e) {
    ErrorMsg = e.text;
    return {};
  }
}

bool TTStock::recalcImpl(bool onlyProblems, const TProgressCallback& progress) {
  db::Connection& c = Db();
  TRecalcSql q(c);
  TRecalcWalk walk(q);
  int total = 0, done = 0;
  int ran = 0;            // slices begun; all but the last of them are committed
  TRefusals pending;      // the refusals of the slice whose commit is still to come
  std::string failure;    // why a slice failed
  std::string commitError;
  const auto slice = [&] {
    if (ran++ > 0) {
      for (auto& [item, text] : pending) RecalcRefusals.push_back(std::move(text));
      pending.clear();
    }
    try {
      if (ran == 1) {
        total = walk.start();
        RealignOrderUnits(q);
        if (progress) progress("Reset:" + std::to_string(total));
      }
      int counted = 0;
      const bool last = walk.next(counted);
      q.wide = counted * 4 >= total;
      q.byKeys(true);
      walk.noteLineStores();
      walk.lock(c);
      TRefusals refusals = RebuildSlice(q, c, onlyProblems);
      q.byKeys(false);
      q.wide = false;
      pending = std::move(refusals);
      const int step = last ? std::max(0, total - done) : counted;
      done += step;
      if (progress && step > 0) progress("Update:" + std::to_string(step));
      if (!last) return db::SliceEnd::More;
      q.dropAll();
      return db::SliceEnd::Done;
    } catch (const TRecalcError& e) {
      failure = e.text;
      return db::SliceEnd::Failed;
    }
  };
  // Called inside a unit the caller has open with writes of its own, the rebuild joins
  // that unit whole: a failure takes the caller's writes back with it, as the caller
  // expects. Otherwise it is a long task of its own.
  const bool joined = c.inUnitOfWork();
  db::SliceEnd end = db::SliceEnd::Failed;
  if (joined) {
    TStockCall call(*this);
    if (!call.begun()) return false;
    do end = slice();
    while (end == db::SliceEnd::More);
    if (end == db::SliceEnd::Done && !call.commit()) {
      commitError = ErrorMsg;
      end = db::SliceEnd::Failed;
    }
  } else {
    end = db::RunSlices(c, slice, commitError);
  }
  if (end == db::SliceEnd::Done) {
    for (auto& [item, text] : pending) RecalcRefusals.push_back(std::move(text));
    for (const auto& text : RecalcRefusals) LogLine(text);
    return true;
  }
  if (!joined) {
    // The work tables go in a unit of their own: the task leaves none open.
    q.dropAll();
    c.commit();
  }
  const std::string why = failure.empty() ? commitError : failure;
  LogLine("Failed to fix: " + why);
  ErrorMsg = std::string("Failed to fix") + kCrLf + why;
  // The slices committed before stay: each one's items are right by themselves.
  if (!joined && ran > 1) ErrorMsg += kCrLf + RecalcStoppedText();
  if (joined) RecalcRefusals.clear();  // taken back with the rest
  for (const auto& text : RecalcRefusals) LogLine(text);
  return false;
}

bool TTStock::RecalcListedItems(std::vector<std::string> Items, const TSliceWrite& Write,
                                const TProgressCallback& Progress) {
  RecalcRefusals.clear();
  db::Connection& c = Db();
  if (!c.isOpen()) {
    ErrorMsg = "Failed to fix";
    return false;
  }
  std::sort(Items.begin(), Items.end());
  Items.erase(std::unique(Items.begin(), Items.end()), Items.end());
  if (Items.empty()) return true;
  TRecalcSql q(c);
  TRecalcWalk walk(q);
  bool started = false, refused = false;
  TRefusals pending;  // the refusals of the slice whose commit is still to come
  std::string failure, commitError;
  const auto slice = [&] {
    for (auto& [item, text] : pending) RecalcRefusals.push_back(std::move(text));
    pending.clear();
    try {
      if (!started) {
        walk.start(Items);
        started = true;
        if (Progress) Progress("Reset:" + std::to_string(Items.size()));
      }
      std::vector<std::string> mine;
      const bool last = walk.nextListed(mine);
      q.byKeys(true);
      walk.noteLineStores();
      walk.lock(c);
      if (Write && !Write(mine)) {
        refused = true;
        return db::SliceEnd::Failed;
      }
      pending = RebuildSlice(q, c, false);
      q.byKeys(false);
      if (Progress && !mine.empty()) Progress("Update:" + std::to_string(mine.size()));
      if (!last) return db::SliceEnd::More;
      q.dropAll();
      return db::SliceEnd::Done;
    } catch (const TRecalcError& e) {
      failure = e.text;
      return db::SliceEnd::Failed;
    }
  };
  const db::SliceEnd end = db::RunSlices(c, slice, commitError);
  if (end == db::SliceEnd::Done) {
    for (auto& [item, text] : pending) RecalcRefusals.push_back(std::move(text));
    for (const auto& text : RecalcRefusals) LogLine(text);
    return true;
  }
  // The work tables go in a unit of their own: the task leaves none open.
  q.dropAll();
  c.commit();
  for (const auto& text : RecalcRefusals) LogLine(text);
  if (refused) return false;  // the writer said why
  const std::string why = failure.empty() ? commitError : failure;
  LogLine("Failed to fix: " + why);
  ErrorMsg = std::string("Failed to fix") + kCrLf + why;
  return false;
}

bool TTStock::RecalcItemsStock(bool ItemsWithProbOnly, const TProgressCallback& Progress) {
  RecalcRefusals.clear();
  if (!Db().isOpen()) {
    ErrorMsg = "Failed to fix";
    return false;
  }
  return recalcImpl(ItemsWithProbOnly, Progress);
}

void TTStock::RecalcItemStockAndLedger(bool OnlyWithProb, const TProgressCallback& Progress) {
  if (!RecalcItemsStock(OnlyWithProb, Progress)) RaiseError(ErrorMsg);
  std::string text = LangText("تم إعادة احتساب أرصدة الأصناف ودفتر الأصناف", "Items stock and Ledger Recalculated");
  for (const auto& refusal : RecalcRefusals) text += std::string(kCrLf) + refusal;
  RaiseInfo(text);
}
