#pragma once
// How the tendered cash and card settle the till's net (the net itself is the documents'
// arithmetic, DocumentMoney.h).
#include "platform/db/Money.h"

namespace pos {

enum class TSettle {
  Ok,
  CardOverNet,  // the card alone exceeds the net
};
// The card may not exceed the net, and cash below 0 (money a return handed out that is still
// owed) on top of it. When cash and card together exceed the net, the cash kept is what the
// card leaves of the net and Change is what is handed back (tendered less net); otherwise
// Change is 0.
TSettle SettlePayment(Currency Net, Currency& Cash, Currency Card, Currency& Change);

}  // namespace pos
