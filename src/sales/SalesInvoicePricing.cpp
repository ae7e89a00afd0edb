/*
 * Keeps the price fields of one invoice line in step after a single field was typed, by rewriting
 * the dependent ones in place. The second discount is measured on the price left after the first,
 * so Disc_a must be settled before Disc_a_2 or its percent is worked out. Of the typed-field rules
 * only PriceChanged refreshes the VAT; after the others TaxAmount keeps its former value until
 * VatAtLinePercent or ApplyVat runs.
 */
#include "sales/SalesInvoicePricing.h"

#include "frame/documents/DocumentMoney.h"

namespace sales {

namespace {
Currency UnitVatOf(const TLinePrice& l) {
  return documents::UnitVat({l.Qty, l.Price, l.Disc_a, l.Disc_a_2, l.TaxPercent});
}
}  // namespace

void ApplyVat(TLinePrice& l, bool hasVat, Currency percent) {
  if (!hasVat) {
    l.TaxPercent = l.TaxAmount = Currency{};
    return;
  }
  l.TaxPercent = percent;
  l.TaxAmount = UnitVatOf(l);
}

void VatAtLinePercent(TLinePrice& l) {
  if (l.TaxPercent > Currency{}) l.TaxAmount = UnitVatOf(l);
}

void PriceChanged(TLinePrice& l) {
  PriceOrDiscAChanged(l);
  VatAtLinePercent(l);
}

void PriceOrDiscAChanged(TLinePrice& l) {
  if (l.Price > Currency{}) l.Disc_b = PercentOf(l.Disc_a, l.Price);
}

void DiscBChanged(TLinePrice& l) {
  if (l.Price > Currency{}) l.Disc_a = AmountOf(l.Disc_b, l.Price);
}

void DiscA2Changed(TLinePrice& l) {
  if (l.Qty <= Currency{}) {
    l.Cost = l.Disc_a = l.Disc_b = l.Disc_a_2 = l.Disc_b_2 = Currency{};
    return;
  }
  // The net price always takes both discounts off, also when the first one is 0.
  l.Cost = l.Price - l.Disc_a - l.Disc_a_2;
  l.Disc_b = PercentOf(l.Disc_a, l.Price);
  l.Disc_b_2 = PercentOf(l.Disc_a_2, l.Price - l.Disc_a);
}

void DiscB2Changed(TLinePrice& l) {
  if (l.Price > Currency{} && l.Qty > Currency{}) l.Disc_a_2 = AmountOf(l.Disc_b_2, l.Price - l.Disc_a);
  if (l.Qty.isZero()) {
    l.Price = l.Cost = Currency{};
  } else {
    l.Cost = l.Price - l.Disc_a - l.Disc_a_2;
  }
}

// With no first discount, a Cost below Price becomes one: price 100 and cost 90 give Disc_a 10,
// Disc_b 10 and a zero second discount. Otherwise the discounts stand and Price is rebuilt from
// Cost.
void CostChanged(TLinePrice& l) {
  if (l.Qty > Currency{} && l.Price > Currency{} && l.Disc_a.isZero() && l.Cost != l.Price &&
      l.Price - l.Cost > Currency{}) {
    l.Disc_a = l.Price - l.Cost;
    l.Disc_b = PercentOf(l.Disc_a, l.Price);
    l.Disc_a_2 = l.Price - l.Cost - l.Disc_a;
    l.Disc_b_2 = PercentOf(l.Disc_a_2, l.Price - l.Disc_a);
  } else {
    l.Price = l.Cost + l.Disc_a + l.Disc_a_2;
  }
}

Currency NextDiscStep(Currency current) {
  const Currency steps[] = {Currency{}, Currency::fromRaw(90900), Currency::fromRaw(130400), Currency::fromRaw(166600)};
  // The loop stops before the last step, so 16.66 falls through to 0, as does a percent that is no
  // step.
  for (int i = 0; i < 3; ++i)
    if (current == steps[i]) return steps[i + 1];
  return Currency{};
}

Currency LineGross(const TLinePrice& l) {
  documents::TLineMoney m{l.Qty, l.Price, l.Disc_a, l.Disc_a_2, l.TaxPercent};
  // A line without a percent still charges the unit VAT it holds.
  if (m.TaxPercent.isZero()) m.UnitTax = l.TaxAmount;
  return documents::LineGoods(m) + documents::LineVat(m);
}

}  // namespace sales
