/*
 * Opens the payment to a customer: a declaration sets type 1, the amount in Debits and two pay
 * modes, and the shared voucher base takes it with the common messages unchanged.
 */
#include "sales/CustOutlay.h"

#include "frame/documents/DocumentOpeners.h"

namespace {

TVoucherDecl CustOutlayDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "CustOutlay";
  s.Doc.Caption = {"سند صرف لعميل", "  Customer outlay payment"};
  s.Doc.ScreenKey = "Cust_Outlay";
  s.Doc.Opener = TDocumentOpener::StoreBound;
  s.Doc.Type = 1;
  s.Doc.AskAddRight = false;
  s.Doc.AskEditRight = false;
  s.Doc.PrintName = "PrintOutlayReceipt";
  s.Doc.PrintKeys = {"Trans_id", "Trans_type"};
  s.Amount = TVoucherAmount::Debits;
  s.PayModes = {0, 1};
  return s;
}

}  // namespace

TCustOutlay::TCustOutlay() : TCustVoucher(CustOutlayDecl()) { Fx.SetItems(CommonMessages()); }

void ShowCustOutlay() { ShowDocumentScreen<TCustOutlay>(true); }
