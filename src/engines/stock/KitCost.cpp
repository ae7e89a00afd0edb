#include "engines/stock/KitCost.h"

#include <vector>

#include "engines/stock/BatchCost.h"
#include "engines/stock/StockInternal.h"
#include "platform/db/Connection.h"

bool ReadKitUnitCost(db::Connection& c, const std::string& kit, int unit, int batch, int exp, TUnitCost& cost) {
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
    const auto base = c.query("SELECT Unit_id FROM Items WHERE Item_id = ?", {part});
    if (!base) return false;
    const int baseUnit = base.rows.empty() || base.rows[0][0].isNull() ? 0 : static_cast<int>(base.rows[0][0].AsInteger());
    const auto r = c.query("SELECT " + BatchCostColumns(c.dialect()), BatchCostParams(part, baseUnit, batch, exp));
    if (!r || r.rows.empty()) return false;
    kitCost.Parts.push_back({qty, UnitCostOf(BatchCostPartsAt(r.rows[0], 0))});
  }
  kitCost.Unit = kitCost.Of(Currency::fromInt(1));
  cost = std::move(kitCost);
  return true;
}
