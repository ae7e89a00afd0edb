#include "frame/documents/MoneyColumns.h"

#include <array>
#include <cctype>

namespace documents {

namespace {

bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

template <std::size_t N>
bool among(std::string_view column, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names)
    if (same(column, n)) return true;
  return false;
}

// Headers: the goods, discount, extra cost, VAT, net and what was paid (invoices, returns,
// offers, the till's cash and credit), a return's own extra cost and the shares of extra
// cost and rounding it shows, the vouchers' amounts, a stocktaking's value.
constexpr std::array<std::string_view, 16> kHeaderAmounts = {
    "Items_cost",     "Disc_a",       "Extra_cost",    "TaxAmount",      "Net_cost", "Amount",
    "Cust_Bear_Amount", "Amount_Cash", "Amount_Credit", "AmountRejected", "Debits",   "Credits",
    "Total_cost",     "Own_Extra_cost", "ExtraShare",  "Rounding"};

// Lines: one unit's price, cost, discounts and VAT.
constexpr std::array<std::string_view, 8> kLineUnitPrices = {"Price",  "Cost",     "Disc_a",   "Disc_a_2",
                                                             "TaxAmount", "PhCost", "Item_Cost", "Unit_Cost"};
// Lines: their totals, stored or calculated by the screens.
constexpr std::array<std::string_view, 5> kLineAmounts = {"Gross", "Gross_A0", "Gross_A", "TotalSales", "TotalPurch"};

}  // namespace

TMoneyKind HeaderMoneyKind(std::string_view column) {
  return among(column, kHeaderAmounts) ? TMoneyKind::Amount : TMoneyKind::None;
}

TMoneyKind LineMoneyKind(std::string_view column) {
  if (among(column, kLineUnitPrices)) return TMoneyKind::UnitPrice;
  if (among(column, kLineAmounts)) return TMoneyKind::Amount;
  return TMoneyKind::None;
}

}  // namespace documents
