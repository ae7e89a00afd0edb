// Changing how many base units one unit of an item holds: the lines written in that unit
// are rescaled so that they keep meaning the same number of units.
#include "engines/stock/StockInternal.h"

namespace {

constexpr const char* kFactorPrefix = "[UpdateItemUnitQty]\r\n";

// Each stock line is rescaled from the factor it was written with to the new one. A line
// written after an earlier factor change (or already with the new factor) is therefore
// never scaled twice; a line without a usable factor of its own is taken to carry the
// old factor.
std::string RescaleLines(const char* table) {
  return std::string("UPDATE ") + table +
         " SET Qty_in = ROUND(COALESCE(Qty_in, 0) * ? / CASE WHEN Unit_qty > 0 THEN Unit_qty ELSE ? END, 4), "
         "Qty_out = ROUND(COALESCE(Qty_out, 0) * ? / CASE WHEN Unit_qty > 0 THEN Unit_qty ELSE ? END, 4), "
         "Unit_qty = ? WHERE Unit_id = ? AND Item_id = ?";
}

}  // namespace

bool TTStock::UpdateItemUnitQty(const std::string& Item_id, int IUunit_ID, Currency OldUnitQty, Currency NewUnitQty) {
  if (OldUnitQty <= Currency{} || NewUnitQty <= Currency{}) {
    ErrorMsg = kFactorPrefix + TStockText::Pick("معامل الوحدة يجب أن يكون أكبر من صفر.",
                                                "A unit factor must be greater than zero.");
    return false;
  }
  db::Connection& c = Db();
  TStockCall call(*this);
  if (!call.begun()) return false;
  for (const char* table : {"Trans_b", "Trans_pos_b"})
    if (!c.exec(RescaleLines(table), {NewUnitQty, OldUnitQty, NewUnitQty, OldUnitQty, NewUnitQty, IUunit_ID, Item_id})) {
      ErrorMsg = TStockText::DbFailure(kFactorPrefix, c);
      return false;
    }
  for (const char* table : {"Purchase_b", "Purchase_b_REQ", "Purchase_Offers_b", "Offers_b", "Imported_Data_b"})
    if (!c.exec(std::string("UPDATE ") + table + " SET Unit_qty = ? WHERE Unit_id = ? AND Item_id = ?",
                {NewUnitQty, IUunit_ID, Item_id})) {
      ErrorMsg = TStockText::DbFailure(kFactorPrefix, c);
      return false;
    }
  return call.commit();
}
