/*
 * Describes the vendor payment voucher to the shared voucher screen and gives the ways to open it:
 * by the registered action, for one purchase invoice, or on a saved voucher. The class adds only
 * its declaration and messages; the rest of its behaviour comes from TVendorVoucher and its base.
 * The two openers that take arguments ask the Open right first, then fill or move the screen they
 * get back, and do nothing more if they get none.
 */
#include "purchasing/VendorOutlay.h"

#include <string>
#include <utility>

#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"

namespace {

TVoucherDecl VendorOutlayDecl() {
  TVoucherDecl s;
  s.Doc.FormName = "VendorOutlay";
  s.Doc.Caption = {"سند صرف لمورد", "  Vendor outlay payment"};
  s.Doc.ScreenKey = "Vendor_Outlay";
  s.Doc.Opener = TDocumentOpener::SingleWindow;
  s.Doc.Type = 6;
  s.Doc.PrintName = "PrintOutlayReceipt";
  s.Doc.PrintKeys = {"Trans_id", "Trans_type"};
  s.Vendor = true;
  s.Amount = TVoucherAmount::Debits;
  s.PayModes = {0, 1};
  return s;
}

}  // namespace

// False lets vendor 0 past the base's general vendor refusal. SetMessages is still called with an
// empty list, because that call is what loads the shared texts into Fx.
TVendorOutlay::TVendorOutlay() : TVendorVoucher(VendorOutlayDecl(), false) { SetMessages({}); }

void ShowVendorOutlayScreen() { ShowDocumentScreen<TVendorOutlay>(true); }

void NewVendorOutlayForInvoice(int VendorId, int InvoiceId, int InvoiceType, int StoreId, Currency Due) {
  (void)InvoiceType;
  if (!CheckOpenPermission("Vendor_Outlay")) return;
  TVendorOutlay* f = ShowDocumentScreen<TVendorOutlay>(true);
  if (!f) return;
  f->PresetForInvoice(VendorId, InvoiceId, Due);
  f->Header().FieldByName("Source_Store_id").setAsInteger(StoreId);
}

void ShowVendorOutlay(int VoucherId) {
  if (!CheckOpenPermission("Vendor_Outlay")) return;
  TVendorOutlay* f = ShowDocumentScreen<TVendorOutlay>(true);
  if (!f) return;
  db::Dataset& h = f->Header();
  // An untouched new payment gives way; a number not in the list leaves the screen as it is.
  if (h.State() == db::DatasetState::Insert && h.FieldByName("Vendor_id").AsInteger() < 0 &&
      h.FieldByName("Debits").AsCurrency() == Currency())
    h.Cancel();
  h.Locate("Trans_id", db::Value(VoucherId));
}

void RegisterVendorOutlay() {
  RegisterProc("VendorOutlay", [] { ShowVendorOutlayScreen(); });
  RegisterScreen("Vendor_Outlay", "Vendor outlay voucher", "سند صرف لمورد");
}
