/*
 * Edits the stores and offers a picker over them. The editor's OpenData, Refresh and
 * ReturnStore_id work together to bring a reload back to the store that was shown. RowShown uses
 * holderOf to decide whether the main-store and expiry-store boxes can be changed on the current
 * row, and SaveRules refuses a store marked as both. The picker form is shared, so a criterion set
 * by one caller stays on it until it is replaced or SelectStoreForm clears it.
 */
#include "masters/StoreEdit.h"

#include "foundation/routines/Messages.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"

namespace {
constexpr const char* kScreenKey = "Store_Edit";
}

TStoreEdit::TStoreEdit() : TRecordEditor("StoreEdit", ui::BiStr("  بيانات مستودع", "  Store details")) {
  Table = {"Stores", "Store_id", "", "Store_name", "Store_nameE", ""};
  ScreenKey = kScreenKey;
  // Where its rows are used comes from the schema: the columns declared as naming them.
  InUseMsg = 8;
  RequeryAfterSave = true;
  Msg1.SetItems({{1, "Select * From Stores Order By Store_id", "Select * From Stores Order By Store_id"}});
  Fx.SetItems({{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {2, "اسم المستودع غير صحيح.", "Incorrect Store name."},
               {3, "رقم المستودع مكرر.", "Duplicated store number."},
               {4, "اسم المستودع موجود في سجل آخر.", "Store name already exists in another record."},
               {7, "رقم المستودع", "Store number"},
               {8, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {9, "سيتم حذف المستودع رقم (@)", "Attempt to delete store record number (@)"},
               {77, "اسم المستودع", "Store name"},
               {78, "المستودع إما رئيسي أو مستودع منتهي الصلاحية.", "Store should be main store or expiry store."}});
  Searches = {{.caption = {"الرقم", "ID"}, .promptMsg = 7, .byNumber = true},
              {.caption = {"الاسم", "Name"}, .promptMsg = 77, .columnA = "Store_name", .columnE = "Store_nameE"}};
  AskBeforeDelete(9, "Store_id");
  AddEdit("xStore_id", "Store_id", ui::BiStr("رقم المستودع", "Store no."), 4, ui::KeyFilter::Digits);
  AddEdit("xStore_name", "Store_name", ui::BiStr("الاسم العربي", "Arabic name"), 60);
  AddEdit("xStore_nameE", "Store_nameE", ui::BiStr("الاسم الانجليزي", "English name"), 60);
  AddEdit("xContact", "Contact", ui::BiStr("المسئول", "Contact"), 60);
  AddEdit("xPhone", "Phone", ui::BiStr("الهاتف", "Phone"), 20, ui::KeyFilter::Phone);
  AddMemo("xAddress", "Address", ui::BiStr("العنوان", "Address"));
  // The two boxes are kept as members because RowShown switches them on and off for each row.
  main_ = &AddCheck("xIs_Main_store", "Is_Main_store", ui::BiStr("مستودع رئيسي", "Main store"));
  expiry_ = &AddCheck("xIs_Expiry_store", "Is_Expiry_store", ui::BiStr("مستودع منتهي الصلاحية", "Expiry store"));
  FinishLayout();
  // Refresh comes back to the store shown; a change typed is asked about first.
  ToolButton("btnRefresh")->OnClick = [this] { LeaveThen([](TMasterForm& f) { static_cast<TStoreEdit&>(f).Refresh(); }); };
}

void TStoreEdit::OpenData() {
  // 0 means there is no store to return to, so the screen opens on a new row.
  if (ReturnStore_id == 0) {
    StartsWithNewRow = true;
    TRecordEditor::OpenData();
    return;
  }
  // The new row is turned off just for this opening and allowed again afterwards. After a refresh
  // on store 7 the list opens without a new row and moves to 7; if that store is gone, message 1
  // is shown.
  StartsWithNewRow = false;
  TRecordEditor::OpenData();
  StartsWithNewRow = true;
  if (!GotoId(ReturnStore_id)) ShowErrorMsg(this, Fx.GetItem(1));
}

void TStoreEdit::Refresh() {
  // Typed changes go first, so that CurrentId is read from a stored row and not from a half-typed
  // one. If it gives 0, OpenData takes its new-row path.
  DropTypedChanges();
  ReturnStore_id = CurrentId();
  OpenData();
}

void TStoreEdit::NewRowDefaults() {
  // The flags start at 0 rather than null, the value that SaveRules and RowShown compare with.
  F("Is_Main_store").setAsInteger(0);
  F("Is_Expiry_store").setAsInteger(0);
  for (const char* text : {"Store_name", "Store_nameE", "Contact", "Phone", "Address"}) F(text).setAsString("");
}

int TStoreEdit::holderOf(const std::string& flag) {
  // The column name is joined into the SQL because a parameter can't stand for a column, so flag
  // must be one of the fixed names RowShown passes. With stores 2 and 5 both flagged the answer is
  // 2. Min gives null when no store is flagged, which becomes 0; SaveRules never leaves a store
  // numbered 0 or less, so 0 is free to mean none.
  const db::Value v = GuardValue("Select Min(Store_id) From Stores Where " + flag + " <> 0", {});
  return v.isNull() ? 0 : static_cast<int>(v.AsInteger());
}

void TStoreEdit::RowShown() {
  if (!Data().Active()) return;
  const bool editingNew = Data().State() == db::DatasetState::Insert;
  // The stored number is used, so typing another one doesn't change which store this is. A new row
  // gets -1, which matches no holder.
  const int shown = editingNew ? -1 : static_cast<int>(F("Store_id").OldValue().AsInteger());
  struct Box {
    ui::CheckBox* box;
    const char* flag;
  };
  for (const Box& b : {Box{main_, "Is_Main_store"}, Box{expiry_, "Is_Expiry_store"}}) {
    // A stored row that carries the flag can always have it taken off, without a query.
    if (!Data().IsEmpty() && F(b.flag).AsInteger() != 0 && !editingNew) {
      b.box->Enabled = true;
      continue;
    }
    const int holder = holderOf(b.flag);
    // Say store 3 is the main store. On store 5 the holder is 3, so the box is disabled, and on a
    // new row too. On store 3 with the mark removed but not yet saved, the holder is still 3 and
    // equals the store shown, so the mark can be put back.
    b.box->Enabled = holder == 0 || holder == shown;
  }
}

void TStoreEdit::SaveRules() {
  RequireName(2);
  FillNamePair();
  if (F("Is_Main_store").AsInteger() != 0 && F("Is_Expiry_store").AsInteger() != 0) RaiseError(Fx.GetItem(78), this);
  // A negative number is replaced here, not refused: -2 becomes the next number. The duplicate
  // test follows, so it covers a typed number and a taken one alike.
  if (F("Store_id").IsNull() || F("Store_id").AsInteger() <= 0) TakeNextId();
  RefuseDuplicate("Store_id", 3);
  RefuseDuplicate("Store_name", 4, true);
}

// The grid keeps the name the login's store list always had.
TStorePicker::TStorePicker()
    : TMasterPicker("UniFormSelectStore", ui::BiStr("اختيار المستودع", "Select Store"), "xName", "GridStores") {
  Table = {"Stores", "Store_id", "", "Store_name", "Store_nameE", ""};
  Msg1.SetItems({{1, "Select * From Stores ", "Select * From Stores "}});
  Fx.SetItems({{6, "بحث", "Find"}, {7, "الاسم", "Name"}, {85, "لا توجد سجلات.", "No records."}});
  NoRecordsMsg = 85;
  FindMsg = 7;
  HasSort = true;
  UsesKeys = true;
  // The picker has a right key of its own, apart from the editor's screen key.
  OpenRightKey = "Select_Store";
  HideNameBox();
  AddColumn("Store_id", ui::BiStr("رقم المستودع", "Store id"), 80);
  AddNameColumn(ui::BiStr("اسم المستودع", "Store name"), 300);
  FinishLayout();
}

void TStorePicker::TakeResult() {
  SelStore_id = static_cast<int>(db_->FieldByName("Store_id").AsInteger());
  SelStore_name = db_->FieldByName("Store_name").AsString();
  SelStore_nameE = db_->FieldByName("Store_nameE").AsString();
}

void ShowStorePicker(std::function<void(TStorePicker&, int)> onResult, const std::string& criteria,
                     const db::Params& params) {
  // The criterion and its parameters are copied into the setup function, so it doesn't depend on
  // the caller's variables. They are set together, as the parameters belong to that criterion's
  // text.
  masters::ShowMasterPicker<TStorePicker>(std::move(onResult), [criteria, params](TStorePicker& p) {
    p.Criterion = criteria;
    p.CriterionParams = params;
  });
}

TStorePicker& SelectStoreForm() {
  auto& p = ui::FormInstance<TStorePicker>();
  // An open form still limited by an earlier criterion is cleared and loaded again, so the caller
  // gets the full list. A closed form is returned as it is.
  if (!p.closed() && !p.Criterion.empty()) {
    p.Criterion.clear();
    p.CriterionParams.clear();
    p.LoadList(false);
  }
  return p;
}

void RegisterStoreEdit() {
  RegisterProc("StoreEdit", [] {
    // A screen already open is brought to the front instead of being opened again; the name must
    // match the one in the TStoreEdit constructor.
    if (!BringFormToFront("StoreEdit")) masters::OpenMasterScreen<TStoreEdit>(kScreenKey, "");
  });
  RegisterScreen(kScreenKey, "Store details", "بيانات مستودع");
}
