/*
 * Shows purchase invoices with the amount still due and hands the chosen number to a callback.
 * ShowSelectVendorInvoice clears the last choice, sets the condition, loads the list and opens the
 * window, in that order, because LoadList joins the statement with whatever Criteria holds at that
 * moment.
 */
#include "purchasing/VendorInvoicePicker.h"

#include <utility>

#include "frame/security/AskedBy.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"

namespace {

const char* const kInvoicesSql =
    "Select\n"
    "    Trans_id,\n"
    "    Trans_date,\n"
    "    Net_cost,\n"
    "    COALESCE(Net_cost, 0) - COALESCE(Amount, 0) As Due\n"
    "\n"
    "From\n"
    "    Trans_a";

}  // namespace

TUniFormVendorInvoice::TUniFormVendorInvoice() : TRowPicker("UniFormVendorInvoice", true, "إهمال [Pause]") {
  Caption = ui::BiStr("");
  MinWidth = 295;
  MinHeight = 200;
  // The statement reads Trans_date, but the grid shows TransDate, a text field named here for the
  // base picker.
  DateSource_ = "Trans_date";
  DateText_ = "TransDate";
  EmptyIsError_ = true;
  Fx.SetItems({{1, "لاتوجد سجلات.", "No records."}});
  Msg1.SetItems({{1, kInvoicesSql, kInvoicesSql}});
  G_->addColumn("Trans_id", ui::BiStr("رقم الفاتورة", "Inv. no."), 80);
  G_->addColumn("TransDate", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Net_cost", ui::BiStr("القيمة", "Cost"), 100);
  G_->addColumn("Due", ui::BiStr("المستحق", "Due"), 100);
}

void TUniFormVendorInvoice::SetCriteria(const std::string& criteria) {
  // The parentheses keep an Or inside the caller's condition from bypassing the type test.
  // "Vendor_id=7" becomes " where (Vendor_id=7) And (Trans_type = 5) order by Trans_id".
  if (!criteria.empty())
    Criteria = " where (" + criteria + ") And (Trans_type = 5) order by Trans_id";
  else
    Criteria = " where  (Trans_type = 5) AND (Postponed=0) order by Trans_id";
}

void TUniFormVendorInvoice::LoadList() { TRowPicker::LoadList(Msg1.GetStrE(1) + Criteria); }

void TUniFormVendorInvoice::takeResult() {
  SelTrans_id = db_ && !db_->IsEmpty() ? static_cast<int>(db_->FieldByName("Trans_id").AsInteger()) : 0;
}

void ShowSelectVendorInvoice(TPickerCallback<TUniFormVendorInvoice> OnResult, const std::string& Criteria) {
  auto& f = ui::FormInstance<TUniFormVendorInvoice>();
  if (f.closed()) return;
  // A number left from the last showing must not pass for a new choice.
  f.SelTrans_id = 0;
  f.SetCriteria(Criteria);
  f.LoadList();
  TUniFormVendorInvoice* form = &f;
  const TAskedBy asker;
  f.ShowModal([form, asker, cb = std::move(OnResult)](int result) {
    if (cb && asker.StillAsked()) cb(*form, result);
  });
}
