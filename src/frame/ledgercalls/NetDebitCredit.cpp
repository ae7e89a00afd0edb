/*
 * Nets two totals onto the larger one's side and always sets both outputs: totals 70 and 100 give
 * Debits 0, Credits 30.
 */
#include "frame/ledgercalls/NetDebitCredit.h"

void NetDebitCredit(Currency& Debits, Currency& Credits, Currency DebitTotal, Currency CreditTotal) {
  if (DebitTotal > CreditTotal) {
    Debits = DebitTotal - CreditTotal;
    Credits = Currency();
  } else if (CreditTotal > DebitTotal) {
    Debits = Currency();
    Credits = CreditTotal - DebitTotal;
  } else {
    Debits = Currency();
    Credits = Currency();
  }
}
