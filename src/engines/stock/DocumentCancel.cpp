// Cancelling a saved document: its lines give back what they moved (stock and item
// ledger), purchases and sales take their net amount back from the party's ledger, and
// lines and header are marked Deleted. Rows are never removed.
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Dates.h"

namespace {

constexpr const char* kCancelPrefix = "[DelTransaction]\r\n";

struct TCancelLine {
  int row = 0;
  std::string item;
  int batch = 0, exp = 0, unit = 0, date = 0;
  Currency in, out;
  int soldRow = 0;  // a sales return's line: the invoice line it returns
};

bool TakesIn(int type) { return type == 1 || type == 3 || type == 5 || type == 8; }
bool TakesOut(int type) { return type == 2 || type == 3 || type == 6 || type == 7 || type == 9; }

}  // namespace

bool TTStock::cancelImpl(int store, int tstore, int type, int id) {
  db::Connection& c = Db();
  auto fail = [&] {
    ErrorMsg = TStockText::DbFailure(kCancelPrefix, c);
    return false;
  };
  TStockCall call(*this);
  if (!call.begun()) return false;

  const auto header = c.query(
      "SELECT Deleted, Vendor_id, Cust_id, Trans_date, Net_cost, Sales_Store_id, Sales_Trans_ID FROM Trans_a "
      "WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
      {store, type, id});
  if (!header) return fail();
  // The party's ledger was given back by the cancel that marked the header.
  const bool headerCancelled = !header.rows.empty() && header.rows[0][0].AsInteger() != 0;

  // Lines already marked Deleted (by an earlier cancel, or deleted one by one on the
  // screen) hold nothing any more: giving them back again would count them twice.
  const auto r = c.query(
      "SELECT Row_id, Item_id, Batch_id, Exp_date, Unit_id, Qty_in, Qty_out, Trans_date, Return_id FROM Trans_b "
      "WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? AND Deleted = 0 "
      "ORDER BY Item_id, Batch_id, Exp_date, Row_id",
      {store, type, id});
  if (!r) return fail();
  std::vector<TCancelLine> lines;
  for (const auto& x : r.rows)
    lines.push_back({static_cast<int>(x[0].AsInteger()), x[1].AsString(), static_cast<int>(x[2].AsInteger()),
                     static_cast<int>(x[3].AsInteger()), static_cast<int>(x[4].AsInteger()),
                     static_cast<int>(x[7].AsInteger()), x[5].AsCurrency(), x[6].AsCurrency(),
                     x[8].isNull() ? 0 : static_cast<int>(x[8].AsInteger())});
  // Every row the cancel moves is locked first, in one order, so two cancels (or a cancel
  // and a conversion) sharing items never wait for each other in a circle; the lines then
  // go in that order too.
  std::vector<TRowKey> keys;
  for (const auto& l : lines) {
    keys.push_back({store, l.item, l.batch, l.exp});
    if (type == 4) keys.push_back({tstore, l.item, l.batch, l.exp});
  }
  if (!LockStockRows(std::move(keys))) return false;

  for (const auto& l : lines) {
    const int y = IntDateYear(l.date), m = IntDateMonth(l.date);
    if (type == 4) {
      // The goods leave the target store (refused when it no longer holds them) and go
      // back to the source store.
      if (!addImpl(tstore, l.item, l.batch, l.exp, l.unit, -l.out, Currency{}, Wording::Full, 0)) return false;
      if (!ledgerImpl(tstore, l.item, y, m, -l.out, Currency{})) return false;
      if (!outImpl(Out::Take, store, l.item, l.batch, l.exp, -l.out, Wording::Full, 0)) return false;
      if (!ledgerImpl(store, l.item, y, m, Currency{}, -l.out)) return false;
    } else {
      // A kit's line gives back what it recorded; a sales return's takes back what it
      // brought to the invoice line it returned.
      const TStockLine line{false, store, type, 0, id, l.row};
      TStockLine sold;
      const bool returned = type == 8 && !header.rows.empty() && !header.rows[0][6].isNull();
      if (returned)
        sold = {false, header.rows[0][5].isNull() ? store : static_cast<int>(header.rows[0][5].AsInteger()), 7, 0,
                static_cast<int>(header.rows[0][6].AsInteger()), l.soldRow};
      const TKitLineScope kitLine(line, l.date, returned ? &sold : nullptr);
      if (TakesIn(type) && !l.in.isZero()) {
        if (!addImpl(store, l.item, l.batch, l.exp, l.unit, -l.in, Currency{}, Wording::Full, 0)) return false;
        if (!ledgerImpl(store, l.item, y, m, -l.in, Currency{})) return false;
      }
      if (TakesOut(type) && !l.out.isZero()) {
        const Out kind = type == 9 ? Out::Reserve : Out::Take;
        if (!outImpl(kind, store, l.item, l.batch, l.exp, -l.out, Wording::Full, 0)) return false;
        if (!ledgerImpl(store, l.item, y, m, Currency{}, -l.out)) return false;
      }
    }
    if (!c.exec("UPDATE Trans_b SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? AND Row_id = ?",
                {store, type, id, l.row}))
      return fail();
    // The transfer's line on the receiving side, when it has one, goes with it.
    if (type == 4 &&
        !c.exec("UPDATE Trans_b SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? AND Row_id = ?",
                {tstore, type, id, l.row}))
      return fail();
  }

  if (type >= 5 && type <= 8 && !header.rows.empty() && !headerCancelled) {
    const auto& h = header.rows[0];
    const int date = static_cast<int>(h[3].AsInteger());
    const Currency net = -h[4].AsCurrency();
    bool ok = true;
    switch (type) {
      case 5: ok = CashAdm->UpdateVendorLedger(static_cast<int>(h[1].AsInteger()), 0, date, 0, Currency{}, net, false); break;
      case 6: ok = CashAdm->UpdateVendorLedger(static_cast<int>(h[1].AsInteger()), 0, date, 0, net, Currency{}, false); break;
      // Customer -1 is no customer: a sale or return without one posted to no ledger.
      case 7:
      case 8: {
        const int cust = h[2].isNull() ? -1 : static_cast<int>(h[2].AsInteger());
        if (cust < 0) break;
        ok = type == 7 ? CashAdm->UpdateCustLedger(cust, 0, date, 0, net, Currency{}, false)
                       : CashAdm->UpdateCustLedger(cust, 0, date, 0, Currency{}, net, false);
        break;
      }
    }
    if (!ok) {
      ErrorMsg = kCancelPrefix + CashAdm->ErrorMessage();
      return false;
    }
  }

  // A transfer's header is kept under its source store and, when the receiving side has
  // one, under the target store; headers of that number in other stores are other
  // documents.
  const bool marked =
      type == 4 ? static_cast<bool>(c.exec("UPDATE Trans_a SET Deleted = 1 WHERE Trans_type = ? AND Trans_id = ? "
                                           "AND Store_id IN (?, ?)",
                                           {type, id, store, tstore}))
                : static_cast<bool>(c.exec("UPDATE Trans_a SET Deleted = 1 WHERE Store_id = ? AND Trans_type = ? "
                                           "AND Trans_id = ?",
                                           {store, type, id}));
  if (!marked) return fail();
  return call.commit();
}

bool TTStock::DelTransaction(int Store_id, int Trans_Type, int Trans_id) {
  switch (Trans_Type) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9:
      return cancelImpl(Store_id, 0, Trans_Type, Trans_id);
    default:
      ErrorMsg = "Not Supported Yet.";
      return false;
  }
}

bool TTStock::DelTransaction4(int Store_id, int TStore_id, int Trans_Type, int Trans_id) {
  if (Trans_Type != 4) return false;
  return cancelImpl(Store_id, TStore_id, Trans_Type, Trans_id);
}
