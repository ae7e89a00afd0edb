/*
 * Builds the adjustment screen from a declaration handed to the shared voucher base, then lays its
 * own texts over the common messages before the screen is used.
 */
#include "sales/CustAdjust.h"

#include <utility>

#include "frame/documents/DocumentOpeners.h"

namespace {

TVoucherDecl CustAdjustDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "CustAdjust";
  s.Doc.Caption = {"تسويات العملاء المالية", "  Customers' adjustments"};
  s.Doc.ScreenKey = "Cust_Adjust";
  s.Doc.Opener = TDocumentOpener::SingleWindow;
  s.Doc.Type = 2;
  s.Doc.AskAddRight = false;
  s.Doc.AskEditRight = false;
  s.Doc.PrintName = "PrintRep421";
  s.Doc.PrintKeys = {"Trans_id"};
  s.Amount = TVoucherAmount::Either;
  s.PayModes = {};
  s.RemarkRequired = true;
  return s;
}

}  // namespace

// Texts 8, 9 and 113 replace common entries, while 14 has no common entry and is appended. The
// list is moved from call to call, so m is spent once it reaches Fx.
TCustAdjust::TCustAdjust() : TCustVoucher(CustAdjustDecl()) {
  auto m = With(CommonMessages(), 8, "قيمة المدين أو الدائن غير صحيحة.", "Either amount of debits or credits incorrect.");
  m = With(std::move(m), 9, "من فضلك أدخل المدين أو الدائن فقط.", "Please enter only debits or credits.");
  m = With(std::move(m), 14, "من فضلك أدخل بيان التسوية", "Please enter adjustment remark");
  Fx.SetItems(With(std::move(m), 113, "رقم العميل", "Customer no."));
}

void ShowCustAdjust() { ShowDocumentScreen<TCustAdjust>(true); }
