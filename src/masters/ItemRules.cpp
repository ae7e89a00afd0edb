// The item row's save rules, the base-unit row and code barcode its save adds, a code
// carried into the item's other rows, and the delete.
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/FieldIsEmpty.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/security/UnitExec.h"
#include "masters/ItemCodeChange.h"
#include "masters/ItemEdit.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Field.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"

namespace {

Tx11AdoConnection& Conn(ui::Form* form) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), form);
  return *c;
}

}  // namespace

void TItemEdit::SaveRules() {
  db::Field& code = F("Item_id");
  // 1. The code's characters, while the code may change.
  if (!code.ReadOnly) {
    const std::string kept = masters::KeepCodeChars(code.AsString());
    if (kept.empty()) {
      ShowErrorMsg(this, Fx.GetItem(16));
      throw ui::Abort{};
    }
    if (kept != code.AsString()) code.setAsString(kept);
    if (IsNewOrChanged("Item_id") && GuardCount("Items", "Item_id = ?", {kept}) > 0) {
      ShowErrorMsg(this, Fx.GetItem(17));
      throw ui::Abort{};
    }
  }
  const std::string c = code.AsString();
  const bool inserting = Data().State() == db::DatasetState::Insert;
  const bool codeChanged = IsNewOrChanged("Item_id");
  // 2. No barcode of any item, this one's included, may become a code.
  if (codeChanged && GuardCount("Items_Barcode", "BarCode = ?", {c}) > 0) RaiseError(Fx.GetItem(147), this);
  // 3 to 5. Names.
  RequireName(18);
  for (const char* name : {"Name_a", "Name_e"})
    if (IsNewOrChanged(name) && !FieldIsEmpty(F(name)) &&
        GuardCount("Items", std::string(name) + " = ?", {masters::TrimText(F(name).AsString())}) > 0)
      RaiseError(Fx.GetItem(148), this);
  // 6. The base unit.
  const db::Value unit = F("Unit_id").IsNull() ? db::Value(0) : F("Unit_id").AsValue();
  if (GuardCount("LUnit", "Item_id = ?", {unit}) == 0) RaiseError(Fx.GetItem(19), this);
  // 7, 8. A known group without sub-groups.
  const long long group = F("Group_id").AsInteger();
  if (group != 0) {
    if (GuardCount("IGroups", "Group_id = ?", {group}) == 0) RaiseError(Fx.GetItem(20), this);
    if (GuardCount("IGroups", "Parent_id = ?", {group}) > 0) RaiseError(Fx.GetItem(13), this);
  }
  // 9. A known vendor.
  const long long vendor = F("Vendor_id").AsInteger();
  if (vendor != 0 && GuardCount("Vendors", "Vendor_id = ?", {vendor}) == 0) RaiseError(Fx.GetItem(21), this);
  // 10. The code once more for a new item (its box may have been read-only).
  if (inserting && code.ReadOnly && GuardCount("Items", "Item_id = ?", {c}) > 0) RaiseError(Fx.GetItem(17), this);
  // 11. Expiry tracking of a moved item may be switched on, never off.
  if (!inserting && IsNewOrChanged("Use_date") && F("Use_date").OldValue().AsInteger() != 0 &&
      HasTransactions(code.OldValue().AsString()))
    RaiseError(Fx.GetItem(145), this);
  // 12 to 14.
  FillNamePair();
  if (!F("Vendor_code").IsNull()) F("Vendor_code").setAsString(masters::KeepCodeChars(F("Vendor_code").AsString()));
  for (const char* qty : {"Qty_order", "Qty_ask"})
    if (F(qty).AsCurrency() < db::Currency()) F(qty).setAsCurrency(db::Currency());
  // The quantity to order becomes a purchase line in the base unit, which cannot be split.
  if (F("Qty_order").AsCurrency().raw() % db::Currency::kScale != 0)
    RaiseError(LangText("كمية الطلب تُعد بالوحدة الأساسية للصنف: اكتبها عددًا صحيحًا.",
                        "The quantity to order is counted in the item's base unit: type a whole number."),
               this, findComponent("xQty_order"));

  // The item's other rows follow a new code; then the base-unit row and the code barcode,
  // all in the save's unit of work.
  Tx11AdoConnection& conn = Conn(this);
  if (!inserting && codeChanged) {
    std::string error;
    if (!CarryItemCode(conn, code.OldValue().AsString(), c, false, error)) RaiseError(error, this);
  }
  addBaseUnitAndBarcode(c);
}

void TItemEdit::addBaseUnitAndBarcode(const std::string& code) {
  Tx11AdoConnection& conn = Conn(this);
  const db::Value unit = F("Unit_id").AsValue();
  std::string error;
  if (GuardCount("Items_units", "Item_id = ? And Unit_id = ?", {code, unit}) == 0) {
    CheckRight("Add");
    if (F("Is_asm").AsInteger() != 0 && GuardCount("Items_units", "Item_id = ?", {code}) > 0)
      RaiseError(Fx.GetItem(34), this);
    if (!ExecInUnit(conn, "Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) Values (?, ?, 1, 0, 0)",
                    {code, unit}, error))
      RaiseError(error, this);
  }
  if (GuardCount("Items_Barcode", "Item_ID = ?", {code}) == 0) {
    CheckRight("Add");
    if (GuardCount("Items_Barcode", "BarCode = ?", {code}) > 0) RaiseError(Fx.GetItem(147), this);
    if (!ExecInUnit(conn, "Insert Into Items_Barcode (Item_ID, BarCode) Values (?, ?)", {code, code}, error))
      RaiseError(error, this);
  }
}

void TItemEdit::DeleteClick() {
  RefuseDeleteUnlessBrowsing();
  CheckRight("Delete");
  RefuseInUse();
  const std::string code = Code();
  // The frame asks, then deletes the row with its lists in one unit of work; the screen
  // then shows the next item (or the one before when it was the last).
  const std::string next = neighbour(">", "Asc");
  const std::string prior = neighbour("<", "Desc");
  ui::Session* session = &owner();
  const std::string formId = id();
  ui::Confirm(DeleteQuestion(), masters::ForAsker(std::function<void(int)>([=](int result) {
                if (result != ui::mrYes) return;
                auto* f = dynamic_cast<TItemEdit*>(session->formById(formId));
                if (!f || f->closed() || !f->GotoId(db::Value(code))) return;
                f->deleteNow(db::Value(code));
                f->showCode(next.empty() ? prior : next);
              })));
}
