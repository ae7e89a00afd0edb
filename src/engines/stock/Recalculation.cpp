// Rebuilding batch stock (Items_stock) and the monthly item ledger (Items_ledger) from the
// document lines, and finding the items whose stock disagrees with their lines.
//
// Everything is computed set-based, in a handful of statements over work tables of the
// connection (temporary tables, gone with the unit of work's end at the latest when the
// connection closes):
//   recalc_moves   the undeleted lines summed per store, item, batch, expiry, month and kind
//                  (1 in, 2 out, 3 reserved by a booking not yet converted); transfers
//                  count out of their store and in to the header's target store;
//   recalc_stock   what every batch row should hold, kits taken apart as the movements
//                  do (adding a kit adds to its own row and its components', taking one
//                  out takes only from its components);
//   recalc_ledger  every ledger month of the items, with its ins, outs and opening.
// A batch whose lines take out more than they bring in cannot be replayed whole: its
// take-outs are replayed day by day, and those the batch cannot hold are left out of
// both stock and ledger and reported (RecalcRefusals, the operation log).
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engines/stock/StockInternal.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/OperationLog.h"

namespace {

constexpr int kIn = 1, kOut = 2, kBook = 3;

using TRowKey = std::tuple<int, std::string, int, int>;  // store, item, batch, expiry

struct TRecalcError {
  std::string text;
};

class TRecalcSql {
 public:
  explicit TRecalcSql(db::Connection& c) : c_(c), pg_(c.kind() == db::Kind::Postgres) {}

  const char* money() const { return pg_ ? "NUMERIC(19,4)" : "REAL"; }
  const char* number() const { return pg_ ? "NUMERIC" : "REAL"; }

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
  // The grouping of every document line is one big aggregate: on PostgreSQL give it the
  // memory to hash instead of sorting on disk, for this transaction only.
  void roomToAggregate() {
    if (pg_) run("SET LOCAL work_mem = '256MB'");
  }
  void dropAll() {
    for (const char* t : {"recalc_moves", "recalc_stock", "recalc_ledger", "recalc_items", "recalc_over"})
      c_.exec(std::string("DROP TABLE IF EXISTS ") + t);
  }

 private:
  db::Connection& c_;
  bool pg_;
};

// Every undeleted line that moves stock, summed per row, period and kind; the period is
// the line's date through dateOf (its month for the rebuild, its day to order take-outs).
std::string MovesUnion(bool monthly, bool withIns) {
  auto dateOf = [&](const char* col) { return monthly ? std::string("(") + col + " / 100)" : std::string(col); };
  auto part = [&](const char* table, const char* types, int kind, const char* qty) {
    const std::string d = dateOf("Trans_date");
    return std::string("SELECT Store_id, Item_id, Batch_id, Exp_date, ") + d + " AS D, " + std::to_string(kind) +
           " AS Kind, SUM(COALESCE(" + qty + ", 0)) AS Qty FROM " + table + " WHERE Deleted = 0 AND Trans_type IN (" +
           types + ") GROUP BY Store_id, Item_id, Batch_id, Exp_date, " + d;
  };
  const std::string d = dateOf("b.Trans_date");
  // A booking holds its stock until it becomes an invoice (its header posted); from then
  // on the invoice's own lines take it out.
  const std::string booked = "SELECT b.Store_id, b.Item_id, b.Batch_id, b.Exp_date, " + d + ", " +
                             std::to_string(kBook) + ", SUM(COALESCE(b.Qty_out, 0)) FROM Trans_b b JOIN Trans_a a ON "
                             "a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
                             "WHERE b.Trans_type = 9 AND b.Deleted = 0 AND COALESCE(a.Posted, 0) = 0 "
                             "GROUP BY b.Store_id, b.Item_id, b.Batch_id, b.Exp_date, " + d;
  std::string sql = part("Trans_b", "2, 3, 4, 6, 7", kOut, "Qty_out") + " UNION ALL " + booked + " UNION ALL " +
                    part("Trans_pos_b", "7", kOut, "Qty_out");
  if (withIns) {
    sql += " UNION ALL " + part("Trans_b", "1, 3, 5, 8", kIn, "Qty_in") + " UNION ALL " +
           part("Trans_pos_b", "8", kIn, "Qty_in") +
           // What a transfer takes out of its store arrives in the header's target store.
           " UNION ALL SELECT a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, " + d + ", " + std::to_string(kIn) +
           ", SUM(COALESCE(b.Qty_out, 0)) FROM Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id "
           "AND a.Trans_type = b.Trans_type AND a.Trans_id = b.Trans_id "
           "WHERE b.Trans_type = 4 AND b.Deleted = 0 AND a.TStore_id IS NOT NULL "
           "GROUP BY a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, " + d;
  }
  return sql;
}

// The moves of every month (Ym = yyyymm).
void BuildMoves(TRecalcSql& q) {
  q.table("recalc_moves", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Batch_id INTEGER NOT NULL, "
                                      "Exp_date INTEGER NOT NULL, Ym INTEGER NOT NULL, Kind INTEGER NOT NULL, Qty ") +
                          q.money() + " NOT NULL");
  q.run("INSERT INTO recalc_moves (Store_id, Item_id, Batch_id, Exp_date, Ym, Kind, Qty) " + MovesUnion(true, true));
  q.analyze("recalc_moves");
}

bool AnyKit(TRecalcSql& q) {
  return !q.read("SELECT 1 FROM Items i WHERE i.Is_asm <> 0 AND EXISTS (SELECT 1 FROM Items_asm a WHERE a.Item_id = "
                 "i.Item_id)" " LIMIT 1")
              .rows.empty();
}

// What every batch row should hold from the moves not refused.
void BuildStock(TRecalcSql& q, bool kits) {
  q.table("recalc_stock", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Batch_id INTEGER NOT NULL, "
                                      "Exp_date INTEGER NOT NULL, Qty_in ") +
                          q.money() + ", Qty_out " + q.money() + ", Qty_book " + q.money() +
                          ", PRIMARY KEY (Store_id, Item_id, Batch_id, Exp_date)");
  const std::string sums =
      "SELECT Store_id, Item_id, Batch_id, Exp_date, "
      "ROUND(SUM(CASE WHEN Kind = 1 THEN Qty ELSE 0 END), 4), ROUND(SUM(CASE WHEN Kind <> 1 THEN Qty ELSE 0 END), 4), "
      "ROUND(SUM(CASE WHEN Kind = 3 THEN Qty ELSE 0 END), 4) FROM ";
  const std::string insert = "INSERT INTO recalc_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) ";
  if (!kits) {
    q.run(insert + sums + "recalc_moves GROUP BY Store_id, Item_id, Batch_id, Exp_date");
  } else {
    const std::string n = q.number();
    const std::string isKit = "CASE WHEN EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = @ AND i.Is_asm <> 0) THEN 1 ELSE 0 END";
    auto kitOf = [&](const std::string& col) {
      std::string s = isKit;
      s.replace(s.find('@'), 1, col);
      return s;
    };
    q.run(insert + "WITH RECURSIVE ex (Store_id, Item_id, Batch_id, Exp_date, Kind, Qty, IsKit, Depth) AS ("
          "SELECT m.Store_id, CAST(m.Item_id AS VARCHAR(35)), m.Batch_id, m.Exp_date, m.Kind, CAST(m.Qty AS " + n + "), " +
          kitOf("m.Item_id") + ", 0 FROM recalc_moves m "
          "UNION ALL SELECT ex.Store_id, CAST(a.Asm_id AS VARCHAR(35)), ex.Batch_id, ex.Exp_date, ex.Kind, "
          "CAST(ROUND(ex.Qty * a.Qty, 4) AS " + n + "), " + kitOf("a.Asm_id") + ", ex.Depth + 1 "
          "FROM ex JOIN Items_asm a ON a.Item_id = ex.Item_id WHERE ex.IsKit = 1 AND ex.Depth < " +
          std::to_string(TTStock::kMaxKitDepth) + ") " + sums +
          "ex WHERE Kind = 1 OR IsKit = 0 GROUP BY Store_id, Item_id, Batch_id, Exp_date");
  }
  q.analyze("recalc_stock");
}

// The non-kit rows a take-out of qty of item touches (a kit's components, recursively).
void Spread(db::Connection& c, std::map<std::string, std::vector<TKitPart>>& kitCache, const std::string& item,
            Currency qty, int depth, std::vector<std::pair<std::string, Currency>>& out) {
  auto it = kitCache.find(item);
  if (it == kitCache.end()) {
    std::vector<TKitPart> parts;
    if (stockdb::IsKit(c, item) && !stockdb::KitParts(c, item, parts)) throw TRecalcError{c.lastError()};
    it = kitCache.emplace(item, std::move(parts)).first;
  }
  if (it->second.empty() || depth > TTStock::kMaxKitDepth) {
    out.emplace_back(item, qty);
    return;
  }
  for (const auto& p : it->second) Spread(c, kitCache, p.Asm_id, qty.mul(p.Qty), depth + 1, out);
}

std::string RefusalText(int store, const std::string& item, int batch, int exp, int date, Currency qty) {
  std::string t = TStockText::Pick(
      "لم يُعَد إخراج الكمية @1 من الصنف @2 (التشغيلة @3، الصلاحية @4) من المستودع @5 بتاريخ @6: الرصيد لا يكفي.",
      "Could not replay taking out @1 of item @2 (batch @3, expiry @4) from store @5 on @6: not enough in stock.");
  const std::string with[] = {qty.toString(), item, std::to_string(batch), std::to_string(exp), std::to_string(store),
                              std::to_string(date)};
  // One pass over the template: an item id holding "@3" stays as typed instead of being
  // taken for the next mark.
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '@' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '6') {
      out += with[t[i + 1] - '1'];
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

void LogLine(const std::string& text) {
  try {
    WriteLog(text);
  } catch (...) {
    // Without a session (or a writable files folder) the caller still gets the texts.
  }
}

// Batches whose lines take out more than they bring in: their take-outs are replayed in
// date order and each one the batch cannot hold any more is refused whole (a kit's
// take-out with all its components, as the movement itself does). Returns the refusals
// as (item, text).
using TRefusals = std::vector<std::pair<std::string, std::string>>;
TRefusals RefuseOverdrawn(TRecalcSql& q, db::Connection& c, bool kits) {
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
      "SELECT m.Store_id, m.Item_id, m.Batch_id, m.Exp_date, m.D, m.Kind, SUM(m.Qty) FROM (" + MovesUnion(false, false) +
      ") m WHERE EXISTS (SELECT 1 FROM recalc_over o WHERE o.Store_id = m.Store_id AND o.Item_id = m.Item_id AND "
      "o.Batch_id = m.Batch_id AND o.Exp_date = m.Exp_date)" +
      (kits ? std::string(" OR m.Item_id IN (SELECT Item_id FROM Items_asm)") : std::string()) +
      " GROUP BY m.Store_id, m.Item_id, m.Batch_id, m.Exp_date, m.D, m.Kind "
      "ORDER BY m.D, m.Kind, m.Store_id, m.Item_id, m.Batch_id, m.Exp_date");
  std::map<std::string, std::vector<TKitPart>> kitCache;
  for (const auto& r : candidates.rows) {
    const int store = static_cast<int>(r[0].AsInteger()), batch = static_cast<int>(r[2].AsInteger()),
              exp = static_cast<int>(r[3].AsInteger()), date = static_cast<int>(r[4].AsInteger()),
              kind = static_cast<int>(r[5].AsInteger());
    const std::string item = r[1].AsString();
    const Currency qty = r[6].AsCurrency();
    std::vector<std::pair<std::string, Currency>> touched;
    Spread(c, kitCache, item, qty, 0, touched);
    bool fits = true;
    for (const auto& [leaf, q2] : touched) {
      const auto it = room.find({store, leaf, batch, exp});
      if (it != room.end() && it->second.second + q2 > it->second.first) fits = false;
    }
    if (fits) {
      for (const auto& [leaf, q2] : touched) {
        const auto it = room.find({store, leaf, batch, exp});
        if (it != room.end()) it->second.second += q2;
      }
      continue;
    }
    // Taken back out of its month's moves.
    q.run("INSERT INTO recalc_moves (Store_id, Item_id, Batch_id, Exp_date, Ym, Kind, Qty) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {store, item, batch, exp, date / 100, kind, -qty});
    refusals.emplace_back(item, RefusalText(store, item, batch, exp, date, qty));
  }
  return refusals;
}

// recalc_stock for the lines as they stand, with the take-outs no batch can hold refused.
TRefusals ExpectedStock(TRecalcSql& q, db::Connection& c) {
  BuildMoves(q);
  const bool kits = AnyKit(q);
  BuildStock(q, kits);
  auto refusals = RefuseOverdrawn(q, c, kits);
  if (!refusals.empty()) BuildStock(q, kits);
  return refusals;
}

// Items whose stock rows differ from recalc_stock, in id order.
std::vector<std::string> ProblemItems(TRecalcSql& q) {
  const auto r = q.read(
      "SELECT s.Item_id FROM Items_stock s LEFT JOIN recalc_stock r ON r.Store_id = s.Store_id AND r.Item_id = s.Item_id "
      "AND r.Batch_id = s.Batch_id AND r.Exp_date = s.Exp_date "
      "WHERE ROUND(COALESCE(s.Qty_in, 0), 4) <> ROUND(COALESCE(r.Qty_in, 0), 4) "
      "OR ROUND(COALESCE(s.Qty_out, 0), 4) <> ROUND(COALESCE(r.Qty_out, 0), 4) "
      "OR ROUND(COALESCE(s.Qty_book, 0), 4) <> ROUND(COALESCE(r.Qty_book, 0), 4) "
      "UNION SELECT r.Item_id FROM recalc_stock r WHERE (r.Qty_in <> 0 OR r.Qty_out <> 0) AND NOT EXISTS "
      "(SELECT 1 FROM Items_stock s WHERE s.Store_id = r.Store_id AND s.Item_id = r.Item_id AND s.Batch_id = r.Batch_id "
      "AND s.Exp_date = r.Exp_date) ORDER BY 1");
  std::vector<std::string> items;
  for (const auto& row : r.rows) items.push_back(row[0].AsString());
  return items;
}

void InsertMissingStockRows(TRecalcSql& q) {
  q.run("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
        "SELECT l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, 0, 0, 0 FROM ("
        "SELECT Store_id, Item_id, Batch_id, Exp_date FROM Trans_b UNION "
        "SELECT Store_id, Item_id, Batch_id, Exp_date FROM Trans_pos_b) l "
        "WHERE NOT EXISTS (SELECT 1 FROM Items_stock s WHERE s.Store_id = l.Store_id AND s.Item_id = l.Item_id "
        "AND s.Batch_id = l.Batch_id AND s.Exp_date = l.Exp_date)");
}

// Lines whose stored factor differs from their unit's present factor are brought to it:
// base quantities are rescaled from the line's own factor to the unit's (a line without
// a usable factor of its own is taken as written in base units).
void RealignUnits(TRecalcSql& q) {
  for (const char* t : {"Trans_b", "Trans_pos_b"}) {
    const std::string T = t;
    const std::string factor = "(SELECT u.Qty FROM Items_units u WHERE u.Item_id = " + T + ".Item_id AND u.Unit_id = " +
                               T + ".Unit_id)";
    const std::string own = "CASE WHEN Unit_qty > 0 THEN Unit_qty ELSE 1 END";
    q.run("UPDATE " + T + " SET Qty_in = ROUND(COALESCE(Qty_in, 0) * " + factor + " / " + own + ", 4), Qty_out = "
          "ROUND(COALESCE(Qty_out, 0) * " + factor + " / " + own + ", 4), Unit_qty = " + factor +
          " WHERE EXISTS (SELECT 1 FROM Items_units u WHERE u.Item_id = " + T + ".Item_id AND u.Unit_id = " + T +
          ".Unit_id AND u.Qty > 0 AND (" + T + ".Unit_qty IS NULL OR u.Qty <> " + T + ".Unit_qty))");
  }
  for (const char* t : {"Purchase_b", "Purchase_b_REQ", "Purchase_Offers_b", "Offers_b", "Imported_Data_b"}) {
    const std::string T = t;
    q.run("UPDATE " + T + " SET Unit_qty = (SELECT u.Qty FROM Items_units u WHERE u.Item_id = " + T +
          ".Item_id AND u.Unit_id = " + T + ".Unit_id) WHERE EXISTS (SELECT 1 FROM Items_units u WHERE u.Item_id = " +
          T + ".Item_id AND u.Unit_id = " + T + ".Unit_id AND u.Qty > 0 AND (" + T + ".Unit_qty IS NULL OR u.Qty <> " +
          T + ".Unit_qty))");
  }
}

// Lines whose document header is gone.
void DropHeaderlessLines(TRecalcSql& q) {
  q.run("DELETE FROM Trans_b WHERE (Trans_type, Trans_id) NOT IN (SELECT Trans_type, Trans_id FROM Trans_a)");
  q.run("DELETE FROM Trans_pos_b WHERE (Trans_type, Trans_id) NOT IN (SELECT Trans_type, Trans_id FROM Trans_pos_a)");
}

void ApplyStock(TRecalcSql& q, db::Connection& c, bool scoped) {
  const std::string inScope = " Items_stock.Item_id IN (SELECT Item_id FROM recalc_items)";
  q.run(std::string("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0, Qty_book = 0") + (scoped ? " WHERE" + inScope : ""));
  q.run(c.dialect().updateFrom("Items_stock", "Qty_in = r.Qty_in, Qty_out = r.Qty_out, Qty_book = r.Qty_book",
                               "recalc_stock r",
                               std::string("r.Store_id = Items_stock.Store_id AND r.Item_id = Items_stock.Item_id AND "
                                           "r.Batch_id = Items_stock.Batch_id AND r.Exp_date = Items_stock.Exp_date") +
                                   (scoped ? " AND" + inScope : "")));
  q.run(std::string("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                    "SELECT r.Store_id, r.Item_id, r.Batch_id, r.Exp_date, r.Qty_in, r.Qty_out, r.Qty_book FROM "
                    "recalc_stock r WHERE (r.Qty_in <> 0 OR r.Qty_out <> 0)") +
        (scoped ? " AND r.Item_id IN (SELECT Item_id FROM recalc_items)" : "") +
        " AND NOT EXISTS (SELECT 1 FROM Items_stock s WHERE s.Store_id = r.Store_id AND s.Item_id = r.Item_id "
        "AND s.Batch_id = r.Batch_id AND s.Exp_date = r.Exp_date)");
}

// Every month that has a row or a movement gets its ins and outs, and opens at what all
// earlier months of the store and item brought in less what they took out.
void ApplyLedger(TRecalcSql& q, db::Connection& c, bool scoped) {
  q.table("recalc_ledger", std::string("Store_id INTEGER NOT NULL, Item_id VARCHAR(35) NOT NULL, Year_id INTEGER NOT NULL, "
                                       "Month_id INTEGER NOT NULL, Qty_start ") +
                           q.money() + ", Qty_in " + q.money() + ", Qty_out " + q.money() +
                           ", PRIMARY KEY (Store_id, Item_id, Year_id, Month_id)");
  const std::string itemScope = scoped ? " AND Item_id IN (SELECT Item_id FROM recalc_items)" : "";
  q.run("INSERT INTO recalc_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out) "
        "SELECT Store_id, Item_id, Ym / 100, Ym % 100, "
        "COALESCE(ROUND(SUM(Qin - Qout) OVER (PARTITION BY Store_id, Item_id ORDER BY Ym "
        "ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 4), 0), Qin, Qout FROM ("
        "SELECT Store_id, Item_id, Ym, ROUND(SUM(Qin), 4) AS Qin, ROUND(SUM(Qout), 4) AS Qout FROM ("
        "SELECT Store_id, Item_id, Ym, "
        "CASE WHEN Kind = 1 THEN Qty ELSE 0 END AS Qin, CASE WHEN Kind <> 1 THEN Qty ELSE 0 END AS Qout "
        "FROM recalc_moves WHERE 1 = 1" + itemScope +
        " UNION ALL SELECT Store_id, Item_id, Year_id * 100 + Month_id, 0, 0 FROM Items_ledger WHERE 1 = 1" + itemScope +
        ") m GROUP BY Store_id, Item_id, Ym) g");
  q.analyze("recalc_ledger");
  q.run(c.dialect().updateFrom(
      "Items_ledger",
      "Qty_start = r.Qty_start, Qty_in = r.Qty_in, Qty_out = r.Qty_out, "
      "Qty_end = ROUND(r.Qty_start + r.Qty_in - r.Qty_out, 4)",
      "recalc_ledger r",
      "r.Store_id = Items_ledger.Store_id AND r.Item_id = Items_ledger.Item_id AND r.Year_id = Items_ledger.Year_id "
      "AND r.Month_id = Items_ledger.Month_id"));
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

}  // namespace

void TTStock::FixMissedITemInItemsStock() {
  db::Connection& c = Db();
  if (!c.isOpen()) return;
  TStockCall call(*this);
  if (!call.begun()) return;
  TRecalcSql q(c);
  try {
    InsertMissingStockRows(q);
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
    q.roomToAggregate();
    ExpectedStock(q, c);
    const auto items = ProblemItems(q);
    q.dropAll();
    return QuotedList(items);
  } catch (const TRecalcError& e) {
    ErrorMsg = e.text;
    return {};
  }
}

bool TTStock::recalcImpl(bool onlyProblems, const TProgressCallback& progress) {
  db::Connection& c = Db();
  auto step = [&] {
    if (progress) progress("Update:1");
  };
  TStockCall call(*this);
  if (!call.begun()) return false;
  TRecalcSql q(c);
  try {
    if (progress) progress("Reset:6");
    q.roomToAggregate();
    InsertMissingStockRows(q);
    RealignUnits(q);
    DropHeaderlessLines(q);
    step();
    const TRefusals refusals = ExpectedStock(q, c);
    step();
    std::vector<std::string> problemItems;
    if (onlyProblems) {
      problemItems = ProblemItems(q);
      const auto& items = problemItems;
      if (items.empty()) {
        // Nothing disagrees: the repairs stay, no total is touched.
        q.dropAll();
        return call.commit();
      }
      q.table("recalc_items", "Item_id VARCHAR(35) NOT NULL PRIMARY KEY");
      for (const auto& item : items) q.run("INSERT INTO recalc_items (Item_id) VALUES (?)", {item});
    }
    // Only the refusals of items whose stock is rebuilt here.
    const std::set<std::string> rebuilt(problemItems.begin(), problemItems.end());
    for (const auto& [item, text] : refusals)
      if (!onlyProblems || rebuilt.count(item)) RecalcRefusals.push_back(text);
    step();
    ApplyStock(q, c, onlyProblems);
    step();
    ApplyLedger(q, c, onlyProblems);
    step();
    q.dropAll();
  } catch (const TRecalcError& e) {
    ErrorMsg = std::string("Failed to fix") + kCrLf + e.text;
    call.rollback();
    LogLine("Failed to fix: " + e.text);
    return false;
  }
  if (!call.commit()) {
    LogLine("Failed to fix: " + ErrorMsg);
    ErrorMsg = std::string("Failed to fix") + kCrLf + ErrorMsg;
    return false;
  }
  for (const auto& text : RecalcRefusals) LogLine(text);
  step();
  return true;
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
