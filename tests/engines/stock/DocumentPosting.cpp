/*
 * Posts test documents through the stock engine and renders the resulting tables as text for
 * comparison. Both posting functions open a unit of work, insert the header, then insert and post
 * the lines in order through one shared routine that picks engine calls by document type. A single
 * success flag runs through every step: once it turns false the remaining steps are skipped and
 * the unit is rolled back. The text functions only read, so a test can take a snapshot before and
 * after an action and compare the strings.
 */
#include "DocumentPosting.h"

#include "engines/ledger/CashLedger.h"
#include "engines/stock/KitLine.h"
#include "foundation/routines/Dates.h"

namespace stocktest {
namespace {

// Numbers go through Currency so they print in one form whatever their column type. Each value
// ends in "|", and "--" closes the table, so an empty table still leaves a mark and neighbouring
// tables cannot run together.
std::string Dump(StockSession& s, const char* sql) {
  const auto r = s.conn().query(sql);
  EXPECT_TRUE(r.ok) << r.error;
  std::string out;
  for (const auto& row : r.rows) {
    for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
    out += "\n";
  }
  return out + "--\n";
}

// Calls are chained with &&, so the first refusal stops the line; undoing earlier calls is left to
// the caller's rollback. A type outside 1 to 9 returns false.
bool PostLine(TTStock& e, const TStockLine& line, int tstore, int date, const DocLine& l) {
  const int store = line.Store_id, type = line.Trans_type;
  // The returned sale is looked for as type 7 with the same till flag, store and cashier as this
  // line; a soldId of 0 means no sale is named.
  const TStockLine sold{line.Till, store, 7, line.Cashier_id, l.soldId, l.soldRow};
  // Must stay a named local, so that it lives across all the engine calls below.
  const TKitLineScope kitLine(line, date, l.soldId ? &sold : nullptr);
  const std::string st = std::to_string(store);
  const int y = IntDateYear(date), m = IntDateMonth(date);
  switch (type) {
    case 1: case 5: case 8:
      return e.DoAddToStock(st, l.item, l.batch, l.exp, 1, C("1"), l.in, Currency{}) &&
             e.DoUpdateItemLedger(st, l.item, y, m, l.in, Currency{});
    case 2: case 6: case 7:
      return e.DoOuTfrxomStock(st, l.item, l.batch, l.exp, 1, C("1"), l.out) &&
             e.DoUpdateItemLedger(st, l.item, y, m, Currency{}, l.out);
    // Both quantities move in the same store, and one ledger call records them together.
    case 3:
      return e.DoAddToStock(st, l.item, l.batch, l.exp, 1, C("1"), l.in, Currency{}) &&
             e.DoOuTfrxomStock(st, l.item, l.batch, l.exp, 1, C("1"), l.out) &&
             e.DoUpdateItemLedger(st, l.item, y, m, l.in, l.out);
    // Only l.out counts here: with out 5, store 1 and tstore 2, store 1 records 5 out and store 2
    // records 5 in.
    case 4:
      return e.DoOuTfrxomStock(st, l.item, l.batch, l.exp, 1, C("1"), l.out) &&
             e.DoUpdateItemLedger(st, l.item, y, m, Currency{}, l.out) &&
             e.DoAddToStock(std::to_string(tstore), l.item, l.batch, l.exp, 1, C("1"), l.out, Currency{}) &&
             e.DoUpdateItemLedger(std::to_string(tstore), l.item, y, m, l.out, Currency{});
    // Stock is reserved rather than taken out, yet the item ledger still records the quantity as
    // out.
    case 9:
      return e.DoReserveStock(st, l.item, l.batch, l.exp, 1, C("1"), l.out) &&
             e.DoUpdateItemLedger(st, l.item, y, m, Currency{}, l.out);
  }
  return false;
}

}  // namespace

bool PostDocument(StockSession& s, const Doc& d) {
  db::Connection& c = s.conn();
  EXPECT_TRUE(c.beginUnit());
  bool ok = static_cast<bool>(c.exec(
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date, TStore_id, Vendor_id, Cust_id, Extra_cost, "
      "Net_cost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {d.store, d.type, d.id, d.date, d.tstore, d.type == 5 || d.type == 6 ? d.party : 0,
       d.type == 7 || d.type == 8 ? d.party : 0, d.net, d.net}));
  int row = 0;
  // After a failure && also skips ++row and the posting. Row numbers start at 1, and the line's
  // row is written before it is posted under that same number.
  for (const auto& l : d.lines) {
    ok = ok && c.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, "
                      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)",
                      {d.store, d.type, d.id, ++row, l.item, l.batch, d.date, l.exp, l.in + l.out, l.in, l.out});
    ok = ok && PostLine(*s.stock, {false, d.store, d.type, 0, d.id, row}, d.tstore, d.date, l);
  }
  TCashLedger& led = *s.stock->CashAdm;
  // Types 5 and 8 pass the net as the second amount, 6 and 7 as the first, so 6 mirrors 5 and 8
  // mirrors 7. Other types touch no party ledger.
  if (ok && d.type == 5) ok = led.UpdateVendorLedger(d.party, 0, d.date, 0, Currency{}, d.net, false);
  if (ok && d.type == 6) ok = led.UpdateVendorLedger(d.party, 0, d.date, 0, d.net, Currency{}, false);
  if (ok && d.type == 7) ok = led.UpdateCustLedger(d.party, 0, d.date, 0, d.net, Currency{}, false);
  if (ok && d.type == 8) ok = led.UpdateCustLedger(d.party, 0, d.date, 0, Currency{}, d.net, false);
  if (ok) ok = c.commit();
  else c.rollback();
  return ok;
}

// Party, net and tstore are ignored, so no vendor or customer ledger moves. The till flag and
// cashier 1 given to PostLine match the key of the rows inserted here.
bool PostPosDocument(StockSession& s, const Doc& d) {
  db::Connection& c = s.conn();
  EXPECT_TRUE(c.beginUnit());
  bool ok = static_cast<bool>(c.exec(
      "INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, ?, ?, ?, ?)",
      {d.store, d.type, d.id, d.date}));
  int row = 0;
  for (const auto& l : d.lines) {
    ok = ok && c.exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
                      "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out) "
                      "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)",
                      {d.store, d.type, d.id, ++row, l.item, l.batch, d.date, l.exp, l.in + l.out, l.in, l.out});
    ok = ok && PostLine(*s.stock, {true, d.store, d.type, 1, d.id, row}, 0, d.date, l);
  }
  if (ok) ok = c.commit();
  else c.rollback();
  return ok;
}

// Sorting by the key columns keeps the text independent of the order in which rows were stored.
std::string StockAndLedger(StockSession& s) {
  return Dump(s, "SELECT Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book FROM Items_stock "
                 "ORDER BY Store_id, Item_id, Batch_id, Exp_date") +
         Dump(s, "SELECT Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end FROM Items_ledger "
                 "ORDER BY Store_id, Item_id, Year_id, Month_id");
}

std::string Totals(StockSession& s) {
  return StockAndLedger(s) +
         Dump(s, "SELECT Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, "
                 "End_debits, End_credits FROM Vendors_ledger ORDER BY Vendor_id, Year_id, Month_id") +
         Dump(s, "SELECT Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, "
                 "End_debits, End_credits FROM Cust_ledger ORDER BY Cust_id, Year_id, Month_id") +
         Dump(s, "SELECT Vendor_id, Debits, Credits FROM Vendors ORDER BY Vendor_id") +
         Dump(s, "SELECT Cust_id, Debits, Credits FROM Customers ORDER BY Cust_id");
}

// A missing header gives "-". A live header whose second of two lines is deleted gives "0|0 1 ",
// with a trailing space. Only Trans_a and Trans_b are read, not the point-of-sale tables.
std::string Flags(StockSession& s, int store, int type, int id) {
  const auto h = s.conn().query("SELECT Deleted FROM Trans_a WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                                {store, type, id});
  const auto l = s.conn().query(
      "SELECT Deleted FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? ORDER BY Row_id",
      {store, type, id});
  EXPECT_TRUE(h.ok && l.ok);
  std::string out = h.rows.empty() ? "-" : std::to_string(h.rows[0][0].AsInteger() != 0);
  out += "|";
  for (const auto& r : l.rows) out += std::to_string(r[0].AsInteger() != 0) + " ";
  return out;
}

}  // namespace stocktest
