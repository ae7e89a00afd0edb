#pragma once
// The payment to a customer: money paid back against one of his sales invoices, in cash or
// by cheque (voucher type 1, the amount in Debits).
#include "sales/CustVoucher.h"

class TCustOutlay : public TCustVoucher {
 public:
  TCustOutlay();
};

void ShowCustOutlay();
