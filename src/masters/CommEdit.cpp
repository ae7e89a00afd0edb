/*
 * Sets up the screen for sales representatives on top of the shared person editor. The constructor
 * hands the base its table, texts and input boxes, and SavePersonRules adds range checks for the
 * fields that only this screen has.
 */
#include "masters/CommEdit.h"

#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/LookupCombo.h"

namespace {
constexpr const char* kScreenKey = "Comm_Edit";
}

TCommEdit::TCommEdit()
    : TPersonEditor("CommEdit", ui::BiStr("  مندوبين المبيعات", "  Commissaries"),
                    {"Commissary", "Comm_id", "", "Comm_name", "", "Is_active"},
                    {.searchPrompt = {"اسم المندوب", "Comm. name"},
                     .badNumber = {"رقم المندوب غير صحيح.", "Incorrect commissary number."},
                     .numberTaken = {"رقم المندوب مكرر.", "Duplicate commissary number."}}) {
  ScreenKey = kScreenKey;
  UsedBy = {{"Offers_a", "Comm_id"}, {"Trans_a", "Comm_id"}};
  ListPrintProc = "PrintRep405";
  // Added one by one to the list instead of replacing it with SetItems. SavePersonRules refers to
  // these numbers.
  Fx.Add(8, "قيمة [المبيعات المستهدفة] غير صحيحة.", "Incorrect [Amount].");
  Fx.Add(9, "قيمة [النسبة] غير صحيحة.", "Incorrect [Rate].");
  Fx.Add(10, "[نوع التعامل] غير صحيح.", "Incorrect [Deal type].");
  AddNumberAndName(ui::BiStr("رقم المندوب", "Commissary no. "), 4, ui::BiStr("الاسم", "Name "));
  AddEdit("xAmount", "Amount", ui::BiStr("المبيعات المستهدفة", "Target sales "), 14, ui::KeyFilter::Number);
  AddEdit("xRate", "Rate", ui::BiStr("النسبة %", "Rate percent "), 3, ui::KeyFilter::Number);
  AddLookup("xDeal_type", "Deal_type", ui::BiStr("نوع التعامل", "Deal type "),
            "Select Item_id,Name_a As NameA,Name_e As NameE  From   LDealType Order By Item_id;  ", "Item_id", "NameA",
            "NameE");
  AddCheck("xIs_active", "Is_active", ui::BiStr("نشط", "Active"));
  AddCheck("xCollect", "Collect", ui::BiStr("محصل", "Collector"));
  FinishLayout();
}

void TCommEdit::SavePersonRules() {
  // The default Currency is zero, the lower limit, and no upper limit is given.
  RefuseOutOfRange("Amount", 8, db::Currency());
  // The rate is a percentage held between 0 and 100: 5 passes, while -1 or 101 is refused with
  // message 9.
  RefuseOutOfRange("Rate", 9, db::Currency(), true, db::Currency::fromInt(100));
  // An empty deal type counts as 0.
  RefuseOutOfRange("Deal_type", 10, db::Currency());
}

void RegisterCommEdit() {
  RegisterProc("CommEdit", [] { masters::OpenMasterScreen<TCommEdit>(kScreenKey, ""); });
  RegisterScreen(kScreenKey, "Commissaries", "مندوبين المبيعات");
}
