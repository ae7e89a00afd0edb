/*
 * Lists customers in a modal picker and hands the chosen row back. TakeResult copies the current
 * row into the Sel fields, which the callback given to SelectCust then reads from the picker it
 * receives.
 */
#include "masters/CustPicker.h"

#include "masters/CustEdit.h"
#include "platform/db/Dataset.h"

TUniFormSelectCust::TUniFormSelectCust()
    : TMasterPicker("UniFormSelectCust", ui::BiStr("اختيار عميل", "Select Customer"), "xCustName") {
  Table = {"Customers", "Cust_id", "Cust_Code", "Cust_name", "Cust_nameE", "Is_active"};
  Msg1.SetItems({{1, "Select * From Customers", "Select * From Customers"}});
  Fx.SetItems({{1, "لا توجد سجلات.", "No records."}, {3, "الاسم", "Name"}});
  NoRecordsMsg = 1;
  FindMsg = 3;
  HasRefresh = true;
  UsesKeys = true;
  OnAdd = [] { OpenCustEdit(); };
  AddColumn("Cust_Code", ui::BiStr("كود العميل", "Cust Code"), 100);
  AddColumn("Cust_name", ui::BiStr("اسم العميل", "Cust Name"), 300);
  FinishLayout();
}

void TUniFormSelectCust::TakeResult() {
  SelCust_id = static_cast<int>(db_->FieldByName("Cust_id").AsInteger());
  SelCust_name = db_->FieldByName("Cust_name").AsString();
  SelCust_nameE = db_->FieldByName("Cust_nameE").AsString();
}

void SelectCust(std::function<void(TUniFormSelectCust&, int)> onResult, bool activeOnly) {
  masters::ShowMasterPicker<TUniFormSelectCust>(std::move(onResult),
                                                [activeOnly](TUniFormSelectCust& p) { p.OnlyActive = activeOnly; });
}

TUniFormSelectCust& GetSelectCustForm() {
  auto& p = ui::FormInstance<TUniFormSelectCust>();
  // The session's instance may still be limited to active customers by an earlier SelectCust. Only
  // then is the limit lifted and the list read again; a closed picker is returned as it is.
  if (p.OnlyActive && !p.closed()) {
    p.OnlyActive = false;
    p.LoadList(false);
  }
  return p;
}
