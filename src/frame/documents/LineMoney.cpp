/*
 * Declares the line sums behind a document's money, turns the kept sums back into typed figures,
 * and sets a line's VAT column. MoneyLineSums and MoneySums must agree on the order of TMoneySum.
 */
#include "frame/documents/LineMoney.h"

#include "frame/documents/LineTotals.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

std::vector<TLineSum> MoneyLineSums(const TMoneyFields& f) {
  std::vector<std::string> discounts = {f.Disc1};
  if (!f.Disc2.empty()) discounts.push_back(f.Disc2);
  // With a net price column the gross is rebuilt by adding the discounts back: 8 net and discounts
  // of 1.50 and 0.50 give 10.
  if (!f.NetPrice.empty()) {
    std::vector<std::string> list = {f.NetPrice};
    list.insert(list.end(), discounts.begin(), discounts.end());
    return {{list, {}}, {{f.NetPrice}, {}}, {{f.UnitVat}, {}}};
  }
  return {{{f.Price}, {}}, {{f.Price}, discounts}, {{f.UnitVat}, {}}};
}

std::vector<TLineSum> MoneyLineSums(bool secondDiscount) {
  return MoneyLineSums(secondDiscount ? SaleMoneyFields() : TillMoneyFields());
}

TLineSums MoneySums(const TLineTotals& t, size_t first) {
  TLineSums s;
  // Too few sums give zeros: with `first` at 2, at least five are needed.
  if (t.Sums.size() < first + kMoneySums) return s;
  s.Gross = Currency::fromDouble(t.Sums[first + kMoneyGross]);
  s.Goods = Currency::fromDouble(t.Sums[first + kMoneyGoods]);
  s.Vat = Currency::fromDouble(t.Sums[first + kMoneyVat]);
  return s;
}

TLineMoney LineMoneyOf(const db::Dataset& l) { return LineMoneyOf(SaleMoneyFields(), l); }

void WriteLineVat(const TMoneyFields& f, db::Dataset& l) {
  db::Field* vat = l.FindField(f.UnitVat);
  if (!vat) return;
  const double v = StoredUnitVat(LineMoneyOf(f, l));
  if (vat->IsNull() || vat->AsFloat() != v) vat->setAsFloat(v);
}

}  // namespace documents
