#pragma once
// The till's arithmetic: the net of an invoice, its header discount pair, and how the
// tendered cash and card settle the net.
#include "platform/db/Money.h"

namespace pos {

// Items cost plus extra cost less the discount.
Currency NetCost(Currency ItemsCost, Currency ExtraCost, Currency DiscA);
// The discount amount from its percent of the items cost, and the percent from the amount
// (both unchanged when the items cost is not above 0).
Currency DiscAmountFromPercent(Currency ItemsCost, Currency Percent);
Currency DiscPercentFromAmount(Currency ItemsCost, Currency Amount);

enum class TSettle {
  Ok,
  CardOverNet,  // the card alone exceeds the net
};
// The card may not exceed the net. When cash and card together exceed it, the cash kept is
// what the card leaves of the net and Change is the (negative) amount handed back;
// otherwise Change is left as it is.
TSettle SettlePayment(Currency Net, Currency& Cash, Currency Card, Currency& Change);

}  // namespace pos
