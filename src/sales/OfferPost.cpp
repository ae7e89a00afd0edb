#include "sales/OfferPost.h"

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Registries.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "sales/OfferToInvoice.h"
#include "sales/SaleFromSource.h"

TSalesPost::TSalesPost()
    : TSourcePost({"SalesPost",
                   {"تحويل عروض الأسعار لفواتير", "Convert Sales offers to Invoices"},
                   {"رقم العرض", "Order  no."},
                   "SELECT Offers_a.*, Customers.Cust_name FROM Offers_a INNER JOIN Customers ON Offers_a.Cust_id = "
                   "Customers.Cust_id WHERE Offers_a.Deleted = 0 AND Offers_a.Posted = 0 AND Offers_a.Store_id = ? "
                   "ORDER BY Offers_a.Trans_id",
                   "SELECT Offers_b.*, Qty * Unit_qty AS Qty_out FROM Offers_b WHERE Store_id = ? AND Trans_id = ? "
                   "ORDER BY Row_id"}) {
  Fx.SetItems({
      {1, "تم تحويل العرض إلى الفاتورة رقم (@)", "Sales order posted to invoice no. (@)"},
      {2, "الرصيد الحالي غير كاف لبعض الأصناف", "Current stock is not enough for some items"},
      {3, "سيتم تحويل العرض رقم (@) إلى فاتورة مبيعات", "Will post offer no. (@) to a sales invoice"},
      {4, "الرقم الدفتري", "Book ID"},
      {6, "الرقم الدفتري مكرر", "Repeated Book ID"},
      {7, "تم تحويل هذا العرض أو إلغاؤه من قبل", "This offer was converted or deleted meanwhile."},
  });
}

void TSalesPost::AskConvert(int store, int id) {
  const std::string caption = Fx.GetItem(4), notEnough = Fx.GetItem(2);
  const TAskedBy asker;
  ui::Confirm(ReplaceStr(Fx.GetItem(3), "@", std::to_string(id), rfReplaceAll), [=](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    // Nothing is asked for an offer the store cannot serve.
    if (!OfferStockSuffices(store, id)) RaiseError(notEnough);
    ui::PromptText(caption, caption, "", [=](int result, const std::string& book) {
      if (result != ui::mrOk || !asker.StillAsked()) return;
      if (ui::Session* s = ui::Session::current())
        if (auto* f = dynamic_cast<TSalesPost*>(s->findFormCI("SalesPost")); f && !f->closed()) f->Convert(store, id, book);
    });
  });
}

std::string TSalesPost::ConvertDocument(int store, int id, const std::string& book) {
  const int invoice = ConvertOfferToInvoice(store, id, sales::BookIdOf(book), {Fx.GetItem(2), Fx.GetItem(6), Fx.GetItem(7)});
  return ReplaceStr(Fx.GetItem(1), "@", std::to_string(invoice), rfReplaceAll);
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
