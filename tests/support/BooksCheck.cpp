/*
 * Recomputes from undeleted lines, documents and vouchers what the stock, ledger and cash tables
 * should hold, and sets the results beside what those tables do hold. The readers put both sides
 * into a Sheet under a text name, and that name alone pairs them, so both sides must spell it
 * identically. Figures runs the readers and adds the figures of the companion checks; Offsets
 * reduces them to the differences that are not zero. BooksDisagreements words the differences as
 * report lines, leaving out those equal to what a Baseline recorded earlier. The SQL here only
 * reads; AddWrittenByHand runs the caller's write between two readings.
 */
#include "support/BooksCheck.h"
#include "support/BooksCheckCashBook.h"
#include "support/BooksCheckReturns.h"

#include <functional>
#include <set>
#include <tuple>

#include "foundation/settings/SettingValueText.h"
#include "platform/db/Connection.h"

namespace books {
namespace {

// The document kinds as the engines post them.
constexpr int kSale = 7, kSaleReturn = 8, kPurchase = 5, kPurchaseReturn = 6, kTransfer = 4;

// A kept figure and its derivation gathered under one name.
class Sheet {
 public:
  // Adds rather than assigns, so several rows or queries may feed one name. A name given only one
  // side keeps zero on the other, which is how a stored row without documents, or documents
  // without a stored row, shows up as a difference.
  void kept(const std::string& what, Currency v) { rows_[what].kept += v; }
  void derived(const std::string& what, Currency v) { rows_[what].derived += v; }
  void failure(const std::string& what) { failures_.push_back(what); }
  // Failures come first, in the order they happened, as 1 against 0 so that they can never
  // balance; the paired rows follow in name order.
  std::vector<Figure> figures() const {
    std::vector<Figure> out;
    for (const auto& f : failures_) out.push_back({f, Currency::fromInt(1), Currency()});
    for (const auto& [what, r] : rows_) out.push_back({what, r.kept, r.derived});
    return out;
  }

 private:
  struct Pair {
    Currency kept, derived;
  };
  std::map<std::string, Pair> rows_;
  std::vector<std::string> failures_;
};

using Row = std::vector<db::Value>;

// A null amount counts as zero, so a row with empty columns still enters the sums.
Currency Money(const db::Value& v) { return v.isNull() ? Currency() : v.AsCurrency(); }
// Null becomes 0, so a line with a null batch or expiry falls under the same name as one that
// holds 0.
int Int(const db::Value& v) { return v.isNull() ? 0 : static_cast<int>(v.AsInteger()); }
// Takes year * 100 + month and pads the month to two digits: 202403 gives 2024 and 3, hence
// "2024-03".
std::string Month(int ym) {
  const std::string m = std::to_string(ym % 100);
  return std::to_string(ym / 100) + "-" + (m.size() < 2 ? "0" + m : m);
}

// Runs sql and hands each row on; a failing read becomes a figure of its own.
void Rows(db::Connection& c, Sheet& s, const std::string& sql, const std::function<void(const Row&)>& each) {
  auto r = c.query(sql);
  // After a failed read none of its rows reach the sheet, so other figures fed by the same query
  // may differ too; the failure figure carries the error and the SQL that explain them.
  if (!r.ok) {
    s.failure("cannot read the books (" + r.error + ") in: " + sql);
    return;
  }
  for (const auto& row : r.rows) each(row);
}

// ---- stock ----

struct Move {
  int store;
  std::string item;
  // ym is year * 100 + month, the form that Month and the ledger queries use.
  int batch, exp, ym;
  int kind;  // 1 in, 2 out, 3 booked (out and held)
  Currency qty;
};

// Every undeleted line that moves stock, per batch and month. A kit's line moves what it
// recorded of its parts (Trans_kit_parts), whatever the kit's parts are now; the kit itself
// moves nothing.
std::vector<Move> Moves(db::Connection& c, Sheet& s) {
  std::vector<Move> moves;
  // The SQL must return store, item, batch, expiry, date and quantity in that order. Dates are
  // whole numbers of the form yyyymmdd, so dividing by 100 drops the day: 20240315 becomes 202403.
  auto add = [&](const std::string& sql, int kind) {
    Rows(c, s, sql, [&](const Row& r) {
      moves.push_back({Int(r[0]), r[1].AsString(), Int(r[2]), Int(r[3]), Int(r[4]) / 100, kind, Money(r[5])});
    });
  };
  // Refers to the line table as l and starts with AND, so it fits only after a WHERE in a query
  // that uses that alias.
  const std::string notKit = " AND NOT EXISTS (SELECT 1 FROM Items i WHERE i.Item_id = l.Item_id AND i.Is_asm <> 0)";
  // Runs two reads for one line table: its own lines except kits, then the parts recorded for its
  // kit lines. Leaving kits out of the first read keeps a kit from being counted both as itself
  // and as its parts.
  auto part = [&](const std::string& table, const std::string& types, int kind, const std::string& qty) {
    add("SELECT l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, l.Trans_date, SUM(COALESCE(l." + qty + ", 0)) FROM " +
            table + " l WHERE l.Deleted = 0 AND l.Trans_type IN (" + types + ")" + notKit +
            " GROUP BY l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, l.Trans_date",
        kind);
    // Till lines are matched on the cashier as well as on store, type, document and row, and
    // k.Till keeps the parts of the two line tables apart where their other keys coincide.
    const bool till = table == "Trans_pos_b";
    add("SELECT k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, l.Trans_date, SUM(COALESCE(k." + qty + ", 0)) FROM "
        "Trans_kit_parts k JOIN " + table + " l ON l.Store_id = k.Store_id AND l.Trans_type = k.Trans_type AND "
        "l.Trans_id = k.Trans_id AND l.Row_id = k.Row_id" + (till ? " AND l.Cashier_id = k.Cashier_id" : "") +
            " WHERE k.Till = " + (till ? "1" : "0") + " AND l.Deleted = 0 AND l.Trans_type IN (" + types +
            ") GROUP BY k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, l.Trans_date",
        kind);
  };
  // Type 3 is listed here and again among the incoming types, because such a line is read for both
  // its Qty_out and its Qty_in.
  part("Trans_b", "2, 3, 4, 6, 7", 2, "Qty_out");
  // A booking holds its stock until it becomes an invoice (its header posted); from then
  // on the invoice's own lines take it out.
  const std::string bookingHeld = " JOIN Trans_a a ON a.Store_id = l.Store_id AND a.Trans_type = l.Trans_type AND "
                                  "a.Trans_id = l.Trans_id WHERE l.Trans_type = 9 AND l.Deleted = 0 AND "
                                  "COALESCE(a.Posted, 0) = 0";
  add("SELECT l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, l.Trans_date, SUM(COALESCE(l.Qty_out, 0)) FROM "
      "Trans_b l" + bookingHeld + notKit + " GROUP BY l.Store_id, l.Item_id, l.Batch_id, l.Exp_date, l.Trans_date",
      3);
  add("SELECT k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, l.Trans_date, SUM(COALESCE(k.Qty_out, 0)) FROM "
      "Trans_kit_parts k JOIN Trans_b l ON l.Store_id = k.Store_id AND l.Trans_type = k.Trans_type AND "
      "l.Trans_id = k.Trans_id AND l.Row_id = k.Row_id" + bookingHeld +
          " AND k.Till = 0 GROUP BY k.Store_id, k.Item_id, k.Batch_id, k.Exp_date, l.Trans_date",
      3);
  part("Trans_pos_b", "7", 2, "Qty_out");
  part("Trans_b", "1, 3, 5, 8", 1, "Qty_in");
  part("Trans_pos_b", "8", 1, "Qty_in");
  // What a transfer takes out of its store arrives in the header's target store.
  Rows(c, s,
       "SELECT a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, b.Trans_date, SUM(COALESCE(b.Qty_out, 0)) FROM "
       "Trans_b b JOIN Trans_a a ON a.Store_id = b.Store_id AND a.Trans_type = b.Trans_type AND a.Trans_id = "
       "b.Trans_id WHERE b.Trans_type = " + std::to_string(kTransfer) +
           " AND b.Deleted = 0 AND a.TStore_id IS NOT NULL GROUP BY a.TStore_id, b.Item_id, b.Batch_id, b.Exp_date, "
           "b.Trans_date",
       [&](const Row& r) {
         // The sending store's Qty_out is recorded as kind 1 for the target store, with batch and
         // expiry unchanged. A transfer of 10 from store 1 to store 2 thus gives 10 out in store
         // 1, through the type 4 lines read above, and 10 in for store 2.
         moves.push_back({Int(r[0]), r[1].AsString(), Int(r[2]), Int(r[3]), Int(r[4]) / 100, 1, Money(r[5])});
       });
  return moves;
}

// Both sides of the stock figures build their names here, so a change of wording cannot separate
// them.
std::string BatchName(int store, const std::string& item, int batch, int exp) {
  return "batch store " + std::to_string(store) + " item " + item + " batch " + std::to_string(batch) + " expiry " +
         std::to_string(exp);
}

// A batch row holds what its lines brought in and took out.
void StockFigures(db::Connection& c, Sheet& s, const std::vector<Move>& plain) {
  for (const Move& m : plain) {
    const std::string name = BatchName(m.store, m.item, m.batch, m.exp);
    // A booking counts as out and as held: 4 booked adds 0 to Qty_in, 4 to Qty_out and 4 to
    // Qty_book. The zeros matter little to the sums but create the name even if no stock row
    // exists.
    s.derived(name + ": Qty_in", m.kind == 1 ? m.qty : Currency());
    s.derived(name + ": Qty_out", m.kind == 1 ? Currency() : m.qty);
    s.derived(name + ": Qty_book", m.kind == 3 ? m.qty : Currency());
  }
  Rows(c, s, "SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock",
       [&](const Row& r) {
         const std::string name = BatchName(Int(r[0]), r[1].AsString(), Int(r[2]), Int(r[3]));
         s.kept(name + ": Qty_in", Money(r[4]));
         s.kept(name + ": Qty_out", Money(r[5]));
         s.kept(name + ": Qty_book", Money(r[6]));
       });
}

// Each month of an item ledger holds the month's movements of the item's batches (a kit's
// on its parts, bookings as take-outs), and opens where the month before it closed; its
// last month closes at what the item's batches hold.
void ItemLedgerFigures(db::Connection& c, Sheet& s, const std::vector<Move>& plain) {
  auto name = [](int store, const std::string& item, int ym) {
    return "item ledger store " + std::to_string(store) + " item " + item + " month " + Month(ym);
  };
  for (const Move& m : plain) {
    s.derived(name(m.store, m.item, m.ym) + ": Qty_in", m.kind == 1 ? m.qty : Currency());
    s.derived(name(m.store, m.item, m.ym) + ": Qty_out", m.kind == 1 ? Currency() : m.qty);
  }
  auto held = [](int store, const std::string& item) {
    return "item ledger store " + std::to_string(store) + " item " + item + ": last month's end (against its stock)";
  };
  std::map<std::pair<int, std::string>, Currency> lastEnd;
  // Holds the row just read. Store -1 stands for no row yet, so the first ledger row is expected
  // to open at zero.
  std::tuple<int, std::string, Currency> previous{-1, std::string(), Currency()};
  Rows(c, s,
       "SELECT Store_id, Item_id, Year_id * 100 + Month_id, Qty_start, Qty_in, Qty_out, Qty_end FROM Items_ledger "
       "ORDER BY Store_id, Item_id, Year_id, Month_id",
       [&](const Row& r) {
         const int store = Int(r[0]), ym = Int(r[2]);
         const std::string item = r[1].AsString(), n = name(store, item, ym);
         const Currency start = Money(r[3]), in = Money(r[4]), out = Money(r[5]), end = Money(r[6]);
         s.kept(n + ": Qty_in", in);
         s.kept(n + ": Qty_out", out);
         // Compares with the preceding row of the same store and item, not with the calendar
         // month: if an item has rows for January and March only, March must open at January's
         // end. This depends on the ORDER BY of the query.
         const bool same = std::get<0>(previous) == store && std::get<1>(previous) == item;
         s.kept(n + ": Qty_start (against the month before)", start);
         s.derived(n + ": Qty_start (against the month before)", same ? std::get<2>(previous) : Currency());
         s.kept(n + ": Qty_end (against start + in - out)", end);
         s.derived(n + ": Qty_end (against start + in - out)", start + in - out);
         previous = {store, item, end};
         // Rows come in ascending months, so each one overwrites the last and the latest month's
         // end remains.
         lastEnd[{store, item}] = end;
       });
  // Read on its own from the batch rows, not from the moves: an item's ledger and its own
  // stock agree whatever the lines say.
  for (const auto& [key, end] : lastEnd) s.kept(held(key.first, key.second), end);
  // A stock row without any ledger still gets a derived side here, so stock that is not zero shows
  // against a kept 0.
  Rows(c, s,
       "SELECT Store_id, Item_id, SUM(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0)) FROM Items_stock "
       "GROUP BY Store_id, Item_id",
       [&](const Row& r) { s.derived(held(Int(r[0]), r[1].AsString()), Money(r[2])); });
}

// ---- money ----

// A monthly money ledger: its rows, read in key and month order, and the account rows
// that copy its latest month.
struct MoneyLedger {
  // Table and column names are pasted into the SQL as they are; label begins the figure names and
  // must equal the label passed to Posted or PostedOnce.
  std::string table, keyColumn, label;  // keyColumn empty: one ledger for the table
  bool creditSide = false;              // the balance is credits less debits
  // Left empty, the account comparison is skipped. If it is set, keyColumn must be set too, since
  // the account query selects it.
  std::string accountTable;             // with Debits and Credits of the latest month
};

void MoneyLedgerFigures(db::Connection& c, Sheet& s, const MoneyLedger& l) {
  auto name = [&](const std::string& key, int ym) {
    return l.label + (key.empty() ? "" : " " + key) + " month " + Month(ym);
  };
  // A ledger without a key selects the constant 0 instead, so the other columns keep their
  // positions; that value is never used in a name.
  const std::string key = l.keyColumn.empty() ? "0" : l.keyColumn;
  // Turns a debit and credit pair into one signed balance. Debits 100 and credits 30 give 70, or
  // -70 when creditSide is set, so the two sides are compared by balance and not column by column.
  const auto sign = [&](Currency debits, Currency credits) { return l.creditSide ? credits - debits : debits - credits; };
  std::map<std::string, Currency> latest;
  std::string previousKey = "\x01";
  Currency previousEnd;
  Rows(c, s,
       "SELECT " + key + ", Year_id * 100 + Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, "
       "End_debits, End_credits FROM " + l.table + " ORDER BY " + (l.keyColumn.empty() ? "" : key + ", ") +
           "Year_id, Month_id",
       [&](const Row& r) {
         const std::string k = l.keyColumn.empty() ? std::string() : r[0].AsString();
         const int ym = Int(r[1]);
         const std::string n = name(k, ym);
         const Currency start = sign(Money(r[2]), Money(r[3])), moved = sign(Money(r[4]), Money(r[5])),
                        end = sign(Money(r[6]), Money(r[7]));
         // Only the kept side is set here; Posted or PostedOnce supplies the derived side under
         // the same name.
         s.kept(n + ": moved", moved);
         s.kept(n + ": opening (against the month before)", start);
         s.derived(n + ": opening (against the month before)", k == previousKey ? previousEnd : Currency());
         s.kept(n + ": closing (against opening + moved)", end);
         s.derived(n + ": closing (against opening + moved)", start + moved);
         previousKey = k;
         previousEnd = end;
         latest[k] = end;
       });
  if (l.accountTable.empty()) return;
  // Here the ledger's latest closing is the derived side and the account row the kept one. An
  // account without ledger rows is therefore expected to have a zero balance.
  for (const auto& [k, end] : latest) s.derived(l.label + " " + k + ": balance on its " + l.accountTable + " row", end);
  Rows(c, s, "SELECT " + l.keyColumn + ", Debits, Credits FROM " + l.accountTable, [&](const Row& r) {
    const Currency balance = sign(Money(r[1]), Money(r[2]));
    s.kept(l.label + " " + r[0].AsString() + ": balance on its " + l.accountTable + " row", balance);
  });
}

// What the documents and vouchers move, per account and month, into `moved` figures.
void Posted(db::Connection& c, Sheet& s, const std::string& label, const std::string& sql) {
  // The SQL must return key, date and signed amount. Results for one key and month add up, across
  // days and across calls, which lets documents and vouchers be read by separate queries.
  Rows(c, s, sql, [&](const Row& r) {
    s.derived(label + " " + r[0].AsString() + " month " + Month(Int(r[1]) / 100) + ": moved", Money(r[2]));
  });
}
// The form for a ledger without a key: the SQL returns date and amount, and the name has no key in
// it.
void PostedOnce(db::Connection& c, Sheet& s, const std::string& label, const std::string& sql) {
  Rows(c, s, sql, [&](const Row& r) {
    s.derived(label + " month " + Month(Int(r[0]) / 100) + ": moved", Money(r[1]));
  });
}

// Answers true unless the setting can be read and says otherwise: a failed query, no row, a null
// or text that does not convert to a flag all give true. A failed read here adds no failure
// figure, unlike one made through Rows.
bool PurchasesMoveCash(db::Connection& c) {
  auto r = c.query("SELECT Setting_value FROM Settings WHERE Setting_id = 186 AND Dept_ID = 0 AND User_ID = -1");
  if (!r.ok || r.empty() || r.rows[0][0].isNull()) return true;
  return SettingTextToFlag(r.rows[0][0].AsString()).value_or(true);
}

void MoneyFigures(db::Connection& c, Sheet& s) {
  const std::string sales = std::to_string(kSale), saleReturns = std::to_string(kSaleReturn);
  const std::string buys = std::to_string(kPurchase), buyReturns = std::to_string(kPurchaseReturn);
  // A receipt (0) and a vendor's receipt (5) move only their credits; a payment (1) and a
  // vendor's payment (6) only their debits; a leveling (2, 7) both. Deposits and draws
  // (3, 4) move the cash box alone.
  const std::string voucherDebits = "CASE WHEN Trans_type IN (0, 5) THEN 0 ELSE COALESCE(Debits, 0) END";
  const std::string voucherCredits = "CASE WHEN Trans_type IN (1, 6) THEN 0 ELSE COALESCE(Credits, 0) END";

  MoneyLedgerFigures(c, s, {"Cust_ledger", "Cust_id", "customer", false, "Customers"});
  // A sale raises what the customer owes and a return lowers it: a sale of 200 and a return of 50
  // on one day give 150.
  Posted(c, s, "customer",
         "SELECT Cust_id, Trans_date, SUM(CASE WHEN Trans_type = " + sales + " THEN COALESCE(Net_cost, 0) ELSE "
         "-COALESCE(Net_cost, 0) END) FROM Trans_a WHERE Deleted = 0 AND Cust_id >= 0 AND Trans_type IN (" + sales +
             ", " + saleReturns + ") GROUP BY Cust_id, Trans_date");
  // Debits less credits, matching the customer ledger's sign: a receipt with credits of 50 moves
  // the balance by -50. Of the two leveling kinds, 2 counts here and 7 with the vendors.
  Posted(c, s, "customer",
         "SELECT Cust_id, Trans_date, SUM(" + voucherDebits + " - " + voucherCredits +
             ") FROM Vouchers WHERE Deleted = 0 AND Cust_id >= 0 AND Trans_type NOT IN (3, 4, 5, 6, 7) "
             "GROUP BY Cust_id, Trans_date");

  MoneyLedgerFigures(c, s, {"Vendors_ledger", "Vendor_id", "vendor", true, "Vendors"});
  Posted(c, s, "vendor",
         "SELECT Vendor_id, Trans_date, SUM(CASE WHEN Trans_type = " + buys + " THEN COALESCE(Net_cost, 0) ELSE "
         "-COALESCE(Net_cost, 0) END) FROM Trans_a WHERE Deleted = 0 AND Vendor_id >= 0 AND Trans_type IN (" + buys +
             ", " + buyReturns + ") GROUP BY Vendor_id, Trans_date");
  // Credits less debits, because the vendor ledger is read with creditSide set; a payment with
  // debits of 80 gives -80.
  Posted(c, s, "vendor",
         "SELECT Vendor_id, Trans_date, SUM(" + voucherCredits + " - " + voucherDebits +
             ") FROM Vouchers WHERE Deleted = 0 AND Vendor_id >= 0 AND Trans_type IN (5, 6, 7) "
             "GROUP BY Vendor_id, Trans_date");

  // The main cash box: money in is a voucher's credits, money out its debits.
  MoneyLedgerFigures(c, s, {"Cash_ledger", "", "main cash box", false, ""});
  // The setting decides whether the vendor kinds 5 and 6 reach the main cash box at all; their
  // effect on the vendor's balance above does not depend on it.
  const std::string cashKinds = PurchasesMoveCash(c) ? "(0, 1, 5, 6)" : "(0, 1)";
  // Deposits and draws count whatever their Pay_mode, while the other kinds count only with mode 0
  // or none.
  PostedOnce(c, s, "main cash box",
             "SELECT Trans_date, SUM(COALESCE(Credits, 0) - COALESCE(Debits, 0)) FROM Vouchers WHERE Deleted = 0 AND "
             "(Trans_type IN (3, 4) OR (Trans_type IN " + cashKinds +
                 " AND (Pay_mode = 0 OR Pay_mode IS NULL))) GROUP BY Trans_date");

  // Each till's box: its cash vouchers.
  MoneyLedgerFigures(c, s, {"POS_Cash_ledger", "POS_id", "till", false, ""});
  Posted(c, s, "till",
         "SELECT POS_id, Trans_date, SUM(COALESCE(Credits, 0) - COALESCE(Debits, 0)) FROM POS_Vouchers WHERE "
         "Deleted = 0 AND (Pay_mode = 0 OR Pay_mode IS NULL) GROUP BY POS_id, Trans_date");
}

}  // namespace

// Moves is read once and shared, so the batch and item ledger figures are derived from the same
// lines. The companion figures pass through the same Sheet, where equal names would be summed, and
// WithReturnShareFigures comes last because it takes the gathered figures as its input.
std::vector<Figure> Figures(db::Connection& conn) {
  Sheet s;
  const std::vector<Move> plain = Moves(conn, s);
  StockFigures(conn, s, plain);
  ItemLedgerFigures(conn, s, plain);
  MoneyFigures(conn, s);
  for (const Figure& f : CashBookFigures(conn, PurchasesMoveCash(conn))) {
    s.kept(f.what, f.kept);
    s.derived(f.what, f.derived);
  }
  for (const auto& figures : {DocumentFigures(conn), TillFigures(conn)})
    for (const Figure& f : figures) {
      s.kept(f.what, f.kept);
      s.derived(f.what, f.derived);
    }
  return WithReturnShareFigures(conn, s.figures());
}

// Kept less derived, by name, with balanced figures left out; a name missing from the map
// therefore means an offset of zero.
std::map<std::string, Currency> Offsets(db::Connection& conn) {
  std::map<std::string, Currency> offsets;
  for (const Figure& f : Figures(conn))
    if (f.kept != f.derived) offsets[f.what] = f.kept - f.derived;
  return offsets;
}

Baseline TakeBaseline(db::Connection& conn) { return {Offsets(conn)}; }

// Moves the baseline by just what the write changed, so a difference that arose earlier is not
// excused. With nothing in the baseline, 2 before and 5 after, it records 3, and the remaining 2
// is still reported.
void AddWrittenByHand(db::Connection& conn, Baseline& baseline, const std::function<void()>& write) {
  const auto before = Offsets(conn);
  write();
  const auto after = Offsets(conn);
  for (const auto& [what, offset] : after) baseline.offsets[what] += offset;
  for (const auto& [what, offset] : before) baseline.offsets[what] -= offset;
  // The additions can leave entries at zero, for instance when the write settled a recorded
  // difference; dropping them keeps the map to real offsets, as Offsets builds it.
  std::erase_if(baseline.offsets, [](const auto& o) { return o.second.isZero(); });
}

}  // namespace books

// Returns one line for each figure whose difference has changed since the baseline, or is not zero
// when baseline is null; an empty result means agreement.
std::vector<std::string> BooksDisagreements(db::Connection& conn, const books::Baseline* baseline) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  auto offsetAt = [&](const std::string& what) {
    if (!baseline) return Currency();
    auto it = baseline->offsets.find(what);
    return it == baseline->offsets.end() ? Currency() : it->second;
  };
  auto line = [&](const std::string& what, Currency kept, Currency derived) {
    const Currency was = offsetAt(what);
    // Compares the difference, not the amounts: with an offset of 5 at the start, 105 against 100
    // stays silent, and so does 205 against 200, but 100 against 100 is reported because the
    // offset has gone.
    if (kept - derived == was) return;
    std::string text = what + ": kept " + kept.toString() + ", from its documents " + derived.toString();
    if (!was.isZero()) text += " (off by " + was.toString() + " at the start)";
    lines.push_back(text);
  };
  for (const books::Figure& f : books::Figures(conn)) {
    seen.insert(f.what);
    line(f.what, f.kept, f.derived);
  }
  // A figure gone since the baseline is 0 against 0 now.
  if (baseline)
    for (const auto& [what, offset] : baseline->offsets)
      if (!seen.count(what)) line(what, Currency(), Currency());
  return lines;
}
