#include "pos/PosPayment.h"

namespace pos {

TSettle SettlePayment(Currency Net, Currency& Cash, Currency Card, Currency& Change) {
  if (Net < Card) return TSettle::CardOverNet;
  Change = Currency{};
  if (Net < Cash + Card) {
    Change = Cash + Card - Net;
    Cash = Net - Card;
  }
  return TSettle::Ok;
}

}  // namespace pos
