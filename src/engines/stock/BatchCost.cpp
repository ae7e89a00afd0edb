#include "engines/stock/BatchCost.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

namespace {

Currency Money(const db::Value& v) { return v.isNull() ? Currency{} : v.AsCurrency(); }

// The pair a batch's quantities are valued from (BatchCost.h), one column of it: what the
// batch cost in the unit it was bought in (of its price rows with a purchase price, the
// largest unit, the box before its strip, then the lowest unit number, so every reader
// takes the same row) and that unit's factor; for a batch with no purchase price, the item's
// largest unit with a last cost, its factor negated. The batch's own price rows are read
// first, by their key; the item's units only where it has none (an item kept without
// batches). The statement's parameters, in order: item, batch, expiry, item.
std::string BoughtRow(const char* bought, const char* unit, const db::Dialect& d, const std::string& item,
                      const std::string& batch, const std::string& exp) {
  const std::string first = d.limitClause(1);
  const std::string prices = " FROM Items_prices p INNER JOIN Items_units o ON o.Item_id = p.Item_id AND "
                             "o.Unit_id = p.Unit_id WHERE p.Item_id = " + item + " AND p.Batch_ID = " + batch +
                             " AND p.Exp_Date = " + exp + " AND p.Purch_Price > 0 AND o.Qty > 0";
  const std::string units = " FROM Items_units o WHERE o.Item_id = " + item + " AND o.Qty > 0 AND o.Cost > 0";
  if (d.kind() == db::Kind::Sqlite) {
    // SQLite sorts even the few rows of one item in a temporary b-tree, whose making costs a
    // line's save more than its reads: the largest unit is found by its factor, and the
    // lowest unit number among the largest by the key's own order.
    return std::string("COALESCE((SELECT ") + bought + prices +
           " AND o.Qty = (SELECT MAX(o2.Qty) FROM Items_prices p2 INNER JOIN Items_units o2 ON o2.Item_id = "
           "p2.Item_id AND o2.Unit_id = p2.Unit_id WHERE p2.Item_id = p.Item_id AND p2.Batch_ID = p.Batch_ID AND "
           "p2.Exp_Date = p.Exp_Date AND p2.Purch_Price > 0 AND o2.Qty > 0) ORDER BY p.Unit_id" + first +
           "), (SELECT " + unit + units +
           " AND o.Qty = (SELECT MAX(o2.Qty) FROM Items_units o2 WHERE o2.Item_id = o.Item_id AND o2.Qty > 0 AND "
           "o2.Cost > 0) ORDER BY o.Unit_id" + first + "))";
  }
  return std::string("COALESCE((SELECT ") + bought + prices + " ORDER BY o.Qty DESC, p.Unit_id" + first +
         "), (SELECT " + unit + units + " ORDER BY o.Qty DESC, o.Unit_id" + first + "))";
}

std::string BoughtCost(const db::Dialect& d, const std::string& item, const std::string& batch,
                       const std::string& exp) {
  return BoughtRow("p.Purch_Price", "o.Cost", d, item, batch, exp);
}
std::string BoughtFactor(const db::Dialect& d, const std::string& item, const std::string& batch,
                         const std::string& exp) {
  return BoughtRow("o.Qty", "-o.Qty", d, item, batch, exp);
}

Currency ByFactor(Currency cost, Currency from, Currency to) {
  if (cost <= Currency{} || from <= Currency{} || to <= Currency{}) return {};
  return cost.mul(to).div(from);
}

}  // namespace

Currency BatchCost(const TBatchCostParts& p) {
  if (p.Own > Currency{}) return p.Own;
  const Currency bought = ByFactor(p.Bought, p.BoughtFactor, p.Factor);
  return bought > Currency{} ? bought : p.UnitCost;
}

Currency StockValue(Currency qty, Currency unitCost, Currency factor, Currency bought, Currency boughtFactor) {
  if (factor <= Currency{}) factor = Currency::fromInt(1);  // no factor kept: a base unit
  if (boughtFactor < Currency{}) boughtFactor = Currency{} - boughtFactor;  // the largest unit's last cost
  if (bought > Currency{} && boughtFactor > Currency{} && ByFactor(bought, boughtFactor, factor) == unitCost)
    return qty.mulDiv(bought, boughtFactor);
  return unitCost.mulDiv(qty, factor);
}

Currency BatchValue(const TBatchCostParts& p, Currency qty) {
  return StockValue(qty, BatchCost(p), p.Factor, p.Bought, p.BoughtFactor);
}

Currency TUnitCost::Of(Currency qty) const {
  if (!Parts.empty()) {
    const Currency kits = Kits > Currency{} ? Kits : Currency::fromInt(1);
    Currency sum;
    for (const TPartCost& part : Parts) sum += part.Cost.Of(qty == kits ? part.Qty : part.Qty.mulDiv(qty, kits));
    return sum;
  }
  const Currency factor = Factor > Currency{} ? Factor : Currency::fromInt(1);
  return StockValue(qty.mul(factor), Unit, factor, Bought, BoughtFactor);
}

Currency TUnitCost::ProfitOf(Currency qty, Currency netPrice) const {
  return netPrice.mul(qty, db::Rounding::HalfEven) - Of(qty);
}

TUnitCost UnitCostOf(const TBatchCostParts& p) { return {BatchCost(p), p.Factor, p.Bought, p.BoughtFactor, {}, {}}; }

std::string BatchCostColumns(const db::Dialect& d) {
  const std::string first = d.limitClause(1);
  return "(SELECT Purch_Price FROM Items_prices WHERE Item_id = ? AND Unit_id = ? AND Batch_ID = ? AND Exp_Date = ?" +
         first + "), " + BoughtCost(d, "?", "?", "?") + ", " + BoughtFactor(d, "?", "?", "?") +
         ", (SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?" + first +
         "), (SELECT Cost FROM Items_units WHERE Item_id = ? AND Unit_id = ?" + first + ")";
}

std::string BoughtCostColumnsOf(const db::Dialect& d, const std::string& item, const std::string& batch,
                                const std::string& exp) {
  return BoughtCost(d, item, batch, exp) + " As BoughtCost, " + BoughtFactor(d, item, batch, exp) + " As BoughtFactor";
}

std::string BoughtCostJoins(const std::string& item, const std::string& batch, const std::string& exp) {
  // The batch's row of BoughtRow when it has a purchase price: of its units bought, the
  // largest, then the lowest unit number.
  const std::string bought =
      "SELECT Item_id, Batch_ID, Exp_Date, BoughtAt, BoughtPer FROM (SELECT p.Item_id, p.Batch_ID, p.Exp_Date, "
      "p.Purch_Price AS BoughtAt, o.Qty AS BoughtPer, ROW_NUMBER() OVER (PARTITION BY p.Item_id, p.Batch_ID, "
      "p.Exp_Date ORDER BY o.Qty DESC, o.Unit_id) AS Pick FROM Items_prices p JOIN Items_units o ON "
      "o.Item_id = p.Item_id AND o.Unit_id = p.Unit_id WHERE p.Purch_Price > 0 AND o.Qty > 0) b WHERE Pick = 1";
  // Else the item's largest unit with a last cost (no larger one, nor one as large with a
  // lower number), its factor negated.
  return " LEFT JOIN (" + bought + ") BoughtBatch ON BoughtBatch.Item_id = " + item + " AND BoughtBatch.Batch_ID = " +
         batch + " AND BoughtBatch.Exp_Date = " + exp + " LEFT JOIN Items_units BoughtUnit ON BoughtUnit.Item_id = " +
         item +
         " AND BoughtUnit.Qty > 0 AND BoughtUnit.Cost > 0 AND NOT EXISTS (SELECT 1 FROM Items_units Larger WHERE "
         "Larger.Item_id = BoughtUnit.Item_id AND Larger.Cost > 0 AND (Larger.Qty > BoughtUnit.Qty OR "
         "(Larger.Qty = BoughtUnit.Qty AND Larger.Unit_id < BoughtUnit.Unit_id)))";
}

std::string BoughtCostJoinedColumns() {
  return "COALESCE(BoughtBatch.BoughtAt, BoughtUnit.Cost) AS BoughtCost, "
         "COALESCE(BoughtBatch.BoughtPer, -BoughtUnit.Qty) AS BoughtFactor";
}

db::Params BatchCostParams(const std::string& item, int unit, int batch, int exp) {
  return {item, unit, batch, exp, item, batch, exp, item, item, batch, exp, item, item, unit, item, unit};
}

TBatchCostParts BatchCostPartsAt(const std::vector<db::Value>& row, std::size_t i) {
  TBatchCostParts p;
  if (row.size() < i + 5) return p;
  p.Own = Money(row[i]);
  p.Bought = Money(row[i + 1]);
  p.BoughtFactor = Money(row[i + 2]);
  p.Factor = Money(row[i + 3]);
  p.UnitCost = Money(row[i + 4]);
  return p;
}

namespace {

bool ReadParts(db::Connection& c, const std::string& item, int unit, int batch, int exp, TBatchCostParts& parts) {
  const auto r = c.query("SELECT " + BatchCostColumns(c.dialect()), BatchCostParams(item, unit, batch, exp));
  if (!r || r.rows.empty()) return false;
  parts = BatchCostPartsAt(r.rows[0], 0);
  return true;
}

}  // namespace

bool ReadBoughtCost(db::Connection& c, const std::string& item, int unit, int batch, int exp, Currency& cost) {
  TBatchCostParts parts;
  if (!ReadParts(c, item, unit, batch, exp, parts)) return false;
  cost = ByFactor(parts.Bought, parts.BoughtFactor, parts.Factor);
  return true;
}

bool SetLastCost(db::Connection& c, const std::string& item, int unit, Currency cost) {
  const auto r = c.query("SELECT Unit_id, Qty FROM Items_units WHERE Item_id = ?", {item});
  if (!r) return false;
  Currency from;
  for (const auto& row : r.rows)
    if (row[0].AsInteger() == unit) from = Money(row[1]);
  constexpr const char* set = "UPDATE Items_units SET Cost = ? WHERE Item_id = ? AND Unit_id = ?";
  for (const auto& row : r.rows) {
    const int other = static_cast<int>(row[0].AsInteger());
    if (other == unit) continue;
    const Currency share = ByFactor(cost, from, Money(row[1]));
    if (share > Currency{} && !c.exec(set, {share, item, other})) return false;
  }
  return static_cast<bool>(c.exec(set, {cost, item, unit}));
}

void TBoughtPairs::TPick::Keep(Currency cost, Currency factor, int unit) {
  if (Held && (factor < Pair.Factor || (factor == Pair.Factor && unit > Unit))) return;
  Pair = {cost, factor};
  Unit = unit;
  Held = true;
}

bool TBoughtPairs::Read(db::Connection& c, const std::optional<std::string>& after, const std::optional<std::string>& upTo,
                        std::string& error, std::string& sql) {
  std::string where;
  db::Params params;
  if (after) {
    where += " AND Item_id > ?";
    params.emplace_back(*after);
  }
  if (upTo) {
    where += " AND Item_id <= ?";
    params.emplace_back(*upTo);
  }
  return read(c, where, params, error, sql);
}

bool TBoughtPairs::ReadItem(db::Connection& c, const std::string& item, std::string& error, std::string& sql) {
  return read(c, " AND Item_id = ?", {item}, error, sql);
}

bool TBoughtPairs::read(db::Connection& c, const std::string& where, const db::Params& params, std::string& error,
                        std::string& sql) {
  items_.clear();
  lastId_ = nullptr;
  last_ = nullptr;
  // The units with a factor: what a price row's unit holds, and the item's last costs.
  // Both lists come in item order (their keys' order), so an item's rows are found together.
  sql = "SELECT Item_id, Unit_id, Qty, Cost FROM Items_units WHERE Qty > 0" + where + " ORDER BY Item_id";
  const auto units = c.query(sql, params);
  if (!units) {
    error = units.error;
    return false;
  }
  items_.reserve(units.rows.size());
  TItem* item = nullptr;
  const std::string* itemId = nullptr;
  auto at = [&](const db::Value& id) {
    if (!itemId || id.AsString() != *itemId) {
      const auto it = items_.try_emplace(id.AsString()).first;
      itemId = &it->first;
      item = &it->second;
    }
    return item;
  };
  for (const auto& r : units.rows) {
    TItem& item = *at(r[0]);
    const TUnit u{static_cast<int>(r[1].AsInteger()), Money(r[2]), Money(r[3])};
    item.Units.push_back(u);
    if (u.Cost > Currency{}) item.Costed.Keep(u.Cost, u.Factor, u.Unit);
  }
  // The batches' prices with a purchase price, in a unit with a factor.
  sql = "SELECT Item_id, Batch_ID, Exp_Date, Unit_id, Purch_Price FROM Items_prices WHERE Purch_Price > 0" + where +
        " ORDER BY Item_id";
  const auto prices = c.query(sql, params);
  if (!prices) {
    error = prices.error;
    return false;
  }
  itemId = nullptr;
  for (const auto& r : prices.rows) {
    TItem& item = *at(r[0]);
    const int unit = static_cast<int>(r[3].AsInteger());
    const TUnit* u = nullptr;
    for (const TUnit& held : item.Units)
      if (held.Unit == unit) u = &held;
    if (!u) continue;
    const int batch = static_cast<int>(r[1].AsInteger()), exp = static_cast<int>(r[2].AsInteger());
    TBatch* b = nullptr;
    for (TBatch& held : item.Batches)
      if (held.Batch == batch && held.Exp == exp) b = &held;
    if (!b) b = &item.Batches.emplace_back(TBatch{batch, exp, {}});
    b->Pick.Keep(Money(r[4]), u->Factor, unit);
  }
  return true;
}

TBoughtPairs::TPair TBoughtPairs::Of(const std::string& item, int batch, int exp) const {
  if (!lastId_ || *lastId_ != item) {
    const auto it = items_.find(item);
    if (it == items_.end()) return {};
    lastId_ = &it->first;
    last_ = &it->second;
  }
  for (const TBatch& b : last_->Batches)
    if (b.Batch == batch && b.Exp == exp) return b.Pick.Pair;
  const TPick& costed = last_->Costed;
  return costed.Held ? TPair{costed.Pair.Cost, Currency{} - costed.Pair.Factor} : TPair{};
}
