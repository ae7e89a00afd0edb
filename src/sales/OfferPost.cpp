/*
 * Lists one store's open offers with their lines and turns the chosen one into a sales invoice.
 * AskConvert hands the shared prompt two steps, a stock check that only reads and the conversion
 * itself. ConvertOfferToInvoice checks stock, book id and the offer's state again, since they may
 * change while the prompt is open.
 */
#include "sales/OfferPost.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/security/Registries.h"
#include "sales/OfferToInvoice.h"
#include "sales/SaleFromSource.h"

// Conversion sets Posted to -1, so a converted offer leaves this list. Qty_out is the base
// quantity: 3 units of 12 show as 36.
TSalesPost::TSalesPost()
    : TConversionList(SalesSourceDecl("SalesPost",
                   {"تحويل عروض الأسعار لفواتير", "Convert Sales offers to Invoices"},
                   {"رقم العرض", "Order  no."},
                   "SELECT Offers_a.*, Customers.Cust_name FROM Offers_a INNER JOIN Customers ON Offers_a.Cust_id = "
                   "Customers.Cust_id WHERE Offers_a.Deleted = 0 AND Offers_a.Posted = 0 AND Offers_a.Store_id = ? "
                   "ORDER BY Offers_a.Trans_id",
                   "SELECT Offers_b.*, Qty * Unit_qty AS Qty_out FROM Offers_b WHERE Store_id = ? AND Trans_id = ? "
                   "ORDER BY Row_id")) {
  Fx.SetItems({
      {1, "تم تحويل العرض إلى الفاتورة رقم (@)", "Sales order posted to invoice no. (@)"},
      {2, "الرصيد الحالي غير كاف لبعض الأصناف", "Current stock is not enough for some items"},
      {3, "سيتم تحويل العرض رقم (@) إلى فاتورة مبيعات", "Will post offer no. (@) to a sales invoice"},
      {4, "الرقم الدفتري", "Book ID"},
      {6, "الرقم الدفتري مكرر", "Repeated Book ID"},
      {7, "تم تحويل هذا العرض أو إلغاؤه من قبل", "This offer was converted or deleted meanwhile."},
  });
}

// Store and number are copied before the prompt opens, so the answer applies to the offer that was
// asked about even if the current row moves.
void TSalesPost::AskConvert() {
  const int store = Current("Store_id"), id = Current("Trans_id");
  const std::string notEnough = Fx.GetItem(2);
  AskBook(
      ReplaceStr(Fx.GetItem(3), "@", std::to_string(id), rfReplaceAll), Fx.GetItem(4),
      // Nothing is asked for an offer the store cannot serve.
      [=] {
        if (const std::string why = OfferStockShortage(store, id, notEnough); !why.empty()) RaiseError(why);
      },
      [=](TConversionList& f, const std::string& book) { static_cast<TSalesPost&>(f).Convert(store, id, book); });
}

void TSalesPost::Convert(int store, int id, const std::string& book) {
  // The texts go by position: stock shortage, repeated book id, offer no longer open.
  const int invoice = ConvertOfferToInvoice(store, id, sales::BookIdOf(book), {Fx.GetItem(2), Fx.GetItem(6), Fx.GetItem(7)});
  Converted(ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll));
}

void RegisterSalesPost() {
  RegisterProc("SalesPost", [] {
    if (!CheckBranchSelected()) return;
    auto& f = ui::FormInstance<TSalesPost>();
    if (f.closed()) return;
    f.OpenLists();
    f.Show();
  });
  RegisterScreen("Sales_Post", "Sales Post(offers)", "تحويل عرض اسعار لفاتورة مبيعات");
}
