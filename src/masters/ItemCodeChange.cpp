/*
 * Replaces an item's code by a new one across the database. OkClick makes all its checks first and
 * writes nothing until they pass; CarryItemCode then runs one update per column of the
 * ItemCodeColumns list, stopping at the first failure. The updates belong together: a code changed
 * in only some tables would cut the item off from its own rows.
 */
#include "masters/ItemCodeChange.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UnitExec.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {
constexpr const char* kScreenKey = "sec_Item_ID";
}

// A table listed twice holds two item codes per row, such as an item and its alternative. A new
// table that stores item codes must be added here, or its rows keep the old code after a change.
const std::vector<masters::TUsage>& ItemCodeColumns() {
  static const std::vector<masters::TUsage> columns = {
      {"Items_units", "Item_id"},       {"Items_Barcode", "Item_ID"},    {"Items_alter", "Item_id"},
      {"Items_alter", "Alter_id"},      {"Items_asm", "Item_id"},        {"Items_asm", "Asm_id"},
      {"Items_prices", "Item_id"},      {"Items_Photos", "Item_ID"},     {"Items_stock", "Item_id"},
      {"Items_ledger", "Item_id"},      {"LowestItemCost", "Item_id"},   {"Trans_b", "Item_id"},
      {"Trans_pos_b", "Item_id"},       {"Offers_b", "Item_id"},         {"Purchase_b_REQ", "Item_id"},
      {"Purchase_Offers_b", "Item_id"}, {"Purchase_b", "Item_id"},       {"Stock_b", "Item_id"},
      {"Rec_Lack_item_B", "Item_id"},   {"Imported_Data_b", "Item_id"},
  };
  return columns;
}

bool CarryItemCode(Tx11AdoConnection& conn, const std::string& from, const std::string& to, bool withItem,
                   std::string& error) {
  // Without withItem the row in Items is left to the caller, who has to give it the new code
  // itself.
  if (withItem && !ExecInUnit(conn, "Update Items Set Item_id = ? Where Item_id = ?", {to, from}, error)) return false;
  // Table and column names are joined into the text because they cannot be bound; they come from
  // the fixed list above, while both codes are bound.
  for (const masters::TUsage& u : ItemCodeColumns())
    if (!ExecInUnit(conn, "Update " + u.table + " Set " + u.column + " = ? Where " + u.column + " = ?", {to, from},
                    error))
      return false;
  // Must follow the loop: Items_Barcode already carries the new item code by now, so the row is
  // found by new item and old barcode. Going from A1 to B2, the row of item B2 with barcode A1
  // gets barcode B2; the item's other barcodes stay.
  return ExecInUnit(conn, "Update Items_Barcode Set BarCode = ? Where Item_ID = ? And BarCode = ?", {to, to, from},
                    error);
}

TsecItemID::TsecItemID() : Fx("Fx", "secItemID") {
  setName("secItemID");
  Caption = ui::BiStr("تعديل رقم الصنف", "Change item Code");
  Border = ui::BorderStyle::Dialog;
  Width = 380;
  Height = 200;
  Fx.SetItems({{1, "رقم الصنف غير صحيح.", "Incorrect Item Code."},
               {2, "رقم الصنف الجديد يساوي رقم الصنف القديم.", "New Item code equals Old Item Code."},
               {3, "تم تعديل رقم الصنف بنجاح.", "Item Code is Changed Successfully."},
               {4, "فشل تعديل رقم الصنف.", "Change of item code failed."},
               {5, "رقم الصنف الجديد يخص صنفاً آخر.", "New Item code Belong to another item."},
               {6, "رقم الصنف الجديد مستخدم في باركود صنف.", "New item code belong to another item barcode list."}});
  auto& p = add<ui::Panel>("pnlCodes");
  p.Alignment = ui::Align::Client;
  p.ChildLayout = ui::Layout::Grid;
  p.Columns = 2;
  p.Gap = 6;
  p.Padding = 10;
  add<ui::Label>("lblCurItemID", &p).Caption = ui::BiStr(" رقم الصنف الحالي ", " Current Item Code ");
  CurItemID = &add<ui::Edit>("CurItemID", &p);
  CurItemID->MaxLength = 16;
  add<ui::Label>("lblNewItemID", &p).Caption = ui::BiStr(" رقم الصنف الجديد", " New Item Code");
  NewItemID = &add<ui::Edit>("NewItemID", &p);
  NewItemID->MaxLength = 16;
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btnOk", &bar);
  ok.setCaption("موافق", "Ok");
  ok.OnClick = [this] { OkClick(); };
  auto& cancel = add<ui::Button>("btnCancel", &bar);
  cancel.setCaption("إلغاء", "Cancel");
  cancel.OnClick = [this] { Close(); };
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (SessionUserId() == 0) Close();
  };
}

void TsecItemID::OkClick() {
  // The trimmed codes go back into the boxes, so the user sees exactly what is checked and stored.
  CurItemID->Text = masters::TrimText(CurItemID->Text);
  NewItemID->Text = masters::TrimText(NewItemID->Text);
  const std::string c = CurItemID->Text, n = NewItemID->Text;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(Fx.GetItem(4), this);
  // A failed query raises the database's error instead of passing for a count of 0, which the
  // checks on the new code would take as free.
  auto count = [&](const std::string& sql, const db::Params& params) {
    const db::QueryResult r = conn->Db()->query(sql, params);
    if (!r.ok) RaiseDatabaseError(r.error, sql, this);
    return r.scalar().AsInteger();
  };
  if (count("Select Count(*) From Items Where Item_id = ?", {c}) == 0) RaiseError(Fx.GetItem(1), this);
  if (n == c) RaiseError(Fx.GetItem(2), this);
  // Mostly met by a blank new code, since a blank current code is normally stopped by the first
  // check as unknown.
  if (IsEmptyStr(c) || IsEmptyStr(n)) RaiseError(Fx.GetItem(1), this);
  if (count("Select Count(*) From Items Where Item_id = ?", {n}) > 0) RaiseError(Fx.GetItem(5), this);
  // The new code must not be a barcode of any item, this one included, because the last step of
  // CarryItemCode can turn the code itself into a barcode.
  if (count("Select Count(*) From Items_Barcode Where BarCode = ?", {n}) > 0) RaiseError(Fx.GetItem(6), this);
  std::string error;
  // Raising ends the event, so the updates already made are not committed.
  if (!CarryItemCode(*conn, c, n, true, error)) RaiseError(Fx.GetItem(4) + "\r\n" + error, this);
  // Shown without ending the event: the change is committed with it.
  ui::ShowMessage(ui::MsgKind::Info, Fx.GetItem(3));
}

void RegisterChangeItemID() {
  RegisterProc("ChangeItemID", [] {
    if (!HasPermission(kScreenKey, "Open")) return;
    ui::FormInstance<TsecItemID>().Show();
  });
  RegisterScreen(kScreenKey, "Change item Code", "تعديل رقم الصنف");
}
