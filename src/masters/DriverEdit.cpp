/*
 * Sets up the drivers screen on the shared person editor, which gets its table, texts and boxes
 * from the constructor.
 */
#include "masters/DriverEdit.h"

#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Memo.h"

namespace {
constexpr const char* kScreenKey = "Driver_Edit";
}

TDriverEdit::TDriverEdit()
    : TPersonEditor("DriverEdit", ui::BiStr("  السائقين", "  Drivers"),
                    {"Drivers", "Driver_id", "", "Driver_name", "", "Is_active"},
                    {.searchPrompt = {"اسم السائق", "Driver name"},
                     .badNumber = {"رقم السائق غير صحيح.", "Incorrect driver number."},
                     .numberTaken = {"رقم السائق مكرر.", "Duplicate driver number."}}) {
  // The opener and the registered screen use this same key, so all three have to change together.
  ScreenKey = kScreenKey;
  // A driver named by a row of Trans_a counts as in use. Another table that stores driver numbers
  // has to be added here to count too.
  UsedBy = {{"Trans_a", "Driver_id"}};
  ListPrintProc = "PrintRep427";
  Msg1.SetItems({{1, "Select * From Drivers Order By Driver_id;", "Select * From Drivers Order By Driver_id;"}});
  AddNumberAndName(ui::BiStr("رقم السائق", "Driver no."), 5, ui::BiStr("اسم السائق", "Driver name"));
  AddMemo("xRemarks", "Remarks", ui::BiStr("ملاحظات", "Remarks"));
  AddCheck("xIs_active", "Is_active", ui::BiStr("نشط", "Active"));
  FinishLayout();
}

void RegisterDriverEdit() {
  RegisterProc("DriverEdit", [] { masters::OpenMasterScreen<TDriverEdit>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Drivers list", "بيانات السائقين");
}
