/*
 * Works out a header's net and converts between an amount and its percent of a base, with a guard
 * against dividing by zero.
 */
#include "frame/documents/DocumentAmounts.h"

namespace documents {

namespace {
const Currency kHundred = Currency::fromInt(100);
const Currency kHalf = Currency::fromRaw(Currency::kScale / 2);
}  // namespace

Currency InvoiceNet(Currency items, Currency extra, Currency disc, bool nearestInt, bool upToHalf) {
  Currency net = items + extra - disc;
  if (nearestInt && net > Currency{}) net = net.rounded(0, db::Rounding::HalfAwayFromZero);
  if (upToHalf && net > Currency{}) {
    const int64_t step = kHalf.raw();
    // A net of 12.30 leaves 0.30 and becomes 12.30 - 0.30 + 0.50 = 12.50; 12.50 leaves nothing and
    // stays.
    const int64_t rest = net.raw() % step;
    if (rest != 0) net = Currency::fromRaw(net.raw() - rest + step);
  }
  return net;
}

Currency PercentOf(Currency amount, Currency base) {
  if (base <= Currency{}) return Currency{};
  return (amount * 100).div(base);
}

Currency AmountOf(Currency percent, Currency base) {
  if (base <= Currency{}) return Currency{};
  return base.mul(percent).div(kHundred);
}

}  // namespace documents
