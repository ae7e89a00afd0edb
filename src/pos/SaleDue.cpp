#include "pos/SaleDue.h"

#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace pos {

Currency SaleDue(const TSaleMoney& m) { return m.Net - m.Cash - m.Card - m.Returned; }

Currency SaleDueShown(const TSaleMoney& m) {
  const Currency due = SaleDue(m);
  return due > Currency{} ? due : Currency{};
}

bool SaleCharges(const TSaleMoney& m) { return !m.Goods.isZero() || !m.Net.isZero(); }

bool SalePaid(const TSaleMoney& m) { return SaleCharges(m) && SaleDue(m) <= Currency{}; }

bool SaleOwes(const TSaleMoney& m) { return SaleCharges(m) && SaleDue(m) > Currency{}; }

bool SaleLinesClosed(const TSaleMoney& m) { return SalePaid(m) || !m.Returned.isZero() || !SalePaidHeld(m).isZero(); }

Currency SalePaidHeld(const TSaleMoney& m) {
  const Currency held = m.Cash + m.Card;
  return held > Currency{} ? held : Currency{};
}

Currency ReturnRefund(const TSaleMoney& m, Currency Credit) {
  const Currency due = SaleDueShown(m);
  Currency refund = Credit - due;
  if (refund <= Currency{}) return Currency{};
  // A sale still due gives back no more than its customer paid for it: an extra cost typed
  // on its return is never cash out of the box for goods nobody paid.
  if (due > Currency{} && refund > SalePaidHeld(m)) refund = SalePaidHeld(m);
  return refund;
}

TSaleMoney SaleMoneyOf(const db::Dataset& h, bool AsStored) {
  auto read = [&](const char* name) {
    const db::Field& f = h.FieldByName(name);
    return AsStored && h.IsEditing() ? ValueMoney(f.OldValue()) : FieldMoney(f);
  };
  return {read("Items_cost"), read("Net_cost"), read("Amount_Cash"), read("Amount_Credit"), read("AmountRejected")};
}

std::string SaleDueSql(const std::string& table) {
  const std::string t = table.empty() ? "" : table + ".";
  return "ROUND(COALESCE(" + t + "Net_cost, 0) - COALESCE(" + t + "Amount_Cash, 0) - COALESCE(" + t +
         "Amount_Credit, 0) - COALESCE(" + t + "AmountRejected, 0), 4)";
}

std::string SaleOwesSql(const std::string& table) {
  const std::string t = table.empty() ? "" : table + ".";
  return "(" + t + "Items_cost <> 0 OR " + t + "Net_cost <> 0) AND " + SaleDueSql(table) + " > 0";
}

std::string OwedSaleLinesClosedSql(const std::string& table) {
  // A sale that owes is not paid: its lines are closed by what it holds of the customer's
  // money or by its returns.
  const std::string t = table.empty() ? "" : table + ".";
  return "(" + SalePaidHeldSql(table) + " > 0 OR ROUND(COALESCE(" + t + "AmountRejected, 0), 4) <> 0)";
}

std::string SaleDueShownSql(const std::string& table) {
  const std::string due = SaleDueSql(table);
  return "CASE WHEN " + due + " > 0 THEN " + due + " ELSE 0 END";
}

std::string SalePaidHeldSql(const std::string& table) {
  const std::string t = table.empty() ? "" : table + ".";
  const std::string held = "ROUND(COALESCE(" + t + "Amount_Cash, 0) + COALESCE(" + t + "Amount_Credit, 0), 4)";
  return "CASE WHEN " + held + " > 0 THEN " + held + " ELSE 0 END";
}

}  // namespace pos
