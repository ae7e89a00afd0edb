#include "frame/documents/KeptLineCost.h"

#include "foundation/routines/Converters.h"
#include "frame/documents/PostingDifference.h"
#include "platform/db/Dataset.h"

namespace documents {

bool KeptLineCost(const db::Dataset& l, bool keeps, Currency storedNet, const TUnitCost& current, Currency& cost) {
  if (!keeps) return false;
  const db::Field& qtyField = l.FieldByName("Qty");
  const db::Field& profitField = l.FieldByName("Profit");
  const Currency stored = FieldAsCurr(qtyField, true);
  if (stored <= Currency{} || profitField.OldValue().isNull()) return false;
  const Currency profit = FieldAsCurr(profitField, true);
  const Currency took = storedNet.mul(stored, db::Rounding::HalfEven) - profit;
  // An older version stored no margin: its invoice Qty x (Price - Cost - Disc_a) over a Cost
  // that was already the net price, which is Qty x Disc_a_2 (0 without a second discount),
  // its till and cash invoice the whole net. Neither says what the stock cost, so such a
  // line costs what Current says.
  const db::Field* second = l.FindField("Disc_a_2");
  const Currency noMargin = second ? FieldAsCurr(*second, true).mul(stored, db::Rounding::HalfEven) : Currency{};
  if (profit == noMargin || took <= Currency{}) return false;
  const Currency qty = FieldAsCurr(qtyField, false);
  if (KeepsStored(l, {"Unit_id"})) {
    cost = qty <= stored ? took.mulDiv(qty, stored) : took + current.Of(qty - stored);
    return true;
  }
  // Another unit of the same stock row: what stayed out is counted in base units (2 rolls
  // that left at 3.25 are 3.25 of a line of 2 boxes of 10), the base units more at Current.
  const Currency storedFactor = FieldAsCurr(l.FieldByName("Unit_qty"), true);
  const Currency factor = FieldAsCurr(l.FieldByName("Unit_qty"), false);
  if (storedFactor <= Currency{} || factor <= Currency{} || qty <= Currency{}) return false;
  const Currency storedBase = stored.mul(storedFactor, db::Rounding::HalfEven);
  const Currency base = qty.mul(factor, db::Rounding::HalfEven);
  cost = base <= storedBase ? took.mulDiv(base, storedBase) : took + current.Of(qty).mulDiv(base - storedBase, base);
  return true;
}

}  // namespace documents
