#pragma once
// The vendor's vouchers against one of its purchase invoices besides the payment:
// - the receipt (type 5): money the vendor pays back, in cash, by cheque or by card; it
//   credits the vendor, lowers the invoice's paid Amount and, in cash with the company's
//   PurchaseAffectCashBox, raises the cash box;
// - the adjustment (type 7): a debit or a credit with a required remark; it moves the
//   vendor's ledger and the invoice's Amount by the difference, never the cash box.
// Neither is written for the general vendor (0).
#include "purchasing/VendorVoucher.h"

class TVendorPay : public TVendorVoucher {
 public:
  TVendorPay();
};

class TVendorAdjust : public TVendorVoucher {
 public:
  TVendorAdjust();
};

void ShowVendorPay();
void ShowVendorAdjust();
// The actions "VendorPay" and "VendorAdjust" with their keys.
void RegisterVendorReceipts();
