/*
 * Opens the customer receipt, either blank or already filled for one invoice. The declaration sets
 * type 0 with the amount in Credits; the two invoice openers first show the screen on a new
 * receipt and then hand customer, invoice and amount to PresetForInvoice.
 */
#include "sales/CustPay.h"

#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "platform/db/Dataset.h"

namespace {

TVoucherDecl CustPayDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "CustPay";
  s.Doc.Caption = {"سند قبض لعميل", "  Customer payment"};
  s.Doc.ScreenKey = "Cust_Pay";
  s.Doc.Opener = TDocumentOpener::StoreBound;
  s.Doc.Type = 0;
  // Typing and new receipts ask no right; the pickers ask Edit, the delete Delete.
  s.Doc.AskAddRight = false;
  s.Doc.AskEditRight = false;
  s.Doc.PrintName = "PrintRep413";
  s.Doc.PrintKeys = {"Trans_id", "Trans_type"};
  s.Amount = TVoucherAmount::Credits;
  s.PayModes = {0, 1, 2};
  return s;
}

}  // namespace

TCustPay::TCustPay() : TCustVoucher(CustPayDecl()) {
  // The receipt keeps its own wording of the invoice refusal.
  Fx.SetItems(With(CommonMessages(), 6, "الفاتورة رقم (@) غير موجودة أو لا تخص المورد المحدد.",
                   "Invoice number (@) not found or not belongs to the specified vendor."));
}

void ShowCustPay() { ShowDocumentScreen<TCustPay>(true); }

void ShowCustPayForInvoice(int VoucherId, int InvoiceId, int InvoiceType, int CustId, Currency Amount,
                           int StoreId) {
  (void)VoucherId;
  (void)InvoiceType;
  TCustPay* f = ShowDocumentScreen<TCustPay>(true);
  // Null means the screen did not open, so there is nothing to preset.
  if (!f) return;
  f->PresetForInvoice(CustId, InvoiceId, Amount);
  // The default -1 leaves the store alone, while 0 is written as a store; the field is set only
  // while the header is still being inserted.
  if (StoreId >= 0 && f->Header().State() == db::DatasetState::Insert)
    f->Header().FieldByName("Source_Store_id").setAsInteger(StoreId);
}

void ShowCustPayForDue(int CustId, int InvoiceId, int Unused, Currency Due) {
  (void)Unused;
  if (!CheckOpenPermission("Cust_Pay")) return;
  if (TCustPay* f = ShowDocumentScreen<TCustPay>(true)) f->PresetForInvoice(CustId, InvoiceId, Due);
}
