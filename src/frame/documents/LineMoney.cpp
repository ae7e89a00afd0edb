#include "frame/documents/LineMoney.h"

#include "frame/documents/LineTotals.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

std::vector<TLineSum> MoneyLineSums(bool secondDiscount) {
  std::vector<std::string> discounts = {"Disc_a"};
  if (secondDiscount) discounts.push_back("Disc_a_2");
  return {{{"Price"}, {}}, {{"Price"}, discounts}, {{"TaxAmount"}, {}}};
}

TLineSums MoneySums(const TLineTotals& t, size_t first) {
  TLineSums s;
  if (t.Sums.size() < first + kMoneySums) return s;
  s.Gross = Currency::fromDouble(t.Sums[first + kMoneyGross]);
  s.Goods = Currency::fromDouble(t.Sums[first + kMoneyGoods]);
  s.Vat = Currency::fromDouble(t.Sums[first + kMoneyVat]);
  return s;
}

TLineMoney LineMoneyOf(const db::Dataset& l) {
  TLineMoney m;
  m.Qty = db::FieldMoney(l.FieldByName("Qty"));
  m.Price = db::FieldMoney(l.FieldByName("Price"));
  m.Disc_a = db::FieldMoney(l.FieldByName("Disc_a"));
  if (const db::Field* d2 = l.FindField("Disc_a_2")) m.Disc_a_2 = db::FieldMoney(*d2);
  m.TaxPercent = Currency::fromDouble(l.FieldByName("TaxPercent").AsFloat());
  return m;
}

}  // namespace documents
