#include "pos/PosPayment.h"

namespace pos {

TSettle SettlePayment(Currency Net, Currency& Cash, Currency Card, Currency& Change) {
  // Cash below 0 is money a return handed out that the customer still owes (rows of an older
  // version): the card may pay it back with the rest.
  const Currency handedOut = Cash < Currency{} ? -Cash : Currency{};
  if (Net + handedOut < Card) return TSettle::CardOverNet;
  Change = Currency{};
  if (Net < Cash + Card) {
    Change = Cash + Card - Net;
    Cash = Net - Card;
  }
  return TSettle::Ok;
}

}  // namespace pos
