#pragma once
// The customer adjustment: a debit or a credit on a customer's account against one of his
// sales invoices, without cash (voucher type 2, Debits or Credits, never both).
#include "sales/CustVoucher.h"

class TCustAdjust : public TCustVoucher {
 public:
  TCustAdjust();
};

void ShowCustAdjust();
