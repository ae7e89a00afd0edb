#include "engines/stock/KitBalance.h"

#include <map>

#include "engines/stock/StockInternal.h"

bool ReadKitsHeld(db::Connection& c, int store, const std::string& kit, Currency& kits) {
  kits = Currency{};
  std::vector<TKitPart> leaves;
  switch (TKitSpread(c).spread(kit, Currency::fromInt(1), leaves)) {
    case TKitSpread::Result::Unreadable:
      return false;
    case TKitSpread::Result::TooDeep:
      return true;  // its movement refuses it: none can leave
    case TKitSpread::Result::Done:
      break;
  }
  // A part that one kit takes none of does not limit the number of kits.
  std::vector<TKitPart> parts;
  for (const TKitPart& p : MergedParts(leaves))
    if (p.Qty > Currency{}) parts.push_back(p);
  if (parts.empty()) return true;
  std::string sql =
      "SELECT Item_id, SUM(ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4)) FROM Items_stock "
      "WHERE Store_id = ? AND ROUND(COALESCE(Qty_in, 0) - COALESCE(Qty_out, 0), 4) > 0 AND Item_id IN (";
  db::Params params{store};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    sql += i == 0 ? "?" : ", ?";
    params.emplace_back(parts[i].Asm_id);
  }
  const auto r = c.query(sql + ") GROUP BY Item_id", params);
  if (!r) return false;
  std::map<std::string, Currency> held;
  for (const auto& row : r.rows) held[row[0].AsString()] = stockdb::Money(row[1]);
  bool first = true;
  for (const TKitPart& p : parts) {
    // Whole kits: what a part holds over what one kit takes of it, rounded down exactly.
    const Currency has = held[p.Asm_id];
    const Currency whole = Currency::fromInt(has.raw() / p.Qty.raw());
    if (first || whole < kits) kits = whole;
    first = false;
  }
  return true;
}
