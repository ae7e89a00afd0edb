/*
 * Reads unpaid invoices once, when the form is created, into a read-only dataset, and narrows them
 * in memory afterwards. The condition text given to the base constructor selects the rows in SQL;
 * the derived Listed then decides which of them show under cust_ and date_, and applyFilter makes
 * the dataset ask it again after a change. Ok checks that the current row has an invoice and hands
 * it to the derived Settle, which opens the receipt and closes the list. Answers from the picker
 * and the confirmation come later, so their callbacks first check that the same user is still
 * there.
 */
#include "sales/SalesDueLists.h"

#include <string>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/MoneyText.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/LongTask.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/InvoiceDetails.h"
#include "sales/CustPay.h"
#include "sales/PostponedSale.h"
#include "sales/SalesInvoice.h"

namespace {

// One key serves both lists: the two openers test it and RegisterSalesDueLists declares it, so a
// single Open right covers them.
const char* const kScreenKey = "Search_Not_Paied_Sales_inv";

// Every list reads the same columns; only the condition differs.
std::string listSql(const std::string& condition) {
  // The condition is joined in as plain text, so it must stay fixed SQL from the derived
  // constructors. The left joins keep an invoice whose customer, type or pay method has no row.
  // Due is worked out here: Net_cost 100.00 with Amount 30.00 gives 70.00.
  return "SELECT Trans_a.Trans_type, Trans_a.Trans_date, Trans_a.Store_id, Trans_a.Vendor_ID, "
         "LTType.Name_a AS TransNameA, LTType.Name_e AS TransNameE, Trans_a.Trans_id, Trans_a.Cust_id, "
         "Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code, Trans_a.Net_cost, "
         "(Trans_a.Net_cost - Trans_a.Amount) AS Due, Trans_a.Deleted, Trans_a.User_id, Trans_a.Pay_Method_no, "
         "Payment_methods.name_a, Payment_methods.name_e "
         "FROM Trans_a LEFT JOIN LTType ON Trans_a.Trans_type = LTType.Item_id "
         "LEFT JOIN Customers ON Trans_a.Cust_id = Customers.Cust_id "
         "LEFT JOIN Payment_methods ON Payment_methods.id = Trans_a.Pay_Method_no WHERE " +
         condition + " ORDER BY Trans_a.Store_id, Trans_a.Trans_date, Trans_a.Trans_type, Trans_a.Trans_id";
}

// Combinations with Shift, Ctrl or Alt are left unhandled, so they keep whatever other meaning
// they have.
bool plainKey(const ui::KeyEvent& k) { return !k.shift && !k.ctrl && !k.alt; }

// The list of this session with this id, for the user who was asked only.
template <class F>
std::function<void(std::function<void(F&)>)> later(F& self) {
  // Keeps the form's id instead of a reference, because the list may be gone when the answer
  // comes. The form is then looked up in the current session, and the answer is dropped without a
  // message if the user has changed or the form is missing, of another type or closed.
  const std::string formId = self.id();
  const TAskedBy asker;
  return [formId, asker](std::function<void(F&)> fn) {
    if (!asker.StillAsked()) return;
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<F*>(s->formById(formId)) : nullptr;
    if (f && !f->closed()) fn(*f);
  };
}

}  // namespace

// Builds the controls and hooks the events only. Listed is pure virtual at this level, so no
// filter may run in here; reading the rows waits for OnCreate.
TSalesDueList::TSalesDueList(const std::string& name, ui::BiStr caption, std::string condition)
    : Fx("Fx", name), condition_(std::move(condition)) {
  setName(name);
  Caption = std::move(caption);
  Width = 760;
  Height = 460;
  KeyPreview = true;

  auto& top = add<ui::Panel>("pnlFilter");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Row;
  top.Gap = 4;
  top.Padding = 6;
  add<ui::Label>("lblCust", &top).Caption = ui::BiStr("العميل", "Customer");
  xCust_Code_ = &add<ui::Edit>("xCust_Code", &top);
  xCust_Code_->Width = 100;
  // Nothing can be typed here: a customer is chosen with the button or Space and cleared with
  // Delete or Backspace, so the text follows cust_.
  xCust_Code_->ReadOnly = true;
  xCust_Code_->SideButton = true;
  xCust_Code_->Keys = {" ", "Delete", "Backspace"};
  xCust_Code_->OnButtonClick = [this] { PickCustomer(); };
  xCust_Code_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (!plainKey(k)) return;
    if (k.key == " ") {
      k.handled = true;
      PickCustomer();
    } else if (k.key == "Delete" || k.key == "Backspace") {
      k.handled = true;
      ChooseCustomer(-1);
    }
  };
  xCustName_ = &add<ui::Edit>("xCustName", &top);
  xCustName_->Width = 220;
  xCustName_->ReadOnly = true;
  add<ui::Label>("lblDate", &top).Caption = ui::BiStr("التاريخ", "Date");
  xTrans_date_ = &add<ui::Edit>("xTrans_date", &top);
  xTrans_date_->Width = 110;
  // The box reports the date as the integer that Listed compares with Trans_date; 0 in date_ means
  // no date filter.
  BindDateBox(*xTrans_date_, [this](int date) {
    date_ = date;
    applyFilter();
  });

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btnOk", &bar);
  ok.setCaption("موافق", "Ok");
  ok.Glyph = "ok";
  ok.OnClick = [this] { Ok(); };
  auto& browse = add<ui::Button>("btnbrowseInv", &bar);
  browse.setCaption("عرض الأصناف", "Browse");
  browse.Glyph = "search";
  browse.OnClick = [this] { BrowseLines(); };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.setCaption("إهمال", "Cancel");
  cancel.Glyph = "cancel";
  cancel.OnClick = [this] { Close(); };

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Cust_id", ui::BiStr("رقم العميل", "Cust Id"), 60).Visible = false;
  G_->addColumn("Cust_Code", ui::BiStr("كود العميل", "Cust Code"), 90);
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Inv. no."), 80);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 100);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 100);
  // The pay method's name in the session's language.
  G_->addColumn(SessionIsRTL() ? "name_a" : "name_e", ui::BiStr("طريقة الدفع", "Pay Method"), 90);
  G_->Keys = {" "};
  G_->OnDblClick = [this] { Ok(); };
  G_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (plainKey(k) && k.key == " ") {
      k.handled = true;
      BrowseLines();
    }
  };
  // Enter does what the Ok button does and Escape what Cancel does. Space is not taken here, since
  // it means the picker in the code box and the lines in the grid.
  OnKeyDown = [this](ui::KeyEvent& k) {
    if (!plainKey(k)) return;
    if (k.key == "Enter") {
      k.handled = true;
      Ok();
    } else if (k.key == "Escape") {
      k.handled = true;
      Close();
    }
  };
  // Without a logged-in user the form closes itself before any row is read, which is why the
  // openers test closed() before Show.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (!DialogUserLoggedIn()) {
      Close();
      return;
    }
    openList();
  };
}

TSalesDueList::~TSalesDueList() {
  // The grid points at the dataset owned by db_, so it is detached before the members are
  // destroyed.
  if (G_) G_->setDataSource(nullptr);
}

// The dataset is prepared in a local pointer and reaches db_ and the grid only after it has
// opened. If reading fails, the reason is shown and db_ stays null; Ok, BrowseLines and
// applyFilter then do nothing.
void TSalesDueList::openList() {
  Tx11AdoConnection* conn = SessionConn();
  auto ds = std::make_unique<db::Dataset>(conn ? conn->Db() : nullptr);
  ds->Name = "dbq";
  ds->ReadOnly = true;
  ds->setCommandText(listSql(condition_));
  ds->AddCalcField("Trans_datestr", db::FieldType::Text, 20);
  ds->OnCalcFields = [](db::Dataset& d) {
    const int date = FieldInt(d.FieldByName("Trans_date"));
    d.FieldByName("Trans_datestr").setAsString(date == 0 ? std::string() : SessionDateText(date));
  };
  // An invoice without a customer reaches Listed as -1, the same number that means "no customer
  // chosen", so each Listed has to treat the two apart. Capturing this is fine because the form
  // owns the dataset.
  ds->setFilter([this](db::Dataset& d) {
    const db::Field& c = d.FieldByName("Cust_id");
    return Listed(c.IsNull() ? -1 : static_cast<int>(c.AsInteger()), static_cast<int>(d.FieldByName("Trans_date").AsInteger()));
  });
  try {
    // A missing connection and a refused Begin are turned into exceptions, so they end in the same
    // ShowFailure as an error from Open.
    if (!ds->connection())
      throw std::runtime_error(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    // Every invoice still to be paid, of every store: a big pharmacy's hundred thousand
    // take longer to read than a key press may wait.
    db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
    // Read without the write lock: every till saves while the list reads.
    db::LongRead read;
    if (!read.Begin(ds->connection()))
      throw std::runtime_error(ui::DatabaseReadFailureText(ds->connection()->lastError(), {}));
    ds->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e);
    return;
  }
  db::ShowAsMoney(*ds, {"Net_cost", "Due", "Amount", "TaxAmount"});
  db_ = std::move(ds);
  G_->setDataSource(db_.get());
}

void TSalesDueList::applyFilter() {
  if (!db_) return;
  // Listed reads cust_ and date_, whose changes the dataset cannot notice; switching the filter
  // off and on makes it test the rows again.
  db_->setFiltered(false);
  db_->setFiltered(true);
}

void TSalesDueList::ChooseCustomer(int Cust_id) {
  // Any negative id is kept as -1. The texts are cleared before the lookup, so an id that is not
  // found leaves both boxes empty while the filter still uses it.
  cust_ = Cust_id < 0 ? -1 : Cust_id;
  xCust_Code_->Text.clear();
  xCustName_->Text.clear();
  if (cust_ >= 0) {
    Tx11AdoConnection* conn = SessionConn();
    const db::QueryResult r =
        conn && conn->Db() ? conn->Db()->query("SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = ?",
                                               {cust_})
                           : db::QueryResult{};
    if (r && !r.empty()) {
      xCust_Code_->Text = r.rows[0][0].AsString();
      // The index follows the SELECT: 1 is Cust_name, 2 is Cust_nameE.
      xCustName_->Text = r.rows[0][SessionIsRTL() ? 1 : 2].AsString();
    }
  }
  applyFilter();
}

// A date of 0 skips the calendar test and clears the filter. The box is updated before the rows
// are tested again.
void TSalesDueList::ChooseDate(int Trans_date) {
  // Dates are kept Gregorian: a Hijri day is the Gregorian day it falls on.
  date_ = Trans_date > 0 && IsHijriDateInt(Trans_date) ? ConvertCalendarInt(Trans_date) : Trans_date;
  SetDateBoxDate(*xTrans_date_, date_);
  applyFilter();
}

void TSalesDueList::PickCustomer() {
  // The picker answers -1 when nothing was picked, and the present filter then stays as it is;
  // clearing it is left to Delete and Backspace.
  auto again = later(*this);
  ShowSalesCustomerPicker([again](int cust) {
    if (cust == -1) return;
    again([cust](TSalesDueList& f) { f.ChooseCustomer(cust); });
  });
}

// Reads the current row without testing db_, so callers must first make sure that the list is open
// and not empty, as Ok and BrowseLines do.
int TSalesDueList::intOf(const char* field) const {
  return FieldInt(db_->FieldByName(field));
}

Currency TSalesDueList::moneyOf(const char* field) const {
  return FieldMoney(db_->FieldByName(field));
}

void TSalesDueList::BrowseLines() {
  if (!db_ || db_->IsEmpty()) return;
  // The list covers every store, so the store goes along with the type and number.
  ShowInvoiceDetails(intOf("Trans_type"), intOf("Trans_id"), intOf("Store_id"));
}

void TSalesDueList::Ok() {
  // Settle relies on this test: it reads the current row without checking again.
  if (!db_ || db_->IsEmpty() || intOf("Trans_id") == 0) return;
  Settle();
}

// ---------------------------------------------------------------------------------------

TNotPaiedSalesForm::TNotPaiedSalesForm()
    : TSalesDueList("NotPaiedSalesForm", ui::BiStr("الفواتير الغير مدفوعة مبيعات", "Not paied sales invoices"),
                    "(Trans_a.Trans_type = 7) AND (Trans_a.Amount < Trans_a.Net_cost) AND (Trans_a.Deleted = 0) "
                    "AND (Trans_a.Postponed = 0)") {}

bool TNotPaiedSalesForm::Listed(int cust, int date) const {
  const int chosen = ChosenCustomer(), day = ChosenDate();
  // Without a chosen customer or date every row passes. With a date alone, rows without a customer
  // drop out: on the chosen day a row with cust -1 is hidden, one with cust 0 is shown.
  if (chosen < 0) return day == 0 || (cust >= 0 && date == day);
  return cust == chosen && (day == 0 || date == day);
}

void TNotPaiedSalesForm::Settle() {
  // The row is read into locals before the list closes. The due is the one computed when the list
  // was read.
  const int cust = intOf("Cust_id"), id = intOf("Trans_id"), type = intOf("Trans_type");
  const Currency due = moneyOf("Due");
  ShowCustPayForDue(cust, id, type, due);
  Close();
}

TPostPonedSalesForm::TPostPonedSalesForm()
    : TSalesDueList("PostPonedSalesForm", ui::BiStr("الفواتير المؤجلة مبيعات", "Postponed sales invoices"),
                    "(Trans_a.Trans_type IN (7, 11)) AND (Trans_a.Amount < Trans_a.Net_cost) AND "
                    "(Trans_a.Deleted = 0) AND (Trans_a.Pay_Method_no = 1) AND (Trans_a.Postponed <> 0)") {
  Fx.SetItems({
      {2, "هذه الفاتورة مؤجلة. سيتم إلغاء التأجيل ثم التحصيل.",
       "This invoice is postponed.Postponed will be canceled then make collect."},
      {3, "لا يمكن تحويل هذه الفاتورة المؤجلة إلى فاتورة عادية لأن رصيد بعض أصنافها سيصبح أقل من الصفر.",
       "This postponed bill not allowed to convert to normal bill   as there is items its ledger will be less than zero ."},
  });
}

bool TPostPonedSalesForm::Listed(int cust, int date) const {
  const int chosen = ChosenCustomer(), day = ChosenDate();
  // Unlike the unpaid list, 0 counts as no customer here, both as the choice and in a row: with a
  // date alone, a row with cust 0 on that day is hidden.
  if (chosen <= 0) return day == 0 || (cust > 0 && date == day);
  return cust == chosen && (day == 0 || date == day);
}

void TPostPonedSalesForm::Settle() {
  TPostponedInvoice inv;
  inv.Trans_type = intOf("Trans_type");
  inv.Trans_id = intOf("Trans_id");
  inv.Store_id = intOf("Store_id");
  // A missing customer is handed on as -1, the number the filter uses for it too.
  inv.Cust_id = Rows()->FieldByName("Cust_id").IsNull() ? -1 : intOf("Cust_id");
  inv.Trans_date = intOf("Trans_date");
  inv.Net_cost = moneyOf("Net_cost");
  inv.Due = moneyOf("Due");
  // Fx belongs to this form, which may be gone when the answer comes, so the text is copied now
  // and captured by value.
  const std::string noStock = Fx.GetItem(3);
  const TAskedBy asker;
  // The answer acts on the row as it was now, also after the list has closed; the receipt
  // opens only once the invoice is no longer postponed.
  ui::Confirm(Fx.GetItem(2), [inv, noStock, asker](int answer) {
    // Any answer but Yes, or another user by then, leaves the invoice postponed.
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    TakeBackFromPostponement(inv, noStock, nullptr);
    // Type 7 is passed whatever the row's type was, because an invoice listed as 11 counts as an
    // ordinary sale once it is taken back.
    ShowCustPayForDue(inv.Cust_id, inv.Trans_id, 7, inv.Due);
  });
  Close();
}

// ---------------------------------------------------------------------------------------

void OpenNotPaidSalesList() {
  if (!CheckBranchSelected() || !CheckOpenPermission(kScreenKey)) return;
  if (BringFormToFront("NotPaiedSalesForm")) return;
  TNotPaiedSalesForm& f = ui::FormInstance<TNotPaiedSalesForm>();
  // A form that closed itself while being created is not shown.
  if (!f.closed()) f.Show();
}

void OpenPostponedSalesList() {
  if (BringFormToFront("PostPonedSalesForm")) return;
  if (!CheckOpenPermission(kScreenKey)) return;
  TPostPonedSalesForm& f = ui::FormInstance<TPostPonedSalesForm>();
  if (!f.closed()) f.Show();
}

void RegisterSalesDueLists() {
  // The lists are opened through these names, so renaming one breaks whatever runs it by name.
  RegisterProc("SelectNotPaiedSalesInvoice", [] { OpenNotPaidSalesList(); });
  RegisterProc("SelectPostponedSalesInvoice", [] { OpenPostponedSalesList(); });
  RegisterScreen(kScreenKey, "Not paied Sales bill ", "الفواتير الغير مدفوعة مبيعات");
}
