#pragma once
// The vouchers the main cash box's cash book lists: the live vouchers paid in cash of the
// kinds that move the box. They are the vouchers the cash box ledger posts, so the book's
// money in and out over a period are the ledger's movements of that period.
//
// An empty pay mode is cash, as the ledger reads it: the deposits and draws of older
// databases were stored without one.
#include <string>

namespace cashbook {

// The condition on Vouchers (columns named "Vouchers.<column>"). Customer adjustments (2)
// and vendor adjustments (7) never move the box; vendor receipts and payments (5, 6) only
// when purchases go through it.
inline std::string CashBookCondition(bool purchasesMoveTheBox) {
  return std::string("(Coalesce(Vouchers.Pay_mode, 0) = 0) And (Vouchers.Deleted = 0) And ") +
         (purchasesMoveTheBox ? "(Vouchers.Trans_type Not In (2, 7))" : "(Vouchers.Trans_type Not In (2, 5, 6, 7))");
}

}  // namespace cashbook
