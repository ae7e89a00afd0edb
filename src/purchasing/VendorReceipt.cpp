/*
 * Sets up two vendor voucher screens, type 5 with its amount in Credits and type 7 with an amount
 * on either side, and registers their actions and screen keys. Each screen is a declaration handed
 * to the TVendorVoucher base plus its messages. Both pass true to that base, so vendor 0 is
 * refused when the header is checked.
 */
#include "purchasing/VendorReceipt.h"

#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"

namespace {

TVoucherDecl VendorPayDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "VendorPay";
  s.Doc.Caption = {"سند قبض لمورد", "  Vendor payment"};
  s.Doc.ScreenKey = "Vendor_Pay";
  s.Doc.Opener = TDocumentOpener::SingleWindow;
  s.Doc.Type = 5;
  // Typing and new receipts ask no right; the pickers ask Edit, the delete Delete.
  s.Doc.AskAddRight = false;
  s.Doc.AskEditRight = false;
  s.Doc.PrintName = "PrintRep413";
  s.Doc.PrintKeys = {"Trans_id", "Trans_type"};
  s.Vendor = true;
  s.Amount = TVoucherAmount::Credits;
  s.PayModes = {0, 1, 2};
  return s;
}

TVoucherDecl VendorAdjustDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "VendorAdjust";
  s.Doc.Caption = {"تسويات الموردين المالية", "  Vendor adjustment"};
  s.Doc.ScreenKey = "Vendor_Adjust";
  s.Doc.Opener = TDocumentOpener::SingleWindow;
  s.Doc.Type = 7;
  s.Doc.AskAddRight = false;
  s.Doc.AskEditRight = false;
  s.Doc.PrintName = "PrintRep421";
  s.Doc.PrintKeys = {"Trans_id", "Trans_type"};
  s.Vendor = true;
  s.Amount = TVoucherAmount::Either;
  s.PayModes = {};
  s.RemarkRequired = true;
  return s;
}

}  // namespace

TVendorPay::TVendorPay() : TVendorVoucher(VendorPayDecl(), true) { SetMessages({}); }

TVendorAdjust::TVendorAdjust() : TVendorVoucher(VendorAdjustDecl(), true) {
  // Items 8, 9 and 113 replace the shared texts of the same number, and 14 is added because the
  // shared list has none. Number 9 elsewhere asks for cheque details; this screen declares no pay
  // modes and uses the number for the debit or credit choice.
  SetMessages({
      {8, "المبلغ المدين أو الدائن غير صحيح.", "Either amount of debits or credits incorrect."},
      {9, "من فضلك أدخل المبلغ المدين أو الدائن فقط.", "Please enter only debits or credits."},
      {14, "من فضلك ادخل بيان لتسوية", "Please enter adjustment remark"},
      {113, "كود المورد", "Vendor Code"},
  });
}

void ShowVendorPay() { ShowDocumentScreen<TVendorPay>(true); }
void ShowVendorAdjust() { ShowDocumentScreen<TVendorAdjust>(true); }

void RegisterVendorReceipts() {
  RegisterProc("VendorAdjust", [] { ShowVendorAdjust(); });
  RegisterScreen("Vendor_Adjust", "Vendor adjustments", "تسويات الموردين المالية");
  RegisterProc("VendorPay", [] { ShowVendorPay(); });
  RegisterScreen("Vendor_Pay", "Vendor payment receipt", "سند قبض لمورد");
}
