/*
 * Searches the current store's vendor documents and hands back the number of the chosen one. Every
 * change of vendor, date or vendor invoice number ends in rebuildFilter, which builds a new
 * parameterised statement, opens it in a new dataset and only then swaps that dataset into the
 * grid. Choose stores the current row's number and closes the form, after which the callback given
 * to ShowSearchVendorInvoice reads it. The vendor picker is one function for the whole program, so
 * a mutex guards it.
 */
#include "purchasing/VendorBillSearch.h"

#include <exception>
#include <mutex>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/routines/Criteria.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/security/AskedBy.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/InvoiceDetails.h"

namespace {

// Has no condition of its own: rebuildFilter appends the where clause and the order. An unpaid
// document with a null Amount still gets a Due: a Net_cost of 100 gives 100, not null.
const char* const kListSql =
    "Select Vendor_id, Trans_id, Trans_date, Net_cost, COALESCE(Net_cost, 0) - COALESCE(Amount, 0) As Due, "
    "Trans_type, Store_id, Vendor_Inv_ID From Trans_a";

std::mutex pickerMutex;
// A static inside a function is built on first use, so a picker can be installed at program start
// whatever the order in which other statics are set up. Callers hold pickerMutex while they touch
// it.
TBillSearchVendorPicker& vendorPicker() {
  static TBillSearchVendorPicker picker;
  return picker;
}

// Combinations with Shift, Ctrl or Alt are left to the default handling.
bool plainKey(const ui::KeyEvent& k) { return !k.shift && !k.ctrl && !k.alt; }

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The form of this session with this id, for the user who was asked only.
std::function<void(std::function<void(TSelectVendorInvoice&)>)> later(TSelectVendorInvoice& self) {
  // Keeps the form's id instead of a reference, because the form may be closed or gone when the
  // answer arrives. The id is looked up again at that moment, and the call is dropped if the form
  // is missing or closed.
  const std::string formId = self.id();
  const TAskedBy asker;
  return [formId, asker](std::function<void(TSelectVendorInvoice&)> fn) {
    if (!asker.StillAsked()) return;
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<TSelectVendorInvoice*>(s->formById(formId)) : nullptr;
    if (f && !f->closed()) fn(*f);
  };
}

}  // namespace

void SetBillSearchVendorPicker(TBillSearchVendorPicker Picker) {
  std::lock_guard lk(pickerMutex);
  vendorPicker() = std::move(Picker);
}

TSelectVendorInvoice::TSelectVendorInvoice() : Fx("Fx", "SelectVendorInvoice"), Msg1("Msg1", "SelectVendorInvoice") {
  setName("SelectVendorInvoice");
  Caption = ui::BiStr("بحث فواتير المورد", "Search Vendor Bill");
  Width = 760;
  Height = 460;
  KeyPreview = true;
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  Msg1.SetItems({{1, kListSql, kListSql}});

  auto& top = add<ui::Panel>("pnlCriteria");
  top.Alignment = ui::Align::Top;
  top.ChildLayout = ui::Layout::Grid;
  top.Columns = 4;
  top.Gap = 4;
  top.Padding = 6;
  auto label = [&](const std::string& name, ui::BiStr caption) { add<ui::Label>(name, &top).Caption = caption; };

  label("lblVendor", {"المورد", "Vendor"});
  auto& vendorRow = add<ui::Panel>("pnlVendor", &top);
  vendorRow.ChildLayout = ui::Layout::Row;
  vendorRow.Gap = 4;
  edVendor_id_ = &add<ui::Edit>("edVendor_id", &vendorRow);
  edVendor_id_->Visible = false;
  // This hidden box holds the vendor number that VendorNo reads. The visible code and name boxes
  // are only filled from it, so -1 here is what "no vendor" means for the filter.
  edVendor_id_->Text = "-1";
  edVendorCode_ = &add<ui::Edit>("edVendorCode", &vendorRow);
  edVendorCode_->Width = 100;
  edVendorCode_->SideButton = true;
  edVendorCode_->Keys = {" ", "Delete", "Backspace"};
  edVendorCode_->OnButtonClick = [this] { PickVendor(); };
  edVendorCode_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (!plainKey(k)) return;
    if (k.key == " ") {
      k.handled = true;
      PickVendor();
    } else if (k.key == "Delete" || k.key == "Backspace") {
      k.handled = true;
      SetVendor(-1);
    }
  };
  // Filled by the picker only: what is typed goes back to the chosen vendor's code.
  edVendorCode_->OnChange = [this] { SetVendor(VendorNo()); };
  edVendorName_ = &add<ui::Edit>("edVendorName", &vendorRow);
  edVendorName_->ReadOnly = true;
  edVendorName_->Width = 220;

  label("lblDate", {"التاريخ", "Date"});
  edDate_ = &add<ui::Edit>("edDate", &top);
  edDate_->Width = 110;
  BindDateBox(*edDate_, [this](int date) {
    // A stored 0 leaves the date out of the filter.
    searchDate_ = date;
    rebuildFilter();
  });

  label("lblVendorInvNo", {"رقم فاتورة المورد", "vendor Inv. No."});
  edVendorInvNo_ = &add<ui::Edit>("edVendorInvNo", &top);
  edVendorInvNo_->Width = 110;
  edVendorInvNo_->Filter = ui::KeyFilter::Digits;
  edVendorInvNo_->ChangeEvents = true;
  edVendorInvNo_->OnChange = [this] { SetVendorInvNo(edVendorInvNo_->Text); };

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btnOk", &bar);
  ok.setCaption("موافق", "Ok");
  ok.Glyph = "ok";
  ok.OnClick = [this] { Choose(); };
  auto& browse = add<ui::Button>("btnBrowse", &bar);
  browse.setCaption("عرض الأصناف", "Browse");
  browse.Glyph = "search";
  browse.OnClick = [this] { BrowseLines(); };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.setCaption("إهمال", "Cancel");
  cancel.Glyph = "cancel";
  cancel.Cancel = true;
  cancel.ModalResult = ui::mrCancel;

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Inv. no."), 80);
  G_->addColumn("Vendor_Code", ui::BiStr("رقم المورد", "Vendor Code"), 90);
  G_->addColumn("Trans_date", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 100);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 100);
  G_->addColumn("Vendor_Inv_ID", ui::BiStr("رقم فاتورة المورد", "Vendor Inv. No."), 110);
  G_->addColumn("Vendor_id", ui::BiStr("رقم المورد", "Vendor Id"), 60).Visible = false;
  G_->Keys = {" "};
  G_->OnDblClick = [this] { Choose(); };
  G_->OnKeyDown = [this](ui::KeyEvent& k) {
    if (!plainKey(k)) return;
    if (k.key == " ") {
      k.handled = true;
      BrowseLines();
    } else if (k.key == "Enter") {
      k.handled = true;
      Choose();
    } else if (k.key == "Escape") {
      k.handled = true;
      // The result is set before Close, so the form ends as cancelled and Choose is not run.
      ModalResult = ui::mrCancel;
      Close();
    }
  };

  // The first rebuildFilter runs with no criteria, so it opens an empty result that still gives
  // the grid its columns. Without a logged-in user the form closes itself here, which is why
  // ShowSearchVendorInvoice tests closed() before showing it.
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (!DialogUserLoggedIn()) {
      Close();
      return;
    }
    rebuildFilter();
    edVendorCode_->SetFocus();
  };
}

TSelectVendorInvoice::~TSelectVendorInvoice() {
  // Members are destroyed before the base part of the form, so db_ would go while the grid still
  // pointed at it. Detaching first prevents that.
  if (G_) G_->setDataSource(nullptr);
}

int TSelectVendorInvoice::VendorNo() const {
  const std::string t = Trim(edVendor_id_->Text);
  return t.empty() ? -1 : StrToIntDef0(t);
}

// Builds two texts side by side: filterText_ with the values written out for display, and criteria
// with placeholders for the database. For store 1, date 20240315 and vendor 7 the parameters are
// 1, 20240315, 7, in the order in which the conditions were added.
void TSelectVendorInvoice::rebuildFilter() {
  // The list holds the current store's documents of the criteria as the boxes hold them
  // now, read by an index on them: never the store's whole history.
  const TUniMainModule* m = UniMainModule();
  const int store = m ? m->CurStore_id : 0;
  const int date = searchDate_;
  const int vendor = VendorNo();
  const std::string invText = Trim(edVendorInvNo_->Text);
  const long long invNo = invText.empty() ? 0 : StrToIntDef0(invText);
  filterText_.clear();
  std::string criteria = "(Trans_a.Store_ID = ?)";
  db::Params params{store};
  // Adds the shown text, the condition and its value in one step, so the parameters can't fall out
  // of order with the placeholders.
  auto add = [&](const std::string& shown, const std::string& condition, db::Value value) {
    AddCriteria(shown, filterText_);
    AddCriteria(condition, criteria);
    params.push_back(std::move(value));
  };
  if (date != 0) add("Trans_date= " + std::to_string(date), "Trans_date = ?", date);
  // Zero counts as a criterion, because the general vendor has that number; only a negative number
  // means that no vendor was chosen.
  if (vendor >= 0) add(" Vendor_ID= " + std::to_string(vendor) + " ", "Vendor_ID = ?", vendor);
  // The column is a floating one: the number is bound as one, so its index finds it.
  if (invNo > 0)
    add(" Vendor_Inv_ID= " + std::to_string(invNo) + " ", "Vendor_Inv_ID = ?", static_cast<double>(invNo));
  if (filterText_.empty()) {
    // Without a criterion the list is empty: only its columns are read.
    criteria = "1 = 0";
    // The condition "1 = 0" has no placeholder, so the store's value must go too.
    params.clear();
  } else if (vendor < 0) {
    // Only documents that name a vendor (the general one is 0): a sale names none, a sales
    // return -1.
    AddCriteria("Vendor_ID >= 0", criteria);
  }
  const std::string sql = Msg1.GetStrE(1) + " where " + criteria + " Order By Trans_type, Trans_id";
  Tx11AdoConnection* conn = SessionConn();
  // The new dataset stays local until it has opened. When opening fails, the method returns early
  // and the grid keeps the previous list.
  auto ds = std::make_unique<db::Dataset>(conn ? conn->Db() : nullptr);
  ds->Name = "db_";
  ds->ReadOnly = true;
  ds->setCommandText(sql);
  ds->setParams(std::move(params));
  ds->AddCalcField("Vendor_Code", db::FieldType::Text, 15);  // the column is shown, never filled
  try {
    // Thrown inside the try, so a missing connection is reported through the same ShowFailure call
    // as a failed statement.
    if (!ds->connection())
      throw std::runtime_error(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
    ds->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e, sql);
    return;
  }
  // The grid must move to the new dataset first: the assignment to db_ below destroys the old one.
  G_->setDataSource(ds.get());
  db_ = std::move(ds);
}

// Any negative number is stored as -1. The code and name are cleared before the lookup, so an
// unknown number leaves both boxes blank while the number itself still filters the list.
void TSelectVendorInvoice::SetVendor(int Vendor_id) {
  edVendor_id_->Text = std::to_string(Vendor_id < 0 ? -1 : Vendor_id);
  edVendorCode_->Text.clear();
  edVendorName_->Text.clear();
  if (Vendor_id >= 0) {
    if (Tx11AdoConnection* conn = SessionConn()) {
      std::vector<db::Value> row(3);
      if (conn->DLookup("Select Vendor_Code, Vendor_name, Vendor_nameE From Vendors Where Vendor_id = ?", row,
                        {Vendor_id})) {
        edVendorCode_->Text = row[0].AsString();
        edVendorName_->Text = SessionIsRTL() ? row[1].AsString() : row[2].AsString();
      }
    }
  }
  rebuildFilter();
}

void TSelectVendorInvoice::SetSearchDate(int PickedDate) {
  // Zero, a negative number or an impossible date removes the criterion; the earlier date isn't
  // kept.
  if (PickedDate <= 0 || !IsValidDateInt(PickedDate)) {
    searchDate_ = 0;
    edDate_->Text.clear();
  } else {
    // Dates are stored Gregorian: a day picked in the Hijri calendar is that Gregorian day.
    searchDate_ = IsHijriDateInt(PickedDate) ? ConvertCalendarInt(PickedDate) : PickedDate;
    SetDateBoxDate(*edDate_, searchDate_);
  }
  rebuildFilter();
}

void TSelectVendorInvoice::SetVendorInvNo(const std::string& Digits) {
  // Text set by code passes through the box's accept, as the box's own change handler also calls
  // this method.
  edVendorInvNo_->Text = edVendorInvNo_->accept(Digits);
  rebuildFilter();
}

void TSelectVendorInvoice::PickVendor() {
  TBillSearchVendorPicker picker;
  {
    // The function is copied under the lock and called after it is released, so the mutex isn't
    // held while the picker runs and other sessions aren't kept waiting.
    std::lock_guard lk(pickerMutex);
    picker = vendorPicker();
  }
  if (!picker) return;
  auto onForm = later(*this);
  picker([onForm](int vendor) {
    // Here -1 means that nothing was picked, so the current vendor stays. Clearing the vendor is
    // done with Delete or Backspace instead.
    if (vendor == -1) return;
    onForm([vendor](TSelectVendorInvoice& f) { f.SetVendor(vendor); });
  });
}

void TSelectVendorInvoice::BrowseLines() {
  if (!db_ || db_->IsEmpty()) return;
  // Type, number and store together name the document whose lines are shown.
  ShowInvoiceDetails(static_cast<int>(db_->FieldByName("Trans_type").AsInteger()),
                     static_cast<int>(db_->FieldByName("Trans_id").AsInteger()),
                     static_cast<int>(db_->FieldByName("Store_id").AsInteger()));
}

// On an empty list this still closes with mrOk and leaves SelTrans_id at 0, so a caller must test
// the number as well as the modal result.
void TSelectVendorInvoice::Choose() {
  SelTrans_id = db_ && !db_->IsEmpty() ? static_cast<int>(db_->FieldByName("Trans_id").AsInteger()) : 0;
  ModalResult = ui::mrOk;
  Close();
}

TSelectVendorInvoice& SearchVendorInvoiceForm() { return ui::FormInstance<TSelectVendorInvoice>(); }

void ShowSearchVendorInvoice(std::function<void(TSelectVendorInvoice& Form, int ModalResult)> Callback,
                             const std::string&) {
  TSelectVendorInvoice& f = SearchVendorInvoiceForm();
  if (f.closed()) return;
  TSelectVendorInvoice* form = &f;
  const TAskedBy asker;
  f.ShowModal([form, asker, cb = std::move(Callback)](int result) {
    if (cb && asker.StillAsked()) cb(*form, result);
  });
}
