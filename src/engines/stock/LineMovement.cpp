// An edited line's movement as one: the difference between its old and new quantities,
// where both fall on the same batch row and month.
#include "engines/stock/StockInternal.h"

namespace {

// The new quantity comes in while the old goes back, passing only while the batch still
// holds the old quantity (as giving it back alone would).
constexpr const char* kMoveInSql =
    "UPDATE Items_stock SET Qty_in = ROUND(COALESCE(Qty_in, 0) + ?, 4) "
    "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
    "AND ROUND(COALESCE(Qty_in, 0) - ?, 4) >= ROUND(COALESCE(Qty_out, 0), 4)";

// Trans_date holds year, month and day as one number, so 20240315 / 100 gives 202403 and two days
// of one month match. The unit is not compared, because Qty goes onto the batch row unconverted.
bool SameRowAndMonth(const TTStock::TLineMove& a, const TTStock::TLineMove& b) {
  return a.Store_id == b.Store_id && a.Item_id == b.Item_id && a.Batch_id == b.Batch_id && a.Exp_date == b.Exp_date &&
         a.Trans_date / 100 == b.Trans_date / 100;
}

int Year(const TTStock::TLineMove& m) { return m.Trans_date / 10000; }
int Month(const TTStock::TLineMove& m) { return m.Trans_date / 100 % 100; }

}  // namespace

// When both versions of the line fall on one batch row and month, a single update moves the
// difference. Otherwise the old quantity goes back and the new one is taken as two movements, each
// with its ledger posting, under the same TStockCall.
bool TTStock::MoveOutLine(const TLineMove& Old, const TLineMove& New) {
  TStockCall call(*this);
  if (!call.begun()) return false;
  const bool once = SameRowAndMonth(Old, New) && Old.Qty > Currency{} && New.Qty > Currency{} &&
                    !stockdb::IsKit(Db(), New.Item_id);
  if (!once) {
    // A quantity of zero passes without touching stock or ledger, so a line that had no old
    // quantity, or has no new one, needs no case of its own.
    auto take = [&](const TLineMove& m, Currency q) {
      return q.isZero() || (DoOuTfrxomStock(std::to_string(m.Store_id), m.Item_id, m.Batch_id, m.Exp_date, m.Unit_id,
                                            Currency{}, q) &&
                            ledgerImpl(m.Store_id, m.Item_id, Year(m), Month(m), Currency{}, q));
    };
    // The old quantity must go back first, since the new one may need it: with 10 in and 8 out,
    // all by this line, a change to 9 fits only after the 8 has returned.
    if (!take(Old, -Old.Qty) || !take(New, New.Qty)) return false;
    return call.commit();
  }
  const Currency diff = New.Qty - Old.Qty;
  if (diff.isZero()) return call.commit();
  const TRefusalUnit lineUnit(New.Item_id, New.Unit_id);
  db::Connection& c = Db();
  // The balance is checked in the same statement that writes it, so no other session can take the
  // stock in between. With 10 in and 8 out, a difference of 2 passes and 3 changes no row. A
  // negative difference gives back.
  const auto r = c.exec("UPDATE Items_stock SET Qty_out = ROUND(COALESCE(Qty_out, 0) + ?, 4) "
                        "WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? "
                        "AND ROUND(COALESCE(Qty_out, 0) + ?, 4) <= ROUND(COALESCE(Qty_in, 0), 4)",
                        {diff, New.Store_id, New.Item_id, New.Batch_id, New.Exp_date, diff});
  if (!r) {
    ErrorMsg = TStockText::DbFailure(kOutPrefix, c);
    return false;
  }
  if (r.affected == 0) {
    // Worded as the take-out after the give-back: against the balance with the old
    // quantity back.
    Currency before;
    ErrorMsg = stockdb::RowBalance(c, New.Store_id, New.Item_id, New.Batch_id, New.Exp_date, before)
                   ? kOutPrefix + TStockText::BalanceRefusal(*this, New.Item_id, before + Old.Qty)
                   : kOutPrefix + TStockText::OutOfStock();
    return false;
  }
  if (!ledgerImpl(New.Store_id, New.Item_id, Year(New), Month(New), Currency{}, diff)) return false;
  return call.commit();
}

// Works as MoveOutLine does, on the incoming side. On the two-step way the old quantity is
// reversed with a zero cost, and only the new quantity carries Cost.
bool TTStock::MoveInLine(const TLineMove& Old, const TLineMove& New, Currency Cost) {
  TStockCall call(*this);
  if (!call.begun()) return false;
  const bool once = SameRowAndMonth(Old, New) && Old.Qty > Currency{} && New.Qty > Currency{} &&
                    !stockdb::IsKit(Db(), New.Item_id);
  if (!once) {
    auto add = [&](const TLineMove& m, Currency q, Currency cost) {
      return q.isZero() || (DoAddToStock(std::to_string(m.Store_id), m.Item_id, m.Batch_id, m.Exp_date, m.Unit_id,
                                         Currency{}, q, cost) &&
                            ledgerImpl(m.Store_id, m.Item_id, Year(m), Month(m), q, Currency{}));
    };
    if (!add(Old, -Old.Qty, Currency{}) || !add(New, New.Qty, Cost)) return false;
    return call.commit();
  }
  const Currency diff = New.Qty - Old.Qty;
  // A refusal is the give-back's, worded in the old line's unit.
  const TRefusalUnit lineUnit(Old.Item_id, Old.Unit_id);
  db::Connection& c = Db();
  // This runs even when the difference is zero, so an unchanged quantity is still checked against
  // the batch. With 10 in, 4 out and an old quantity of 8, a change to 9 is refused: 10 - 8 leaves
  // 2, less than the 4 already out.
  const auto r = c.exec(kMoveInSql, {diff, New.Store_id, New.Item_id, New.Batch_id, New.Exp_date, Old.Qty});
  if (!r) {
    ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
    return false;
  }
  if (r.affected == 0) {
    Currency before;
    stockdb::RowBalance(c, New.Store_id, New.Item_id, New.Batch_id, New.Exp_date, before);
    ErrorMsg = kAddPrefix + TStockText::BalanceRefusal(*this, New.Item_id, before);
    return false;
  }
  // Written whether or not the quantity changed, so an edit of the price alone still reaches the
  // unit. A cost of zero leaves the stored one in place.
  if (Cost > Currency{} &&
      !c.exec("UPDATE Items_units SET Cost = ? WHERE Item_id = ? AND Unit_id = ?", {Cost, New.Item_id, New.Unit_id})) {
    ErrorMsg = TStockText::DbFailure(kAddPrefix, c);
    return false;
  }
  if (!diff.isZero() && !ledgerImpl(New.Store_id, New.Item_id, Year(New), Month(New), diff, Currency{})) return false;
  return call.commit();
}
