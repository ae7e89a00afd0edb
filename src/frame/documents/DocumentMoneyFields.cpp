/*
 * Maps the columns of each document kind to the inputs of the shared money arithmetic, and reads
 * stored lines through that map. LineMoneyColumns turns a TMoneyFields into a fixed list of six
 * select expressions, which ReadLineMoney queries and the row overload of LineMoneyOf reads back
 * by position. Both overloads end in Make, so query rows and dataset records follow the same
 * rules.
 */
#include "frame/documents/DocumentMoneyFields.h"

#include <stdexcept>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

TMoneyFields SaleMoneyFields() {
  TMoneyFields f;
  f.Declared = true;
  return f;
}

TMoneyFields TillMoneyFields() {
  TMoneyFields f = SaleMoneyFields();
  // An empty Disc2 reads as a zero second discount on both paths: a literal 0 in the select, an
  // empty name in the dataset lookup.
  f.Disc2.clear();
  return f;
}

TMoneyFields PurchaseMoneyFields() {
  TMoneyFields f = SaleMoneyFields();
  f.Price.clear();
  f.NetPrice = "Cost";
  return f;
}

// The positions are a contract with LineMoneyOf: quantity, price, two discounts, percent, unit
// VAT. The literal 0 keeps the later ones in place.
std::vector<std::string> LineMoneyColumns(const TMoneyFields& f) {
  return {f.Qty,        f.NetPrice.empty() ? f.Price : f.NetPrice, f.Disc1, f.Disc2.empty() ? "0" : f.Disc2,
          f.TaxPercent, f.UnitVat};
}

namespace {

// Qty, price (list or net), both discounts and the percent, as the columns give them.
TLineMoney Make(const TMoneyFields& f, Currency qty, Currency price, Currency d1, Currency d2, double percent,
                double unitVat) {
  TLineMoney l;
  l.Qty = qty;
  l.Disc_a = d1;
  l.Disc_a_2 = d2;
  // A net price of 8 with discounts 1.5 and 0.5 becomes a list price of 10, from which UnitNet
  // arrives at 8 again.
  l.Price = f.NetPrice.empty() ? price : price + d1 + d2;
  // A floating column: the percent as typed, to the four decimals money keeps.
  l.TaxPercent = Currency::fromDouble(percent).rounded(4);
  // Without a percent, the VAT the line carries as an amount (see TLineMoney::UnitTax).
  if (l.TaxPercent.isZero()) l.UnitTax = Currency::fromDouble(unitVat).rounded(4);
  return l;
}

}  // namespace

// The row must hold six values from `first` on.
TLineMoney LineMoneyOf(const TMoneyFields& f, const std::vector<db::Value>& row, size_t first) {
  const db::Value* v = row.data() + first;
  return Make(f, db::ValueMoney(v[0]), db::ValueMoney(v[1]), db::ValueMoney(v[2]), db::ValueMoney(v[3]),
              v[4].isNull() ? 0.0 : v[4].AsFloat(), v[5].isNull() ? 0.0 : v[5].AsFloat());
}

TLineMoney LineMoneyOf(const TMoneyFields& f, const db::Dataset& l) {
  auto money = [&l](const std::string& name) {
    // A column the dataset lacks counts as zero, not as an error.
    const db::Field* x = name.empty() ? nullptr : l.FindField(name);
    return x ? db::FieldMoney(*x) : Currency{};
  };
  auto number = [&l](const std::string& name) {
    const db::Field* x = l.FindField(name);
    return x && !x->IsNull() ? x->AsFloat() : 0.0;
  };
  return Make(f, money(f.Qty), money(f.NetPrice.empty() ? f.Price : f.NetPrice), money(f.Disc1), money(f.Disc2),
              number(f.TaxPercent), number(f.UnitVat));
}

bool ReadLineMoney(db::Connection& c, const TMoneyFields& f, const std::string& table, const std::string& where,
                   const db::Params& params, std::vector<TLineMoney>& out, std::string& error, std::string& sql) {
  // Cleared before the query, so a failed read leaves no lines from an earlier call.
  out.clear();
  sql = "SELECT ";
  const std::vector<std::string> columns = LineMoneyColumns(f);
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += " FROM " + table + " WHERE " + where + " ORDER BY Row_id";
  const auto r = c.query(sql, params);
  if (!r) {
    error = r.error;
    return false;
  }
  out.reserve(r.rows.size());
  for (const auto& row : r.rows) out.push_back(LineMoneyOf(f, row));
  return true;
}

double StoredUnitVat(const TLineMoney& l) {
  // Also keeps the division below from a zero quantity.
  if (l.Qty <= Currency{}) return UnitVat(l).toDouble();
  // Left unrounded: a VAT of 1.00 over 3 units stored as 0.3333 would multiply back to 0.9999.
  return LineVat(l).toDouble() / l.Qty.toDouble();
}

const std::vector<TMoneyDocument>& MoneyKinds() {
  // Built on the first call and kept for the program's life, so the references Kind returns stay
  // valid.
  static const std::vector<TMoneyDocument> kinds = {
      // Sales and cash invoices (and the postponed sales they list) share their tables and type.
      {"sales invoice", "Trans_a", "Trans_b", {7, 11}, {"Store_id", "Trans_type", "Trans_id"}, SaleMoneyFields()},
      {"purchase invoice", "Trans_a", "Trans_b", {5, 10}, {"Store_id", "Trans_type", "Trans_id"}, PurchaseMoneyFields()},
      // Bookings, typed by staff or placed by the web shop, keep their money as the sales
      // invoice they become.
      {"booking", "Trans_a", "Trans_b", {9}, {"Store_id", "Trans_type", "Trans_id"}, SaleMoneyFields()},
      {"till invoice",
       "Trans_pos_a",
       "Trans_pos_b",
       {7},
       {"Store_id", "Trans_type", "Cashier_id", "Trans_id"},
       TillMoneyFields()},
  };
  return kinds;
}

namespace {

// Names must match the table exactly; an unknown one throws.
const TMoneyDocument& Kind(const std::string& name) {
  for (const TMoneyDocument& k : MoneyKinds())
    if (k.Name == name) return k;
  throw std::logic_error("no document kind " + name);
}

}  // namespace

const TMoneyDocument& SalesInvoiceKind() { return Kind("sales invoice"); }
const TMoneyDocument& PurchaseInvoiceKind() { return Kind("purchase invoice"); }
const TMoneyDocument& TillInvoiceKind() { return Kind("till invoice"); }

}  // namespace documents
