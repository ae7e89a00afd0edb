/*
 * Gives the customer voucher screens a shared starting list of messages, a way to lay their own
 * texts over it, and the sales invoice picker. A screen's constructor takes CommonMessages, passes
 * it through With for its changes and hands the result to Fx; the picker answers later through a
 * callback.
 */
#include "sales/CustVoucher.h"

#include <string>
#include <utility>

#include "foundation/routines/CashBoxTexts.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/ui/MessageBox.h"

TCustVoucher::TCustVoucher(TVoucherDecl decl) : TVoucherScreen(std::move(decl)) {}

std::vector<MsgHolderItemRec> TCustVoucher::CommonMessages() {
  return {
      {1, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة ملغاة من قبل.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {2, "السند المحدد غير موجود.", "Specified voucher not found."},
      {3, "تاريخ السند غير صحيح.", "Incorrect voucher date."},
      {4, "رقم العميل غير صحيح.", "Incorrect customer number."},
      {6, "الفاتورة رقم (@) غير موجودة أو لا تخص العميل المحدد.",
       "Invoice number (@) not found or not belongs to the specified customer."},
      {7, "الفاتورة رقم (@) ملغاة من قبل.", "Invoice number (@) already deleted."},
      {8, "المبلغ غير صحيح.", "Incorrect amount of money."},
      {9, "من فضلك أدخل بيانات الشيك كاملة وبشكل صحيح.", "Please enter all cheque information correctly."},
      {10, "من فضلك أدخل بيانات البطاقة الائتمانية بشكل صحيح.", "Please enter credit card information correctly."},
      {13, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {15, "لا يمكن التعديل أو الإلغاء لأن هذه الحركة مرحلة للحسابات.",
       "Editing or deleteing is not allowed because this transaction is posted to Accounts."},
      {112, "رقم السند", "Voucher no."},
      {113, "رقم العميل", "Customer Code"},
      {114, "اسم العميل", "Customer name"},
      {116, "رقم الفاتورة غير صحيح.", "Invalid Invoice no."},
      {117, kMainCashShortA, kMainCashShortE},
  };
}

// Works on its own copy of the list, so calls can be chained. Replacing 8 in the common list keeps
// its place, while a number the list lacks, such as 14, is added at the end.
std::vector<MsgHolderItemRec> TCustVoucher::With(std::vector<MsgHolderItemRec> items, int id, const char* arabic,
                                                 const char* english) {
  for (MsgHolderItemRec& m : items)
    if (m.Item_id == id) {
      m.Name_a = arabic;
      m.Name_e = english;
      return items;
    }
  items.push_back({id, arabic, english});
  return items;
}

// The party number becomes the picker's filter: customer 15 gives Cust_id=15.
void TCustVoucher::OpenInvoicePicker(int party, std::function<void(int Trans_id)> picked) {
  SelectCustInvoice(
      [picked = std::move(picked)](TUniFormCustInvoice& form, int result) {
        // A cancelled picker, or one closed with no row chosen, calls nothing, so picked never
        // receives 0.
        if (result == ui::mrOk && form.SelTrans_id > 0) picked(form.SelTrans_id);
      },
      "Cust_id=" + std::to_string(party));
}
