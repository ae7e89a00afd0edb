/*
 * Rebuilds the money of a stored purchase document: one query reads its header, a second its
 * undeleted lines, and the summed lines go with the header's amounts through DocumentTotals.
 */
#include "frame/documents/PurchaseMoney.h"

#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"

namespace documents {

TLineMoney PurchaseLineMoney(Currency qty, Currency cost, Currency disc1, Currency disc2, Currency taxPercent) {
  TLineMoney l;
  l.Qty = qty;
  // Cost is net of both discounts, so they are added back: cost 90 with discounts 6 and 4 gives a
  // price of 100.
  l.Price = cost + disc1 + disc2;
  l.Disc_a = disc1;
  l.Disc_a_2 = disc2;
  l.TaxPercent = taxPercent;
  return l;
}

bool ReadPurchaseMoney(db::Connection& c, int store, int type, int id, TTotalsRounding rounding, TPurchaseMoney& out) {
  out = {};
  const auto h = c.query("SELECT Disc_a, Extra_cost, Amount FROM Trans_a WHERE Store_id = ? AND Trans_type = ? AND "
                         "Trans_ID = ?",
                         {store, type, id});
  if (!h) return false;
  const auto l = c.query("SELECT Row_id, Qty, Cost, Disc_a, Disc_a_2, TaxPercent FROM Trans_b WHERE Store_id = ? AND "
                         "Trans_type = ? AND Trans_id = ? AND Deleted = 0 ORDER BY Row_id",
                         {store, type, id});
  if (!l) return false;
  TLineSums sums;
  for (const auto& r : l.rows) {
    out.Rows.push_back(ValueInt(r[0]));
    out.Lines.push_back(PurchaseLineMoney(ValueMoney(r[1]), ValueMoney(r[2]), ValueMoney(r[3]), ValueMoney(r[4]),
                                          ValueMoney(r[5]).rounded(4)));
    sums.Add(out.Lines.back());
  }
  THeaderMoney money;
  money.Rounding = rounding;
  // A missing header is no failure: discount, extra cost and paid amount keep their defaults and
  // the call still returns true.
  if (!h.empty()) {
    money.Discount = ValueMoney(h.rows[0][0]);
    money.Extra = ValueMoney(h.rows[0][1]);
    money.Paid = ValueMoney(h.rows[0][2]);
  }
  out.Totals = DocumentTotals(sums, money);
  return true;
}

}  // namespace documents
