#include "frame/documents/KeptLineCost.h"

#include "foundation/routines/Converters.h"
#include "frame/documents/PostingDifference.h"
#include "platform/db/Dataset.h"

namespace documents {

bool KeptLineCost(const db::Dataset& l, bool keeps, Currency storedNet, const TUnitCost& current, Currency& cost) {
  if (!keeps || !KeepsStored(l, {"Unit_id"})) return false;
  const db::Field& qtyField = l.FieldByName("Qty");
  const db::Field& profitField = l.FieldByName("Profit");
  const Currency stored = FieldAsCurr(qtyField, true);
  if (stored <= Currency{} || profitField.OldValue().isNull()) return false;
  const Currency took = storedNet.mul(stored, db::Rounding::HalfEven) - FieldAsCurr(profitField, true);
  const Currency qty = FieldAsCurr(qtyField, false);
  cost = qty <= stored ? took.mulDiv(qty, stored) : took + current.Of(qty - stored);
  return true;
}

}  // namespace documents
