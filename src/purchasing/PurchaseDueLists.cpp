/*
 * Shows purchase invoices whose paid amount is below their net cost, and leads from a row to its
 * lines or to a payment voucher. One statement, completed by a condition from each form, feeds
 * both lists; the shared base adds the columns, the vendor and date filter and the Space key.
 * Paying an unpaid invoice only opens the voucher, while a postponed one is first re-read and
 * released in one database unit, and the voucher opens after the commit. Opening a form goes
 * through the permission check, then the read, then the modal display.
 */
#include "purchasing/PurchaseDueLists.h"

#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockTransactions.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionConn.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/LongTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "purchasing/InvoiceDetails.h"
#include "purchasing/VendorOutlay.h"

namespace {

const char* const kNotPaidKey = "Search_Not_Paied_purch_inv";
const char* const kPostponedKey = "Search_Post_purch_inv";

// The condition is pasted straight after the last "And", so it must be a complete boolean
// expression in parentheses and may only come from constant text. An invoice with net 500 and 200
// paid is listed with Due 300; one paid in full fails Amount < Net_cost and drops out.
std::string dueSql(const char* condition) {
  return std::string(
             "Select Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, Trans_a.Vendor_ID, "
             "LTType.Name_a AS TransNameA, LTType.Name_e AS TransNameE, Trans_a.Trans_id, Trans_a.Cust_id, "
             "Vendors.Vendor_name, Vendors.Vendor_nameE, Vendors.Vendor_Code, Trans_a.Net_cost, "
             "(Trans_a.Net_cost - Trans_a.Amount) AS Due, Trans_a.Deleted, Trans_a.User_id, Trans_a.Pay_Method_no, "
             "Payment_methods.name_a, Payment_methods.name_e\n"
             "From Trans_a Left Join LTType On Trans_a.Trans_type = LTType.Item_id\n"
             "Left Join Vendors On Trans_a.Vendor_id = Vendors.Vendor_id\n"
             "Left Join Payment_methods On Payment_methods.id = Trans_a.Pay_Method_no\n"
             "Where (Trans_a.Trans_type In (5, 10)) And (Trans_a.Amount < Trans_a.Net_cost) And (Trans_a.Deleted = 0) "
             "And ") +
         condition + "\nOrder By Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_id";
}

// The dereference in the return relies on RaiseError not coming back when the session has no
// connection.
db::Connection& connection(ui::Form* form) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."), form);
  return *conn->Db();
}

}  // namespace

TPurchaseDueList::TPurchaseDueList(const std::string& name, ui::BiStr caption, const char* condition)
    : TVendorDateList(name, std::move(caption)) {
  const std::string sql = dueSql(condition);
  // Entry 1 holds the same statement in both language slots, so the session's language does not
  // change what is read.
  Msg1.SetItems({{1, sql, sql}});
  G_->addColumn("Vendor_Code", ui::BiStr("كود المورد", "Vendor Code"), 90);
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Inv. no."), 80);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 90);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 90);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 90);
  // The pay method's name in the session's language.
  G_->addColumn(SessionIsRTL() ? "name_a" : "name_e", ui::BiStr("طريقة الدفع", "Pay Method"), 80);
  auto* bar = findComponent("ToolBar");
  auto& lines = add<ui::Button>("btnbrowseInv", bar);
  lines.setCaption("عرض الأصناف", "Lines");
  lines.OnClick = [this] { BrowseLines(); };
  G_->Keys = {" "};
  // The handler installed so far is copied before it is replaced; without the copy every key other
  // than a plain Space would be lost to the grid.
  auto keys = G_->OnKeyDown;
  G_->OnKeyDown = [this, keys](ui::KeyEvent& k) {
    // Space with Shift, Ctrl or Alt is not taken here and goes on to the earlier handler.
    if (!k.shift && !k.ctrl && !k.alt && k.key == " ") {
      k.handled = true;
      BrowseLines();
      return;
    }
    if (keys) keys(k);
  };
}

// Reads the current row without testing for one, so callers first make sure that Rows() exists and
// is not empty.
int TPurchaseDueList::intOf(const char* field) const {
  return FieldInt(Rows()->FieldByName(field));
}

void TPurchaseDueList::applyFilter() {
  // A chosen vendor (not the general one) and the date narrow the list; with a date alone
  // the rows of a real vendor of that day are shown.
  const int vendor = Vendor_id() > 0 ? Vendor_id() : 0;
  // Zero stands for no date chosen, as zero does for the vendor; with both at zero the filter is
  // removed altogether.
  const int date = Trans_date();
  if (vendor == 0 && date == 0) {
    filterBy(nullptr);
    return;
  }
  // The predicate holds copies of the vendor and date of this call, so later typing has no effect
  // until applyFilter runs again.
  filterBy([this, vendor, date](db::Dataset& d) {
    const db::Field& v = d.FieldByName("Vendor_ID");
    const int rowVendor = FieldInt(v);
    // With vendor 7 only rows of vendor 7 pass. With no vendor but a date, a row of vendor 12
    // passes this test and a row of vendor 0 is dropped, before the date is compared.
    if (vendor > 0 ? rowVendor != vendor : rowVendor <= 0) return false;
    return date == 0 || d.FieldByName("Trans_date").AsInteger() == date;
  });
}

// Type, number and store are passed together because a number alone does not identify an invoice
// across stores and types.
void TPurchaseDueList::BrowseLines() {
  if (!Rows() || Rows()->IsEmpty()) return;
  ShowInvoiceDetails(intOf("Trans_type"), intOf("Trans_id"), intOf("Store_id"));
}

// ---------------------------------------------------------------------------------------

TNotPaiedPurchaseForm::TNotPaiedPurchaseForm()
    : TPurchaseDueList("NotPaiedPurchaseForm", {"الفواتير الغير مدفوعة مشتريات", "Not paied purchase invoices"},
                       "(Postponed = 0)") {
  auto& pay = add<ui::Button>("btnPay", findComponent("ToolBar"));
  pay.setCaption("سداد", "Pay");
  pay.Hint = "عرض سند صرف";
  pay.OnClick = [this] { Pay(); };
}

// Works without a current row too: the voucher then opens with vendor 0, invoice 0, store 0, type
// 5 and a zero due.
void TNotPaiedPurchaseForm::Pay() {
  const bool any = Rows() && !Rows()->IsEmpty();
  // A null Due, as when Net_cost or Amount is null, becomes zero instead of being read as money.
  const Currency due = any && !Rows()->FieldByName("Due").IsNull() ? Rows()->FieldByName("Due").AsCurrency() : Currency{};
  NewVendorOutlayForInvoice(any ? intOf("Vendor_ID") : 0, any ? intOf("Trans_id") : 0, any ? intOf("Trans_type") : 5,
                            any ? intOf("Store_id") : 0, due);
}

TPostPonedPurchaseForm::TPostPonedPurchaseForm()
    : TPurchaseDueList("PostPonedPurchaseForm", {"الفواتير المعلقة مشتريات", "Postponed purchase invoices"},
                       "(Trans_a.Pay_Method_no = 1) And (Postponed <> 0)") {
  Fx.SetItems({{1, "لاتوجد سجلات", "No records."},
               {3, "هذه الفاتورة معلقة ستم الغاء التعليق ثم التسديد .",
                "This invoice is postponed. Postponed will be canceled then make payment."}});
  // Replaces the click handler of a button that already exists on the form; if it is not found or
  // is no Button, double click and Enter still lead to Ok.
  if (auto* ok = dynamic_cast<ui::Button*>(findComponent("btnOk"))) ok->OnClick = [this] { Ok(); };
  G_->OnDblClick = [this] { Ok(); };
  // Here the copied handler is the one from TPurchaseDueList, so Enter is tested first, then
  // Space, then whatever the grid had before.
  auto keys = G_->OnKeyDown;
  G_->OnKeyDown = [this, keys](ui::KeyEvent& k) {
    if (!k.shift && !k.ctrl && !k.alt && k.key == "Enter") {
      k.handled = true;
      Ok();
      return;
    }
    if (keys) keys(k);
  };
}

void TPostPonedPurchaseForm::Ok() {
  if (!Rows() || Rows()->IsEmpty() || Rows()->FieldByName("Trans_id").IsNull()) return;
  // The key is copied before the question, since the current row may have changed by the time the
  // user answers.
  const int type = intOf("Trans_type"), id = intOf("Trans_id"), store = intOf("Store_id");
  // The answer arrives later, when the form may be gone. The callback therefore keeps the form's
  // id and looks it up again in the session instead of holding this.
  const std::string formId = this->id();
  const TAskedBy asker;
  ui::Confirm(Fx.GetItem(3), [=](int answer) {
    // The asker is captured when the question is put and tested when it is answered; an answer
    // that no longer belongs to it releases nothing.
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<TPostPonedPurchaseForm*>(s->formById(formId)) : nullptr;
    if (f && !f->closed()) f->Release(type, id, store);
  });
}

// Checks everything it can before opening the unit, then writes, commits, closes the list and
// offers the payment. Every refusal goes through RaiseError or RaiseDbError, so false is never
// returned.
bool TPostPonedPurchaseForm::Release(int Trans_type, int Trans_id, int Store_id) {
  db::Connection& c = connection(this);
  // The row is read afresh because the list dates from the opening of the screen; an invoice
  // released or deleted since then yields no row and is refused.
  const auto inv = c.query("SELECT Vendor_id, Trans_date, Net_cost, Amount FROM Trans_a WHERE Store_id = ? AND "
                           "Trans_type = ? AND Trans_ID = ? AND Deleted = 0 AND Postponed <> 0",
                           {Store_id, Trans_type, Trans_id});
  ReadOrFail(inv, "Trans_a postponed purchase", this);
  if (inv.rows.empty())
    RaiseError(LangText("الفاتورة لم تعد معلقة أو لم تعد موجودة.", "The invoice is no longer postponed or no longer exists."),
               this);
  const auto& row = inv.rows[0];
  // A null vendor becomes -1, which keeps it apart from vendor 0: the ledger is posted for 0 but
  // skipped for -1.
  const int vendor = row[0].isNull() ? -1 : static_cast<int>(row[0].AsInteger());
  const int date = static_cast<int>(row[1].AsInteger());
  const Currency net = ValueMoney(row[2]);
  // Taken from the fresh figures and not from the list, so a payment made meanwhile counts: net
  // 500 less 200 paid offers 300.
  const Currency due = net - ValueMoney(row[3]);
  if (Trans_type == 10) {
    // Its number as an invoice must be free in the store before anything is written.
    const auto taken = c.query("SELECT COUNT(*) FROM Trans_a WHERE Store_id = ? AND Trans_type = 5 AND Trans_ID = ?",
                               {Store_id, Trans_id});
    ReadOrFail(taken, "Trans_a purchase number", this);
    // The count has no Deleted condition, so a deleted purchase invoice still occupies its number.
    if (taken.scalar().AsInteger() > 0)
      RaiseError(LangText("توجد فاتورة مشتريات بنفس الرقم في هذا المستودع.",
                          "A purchase invoice of this number already exists in this store."),
                 this);
  }
  // One unit from the first write: the engines would otherwise commit their own postings
  // before a later step is refused.
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError(), this);
  if (Trans_type == 10) {
    TUniMainModule* m = UniMainModule();
    TCashLedger* ledger = m ? m->CashAdm.get() : nullptr;
    if (!ledger) RaiseError(LangText("دفتر الحسابات غير متاح.", "The ledger is not available."), this);
    // The same vendor and date are given twice, with zero beside the net, so the whole net is
    // posted and not a difference.
    if (vendor >= 0 && !ledger->UpdateVendorLedger(vendor, vendor, date, date, Currency{}, net, false))
      RaiseError(ledger->ErrorMessage(), this);
    // Stock is entered while the lines still carry type 10; after the change of type below, this
    // key would no longer find them.
    if (!AddBillToStock(this, 10, Trans_id, Store_id, true))
      RaiseError(LangText("تعذر إدخال أصناف الفاتورة إلى المخزون.", "The invoice's items could not enter stock."), this);
    if (!ChangeTransTypeAndId(this, 10, Trans_id, Store_id, 5, Trans_id, false))
      RaiseError(LangText("تعذر تحويل الفاتورة المعلقة إلى فاتورة مشتريات.",
                          "The postponed invoice could not become a purchase invoice."),
                 this);
  } else {
    // Its saves on the purchase invoice screen credited the vendor already.
    const auto r = c.exec("UPDATE Trans_a SET Postponed = 0 WHERE Store_id = ? AND Trans_type = 5 AND Trans_ID = ? AND "
                          "Postponed <> 0",
                          {Store_id, Trans_id});
    if (!r) RaiseDbError(r.error, this);
    // The update repeats the Postponed test, so a release by another session between the read and
    // this write affects no row and is refused.
    if (r.affected != 1)
      RaiseError(LangText("الفاتورة لم تعد معلقة أو لم تعد موجودة.", "The invoice is no longer postponed or no longer exists."),
                 this);
  }
  // The release stands before the payment is offered.
  if (c.inUnitOfWork() && !c.commit()) RaiseDbError(c.lastError(), this);
  Close();
  // Type 5 is right on both paths: a type-10 invoice has just been changed to it under the same
  // number.
  NewVendorOutlayForInvoice(vendor, Trans_id, 5, Store_id, due);
  return true;
}

namespace {

// Every unpaid invoice of every store: read without the write lock, every till saving while
// the list reads.
void openWithoutWriteLock(TPurchaseDueList& f) {
  Tx11AdoConnection* conn = SessionConn();
  // This local lives until the function returns, so OpenList runs entirely within the long read.
  db::LongRead read;
  if (!read.Begin(conn ? conn->Db() : nullptr)) RaiseDbError(conn->Db()->lastError(), &f);
  f.OpenList();
}

}  // namespace

// The permission is tested before the form is obtained, so a refused user causes no read. The
// modal result is ignored because the form's own buttons do the work.
void ShowNotPaiedPurchaseForm() {
  if (!CheckOpenPermission(kNotPaidKey)) return;
  auto& f = ui::FormInstance<TNotPaiedPurchaseForm>();
  if (f.closed()) return;
  openWithoutWriteLock(f);
  f.ShowModal([](int) {});
}

void ShowPostPonedPurchaseForm() {
  if (!CheckOpenPermission(kPostponedKey)) return;
  auto& f = ui::FormInstance<TPostPonedPurchaseForm>();
  if (f.closed()) return;
  openWithoutWriteLock(f);
  f.ShowModal([](int) {});
}

// The screens are registered under the same key constants that the Show functions pass to
// CheckOpenPermission; the two uses must stay equal.
void RegisterPurchaseDueLists() {
  RegisterProc("SelectNotPaiedPurchaseInvoice", [] { ShowNotPaiedPurchaseForm(); });
  RegisterScreen(kNotPaidKey, "Not paied purchase invoices", "الفواتير الغير مدفوعة مشتريات");
  RegisterProc("SelectPostponedPurchaseInvoice", [] { ShowPostPonedPurchaseForm(); });
  RegisterScreen(kPostponedKey, "Postponed purchase invoices", "الفواتير المعلقة مشتريات");
}
