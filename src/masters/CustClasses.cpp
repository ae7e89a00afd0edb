/*
 * Sets up a grid for editing customer discount classes and checks each row before it is saved. The
 * constructor describes the table, messages and columns to the base list editor, NewRowDefaults
 * starts a row with no discount, and SaveRules settles the id and validates the rest.
 */
#include "masters/CustClasses.h"

#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBGrid.h"

namespace {
constexpr const char* kScreenKey = "Cust_Classes";
}

TCustClasses::TCustClasses() : TListEditor("CustClasses", ui::BiStr("  خصومات العملاء", "  Customers' discounts")) {
  Table = {"Cust_class", "Class_id", "", "Name_a", "Name_e", ""};
  ScreenKey = kScreenKey;
  UsedBy = {{"Customers", "Class_id"}};
  InUseMsg = 4;
  Msg1.SetItems({{1, "Select * From Cust_class Order By Class_id;", "Select * From Cust_class Order By Class_id;"}});
  Fx.SetItems(
      {{1, "رقم السجل مكرر.", "Duplicated record number."},
       {2, "قيمة الخصم غير صحيحة.", "Incorrect discount value."},
       {3, "من فضلك أدخل الاسم العربي أو الإنجليزي.", "Please enter Arabic or English name."},
       {4, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."}});
  // The key filter limits typing only; SaveRules still checks the values.
  AddColumn("Class_id", ui::BiStr("#", "#"), 60).Filter = ui::KeyFilter::Number;
  AddColumn("Name_a", ui::BiStr("الاسم العربي", "arabic name"), 200);
  AddColumn("Name_e", ui::BiStr("الاسم الانجليزي", "English name"), 200);
  AddColumn("Disc", ui::BiStr("الخصم %", "Disc %"), 80).Filter = ui::KeyFilter::Number;
}

void TCustClasses::NewRowDefaults() { F("Disc").setAsInteger(0); }

// A negative id is replaced before the duplicate test, so -3 is never compared. A typed 5 is
// tested as it stands.
void TCustClasses::SaveRules() {
  // The user may type the id of a new class; one saved with 0 takes the next id.
  if (F("Class_id").AsInteger() < 0) TakeNextId();
  RefuseDuplicate("Class_id", 1);
  // Discounts are percentages from 0 to 100; 120 is refused with message 2.
  RefuseOutOfRange("Disc", 2, db::Currency(), true, db::Currency::fromInt(100));
  RequireName(3);
  // An id of 0 is replaced only after the discount and name have passed, so a refused row keeps
  // its 0.
  if (F("Class_id").AsInteger() == 0) TakeNextId();
  FillNamePair();
}

void RegisterCustClasses() {
  RegisterProc("CustClasses", [] { masters::OpenMasterScreen<TCustClasses>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Customers' discounts", "خصومات العملاء");
}
