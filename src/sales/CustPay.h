#pragma once
// The customer receipt: money received from a customer against one of his sales invoices,
// in cash, by cheque or by card (voucher type 0, the amount in Credits).
#include "platform/db/Money.h"
#include "sales/CustVoucher.h"

class TCustPay : public TCustVoucher {
 public:
  TCustPay();
};

// The main form's opener: a chosen store, the Open right, then a new receipt.
void ShowCustPay();
// From the sales invoice's Dues button: a new receipt for the invoice, its customer and its
// due. VoucherId and InvoiceType are not used: the screen always starts a new receipt.
// StoreId, when given, names the invoice's store where numbers repeat between stores.
void ShowCustPayForInvoice(int VoucherId, int InvoiceId, int InvoiceType, int CustId, Currency Amount,
                           int StoreId = -1);
// From the lists of unpaid and postponed sales invoices: the Open right first, then the same.
void ShowCustPayForDue(int CustId, int InvoiceId, int Unused, Currency Due);
