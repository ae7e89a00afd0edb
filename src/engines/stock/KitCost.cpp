#include "engines/stock/KitCost.h"

#include <vector>

#include "engines/stock/BatchCost.h"
#include "engines/stock/StockInternal.h"
#include "platform/db/Connection.h"

namespace {

// The part's cost of one of its base units in the batch, every figure it was worked from kept.
bool PartBatchCost(db::Connection& c, const std::string& part, int batch, int exp, TUnitCost& cost) {
  const auto base = c.query("SELECT Unit_id FROM Items WHERE Item_id = ?", {part});
  if (!base) return false;
  const int baseUnit = base.rows.empty() || base.rows[0][0].isNull() ? 0 : static_cast<int>(base.rows[0][0].AsInteger());
  const auto r = c.query("SELECT " + BatchCostColumns(c.dialect()), BatchCostParams(part, baseUnit, batch, exp));
  if (!r || r.rows.empty()) return false;
  cost = UnitCostOf(BatchCostPartsAt(r.rows[0], 0));
  return true;
}

}  // namespace

bool ReadPartBatchCost(db::Connection& c, const std::string& part, int batch, int exp, Currency& cost) {
  TUnitCost u;
  if (!PartBatchCost(c, part, batch, exp, u)) return false;
  cost = u.Unit;
  return true;
}

bool ReadKitUnitCost(db::Connection& c, const std::string& kit, int unit, int store, TUnitCost& cost) {
  // The line's unit in base units of the kit (a unit without a factor holds one).
  const auto f = c.query("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {kit, unit});
  if (!f) return false;
  Currency factor = f.rows.empty() ? Currency{} : stockdb::Money(f.rows[0][0]);
  if (factor <= Currency{}) factor = Currency::fromInt(1);
  std::vector<TKitPart> parts;
  // A kit nested too deep is costed on the parts reached: its movement refuses it anyway.
  if (TKitSpread(c).spread(kit, factor, parts) == TKitSpread::Result::Unreadable) return false;
  TUnitCost kitCost;
  for (const auto& [part, qty] : parts) {
    // The batches the part would leave, first to expire first, as the movement takes them.
    const auto batches = c.query("SELECT Batch_id, Exp_date, ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) "
                                 "FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND "
                                 "ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) > 0 "
                                 "ORDER BY CASE WHEN Exp_date = 0 THEN 1 ELSE 0 END, Exp_date, Batch_id",
                                 {store, part});
    if (!batches) return false;
    Currency left = qty;
    for (size_t i = 0; i < batches.rows.size() && left > Currency{}; ++i) {
      const auto& b = batches.rows[i];
      const bool last = i + 1 == batches.rows.size();
      const Currency take = last ? left : std::min(left, b[2].AsCurrency());
      TUnitCost partCost;
      if (!PartBatchCost(c, part, static_cast<int>(b[0].AsInteger()), static_cast<int>(b[1].AsInteger()), partCost))
        return false;
      kitCost.Parts.push_back({take, partCost});
      left -= take;
    }
    if (left > Currency{}) {  // nothing in store: the part's own cost
      TUnitCost partCost;
      if (!PartBatchCost(c, part, 0, 0, partCost)) return false;
      kitCost.Parts.push_back({left, partCost});
    }
  }
  kitCost.Unit = kitCost.Of(Currency::fromInt(1));
  cost = std::move(kitCost);
  return true;
}
