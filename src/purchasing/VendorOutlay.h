#pragma once
// The payment to a vendor: money paid against one of his purchase invoices, in cash or by
// cheque (voucher type 6, the amount in Debits). Cash leaves the cash box only when the
// company's PurchaseAffectCashBox is on.
#include "purchasing/VendorVoucher.h"
#include "platform/db/Money.h"

class TVendorOutlay : public TVendorVoucher {
 public:
  TVendorOutlay();
};

// The main form's opener (the Open right; no store is needed).
void ShowVendorOutlayScreen();
// From the lists of unpaid and postponed purchase invoices: a new payment for the invoice,
// its vendor, store and due. A saved voucher on the screen is left as it is.
void NewVendorOutlayForInvoice(int VendorId, int InvoiceId, int InvoiceType, int StoreId, Currency Due);
// From the purchase invoice: the screen on its payment voucher.
void ShowVendorOutlay(int VoucherId);
// Registers the screen's action and key.
void RegisterVendorOutlay();
