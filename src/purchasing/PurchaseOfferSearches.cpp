/*
 * Runs the searches for open price requests and open vendor offers, both built on a list with a
 * vendor box and a date box. showSearch takes the session's form, has OpenList clear the criteria
 * and load the rows, and then shows it modally. Each later change goes through SetVendor, SetDate
 * or the date box into vendor_ and date_, after which the derived applyFilter passes filterBy a
 * row test. On acceptance takeResult stores the current row's number in SelTrans_id, which the
 * callback reads from the form.
 */
#include "purchasing/PurchaseOfferSearches.h"

#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/DateBox.h"
#include "frame/security/AskedBy.h"
#include "frame/vouchers/VoucherScreen.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

const char* const kRequestsSql =
    "Select * From\n Purchase_a_REQ \n\nwhere\n( Purchase_a_REQ.Deleted=0) and (Purchase_a_REQ.Posted=0 )\n"
    "Order By Purchase_a_REQ.TranS_ID";

// The inner join supplies the vendor's names and leaves out offers whose vendor is not in Vendors.
const char* const kOffersSql =
    "Select Purchase_Offers_a.*, Vendors.Vendor_name, Vendors.Vendor_nameE\n"
    "From Purchase_Offers_a Inner Join Vendors On Purchase_Offers_a.Vendor_ID = Vendors.Vendor_id\n"
    "Where (Purchase_Offers_a.Deleted = 0) And (Purchase_Offers_a.Posted = 0)\n"
    "Order By Purchase_Offers_a.Trans_id";

int intOf(db::Dataset& d, const char* field) {
  return FieldInt(d.FieldByName(field));
}

// Opens the session's instance of F with its list read afresh.
template <class F>
void showSearch(TPickerCallback<F> callback) {
  auto& f = ui::FormInstance<F>();
  if (f.closed()) return;
  // The instance is reused within the session, so its criteria and rows are renewed before each
  // showing.
  f.OpenList();
  F* form = &f;
  const TAskedBy asker;
  f.ShowModal([form, asker, cb = std::move(callback)](int result) {
    // The result is dropped when the user who opened the search is no longer the one logged in, so
    // nothing is written on another user's behalf.
    if (cb && asker.StillAsked()) cb(*form, result);
  });
}

}  // namespace

TVendorDateList::TVendorDateList(const std::string& name, ui::BiStr caption) : TRowPicker(name, true, "إهمال [ESC]") {
  Caption = std::move(caption);
  // The grids show the text field, while the row filters compare the number in Trans_date.
  DateSource_ = "Trans_date";
  DateText_ = "Trans_datestr";
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  auto& p = add<ui::Panel>("pnlCriteria");
  p.Alignment = ui::Align::Top;
  p.Height = 64;
  add<ui::Label>("lblVendor", &p).Caption = ui::BiStr("المورد", "Vendor");
  edtVendor_Code_ = &add<ui::Edit>("xVendor_Code", &p);
  // No code can be typed here; the vendor changes through the keys handled below or a call to
  // SetVendor.
  edtVendor_Code_->ReadOnly = true;
  edtVendor_Code_->Keys = {" ", "Delete", "Backspace"};
  edtVendor_Code_->OnKeyDown = [this](ui::KeyEvent& k) {
    // Combinations such as Ctrl+Space are left unhandled for others to use.
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == " ") {
      k.handled = true;
      const auto& picker = VoucherPickers().Vendor;
      if (!picker) return;
      // The callback keeps the form's id and not its pointer, as the form may be gone when the
      // vendor arrives. The lookup then gives null and the choice is dropped.
      const std::string formId = id();
      picker([formId](int vendor) {
        if (vendor == -1) return;
        ui::Session* s = ui::Session::current();
        if (auto* f = s ? dynamic_cast<TVendorDateList*>(s->formById(formId)) : nullptr) f->SetVendor(vendor);
      });
    } else if (k.key == "Delete" || k.key == "Backspace") {
      k.handled = true;
      SetVendor(-1);
    }
  };
  lblVendorName_ = &add<ui::Label>("xVendorName", &p);
  add<ui::Label>("lblDate", &p).Caption = ui::BiStr("التاريخ", "Date");
  edtTrans_date_ = &add<ui::Edit>("xTrans_date", &p);
  edtTrans_date_->Width = 110;
  BindDateBox(*edtTrans_date_, [this](int date) {
    date_ = date;
    applyFilter();
  });
}

// Resets the fields directly, since SetVendor and SetDate would each run applyFilter on the old
// rows. It needs Msg1 entry 1, which the derived constructor fills, so it cannot be called from
// the base constructor.
void TVendorDateList::OpenList() {
  SelTrans_id = 0;
  vendor_ = -1;
  date_ = 0;
  edtVendor_Code_->Text.clear();
  lblVendorName_->Caption = ui::BiStr("");
  edtTrans_date_->Text.clear();
  LoadList(Msg1.GetStrE(1), {});
}

void TVendorDateList::SetVendor(int Vendor_id) {
  vendor_ = Vendor_id;
  std::string code, name;
  Tx11AdoConnection* conn = SessionConn();
  if (vendor_ != -1 && conn && conn->Db()) {
    // A vendor that is not found, or a failed read, leaves the box blank, but vendor_ keeps the
    // number and still takes part in the filter.
    const auto r = conn->Db()->query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?",
                                     {vendor_});
    if (r && !r.empty()) {
      code = r.rows[0][0].AsString();
      name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
    }
  }
  edtVendor_Code_->Text = code;
  lblVendorName_->Caption = ui::BiStr(name);
  applyFilter();
}

// A date of 0 skips the conversion and stands for no date.
void TVendorDateList::SetDate(int Trans_date) {
  // Dates are kept Gregorian: a Hijri day is the Gregorian day it falls on.
  date_ = Trans_date > 0 && IsHijriDateInt(Trans_date) ? ConvertCalendarInt(Trans_date) : Trans_date;
  SetDateBoxDate(*edtTrans_date_, date_);
  applyFilter();
}

void TVendorDateList::filterBy(std::function<bool(db::Dataset&)> keep) {
  // The boxes can change before a list is loaded; there is nothing to filter then.
  if (!db_) return;
  if (!keep) {
    db_->setFiltered(false);
    return;
  }
  // The new test is in place before filtering is switched on, so the rows are not narrowed by an
  // older one.
  db_->setFilter(std::move(keep));
  db_->setFiltered(true);
}

void TVendorDateList::takeResult() {
  SelTrans_id = db_ && !db_->IsEmpty() ? intOf(*db_, "Trans_id") : 0;
}

// ---------------------------------------------------------------------------------------

TSearchPurchaseOffersRequest::TSearchPurchaseOffersRequest()
    : TVendorDateList("SearchPurchaseOffersRequest", {"بحث طلبات عروض أسعار مشتريات", "Search purchase offer request"}) {
  // Both language entries hold the same SQL, so the rows do not depend on the session's language.
  Msg1.SetItems({{1, kRequestsSql, kRequestsSql}});
  G_->addColumn("Trans_id", ui::BiStr("رقم طلب العرض", "Offer  Req. no."), 100);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 100);
}

void TSearchPurchaseOffersRequest::applyFilter() {
  // Requests carry no vendor: only the date narrows them, and only while no particular
  // vendor is chosen; any other choice leaves the list as it is.
  const int vendor = Vendor_id(), date = Trans_date();
  // Vendor 5 with any date, or vendor 0 without one, reaches neither branch. A list already
  // narrowed to 20240315 therefore stays so when vendor 5 is picked, and opens up again once both
  // boxes are cleared.
  if (vendor == -1 && date == 0) {
    filterBy(nullptr);
  } else if (vendor == -1 || (vendor == 0 && date != 0)) {
    filterBy([date](db::Dataset& d) { return intOf(d, "Trans_date") == date; });
  }
}

TSearchPurchaseOffers::TSearchPurchaseOffers()
    : TVendorDateList("SearchPurchaseOffers", {"بحث عروض أسعار مشتريات", "Search purchase Offer"}) {
  Msg1.SetItems({{1, kOffersSql, kOffersSql}});
  G_->addColumn("Trans_id", ui::BiStr("رقم العرض", "Offer no."), 90);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Vendor_name", ui::BiStr("المورد", "Vendor"), 220);
}

void TSearchPurchaseOffers::applyFilter() {
  const int vendor = Vendor_id(), date = Trans_date();
  filterBy([vendor, date](db::Dataset& d) {
    const int v = intOf(d, "Vendor_ID");
    // With no vendor chosen (-1), rows with vendor 0 or above stay and negative ones go. With
    // vendor 5 and date 20240315, an offer of vendor 5 dated 20240316 passes here and fails on the
    // date below.
    if (vendor == -1 ? v < 0 : v != vendor) return false;
    return date == 0 || intOf(d, "Trans_date") == date;
  });
}

void ShowSearchPurchaseOffersRequest(TPickerCallback<TSearchPurchaseOffersRequest> Callback) {
  showSearch<TSearchPurchaseOffersRequest>(std::move(Callback));
}

void ShowSearchPurchaseOffers(TPickerCallback<TSearchPurchaseOffers> Callback) {
  showSearch<TSearchPurchaseOffers>(std::move(Callback));
}
