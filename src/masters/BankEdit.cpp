/*
 * Sets up the bank editing screen and the bank picker, both described by the same Banks columns.
 * The constructors only configure their base classes with table, messages, searches and layout,
 * while the overrides add what is particular to banks. SaveRules settles the id and code of a
 * record and refuses bad or repeated values; TakeResult copies the chosen row into public fields
 * for the caller.
 */
#include "masters/BankEdit.h"

#include "foundation/library/FieldIsEmpty.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"

namespace {
constexpr const char* kScreenKey = "Bank_Edit";
}

TBankEdit::TBankEdit()
    : TPartyEditor("BankEdit", ui::BiStr("  بيانات بنك", "  Bank details"),
                   {"Banks", "Bank_id", "Bank_Code", "Bank_name", "Bank_nameE", "Is_active"}) {
  ScreenKey = kScreenKey;
  UsedBy = {{"Vouchers", "Bank_id"}};
  InUseMsg = 6;
  RequeryAfterSave = true;
  MoveToLastAfterCancel = true;
  PrintName = "PrintRep458";
  // The query is held as a message with one text per language, so both texts must stay the same.
  Msg1.SetItems({{1, "Select *  From Banks Order By Bank_id;", "Select *  From Banks Order By Bank_id;"}});
  Fx.SetItems({{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {2, "اسم البنك غير صحيح.", "Incorrect Bank name."},
               {3, "كود البنك غير صحيح.", "Incorrect bank code."},
               {4, "رقم مكرر.", "Duplicated record."},
               {5, "اسم البنك موجود في سجل آخر.", "Bank name already exists in another record."},
               {6, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {7, "سيتم حذف البنك كود (@).", "Attempt to delete bank code (@)."},
               {9, "كود البنك", "Bank Code"},
               {10, "اسم البنك", "Bank name"},
               {11, "كود البنك مكرر.", "Duplicated bank code."},
               {12, "لا يوجد كود للموظف", "There Is No Vendor Code"}});
  // The promptMsg numbers refer to the Fx texts above. The name search also gives the English
  // column.
  Searches = {{.caption = {"الكود", "Code"}, .promptMsg = 9, .columnA = "Bank_Code"},
              {.caption = {"الاسم", "Name"}, .promptMsg = 10, .columnA = "Bank_name", .columnE = "Bank_nameE"}};
  AskBeforeDelete(7, "Bank_Code");
  AddCodeAndNames(ui::BiStr("كود البنك", "Bank Code"), ui::BiStr("الاسم العربي", "Arabic  name "),
                  ui::BiStr("الاسم الانجليزي", "English name"));
  AddContactBoxes(ui::BiStr("الهاتف", "Phone"));
  AddAddressAndRemarks();
  FinishLayout();
  OnActivate = [this] {
    if (ui::Component* name = findComponent("xBank_name")) name->SetFocus();
  };
}

// The order matters: blanks are filled before the duplicate tests, so those tests see the values
// that will be saved.
void TBankEdit::SaveRules() {
  RequireName(2);
  if (F("Bank_id").AsInteger() < 0) RaiseError(Fx.GetItem(3), this);
  const bool inserting = Data().State() == db::DatasetState::Insert;
  // A new bank with no code takes its id now, because the code is copied from it: next id 12 gives
  // code "12". The id is then no longer 0, so the block at the end doesn't take another.
  if (inserting && FieldIsEmpty(F("Bank_Code"))) {
    TakeNextId();
    F("Bank_Code").setAsString(F("Bank_id").AsString());
  }
  RequireCodeOnEdit(12);
  RefuseDuplicate("Bank_Code", 11);
  // Comes before the Bank_name test so that a name filled in here is tested as well.
  FillNamePair();
  RefuseDuplicate("Bank_id", 4);
  RefuseDuplicate("Bank_name", 5, true);
  // Reached with id 0 when a code was typed for a new bank. With next id 12, code "A7" stays "A7",
  // while code "0" becomes "12".
  if (F("Bank_id").AsInteger() == 0) {
    TakeNextId();
    if (FieldAsTrimStr(F("Bank_Code")) == "0") {
      F("Bank_Code").setAsString(F("Bank_id").AsString());
      // The code given from the id meets the same test as a typed one.
      RefuseDuplicate("Bank_Code", 11);
    }
  }
}

TUniFormSelectBank::TUniFormSelectBank()
    : TMasterPicker("UniFormSelectBank", ui::BiStr("اختيار بنك", "Select Bank"), "xBankName") {
  Table = {"Banks", "Bank_id", "Bank_Code", "Bank_name", "Bank_nameE", "Is_active"};
  Msg1.SetItems({{1, "Select * From Banks", "Select * From Banks"}});
  Fx.SetItems({{7, "الاسم", "Name"}, {85, "لا توجد سجلات.", "No records."}});
  // Both numbers refer to the Fx texts just above.
  NoRecordsMsg = 85;
  FindMsg = 7;
  HasSort = true;
  UsesKeys = true;
  HideNameBox();
  AddColumn("Bank_Code", ui::BiStr("كود البنك", "Bank Code"), 100);
  AddColumn("Bank_name", ui::BiStr("اسم البنك", "Bank Name"), 300);
  FinishLayout();
}

// Copies the values out of the dataset's current row, so the caller can read them without touching
// the dataset.
void TUniFormSelectBank::TakeResult() {
  SelBank_id = static_cast<int>(db_->FieldByName("Bank_id").AsInteger());
  SelBank_name = db_->FieldByName("Bank_name").AsString();
  SelBank_nameE = db_->FieldByName("Bank_nameE").AsString();
}

void ShowSelectBank(std::function<void(TUniFormSelectBank&, int)> onResult, bool activeOnly) {
  // The lambda passes the caller's choice to the picker's OnlyActive; the column it concerns is
  // Is_active, the last name in Table.
  masters::ShowMasterPicker<TUniFormSelectBank>(std::move(onResult),
                                                [activeOnly](TUniFormSelectBank& p) { p.OnlyActive = activeOnly; });
}

void RegisterBankEdit() {
  RegisterProc("BankEdit", [] { masters::OpenMasterScreen<TBankEdit>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Bank's list", "قوائم البنوك");
}
