/*
 * Shows the open bookings of one store and turns the chosen one into a sales invoice. The
 * constructor gives the shared conversion list its texts and its two statements, AskConvert takes
 * the current row's key and prompts for a book id, and Convert hands both to the posting routine
 * and reports the invoice number. The registered action opens the list only once a branch is
 * selected.
 */
#include "sales/BookingPost.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/security/Registries.h"
#include "sales/BookingPosting.h"
#include "sales/SaleFromSource.h"

TSalesPost2::TSalesPost2()
    : TConversionList(SalesSourceDecl("SalesPost2",
                   {"تحويل حجوزات الأصناف لفواتير", "Convert items booking to  invoices"},
                   {"رقم الحجز", "Reservation No."},
                   "SELECT Trans_a.*, Customers.Cust_name FROM Trans_a INNER JOIN Customers ON Trans_a.Cust_id = "
                   "Customers.Cust_id WHERE Trans_a.Deleted = 0 AND Trans_a.Posted = 0 AND Trans_a.Trans_type = 9 AND "
                   "Trans_a.Store_id = ? ORDER BY Trans_a.Trans_ID",
                   "SELECT * FROM Trans_b WHERE Store_id = ? AND Trans_type = 9 AND Trans_id = ? AND Deleted = 0 "
                   "ORDER BY Row_id")) {
  // The @ is replaced by a number before a text is shown: booking 31 turns text 2 into "Will post
  // Items booking record (31) to a sales invoice".
  Fx.SetItems({
      {1, "تم تحويل حجز الأصناف إلى الفاتورة رقم (@)", "Items booking record posted to invoice no. (@)"},
      {2, "سيتم تحويل حجز الأصناف رقم (@) إلى فاتورة مبيعات", "Will post Items booking record (@) to a sales invoice"},
      {4, "أدخل الرقم الدفتري", "Enter Book ID"},
      {5, "الرقم الدفتري مكرر", "Repeated book id"},
      {6, "تم تحويل هذا الحجز لفاتورة مبيعات من قبل", "This booking is converted to a sales invoice already."},
      {7, "هذا الحجز ملغى", "This booking is deleted."},
  });
}

void TSalesPost2::AskConvert() {
  // The key is read before the prompt and captured by value, so the answer converts the booking
  // that was asked about even if the list's current row has moved.
  const int store = Current("Store_id"), id = Current("Trans_id");
  AskBook(ReplaceStr(Fx.GetItem(2), "@", std::to_string(id), rfReplaceAll), Fx.GetItem(4), nullptr,
          [=](TConversionList& f, const std::string& book) { static_cast<TSalesPost2&>(f).Convert(store, id, book); });
}

void TSalesPost2::Convert(int store, int id, const std::string& book) {
  // The texts go in the order of TBookingToInvoiceTexts: repeated book id, already posted,
  // deleted.
  const int invoice = sales::ConvertBookingToInvoice(store, id, sales::BookIdOf(book),
                                                     {Fx.GetItem(5), Fx.GetItem(6), Fx.GetItem(7)});
  Converted(ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
}

void RegisterSalesPost2() {
  RegisterProc("SalesPost2", [] {
    if (!CheckBranchSelected()) return;
    auto& f = ui::FormInstance<TSalesPost2>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen("Sales_Post2", "Sales Post(Booking)", "تحويل حجوزات الاصناف لفواتير مبيعات");
}
