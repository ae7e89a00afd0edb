// Whole-document services of the engine: moving a saved document's lines to another
// store, checking a prospective movement against batch stock, and counting deliveries
// against a purchase order.
#include <vector>

#include "engines/stock/StockInternal.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"

namespace {

// One line of the moved document, read once so that both passes of transferImpl work on the same
// list. qty holds Qty_in or Qty_out, whichever the direction selects.
struct TLine {
  std::string item;
  int batch = 0, exp = 0, unit = 0, date = 0;
  Currency qty;
};

constexpr const char* kOrderPrefix = "[UpdatePurchaseOrder]\r\n";

}  // namespace

// Moves the stock effect of a document from store to tstore; the Trans_b rows themselves are only
// read. Inward, a line of 10 lowers what came into store by 10, then raises it in tstore. Outward,
// tstore gives out the 10 first, then store's own issue is reversed with -10. A document without
// open lines succeeds and moves nothing.
bool TTStock::transferImpl(bool inward, int store, int tstore, int type, int id) {
  db::Connection& c = Db();
  // Both passes belong to this one call, so every return before commit() drops the movements
  // already made.
  TStockCall call(*this);
  if (!call.begun()) return false;
  // Lines already cancelled hold no stock any more: they stay where they are.
  const auto r = c.query(std::string("SELECT Item_id, Batch_id, Exp_date, Unit_id, ") +
                             (inward ? "Qty_in" : "Qty_out") +
                             ", Trans_date FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? "
                             "AND Deleted = 0 ORDER BY Row_id",
                         {store, type, id});
  if (!r) {
    ErrorMsg = TStockText::DbFailure(inward ? "[StockTransferTrans]\r\n" : "[OStockTransferTrans]\r\n", c);
    return false;
  }
  std::vector<TLine> lines;
  // The values follow TLine's field order, not the query's: column 5, the date, comes before
  // column 4, the quantity.
  for (const auto& row : r.rows)
    lines.push_back({row[0].AsString(), static_cast<int>(row[1].AsInteger()), static_cast<int>(row[2].AsInteger()),
                     static_cast<int>(row[3].AsInteger()), static_cast<int>(row[5].AsInteger()), row[4].AsCurrency()});
  // The pass that can be refused runs over every line first; any refusal undoes the call.
  for (const auto& l : lines) {
    // The ledger month comes from the line's own date, not today's, so the correction lands in the
    // month the line belongs to.
    const int y = IntDateYear(l.date), m = IntDateMonth(l.date);
    const bool ok = inward ? addImpl(store, l.item, l.batch, l.exp, l.unit, -l.qty, Currency{}, Wording::Full, 0) &&
                                 ledgerImpl(store, l.item, y, m, -l.qty, Currency{})
                           : outImpl(Out::Take, tstore, l.item, l.batch, l.exp, l.qty, Wording::Full, 0) &&
                                 ledgerImpl(tstore, l.item, y, m, Currency{}, l.qty);
    if (!ok) return false;
  }
  // The counterpart of the first pass, with the other store and the opposite sign. An outward
  // reversal is posted as a negative issue, not as a receipt, so the in and out totals keep their
  // meaning.
  for (const auto& l : lines) {
    const int y = IntDateYear(l.date), m = IntDateMonth(l.date);
    const bool ok = inward ? addImpl(tstore, l.item, l.batch, l.exp, l.unit, l.qty, Currency{}, Wording::Full, 0) &&
                                 ledgerImpl(tstore, l.item, y, m, l.qty, Currency{})
                           : outImpl(Out::Take, store, l.item, l.batch, l.exp, -l.qty, Wording::Full, 0) &&
                                 ledgerImpl(store, l.item, y, m, Currency{}, -l.qty);
    if (!ok) return false;
  }
  return call.commit();
}

bool TTStock::StockTransferTrans(int Store_id, int TStore_id, int Trans_Type, int Trans_id) {
  return transferImpl(true, Store_id, TStore_id, Trans_Type, Trans_id);
}

bool TTStock::OStockTransferTrans(int Store_id, int TStore_id, int Trans_Type, int Trans_id) {
  return transferImpl(false, Store_id, TStore_id, Trans_Type, Trans_id);
}

// ---- validation ----

bool TTStock::validateImpl(const std::string& item, int store, int batch, int exp, int type, Currency qin,
                           Currency qout, Currency& balance, int depth) {
  db::Connection& c = Db();
  if (stockdb::IsKit(c, item)) {
    // A kit is its parts: each part's batch must allow the part's share.
    std::vector<TKitPart> ins, outs;
    TKitSpread spread(c);
    if (spread.spread(item, qin, ins, depth) != TKitSpread::Result::Done ||
        spread.spread(item, qout, outs, depth) != TKitSpread::Result::Done)
      return false;
    // Both lists come from spreading the same kit, so index i is the same part in each. The first
    // part refused ends the check, and its balance is handed up for the message.
    for (size_t i = 0; i < ins.size() && i < outs.size(); ++i) {
      Currency b;
      if (!validateImpl(ins[i].Asm_id, store, batch, exp, type, ins[i].Qty, outs[i].Qty, b, depth + 1)) {
        balance = b;
        return false;
      }
    }
    return true;
  }
  const auto r = c.query(
      "SELECT Qty_in, Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ?",
      {store, item, batch, exp});
  // Without a stock row there is nothing to compare, so even a pure receipt is refused, with a
  // zero balance.
  if (!r || r.rows.empty()) {
    balance = Currency{};
    return false;
  }
  const Currency rin = r.rows[0][0].AsCurrency(), rout = r.rows[0][1].AsCurrency();
  // Compares totals after the movement: with 100 in and 70 out, issuing 30 more passes (100 >=
  // 100) and 31 fails.
  if (rin + qin >= rout + qout) return true;
  balance = amountImpl(item, store, batch, exp);
  return false;
}

bool TTStock::ValidateItemStock(const std::string& Item_id, int Store_id, int Batch_id, int Exp_date, int Transtype,
                                Currency Qty_in, Currency Qty_out, bool ShowMSG) {
  // Types outside 1 to 8 and 11 are refused silently, even with ShowMSG.
  if (Transtype < 1 || (Transtype > 8 && Transtype != 11)) return false;
  if (Qty_in.isZero() && Qty_out.isZero()) return true;
  Currency balance;
  if (validateImpl(Item_id, Store_id, Batch_id, Exp_date, Transtype, Qty_in, Qty_out, balance, 0)) return true;
  if (!ShowMSG) return false;
  // A batch without a stock row of a plain item fails without a message.
  const bool kit = stockdb::IsKit(Db(), Item_id);
  if (!kit) {
    Currency ignored;
    if (!stockdb::RowBalance(Db(), Store_id, Item_id, Batch_id, Exp_date, ignored)) return false;
  }
  RaiseError("[Validate Stock]\r\n" + TStockText::BalanceRefusal(*this, Item_id, balance));
}

// ---- purchase-order deliveries ----

bool TTStock::DoUpdatePurchaseOrder(int Store_id, int Trans_id, const std::string& Item_id, Currency Qty) {
  // Qty is signed: a negative value takes a delivery back. With 100 ordered and 90 delivered, +20
  // stores 100 and -95 stores 0. Null quantities count as zero, and Qty is bound three times, once
  // for each CASE branch.
  db::Connection& c = Db();
  TStockCall call(*this);
  if (!call.begun()) return false;
  // Delivered stays between 0 and the ordered quantity; the first line of the item counts.
  const auto r = c.exec(
      "UPDATE Purchase_b SET Delivered = CASE "
      "WHEN ROUND(COALESCE(Delivered, 0) + ?, 4) > COALESCE(Qty, 0) THEN COALESCE(Qty, 0) "
      "WHEN ROUND(COALESCE(Delivered, 0) + ?, 4) < 0 THEN 0 "
      "ELSE ROUND(COALESCE(Delivered, 0) + ?, 4) END "
      "WHERE Trans_type = 1 AND Store_id = ? AND Trans_id = ? AND Item_id = ? AND Row_id = "
      "(SELECT MIN(Row_id) FROM Purchase_b WHERE Trans_type = 1 AND Store_id = ? AND Trans_id = ? AND Item_id = ?)",
      {Qty, Qty, Qty, Store_id, Trans_id, Item_id, Store_id, Trans_id, Item_id});
  if (!r) {
    ErrorMsg = TStockText::DbFailure(kOrderPrefix, c);
    return false;
  }
  if (r.affected == 0) {
    ErrorMsg = kOrderPrefix + TStockText::Pick("رقم المستودع أو رقم طلب الشراء أو رقم الصنف غير صحيح.",
                                                "Either store number, purchase order or item number is incorrect.");
    return false;
  }
  return call.commit();
}
