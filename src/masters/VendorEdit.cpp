/*
 * Sets up the vendor editor and the vendor picker on top of shared frames, and registers the
 * screen and its print. The editor's constructor supplies table names, messages, searches and
 * delete clean-up, while SaveRules applies the frame's checks in a fixed order before a row is
 * stored. The picker copies the chosen vendor into its Sel fields for the callback, and its Add
 * button leads to the editor. Both work on the Vendors table.
 */
#include "masters/VendorEdit.h"

#include "frame/forms/FormSetup.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "masters/MasterPrints.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Session.h"

namespace {
// The screen, its opener and its registration all use this key; if one differed, rights would be
// looked up under another name than the registered one.
constexpr const char* kScreenKey = "Vendor_Edit";
}

TVendorEdit::TVendorEdit()
    : TPartyEditor("VendorEdit", ui::BiStr("  الموردين", "  Vendors"),
                   {"Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", "Is_active"}) {
  ScreenKey = kScreenKey;
  // Where its rows are used comes from the schema: the columns declared as naming them.
  InUseMsg = 6;
  GeneralRowMsg = 14;
  PrintName = "PrintVendorDetails";
  Msg1.SetItems({{1, "Select *  From Vendors ", "Select *  From Vendors "}});
  Fx.SetItems({{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {2, "اسم المورد غير صحيح.", "Incorrect vendor name."},
               {4, "رقم مكرر.", "Duplicated record."},
               {5, "اسم المورد موجود في سجل آخر.", "Vendor name already exists in another record."},
               {6, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {7, "سيتم حذف المورد كود (@).", "Attempt to delete vendor code (@)."},
               {9, "كود المورد", "Vendor Code"},
               {10, "اسم المورد", "Vendor name"},
               {11, "كود المورد مكرر.", "Duplicated Vendor code."},
               {12, "لا يوجد كود للموظف", "There Is No Vendor Code"},
               {14, "لا يمكنك تعديل أو حذف المورد العام.", "You can't edit or delete general customer."}});
  Searches = {{.caption = {"الكود", "Code"}, .promptMsg = 9, .columnA = "Vendor_Code"},
              {.caption = {"الاسم", "Name"}, .promptMsg = 10, .columnA = "Vendor_name", .columnE = "Vendor_nameE"}};
  AskBeforeDelete(7, "Vendor_Code");
  // The vendor's ledger rows are deleted, but its items stay and only lose their vendor. Both
  // statements bind the same vendor id.
  DeleteCleanup = [](const db::Value& id) {
    return std::vector<db::Statement>{{"Delete From Vendors_ledger Where Vendor_id = ?", {id}},
                                      {"Update Items Set Vendor_id = Null Where Vendor_id = ?", {id}}};
  };
  AddCodeAndNames(ui::BiStr("كود المورد", "Vendor Code"), ui::BiStr("الاسم العربي", "Arabic  name "),
                  ui::BiStr("الاسم الانجليزي", "English name"));
  AddContactBoxes(ui::BiStr("أرقام الهاتف", "Phone Numbers "));
  AddAddressAndRemarks();
  FinishLayout();
}

// The order matters. A row without a name is refused before a number is drawn, and the code is
// compared for duplicates only after CodeFromNewId may have replaced it.
void TVendorEdit::SaveRules() {
  RequireName(2);
  CodeFromNewId();
  RequireCodeOnEdit(12);
  RefuseDuplicate("Vendor_Code", 11);
  // This comes before the check on Vendor_name: with only the English name "North" typed,
  // Vendor_name becomes "North" and is then compared with the other vendors.
  FillNamePair();
  RefuseDuplicate("Vendor_id", 4);
  // The last argument makes this refusal an information message instead of an error.
  RefuseDuplicate("Vendor_name", 5, true);
  // Only a new vendor gets zero totals and its creating user; an edit leaves the stored figures
  // alone.
  if (Data().State() == db::DatasetState::Insert) {
    F("Debits").setAsInteger(0);
    F("Credits").setAsInteger(0);
    F("User_id").setAsInteger(SessionUserId());
  }
}

TUniFormSelectVendor::TUniFormSelectVendor()
    : TMasterPicker("UniFormSelectVendor", ui::BiStr("اختيار مورد", "Select Vendor"), "xvendorName") {
  Table = {"Vendors", "Vendor_id", "Vendor_Code", "Vendor_name", "Vendor_nameE", "Is_active"};
  Msg1.SetItems({{1, "Select * From Vendors", "Select * From Vendors"}});
  Fx.SetItems({{6, "بحث", "Find"}, {85, "لا توجد سجلات.", "No records."}});
  NoRecordsMsg = 85;
  FindMsg = 6;
  HasSort = true;
  HasRefresh = true;
  // Add opens the vendor editor's own form; nothing is inserted through the picker's rows.
  OnAdd = [] { ui::FormInstance<TVendorEdit>().Show(); };
  AddColumn("Vendor_Code", ui::BiStr("كود المورد", "Vendor Code"), 100);
  AddNameColumn(ui::BiStr("اسم المورد", "Vendor Name"), 300);
  FinishLayout();
}

void TUniFormSelectVendor::TakeResult() {
  SelVendor_id = static_cast<int>(db_->FieldByName("Vendor_id").AsInteger());
  SelVendor_Code = db_->FieldByName("Vendor_Code").AsString();
  SelVendor_name = db_->FieldByName("Vendor_name").AsString();
  SelVendor_nameE = db_->FieldByName("Vendor_nameE").AsString();
}

// Without a session, or without an open main form that has a size, the picker keeps the position
// it has.
void TUniFormSelectVendor::PlaceOverMainForm() {
  ui::Session* s = ui::Session::current();
  if (!s) return;
  for (ui::Form* f : s->forms())
    if (!f->closed() && f->name() == "MainForm" && f->Width > 0 && f->Height > 0) {
      PlaceForm(*this, f->Width, f->Height);
      return;
    }
}

void ShowSelectVendor(std::function<void(TUniFormSelectVendor&, int)> onResult, bool onlyActive) {
  // OnlyActive is assigned for true and false alike, so the list does not depend on a value left
  // in the picker by an earlier use.
  masters::ShowMasterPicker<TUniFormSelectVendor>(std::move(onResult), [onlyActive](TUniFormSelectVendor& p) {
    p.OnlyActive = onlyActive;
    p.PlaceOverMainForm();
  });
}

TUniFormSelectVendor& SelectVendorForm() {
  auto& p = ui::FormInstance<TUniFormSelectVendor>();
  // The position is worked out again on each call, so it follows the main form's present size.
  p.PlaceOverMainForm();
  return p;
}

void RegisterVendorEdit() {
  RegisterProc("VendorEdit", [] { masters::OpenMasterScreen<TVendorEdit>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Vendor's list", "قوائم الموردين");
  // The details print has a screen key of its own, apart from the key of the vendor screen.
  RegisterScreen("Rep418_VendorDetails", "Vendor details", "بيانات مورد");
  RegisterPrint("PrintVendorDetails", [](const db::Params& keys) { PrintVendorDetails(keys); });
}
