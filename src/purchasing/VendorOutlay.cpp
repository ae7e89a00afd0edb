#include "purchasing/VendorOutlay.h"

#include <string>
#include <utility>

#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/VendorInvoicePicker.h"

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

TVendorOutlay::TVendorOutlay() : TVoucherScreen(VendorOutlayDecl()) {
  Fx.SetItems({
      {1, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة ملغاة من قبل.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {2, "السند المحدد غير موجود.", "Specified voucher not found."},
      {3, "تاريخ السند غير صحيح.", "Incorrect voucher date."},
      {4, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {6, "الفاتورة رقم (@) غير موجودة أو لا تخص المورد المحدد.",
       "Invoice number (@) not found or not belongs to the specified vendor."},
      {7, "الفاتورة رقم (@) ملغاة من قبل.", "Invoice number (@) already deleted."},
      {8, "المبلغ غير صحيح.", "Incorrect amount of money."},
      {9, "من فضلك أدخل بيانات الشيك كاملة وبشكل صحيح.", "Please enter all cheque information correctly."},
      {10, "من فضلك أدخل بيانات البطاقة الائتمانية بشكل صحيح.", "Please enter credit card information correctly."},
      {13, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {15, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة مرحلة للحسابات.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {112, "رقم السند", "Voucher no."},
      {113, "رقم المورد", "Vendor Code."},
      {114, "اسم المورد", "Vendor name"},
      {116, "رقم الفاتورة غير صحيح.", "Invalid Invoice no."},
      {117, "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار.",
       "Cash becomes negative amount. Can't continue this process."},
  });
}

void TVendorOutlay::OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) {
  ShowSelectVendorInvoice(
      [picked = std::move(picked)](TUniFormVendorInvoice& form, int result) {
        if (result == ui::mrOk && form.SelTrans_id > 0) picked(form.SelTrans_id);
      },
      "Vendor_id=" + std::to_string(party));
}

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
