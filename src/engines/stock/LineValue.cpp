/*
 * Values lines at cost by pairing each line with what its batch was bought at. TBoughtCosts keeps
 * those purchase costs in a map, filled batch by batch through Of or all at once through ReadAll;
 * Known and LineValue only look there, so ReadAll has to come first. LinesAtCost goes past the map
 * and reads lines and purchase costs in one statement.
 */
#include "engines/stock/LineValue.h"

#include "engines/stock/BatchCost.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/FieldReads.h"

Currency LineValueAtCost(Currency qty, Currency factor, Currency cost, Currency bought, Currency boughtFactor) {
  return TUnitCost{cost, factor, bought, boughtFactor, {}, {}}.Of(qty);
}

TBoughtCosts::TBought TBoughtCosts::Of(db::Connection& c, const std::string& item, int batch, int exp) {
  const auto key = std::make_tuple(item, batch, exp);
  if (const auto it = read_.find(key); it != read_.end()) return it->second;
  TBought b;
  // The eight values follow the order of the placeholders in the text BoughtCostColumnsOf returns,
  // so a change to that text has to be matched here.
  const auto r = c.query("SELECT " + BoughtCostColumnsOf(c.dialect(), "?", "?", "?"),
                         {item, batch, exp, item, item, batch, exp, item});
  if (!r || r.rows.empty()) return b;  // not kept: the next read tries again
  b = {db::ValueMoney(r.rows[0][0]), db::ValueMoney(r.rows[0][1])};
  read_[key] = b;
  return b;
}

// Adds to the map without clearing it, overwriting batches already there. A failed query leaves
// the map untouched.
bool TBoughtCosts::ReadAll(db::Connection& c, const std::string& batches, const db::Params& params, std::string& error,
                           std::string& sql) {
  sql = "SELECT B.Item_id, B.Batch_id, B.Exp_date, " + BoughtCostColumnsOf(c.dialect(), "B.Item_id", "B.Batch_id", "B.Exp_date") +
        " FROM (" + batches + ") B";
  const auto r = c.query(sql, params);
  if (!r) {
    error = r.error;
    return false;
  }
  for (const auto& row : r.rows)
    read_[{row[0].isNull() ? "" : row[0].AsString(), db::ValueInt(row[1]), db::ValueInt(row[2])}] = {
        db::ValueMoney(row[3]), db::ValueMoney(row[4])};
  return true;
}

TBoughtCosts::TBought TBoughtCosts::Known(const std::string& item, int batch, int exp) const {
  const auto it = read_.find(std::make_tuple(item, batch, exp));
  return it == read_.end() ? TBought{} : it->second;
}

Currency TBoughtCosts::LineValue(const std::string& item, int batch, int exp, Currency qty, Currency factor,
                                 Currency cost) const {
  const TBought b = Known(item, batch, exp);
  return LineValueAtCost(qty, factor, cost, b.Cost, b.Factor);
}

// The known count only chooses the form of the statement: 1999 lines look up their batches one by
// one, 2000 use the joins. The table, column names and condition become part of the SQL text; only
// params are bound.
TLinesAtCost LinesAtCost(db::Connection& c, const std::string& table, const std::string& qty, const std::string& factor,
                         const std::string& cost, const std::string& where, const db::Params& params, std::size_t known) {
  TLinesAtCost out;
  // A few lines read what their own batches were bought at, each by its keys; many (a whole
  // store's sheet) read every batch's once, joined, whatever their number.
  const bool many = known >= kManyLines;
  const std::string sql =
      "SELECT L." + qty + ", L." + factor + ", L." + cost + ", " +
      (many ? BoughtCostJoinedColumns() + " FROM " + table + " L" +
                  BoughtCostJoins("L.Item_id", "L.Batch_id", "L.Exp_date")
            : BoughtCostColumnsOf(c.dialect(), "L.Item_id", "L.Batch_id", "L.Exp_date") + " FROM " + table + " L") +
      " WHERE " + where;
  const auto r = c.query(sql, params);
  if (!r) {
    out.Error = r.error;
    out.Sql = sql;
    return out;
  }
  // A condition that selects no lines is still Ok, with Lines at 0.
  out.Ok = true;
  for (const auto& row : r.rows) {
    ++out.Lines;
    // Each line is valued by itself before it is added, so the total is the sum of the values
    // LineValueAtCost gives for the single lines.
    out.Sum += LineValueAtCost(db::ValueMoney(row[0]), db::ValueMoney(row[1]), db::ValueMoney(row[2]),
                               db::ValueMoney(row[3]), db::ValueMoney(row[4]));
  }
  return out;
}
