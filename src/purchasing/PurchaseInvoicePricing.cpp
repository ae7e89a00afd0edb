#include "purchasing/PurchaseInvoicePricing.h"

#include "frame/documents/PurchaseMoney.h"

namespace purchasing {

using documents::AmountOf;
using documents::PercentOf;

namespace {

void clearPrices(TLinePrice& l) { l.Cost = l.Disc_a = l.Disc_b = l.Disc_a_2 = l.Disc_b_2 = Currency{}; }

// The line as the money arithmetic reads it: its net cost and both discounts.
documents::TLineMoney money(const TLinePrice& l) {
  return documents::PurchaseLineMoney(l.Qty, l.Cost, l.Disc_a, l.Disc_a_2, l.TaxPercent);
}

void percentsFollow(TLinePrice& l) {
  l.Disc_b = PercentOf(l.Disc_a, l.Price);
  l.Disc_b_2 = PercentOf(l.Disc_a_2, l.Price - l.Disc_a);
}

}  // namespace

void PriceChanged(TLinePrice& l) {
  if (l.Qty <= Currency{}) {
    clearPrices(l);
    return;
  }
  // Both discounts come off the price, the second one also when the first is 0.
  l.Cost = l.Price - l.Disc_a - l.Disc_a_2;
  percentsFollow(l);
}

void DiscBChanged(TLinePrice& l) {
  if (l.Price <= Currency{} || l.Qty <= Currency{}) return;
  l.Disc_a = AmountOf(l.Disc_b, l.Price);
  l.Cost = l.Price - l.Disc_a - l.Disc_a_2;
}

void DiscB2Changed(TLinePrice& l) {
  if (l.Price <= Currency{} || l.Qty <= Currency{}) return;
  l.Disc_a_2 = AmountOf(l.Disc_b_2, l.Price - l.Disc_a);
  l.Cost = l.Price - l.Disc_a - l.Disc_a_2;
}

void CostChanged(TLinePrice& l) {
  if (l.Qty <= Currency{}) return;
  if (l.Price > Currency{} && l.Disc_a.isZero() && l.Price - l.Cost > Currency{}) {
    l.Disc_a = l.Price - l.Cost;
    l.Disc_a_2 = Currency{};
    percentsFollow(l);
    return;
  }
  // The list price is the sales price: while the discounts can hold the difference the
  // first one takes it, and the price follows only a net price above what it allows.
  const Currency first = l.Price - l.Cost - l.Disc_a_2;
  if (l.Price > Currency{} && first >= Currency{}) {
    l.Disc_a = first;
    percentsFollow(l);
    return;
  }
  l.Price = l.Cost + l.Disc_a + l.Disc_a_2;
  percentsFollow(l);
}

void ApplyTax(TLinePrice& l, bool hasVat, Currency percent) {
  if (!hasVat) {
    l.TaxPercent = l.TaxAmount = Currency{};
    return;
  }
  l.TaxPercent = percent;
  l.TaxAmount = documents::UnitVat(money(l));
}

Currency LineTotal(const TLinePrice& l) { return l.Qty.mul(l.Price); }
Currency LineAfterFirstDisc(const TLinePrice& l) { return (l.Cost + l.Disc_a_2).mul(l.Qty); }
Currency LineGross(const TLinePrice& l) {
  const documents::TLineMoney m = money(l);
  return documents::LineGoods(m) + documents::LineVat(m);
}

Currency UnitCostWithBonus(const TLinePrice& l, Currency bonus) {
  const Currency received = l.Qty + bonus;
  if (received <= Currency{}) return Currency{};
  return l.Cost.mul(l.Qty).div(received);
}

}  // namespace purchasing
