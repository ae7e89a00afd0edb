#include "engines/stock/KitCost.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engines/stock/BatchCost.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/StockInternal.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadFailure.h"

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

// The kit's cost of `kits` of its unit, from its parts' quantities and their costs.
TUnitCost KitOf(std::vector<TPartCost> parts, Currency kits) {
  TUnitCost cost;
  cost.Parts = std::move(parts);
  cost.Kits = kits;
  cost.Unit = cost.Of(kits).div(kits);
  return cost;
}

}  // namespace

bool PartTakes(db::Connection& c, int store, const std::string& part, Currency need, std::vector<TPartTake>& takes,
               Currency& held) {
  const auto batches = c.query("SELECT Batch_id, Exp_date, ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) "
                               "FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND "
                               "ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) > 0 "
                               "ORDER BY CASE WHEN Exp_date = 0 THEN 1 ELSE 0 END, Exp_date, Batch_id",
                               {store, part});
  if (!batches) return false;
  held = Currency{};
  Currency left = need;
  for (const auto& b : batches.rows) {
    const Currency has = b[2].AsCurrency();
    held += has;
    const Currency take = std::min(left, has);
    if (take <= Currency{}) continue;
    takes.push_back({static_cast<int>(b[0].AsInteger()), static_cast<int>(b[1].AsInteger()), take});
    left -= take;
  }
  return true;
}

bool ReadPartBatchCost(db::Connection& c, const std::string& part, int batch, int exp, Currency& cost) {
  TUnitCost u;
  if (!PartBatchCost(c, part, batch, exp, u)) return false;
  cost = u.Unit;
  return true;
}

bool ReadKitCost(db::Connection& c, const std::string& kit, int unit, int store, Currency qty, TUnitCost& cost) {
  if (qty <= Currency{}) qty = Currency::fromInt(1);
  // The line's unit in base units of the kit (a unit without a factor holds one).
  const auto f = c.query("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {kit, unit});
  if (!f) return false;
  Currency factor = f.rows.empty() ? Currency{} : stockdb::Money(f.rows[0][0]);
  if (factor <= Currency{}) factor = Currency::fromInt(1);
  std::vector<TKitPart> leaves;
  // A kit nested too deep is costed on the parts reached: its movement refuses it anyway.
  if (TKitSpread(c).spread(kit, factor.mul(qty, db::Rounding::HalfEven), leaves) == TKitSpread::Result::Unreadable)
    return false;
  std::vector<TPartCost> parts;
  for (const auto& [part, need] : MergedParts(leaves)) {
    if (need <= Currency{}) continue;
    // The batches the part would leave, as the movement takes them.
    std::vector<TPartTake> takes;
    Currency held;
    if (!PartTakes(c, store, part, need, takes, held)) return false;
    Currency left = need;
    for (const TPartTake& t : takes) left -= t.Qty;
    if (left > Currency{}) {  // more than the store holds: the rest at the last batch reached
      if (takes.empty())
        takes.push_back({0, 0, left});
      else
        takes.back().Qty += left;
    }
    for (const TPartTake& t : takes) {
      TUnitCost partCost;
      if (!PartBatchCost(c, part, t.Batch_id, t.Exp_date, partCost)) return false;
      parts.push_back({t.Qty, partCost});
    }
  }
  cost = KitOf(std::move(parts), qty);
  return true;
}

bool ReadKitLineCost(db::Connection& c, const TStockLine& line, Currency kits, TUnitCost& cost, bool& recorded) {
  recorded = false;
  const auto r = c.query("SELECT Item_id, Batch_id, Exp_date, Qty_out, COALESCE(Cost, 0) FROM Trans_kit_parts "
                         "WHERE Till = ? AND Store_id = ? AND Trans_type = ? AND Cashier_id = ? AND Trans_id = ? AND "
                         "Row_id = ? AND Qty_out > 0 ORDER BY Item_id, Batch_id, Exp_date",
                         {line.Till ? 1 : 0, line.Store_id, line.Trans_type, line.Cashier_id, line.Trans_id,
                          line.Row_id});
  if (!r) return false;
  if (r.rows.empty()) return true;
  std::vector<TPartCost> parts;
  for (const auto& row : r.rows) {
    TUnitCost partCost;
    if (!PartBatchCost(c, row[0].AsString(), static_cast<int>(row[1].AsInteger()), static_cast<int>(row[2].AsInteger()),
                       partCost))
      return false;
    // The cost the part left at; the figures it was worked from while they still give it.
    const Currency left = row[4].AsCurrency();
    if (partCost.Unit != left) partCost = TUnitCost::Only(left);
    parts.push_back({row[3].AsCurrency(), partCost});
  }
  cost = KitOf(std::move(parts), kits > Currency{} ? kits : Currency::fromInt(1));
  recorded = true;
  return true;
}

bool TakenKitCost(db::Connection& c, const TStockLine& line, const std::string& item, Currency kits, TUnitCost& cost) {
  // The item as the unit already knows it; else as the line's own movement found it; else
  // (the save moved nothing of the line: a price changed) as read now, so that a kit's line
  // is costed by what it recorded whatever was kept of its item before.
  TItemFacts facts;
  bool kit = false;
  if (KeptItemFacts(c, item, facts))
    kit = facts.IsKit;
  else if (const std::optional<bool> moved = LineMovedKitLast(c, line))
    kit = *moved;
  else
    kit = ItemFactsRead(c, item).IsKit;
  if (!kit) return false;
  bool recorded = false;
  if (!ReadKitLineCost(c, line, kits, cost, recorded)) throw db::DatabaseReadError(c.lastError(), "Trans_kit_parts");
  return recorded;
}
