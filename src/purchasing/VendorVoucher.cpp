/*
 * Gives the vendor voucher screens their common message list, invoice picker and header check on
 * top of TVoucherScreen. A derived constructor passes its declaration and the general vendor
 * switch, then calls SetMessages to fill Fx, from which CheckHeader takes its refusal text.
 */
#include "purchasing/VendorVoucher.h"

#include <string>
#include <utility>

#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/VendorInvoicePicker.h"

TVendorVoucher::TVendorVoucher(TVoucherDecl decl, bool refuseGeneralVendor)
    : TVoucherScreen(std::move(decl)), refuseGeneralVendor_(refuseGeneralVendor) {}

void TVendorVoucher::SetMessages(const std::vector<MsgHolderItemRec>& Own) {
  std::vector<MsgHolderItemRec> items = {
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
      {117, kMainCashShortA, kMainCashShortE},
  };
  // A match on Item_id is overwritten in place, anything else is appended, so a number stays
  // unique. The adjustment's four items replace three of the 16 shared ones and add one, giving
  // 17.
  for (const MsgHolderItemRec& own : Own) {
    bool replaced = false;
    for (MsgHolderItemRec& m : items)
      if (m.Item_id == own.Item_id) {
        m = own;
        replaced = true;
      }
    if (!replaced) items.push_back(own);
  }
  Fx.SetItems(items);
}

void TVendorVoucher::OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) {
  // The callback is moved into the lambda, so it does not depend on this call's parameter staying
  // alive. It runs only on OK with an invoice number above 0; otherwise the voucher is left alone.
  ShowSelectVendorInvoice(
      [picked = std::move(picked)](TUniFormVendorInvoice& form, int result) {
        if (result == ui::mrOk && form.SelTrans_id > 0) picked(form.SelTrans_id);
      },
      "Vendor_id=" + std::to_string(party));
}

void TVendorVoucher::CheckHeader(db::Dataset& h) {
  const db::Field& vendor = h.FieldByName("Vendor_id");
  // An empty vendor is tested apart so that it is not taken for vendor 0 here; it goes on to the
  // base check.
  if (refuseGeneralVendor_ && !vendor.IsNull() && vendor.AsInteger() == 0) RaiseError(Fx.GetItem(4), this);
  TVoucherScreen::CheckHeader(h);
}
