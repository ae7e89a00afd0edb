/*
 * Maintains the point-of-sale terminals and offers a picker over part of the same table. The
 * editor's constructor declares the table, messages, searches and boxes for the base record
 * editor, which calls NewRowDefaults and SaveRules back. The picker copies the chosen row into its
 * own members in TakeResult, and the callback given to ShowSelectPOS reads them from there.
 */
#include "masters/POSEdit.h"

#include "foundation/library/FieldIsEmpty.h"
#include "foundation/routines/Messages.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/CheckBox.h"

namespace {
constexpr const char* kScreenKey = "POS_Edit";
}

TPOSEdit::TPOSEdit() : TRecordEditor("POSEdit", ui::BiStr("  نقاط البيع", "  Point of sales")) {
  Table = {"POS", "POS_id", "", "POS_name", "", ""};
  ScreenKey = kScreenKey;
  // Where its rows are used comes from the schema: the columns declared as naming them.
  MoveToLastAfterCancel = true;
  // Message 9 holds the (@) mark for the number, and POS_id is the field that supplies it.
  AskBeforeDelete(9, "POS_id");
  Msg1.SetItems({{1, "Select * From POS", "Select * From POS"}});
  Fx.SetItems({{4, "رقم نقطة البيع غير صحيح.", "Incorrect P.O.S number."},
               {5, "الاسم غير صحيح.", "Incorrect name."},
               {6, "رقم نقطة البيع مكرر.", "Duplicate P.O.S number."},
               {7, "الاسم مكرر.", "Duplicated name."},
               {12, "رقم نقطة البيع", "POS no."},
               {9, "سيتم حذف نقطة البيع رقم (@)", "Attempt to delete point of sale number (@)"},
               {14, "السجل المطلوب غير موجود.", "The required record not found."},
               {122, "اسم نقطة البيع", "POS name"}});
  Searches = {{.caption = {"الرقم", "ID"}, .promptMsg = 12, .byNumber = true, .notFoundMsg = 14},
              {.caption = {"الاسم", "Name"}, .promptMsg = 122, .columnA = "POS_name", .notFoundMsg = 14}};
  AddEdit("xPOS_id", "POS_id", ui::BiStr("رقم نقطة البيع", "P.O.S no."), 4, ui::KeyFilter::Digits);
  AddEdit("xPOS_name", "POS_name", ui::BiStr("الاسم", "Name"), 50);
  // Shown but not editable here: a new terminal starts with 0 from NewRowDefaults, and this screen
  // gives no box to change it.
  AddCheck("xIs_active", "Is_active", ui::BiStr("نشط", "Active")).Enabled = false;
  FinishLayout();
}

void TPOSEdit::NewRowDefaults() { F("Is_active").setAsInteger(0); }

void TPOSEdit::SaveRules() {
  // Only numbers below 0 are refused: -1 stops with message 4, while 0 passes and is replaced at
  // the end.
  if (F("POS_id").AsInteger() < 0) RaiseError(Fx.GetItem(4), this);
  if (FieldIsEmpty(F("POS_name"))) RaiseError(Fx.GetItem(5), this);
  RefuseDuplicate("POS_id", 6);
  RefuseDuplicate("POS_name", 7, true);
  // Taken last, so that a terminal refused for its name or number doesn't ask for a new number.
  if (F("POS_id").IsNull() || F("POS_id").AsInteger() == 0) TakeNextId();
}

TUniFormSelectPOS::TUniFormSelectPOS() : TMasterPicker("FormSelectPOS", ui::BiStr("اختيار نقطة بيع", "Select P.O.S"), "xName") {
  Table = {"POS", "POS_id", "", "POS_name", "", ""};
  Msg1.SetItems({{1, "Select * From POS where POS_Serial is Null or POS_Serial=''",
                  "Select * From POS where POS_Serial is Null or POS_Serial=''"}});
  Fx.SetItems({{1, "لا توجد نقاط بيع.", "No POS records."}, {3, "الاسم", "Name"}});
  NoRecordsMsg = 1;
  FindMsg = 3;
  UsesKeys = true;
  HideNameBox();
  AddColumn("POS_id", ui::BiStr("الرقم", "Number"), 80);
  AddColumn("POS_name", ui::BiStr("الاسم", "Name"), 300);
  FinishLayout();
}

void TUniFormSelectPOS::TakeResult() {
  // The values are copied out of the dataset so that the callback can read them without depending
  // on its current row.
  SelPOS_id = static_cast<int>(db_->FieldByName("POS_id").AsInteger());
  SelPOS_name = db_->FieldByName("POS_name").AsString();
}

void ShowSelectPOS(std::function<void(TUniFormSelectPOS&, int)> onResult) {
  // When the picker is already open it just comes to the front and this call's onResult is
  // dropped, so a caller can't count on an answer. The name must match the one given to the
  // picker's constructor.
  if (BringFormToFront("FormSelectPOS")) return;
  masters::ShowMasterPicker<TUniFormSelectPOS>(std::move(onResult));
}

void RegisterPOSEdit() {
  RegisterProc("POSEdit", [] { masters::OpenMasterScreen<TPOSEdit>(kScreenKey, "open"); });
  RegisterScreen(kScreenKey, "Point of sales", "نقاط البيع");
}
