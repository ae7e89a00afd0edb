/*
 * Edits the lowest purchase price and the sales price of an item, one record at a time. The table
 * stores just the item's code, so the name on screen is a calculated field that ItemName looks up
 * in Items, in the session's language. The name search joins Items for the same reason. On saving,
 * SaveRules first checks that the item exists and then numbers a new record.
 */
#include "masters/LowestItemCost.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "foundation/routines/Messages.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBEdit.h"

namespace {

constexpr const char* kScreenKey = "Lowest_Item_Cost";

// The item's name in the session's language; "" when the code names no item.
std::string ItemName(const std::string& code, bool rtl) {
  // No connection, a blank code, a failed query and an unknown item all give the same empty name,
  // so a caller can't tell them apart.
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db() || code.empty()) return {};
  db::QueryResult r =
      c->Db()->query(std::string("Select ") + (rtl ? "Name_a" : "Name_e") + " From Items Where Item_id = ?", {code});
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsString() : std::string();
}

}  // namespace

TLowestItemCost::TLowestItemCost()
    : TRecordEditor("LowestItemCost", ui::BiStr("  أقل تكلفة للصنف", "  Lowest Item Cost"), "_db_") {
  Table = {"LowestItemCost", "Trans_ID", "", "", "", ""};
  ScreenKey = kScreenKey;
  StartsWithNewRow = false;
  MoveToLastAfterCancel = true;
  // Kept as a function so that the language is chosen when the question is asked, not when the
  // form is built.
  DeleteQuestion = [] { return LangText("سيتم حذف هذا السجل ", "This record will be deleted "); };
  Msg1.SetItems(
      {{1, "Select * From LowestItemCost Order By Trans_Id", "Select * From LowestItemCost Order By Trans_Id"}});
  Fx.SetItems({{1, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {7, "رقم الصنف", "Item number"},
               {77, "اسم المخزن", "Store name"},
               {78, "رقم الصنف غير صحيح.", "Invalid Item No."}});
  // Because of the inner join, the name search can't reach a record whose Item_id has no row in
  // Items.
  Searches = {
      {.caption = {"الرقم", "ID"}, .promptMsg = 7, .byNumber = true, .notFoundMsg = 1},
      // The list keeps no name: this search goes to the first record whose item's name
      // begins with the typed text.
      {.caption = {"الاسم", "Name"},
       .promptMsg = 77,
       .columnA = "Items.Name_a",
       .columnE = "Items.Name_e",
       .notFoundMsg = 1,
       .from = "LowestItemCost Inner Join Items On Items.Item_id = LowestItemCost.Item_id",
       .idColumn = "LowestItemCost.Trans_ID"},
  };

  // The calculated field is added before the xItemName box that shows it. Each calculation runs
  // one query on Items.
  db_->AddCalcField("ItemName", db::FieldType::Text, 100);
  db_->OnCalcFields = [this](db::Dataset& ds) {
    ds.FieldByName("ItemName").setAsString(ItemName(ds.FieldByName("Item_id").AsString(), rtl()));
  };
  AddEdit("xTrans_ID", "Trans_ID", ui::BiStr("رقم السجل", "Record no."), 4, ui::KeyFilter::Digits);
  AddEdit("xItem_id", "Item_id", ui::BiStr("رقم الصنف", "Item code"), 15);
  AddEdit("xItemName", "ItemName", ui::BiStr("اسم الصنف", "Item name")).ReadOnly = true;
  AddEdit("xCost", "Cost", ui::BiStr("سعر الشراء", "Purchase Price"), 14, ui::KeyFilter::Number);
  AddEdit("xPrice", "Price", ui::BiStr("سعر البيع", "Sales Price"), 14, ui::KeyFilter::Number);
  FinishLayout();
  // The box is looked up by the name given to AddEdit, so the two strings must stay the same.
  OnActivate = [this] { findComponent("xItemName")->SetFocus(); };
}

void TLowestItemCost::SaveRules() {
  // The item is checked before a number is taken, so a record with an unknown code is refused
  // without asking for one.
  if (GuardCount("Items", "Item_Id = ?", {F("Item_id").AsValue()}) == 0) RaiseError(Fx.GetItem(78), this);
  if (F("Trans_ID").AsInteger() == 0) TakeNextId();
}

void RegisterLowestItemCost() {
  RegisterProc("LowItemCost", [] { masters::OpenMasterScreen<TLowestItemCost>(kScreenKey, "Edit"); });
  RegisterScreen(kScreenKey, "Lowest Item Cost", "شاشة أقل تكلفة للصنف");
}
