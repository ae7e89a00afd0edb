#include "pos/PosPayment.h"

namespace pos {

Currency NetCost(Currency ItemsCost, Currency ExtraCost, Currency DiscA) { return ItemsCost + ExtraCost - DiscA; }

Currency DiscAmountFromPercent(Currency ItemsCost, Currency Percent) {
  return ItemsCost.mul(Percent).div(Currency::fromInt(100));
}

Currency DiscPercentFromAmount(Currency ItemsCost, Currency Amount) {
  return Amount.mul(Currency::fromInt(100)).div(ItemsCost);
}

TSettle SettlePayment(Currency Net, Currency& Cash, Currency Card, Currency& Change) {
  if (Net < Card) return TSettle::CardOverNet;
  if (Net < Cash + Card) {
    Change = Net - (Cash + Card);
    Cash = Net - Card;
  }
  return TSettle::Ok;
}

}  // namespace pos
