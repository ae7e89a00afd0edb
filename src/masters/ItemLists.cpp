// The lists under the item: units, barcodes, batch prices, kit components and
// alternatives, each with its own buttons and rules; the rights are those of the item.
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/FieldIsEmpty.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "masters/ItemEdit.h"
#include "masters/ItemPicker.h"
#include "masters/UnitPickers.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Shows a unit's name in place of its number: the row's Unit_id is matched against the key Item_id
// of the units, and Name_a or Name_e is the result. The column is returned so that the caller can
// go on setting it up, as the price list does with ReadOnly.
ui::GridColumn& UnitNameColumn(ui::DBGrid& g, const ui::BiStr& title) {
  ui::GridColumn& c = g.addColumn("Unit_id", title, 140);
  c.Kind = ui::ColumnKind::Lookup;
  c.LookupKeyField = "Item_id";
  c.LookupResultA = "Name_a";
  c.LookupResultE = "Name_e";
  return c;
}

// Space in the code column of a grid opens the item picker; the choice fills the column.
void PickIntoColumn(ui::DBGrid& g, db::Dataset& rows, const std::string& field, unsigned flags) {
  g.Keys = {" "};
  // The handler outlives this call, so field and flags are copied into it, while the grid and the
  // rows are held by reference and must live as long as the grid can send keys.
  g.OnKeyDown = [&g, &rows, field, flags](ui::KeyEvent& k) {
    // Only a plain Space in the wanted column opens the picker; in other columns, or with Shift,
    // Ctrl or Alt, the key is left unhandled and keeps its usual meaning.
    if (k.key != " " || k.shift || k.ctrl || k.alt || g.SelectedField != field) return;
    k.handled = true;
    ui::Session* session = ui::Session::current();
    const std::string formId = g.form() ? g.form()->id() : std::string();
    ShowSelectItem(
        [session, formId, &rows, field](TUniFormSelectItem& p, int result) {
          // The choice comes back through a callback, when the screen may already be closed. The
          // form is therefore looked up again by its id in the session, and this test must stay
          // ahead of the first use of rows, which would otherwise be a dangling reference.
          if (result != ui::mrOk || p.SelItem_id.empty() || !session || !session->formById(formId)) return;
          if (!rows.Active()) return;
          // A row that is only being browsed is put into edit mode first, which runs the list's
          // BeforeEdit and its check of the Edit right. A row just added is already in editing and
          // goes straight to the assignment.
          if (!rows.IsEditing()) rows.Edit();
          rows.FieldByName(field).setAsString(p.SelItem_id);
        },
        flags);
  };
}

// Space in the unit number column opens the units of measure; the choice fills the column.
void PickUnitIntoColumn(ui::DBGrid& g, db::Dataset& rows) {
  g.Keys = {" "};
  g.OnKeyDown = [&g, &rows](ui::KeyEvent& k) {
    if (k.key != " " || k.shift || k.ctrl || k.alt || !ui::SameTextCI(g.SelectedField, "Unit_id")) return;
    k.handled = true;
    ui::Session* session = ui::Session::current();
    const std::string formId = g.form() ? g.form()->id() : std::string();
    ShowSelectUnits(
        [session, formId, &rows](TUniFormSelectUnits& p, int result) {
          // Unit numbers start at 1, so 0 or less counts as no choice. The form is looked up again
          // for the same reason as in PickIntoColumn: rows may be gone by the time the picker
          // answers.
          if (result != ui::mrOk || p.SelUnit_id <= 0 || !session || !session->formById(formId)) return;
          if (!rows.Active()) return;
          if (!rows.IsEditing()) rows.Edit();
          rows.FieldByName("Unit_id").setAsInteger(p.SelUnit_id);
        },
        "");
  };
}

}  // namespace

// No connection, an empty code, an unknown item and a failed query all give an empty text. The
// calculated name columns rely on this: a code that is half typed or wrong shows a blank name
// rather than an error while the grid is drawn.
std::string TItemEdit::ItemName(const std::string& code, bool arabic) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db() || code.empty()) return {};
  const auto r =
      c->Db()->query(std::string("Select ") + (arabic ? "Name_a" : "Name_e") + " From Items Where Item_id = ?", {code});
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsString() : std::string();
}

// Builds what the lists have in common and sets the default handlers; buildLists then replaces
// some of them. A replaced BeforeInsert does not call the one set here, so it has to repeat the
// right check and refuseWithoutItem itself. The list is captured by reference in the Add button,
// so it must be a member that lives as long as the form.
void TItemEdit::addList(TItemList& list, ui::Component& parent, const std::string& gridName,
                        const std::string& barName, const std::string& sql, const std::string& codeField,
                        const std::vector<std::string>& buttonNames) {
  list.rows = std::make_unique<Tx60ADODataSet>();
  list.rows->Name = gridName + "_rows";
  list.rows->setCommandText(sql);
  // Ties the list to the header's Item_id, so its rows follow the shown item. codeField is the
  // list's own column for that code, spelled Item_ID in the barcode table.
  list.rows->setMaster(db_.get(), "Item_id", codeField);
  list.bar = &add<ui::Toolbar>(barName, &parent);
  list.bar->Alignment = ui::Align::Top;
  const ui::BiStr captions[] = {{"إضافة", "Add"}, {"حذف", "Delete"}, {"حفظ", "Save"}, {"تراجع", "Cancel"}};
  // The captions, these slots and buttonNames are walked with one index, so their order must
  // agree: Add, Delete, Save, Cancel. buttonNames needs at least four entries.
  ui::Button** slots[] = {&list.add, &list.del, &list.save, &list.cancel};
  for (std::size_t i = 0; i < 4; ++i) {
    auto& b = add<ui::SpeedButton>(buttonNames[i], list.bar);
    b.Caption = captions[i];
    b.Hint = captions[i];
    *slots[i] = &b;
  }
  Tx60ADODataSet* rows = list.rows.get();
  // A new row takes the keyboard in its grid, at its first column.
  list.add->OnClick = [rows, &list] {
    if (!rows->Active()) return;
    // Append runs BeforeInsert first; when that refuses the row, the error leaves the handler here
    // and the focus stays where it was.
    rows->Append();
    list.grid->SetFocus();
  };
  list.del->OnClick = [rows] {
    if (rows->Active() && !rows->IsEmpty()) rows->Delete();
  };
  list.save->OnClick = [rows] {
    if (rows->IsEditing()) rows->Post();
  };
  list.cancel->OnClick = [rows] {
    if (rows->IsEditing()) rows->Cancel();
  };
  list.grid = &add<ui::DBGrid>(gridName, &parent);
  list.grid->Alignment = ui::Align::Client;
  list.grid->EnterToServer = false;
  list.grid->setDataSource(rows);
  rows->BeforeInsert = [this](db::Dataset&) {
    CheckRight("Add");
    refuseWithoutItem();
  };
  rows->BeforeEdit = [this](db::Dataset&) { CheckRight("Edit"); };
  rows->BeforeDelete = [this](db::Dataset&) { CheckRight("Delete"); };
  auto buttons = [this](db::Dataset&) { setListButtons(); };
  // One handler serves every change of state or row, so the buttons follow the list whether the
  // change came from a button, a key in the grid or a picker.
  rows->AfterInsert = rows->AfterEdit = rows->AfterPost = rows->AfterCancel = rows->AfterDelete = rows->AfterScroll =
      buttons;
}

// Needs db_ to exist already, since the lists and the remarks memo are bound to it. Each list is
// made by addList first and only then given its own columns and rules, because addList would
// overwrite handlers set before it.
void TItemEdit::buildLists() {
  Pages = &add<ui::PageControl>("Pages");
  Pages->Alignment = ui::Align::Client;
  auto tab = [this](const char* name, const char* ar, const char* en) -> ui::TabSheet& {
    auto& t = add<ui::TabSheet>(name, Pages);
    t.Caption = ui::BiStr(ar, en);
    return t;
  };
  tab("tabPhoto", "صورة الصنف", "Item photo");
  auto& units = tab("tabUnits", "الوحدات", "Units");
  auto& assembly = tab("tabAssembly", "تجميع الصنف", "Item assembly");
  auto& remarks = tab("tabRemarks", "ملاحظات", "Remarks");
  // Pages count from 0, so 1 opens the screen on the units tab, the second one added above.
  Pages->ActivePageIndex = 1;
  const bool arabic = SessionIsRTL();

  auto& unitsPanel = add<ui::Panel>("pnlUnits", &units);
  unitsPanel.Alignment = ui::Align::Client;
  addList(Units, unitsPanel, "G2", "Toolbar_2", "Select * From Items_units Where Item_id = ? Order By Unit_id",
          "Item_id", {"btnAdd2", "btnDel2", "btnSave2", "btnCancel2"});
  // The unit is typed by its number (Space on it picks one by name); its name shows beside
  // it, so that Enter goes from the number to the quantity.
  Units.rows->AddCalcField("UnitName", db::FieldType::Text, 50);
  Units.rows->OnCalcFields = [this](db::Dataset& ds) {
    ds.FieldByName("UnitName").setAsString(unitName(ds.FieldByName("Unit_id").AsValue()));
  };
  Units.grid->addColumn("Unit_id", ui::BiStr("#", "#"), 60).Filter = ui::KeyFilter::Digits;
  Units.grid->addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 140).ReadOnly = true;
  PickUnitIntoColumn(*Units.grid, *Units.rows);
  Units.grid->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 80).Filter = ui::KeyFilter::Number;
  Units.grid->addColumn("Cost", ui::BiStr("التكلفة", "Cost"), 90).Filter = ui::KeyFilter::Number;
  Units.grid->addColumn("Price", ui::BiStr("السعر", "Price"), 90).Filter = ui::KeyFilter::Number;
  // Replaces the handler from addList, hence the repeated checks. A kit may have a single unit:
  // with Is_asm set and no rows yet the first insert passes, and with one row present the next is
  // refused with message 34.
  Units.rows->BeforeInsert = [this](db::Dataset& ds) {
    CheckRight("Add");
    refuseWithoutItem();
    if (db_->Active() && !db_->IsEmpty() && F("Is_asm").AsInteger() != 0 && !ds.IsEmpty())
      RaiseError(Fx.GetItem(34), this);
    checkUnitAsTyped(ds);
  };
  Units.rows->BeforeEdit = [this](db::Dataset& ds) {
    CheckRight("Edit");
    checkUnitAsTyped(ds);
  };
  // unitRules compares a new row with exactly these values, 1, 0 and 0, to tell whether the user
  // typed anything. If a default changes here, the test there must change too, or an untouched row
  // would be taken for a typed one.
  Units.rows->OnNewRecord = [](db::Dataset& ds) {
    ds.FieldByName("Qty").setAsInteger(1);
    ds.FieldByName("Cost").setAsInteger(0);
    ds.FieldByName("Price").setAsInteger(0);
  };
  Units.rows->BeforePost = [this](db::Dataset&) { unitRules(); };
  // Replaces the plain delete of addList to protect the item's base unit. If the header's Unit_id
  // is 1, the row for unit 1 is refused with message 24 while the row for unit 2 goes. A row still
  // being edited is left alone.
  Units.del->OnClick = [this] {
    db::Dataset& u = *Units.rows;
    if (!u.Active() || u.IsEmpty() || u.IsEditing()) return;
    if (u.FieldByName("Unit_id").AsInteger() == F("Unit_id").AsInteger()) RaiseError(Fx.GetItem(24), this);
    u.Delete();
  };

  auto& barcodesPanel = add<ui::Panel>("pnlBarcodes", &units);
  barcodesPanel.Alignment = ui::Align::Right;
  barcodesPanel.Width = 260;
  addList(Barcodes, barcodesPanel, "GBrCode", "Toolbar_Barcode",
          "Select * From Items_Barcode Where Item_ID = ? Order By BarCode", "Item_ID",
          {"btnAddBarcode", "btnDeleteBarcode", "btnSaveBarcode", "btnCancelBarcode"});
  Barcodes.grid->addColumn("BarCode", ui::BiStr("باركود الصنف", "Item Barcode"), 200);
  Barcodes.rows->BeforePost = [this](db::Dataset&) { barcodeRules(); };

  auto& componentsPanel = add<ui::Panel>("pnlComponents", &assembly);
  componentsPanel.Alignment = ui::Align::Client;
  addList(Components, componentsPanel, "G4", "Toolbar_4", "Select * From Items_asm Where Item_id = ? Order By Asm_id",
          "Item_id", {"btnAdd4", "btnDel4", "btnSave4", "btnCancel4"});
  Components.rows->AddCalcField("AsmName_a", db::FieldType::Text, 100);
  Components.rows->AddCalcField("AsmName_e", db::FieldType::Text, 100);
  // Both names are looked up for each calculated row, at two queries a row, though the grid shows
  // only the one in the session's language, chosen when the column is built.
  Components.rows->OnCalcFields = [](db::Dataset& ds) {
    const std::string code = ds.FieldByName("Asm_id").AsString();
    ds.FieldByName("AsmName_a").setValue(db::Value(ItemName(code, true)));
    ds.FieldByName("AsmName_e").setValue(db::Value(ItemName(code, false)));
  };
  Components.grid->addColumn("Asm_id", ui::BiStr("#", "#"), 110);
  Components.grid->addColumn(arabic ? "AsmName_a" : "AsmName_e", ui::BiStr("اسم الصنف", "Item name"), 240).ReadOnly =
      true;
  Components.grid->addColumn("Qty", ui::BiStr("الكمية", "Qty"), 80).Filter = ui::KeyFilter::Number;
  PickIntoColumn(*Components.grid, *Components.rows, "Asm_id", 1);
  // Starting at 1 lets a new component pass the rule in componentRules that the quantity must be
  // above zero.
  Components.rows->OnNewRecord = [](db::Dataset& ds) { ds.FieldByName("Qty").setAsInteger(1); };
  Components.rows->BeforePost = [this](db::Dataset&) { componentRules(); };

  auto& alternativesPanel = add<ui::Panel>("pnlAlternatives", &assembly);
  alternativesPanel.Alignment = ui::Align::Bottom;
  alternativesPanel.Height = 200;
  addList(Alternatives, alternativesPanel, "G3", "Toolbar_3", "Select * From Items_alter Where Item_id = ?", "Item_id",
          {"btnAdd3", "btnDel3", "btnSave3", "btnCancel3"});
  Alternatives.rows->AddCalcField("AlterNameA", db::FieldType::Text, 100);
  Alternatives.rows->AddCalcField("AlterNameE", db::FieldType::Text, 100);
  Alternatives.rows->OnCalcFields = [](db::Dataset& ds) {
    const std::string code = ds.FieldByName("Alter_id").AsString();
    ds.FieldByName("AlterNameA").setValue(db::Value(ItemName(code, true)));
    ds.FieldByName("AlterNameE").setValue(db::Value(ItemName(code, false)));
  };
  Alternatives.grid->addColumn("Alter_id", ui::BiStr("رقم الصنف البديل", "Alternate item code"), 130);
  Alternatives.grid
      ->addColumn(arabic ? "AlterNameA" : "AlterNameE", ui::BiStr("اسم الصنف البديل", "Alternative item name"), 240)
      .ReadOnly = true;
  Alternatives.grid->addColumn("Remarks", ui::BiStr("ملاحظات", "Remarks"), 200);
  PickIntoColumn(*Alternatives.grid, *Alternatives.rows, "Alter_id", 0);
  // Stands in for the handler of addList and repeats its checks. An item that is itself a kit
  // takes no alternatives, not even a first one, unlike the units list, which lets a kit have one
  // row.
  Alternatives.rows->BeforeInsert = [this](db::Dataset&) {
    CheckRight("Add");
    refuseWithoutItem();
    if (db_->Active() && !db_->IsEmpty() && F("Is_asm").AsInteger() != 0) RaiseError(Fx.GetItem(35), this);
  };
  Alternatives.rows->BeforePost = [this](db::Dataset&) { alternativeRules(); };

  auto& memo = add<ui::Memo>("xRemarks", &remarks);
  memo.Alignment = ui::Align::Top;
  memo.Height = 90;
  // The memo is bound to the header and not to a list, so remarks are saved and cancelled with the
  // item itself.
  memo.Link.bind(db_.get(), "Remarks");
  auto& pricesPanel = add<ui::Panel>("pnlPrices", &remarks);
  pricesPanel.Alignment = ui::Align::Client;
  pricesPanel.Caption = ui::BiStr("أسعار الصنف", "Item prices");
  addList(Prices, pricesPanel, "GPrice", "Toolbar_Prices",
          "Select * From Items_prices Where Item_id = ? Order By Unit_id, Exp_Date, Batch_ID", "Item_id",
          {"btnAddPrices", "btnDelPrices", "btnsavePrices", "btnCancelPrices"});
  // Price rows are neither added nor removed by hand here: unit, batch and expiry date are
  // read-only and identify the row, and only the two amounts can be changed.
  Prices.add->Visible = Prices.del->Visible = false;
  UnitNameColumn(*Prices.grid, ui::BiStr("الوحدة", "Unit")).ReadOnly = true;
  Prices.grid->addColumn("Batch_ID", ui::BiStr("رقم التشغيلة", "Batch Id"), 90).ReadOnly = true;
  Prices.grid->addColumn("Exp_Date", ui::BiStr("تاريخ الصلاحية", "Exp Date"), 100).ReadOnly = true;
  Prices.grid->addColumn("Purch_Price", ui::BiStr("التكلفة", "Cost"), 90).Filter = ui::KeyFilter::Number;
  Prices.grid->addColumn("Sales_Price", ui::BiStr("السعر", "Price"), 90).Filter = ui::KeyFilter::Number;
}

// Called from the BeforeInsert handlers, so the error stops the insert before a row exists. An
// item in edit state passes, because it is already stored under its code.
void TItemEdit::refuseWithoutItem() {
  // A row of a list belongs to a stored item: a new item has no code to give it yet.
  if (!db_->Active() || db_->IsEmpty() || db_->State() == db::DatasetState::Insert)
    RaiseError(LangText("احفظ الصنف أولاً.", "Save the item first."), this);
}

void TItemEdit::setListButtons() {
  // The header must be at rest: while the item itself is being added or edited, every list button
  // goes off, so the two levels are not changed from the buttons at the same time.
  const bool item = db_->Active() && !db_->IsEmpty() && db_->State() == db::DatasetState::Browse;
  for (TItemList* l : {&Units, &Barcodes, &Prices, &Components, &Alternatives}) {
    const bool open = l->rows->Active() && item;
    const bool editing = open && l->rows->IsEditing();
    // Delete stays enabled on an empty list; its click handler is what tests for rows.
    l->add->Enabled = l->del->Enabled = open && !editing;
    l->save->Enabled = l->cancel->Enabled = editing;
  }
  // Photos may still be null here and is tested, but the photo buttons are looked up by name and
  // used at once. They must therefore exist under exactly these names, btnNextPhot included,
  // before the first call.
  const bool photos = Photos && Photos->Active() && item;
  const bool photoEditing = photos && Photos->IsEditing();
  for (const char* b : {"btnAddPhoto", "btnPrevPhoto", "btnNextPhot"}) findComponent(b)->Enabled = photos && !photoEditing;
  for (const char* b : {"btnSavePhoto", "btnCancelPhoto"}) findComponent(b)->Enabled = photoEditing;
  findComponent("btnDelPhoto")->Enabled = photos;
  findComponent("btnPhoto")->Enabled = photos;
}

// Tries the session's language first and then the other. In an Arabic session a unit with a blank
// Name_a and the Name_e "Box" shows "Box". A null or unknown unit, or a unit table that is not
// open, gives an empty text.
std::string TItemEdit::unitName(const db::Value& unit) const {
  if (!UnitNames || !UnitNames->Active() || unit.isNull()) return {};
  const bool arabic = SessionIsRTL();
  for (const char* field : {arabic ? "Name_a" : "Name_e", arabic ? "Name_e" : "Name_a"}) {
    const auto v = UnitNames->Lookup("Item_id", {unit}, field);
    if (!v.empty() && !v.front().AsString().empty()) return v.front().AsString();
  }
  return {};
}

// Called on every insert and edit, because the fields exist by then; once OnValidate is set, later
// calls return at once and the check is bound a single time.
void TItemEdit::checkUnitAsTyped(db::Dataset& ds) {
  db::Field* unit = ds.FindField("Unit_id");
  if (!unit || unit->OnValidate) return;
  // A unit that does not exist is refused as it is typed; the cell keeps the typing.
  unit->OnValidate = [this](db::Field&, const db::Value& v) {
    // An emptied cell is let through while typing; unitRules deals with a missing unit when the
    // row is posted.
    if (v.isNull()) return;
    if (v.AsInteger() < 1 || GuardCount("LUnit", "Item_id = ?", {v}) == 0) RaiseError(Fx.GetItem(23), this);
  };
}

// Runs before each post of a unit row, and the order matters: the missing unit is settled first,
// then the quantity is put right, and only then is it compared with the stored factor. A refusal
// raises an error and the row stays unsaved.
void TItemEdit::unitRules() {
  db::Dataset& u = *Units.rows;
  db::Field& unit = u.FieldByName("Unit_id");
  // 1. No unit: a row left as Add made it goes without a word; one that holds what the
  // user typed stays, and the unit is asked for (what was typed never goes elsewhere).
  if (unit.IsNull() || unit.AsInteger() < 1) {
    // A row counts as untouched at Qty 1, Cost 0 and Price 0, the values OnNewRecord gives. With
    // Cost 5 and no unit, a new row is typed and the unit is asked for.
    const bool typed = u.FieldByName("Qty").AsCurrency() != db::Currency::fromInt(1) ||
                       !u.FieldByName("Cost").AsCurrency().isZero() || !u.FieldByName("Price").AsCurrency().isZero();
    if (u.State() == db::DatasetState::Insert && typed) {
      Units.grid->SelectedField = "Unit_id";
      RaiseError(LangText("اكتب وحدة السطر الجديد: رقمها، أو مسافة لاختيارها.", "Type the new row's unit: its number, or Space to pick it."),
                 this);
    }
    // A stored row whose unit was blanked also ends here and returns to its saved values. The
    // Abort is needed after Cancel, because the post that called this rule would otherwise go on
    // with a row no longer in editing.
    u.Cancel();
    throw ui::Abort{};
  }
  if (GuardCount("LUnit", "Item_id = ?", {unit.AsValue()}) == 0) RaiseError(Fx.GetItem(23), this);
  const long long base = F("Unit_id").AsInteger();
  db::Field& qty = u.FieldByName("Qty");
  // Qty says how many base units the unit holds, so the base row is forced to 1, and so is a blank
  // or a value below 1. With base unit 1, a Qty of 12 on unit 1 becomes 1, 0.5 on unit 2 becomes
  // 1, and 12 on unit 2 stays.
  if (unit.AsInteger() == base || qty.IsNull() || qty.AsCurrency() < db::Currency::fromInt(1))
    qty.setAsInteger(1);
  const bool inserting = u.State() == db::DatasetState::Insert;
  // The base unit's row cannot be turned into another unit: with base 1, changing the stored row
  // from 1 to 2 raises message 26. Otherwise the header would name a unit missing from the list.
  if (!inserting && !(unit.OldValue() == unit.AsValue()) && unit.OldValue().AsInteger() == base)
    RaiseError(Fx.GetItem(26), this);
  const std::string code = Code();
  if (inserting && GuardCount("Items_units", "Item_id = ? And Unit_id = ?", {code, unit.AsValue()}) > 0)
    RaiseError(Fx.GetItem(29), this);
  if (u.FieldByName("Cost").AsCurrency() < db::Currency()) RaiseError(Fx.GetItem(30), this);
  if (u.FieldByName("Price").AsCurrency() < db::Currency()) RaiseError(Fx.GetItem(31), this);
  // The factor of a unit that any line names stays: no stored line is rescaled, and each
  // of them (a document's, the till's, a stocktaking's, an order's or an offer's) keeps
  // the factor it was written with.
  const db::Value oldQty = qty.OldValue();
  // Ends here for a new row, a factor that was blank or zero, or one left as it was. Changing 12
  // to 10 goes on to the search below, while saving only a new price returns. The comparison sees
  // Qty after the correction above.
  if (inserting || oldQty.isNull() || oldQty.AsCurrency().isZero() || oldQty.AsCurrency() == qty.AsCurrency()) return;
  static const char* const kLinesNamingAUnit[] = {"Trans_b",           "Trans_pos_b", "Stock_b",
                                                  "Purchase_b",        "Purchase_b_REQ", "Purchase_Offers_b",
                                                  "Offers_b",          "Imported_Data_b", "Rec_Lack_item_B"};
  // The first table with a matching line stops the save with message 150. A new table whose lines
  // carry an item and a unit belongs in the list above, and it needs the columns Item_id and
  // Unit_id for this query.
  for (const char* table : kLinesNamingAUnit)
    if (GuardCount(table, "Item_id = ? And Unit_id = ?", {code, unit.AsValue()}) > 0) RaiseError(Fx.GetItem(150), this);
}

void TItemEdit::barcodeRules() {
  db::Dataset& b = *Barcodes.rows;
  db::Field& barcode = b.FieldByName("BarCode");
  // A barcode is kept in 0-9 whichever digits it was typed with, so the scanner finds what
  // the keyboard saved and the checks below compare it with the others as the same code.
  if (!barcode.IsNull() && ui::LatinDigits(barcode.AsString()) != barcode.AsString())
    barcode.setAsString(ui::LatinDigits(barcode.AsString()));
  const bool inserting = b.State() == db::DatasetState::Insert;
  // An unchanged barcode must leave here, since the second count below would find the row's own
  // stored copy and report it as a duplicate.
  if (!inserting && barcode.OldValue() == barcode.AsValue()) return;
  const std::string code = Code();
  // A barcode leads to one item only. Another item's use of it is looked for first, with message
  // 147, and a repeat within this item after it, with message 146, so the user learns which of the
  // two it is.
  if (GuardCount("Items_Barcode", "Item_ID <> ? And BarCode = ?", {code, barcode.AsValue()}) > 0)
    RaiseError(Fx.GetItem(147), this);
  if (GuardCount("Items_Barcode", "Item_ID = ? And BarCode = ?", {code, barcode.AsValue()}) > 0)
    RaiseError(Fx.GetItem(146), this);
}

void TItemEdit::componentRules() {
  db::Dataset& c = *Components.rows;
  setListButtons();
  db::Field& qty = c.FieldByName("Qty");
  // Fractions are allowed, so 0.5 of a component passes; a blank, zero or negative quantity does
  // not.
  if (qty.IsNull() || qty.AsCurrency() <= db::Currency()) RaiseError(Fx.GetItem(39), this);
  const db::Value part = c.FieldByName("Asm_id").AsValue();
  if (GuardCount("Items", "Item_id = ?", {part}) == 0) RaiseError(Fx.GetItem(36), this);
  // A component may not be a kit itself, which keeps assembly one level deep: whoever expands a
  // kit meets plain items and cannot run into a loop.
  if (GuardCount("Items", "Item_id = ? And Is_asm <> 0", {part}) > 0) RaiseError(Fx.GetItem(37), this);
  // The search for a repeated component is skipped when an edited row keeps its part, because the
  // row would find itself. Changing only Qty from 1 to 2 therefore passes, while switching to a
  // part the kit already has raises message 38.
  const bool changed = c.State() == db::DatasetState::Insert || !(c.FieldByName("Asm_id").OldValue() == part);
  if (changed && GuardCount("Items_asm", "Item_id = ? And Asm_id = ?", {Code(), part}) > 0)
    RaiseError(Fx.GetItem(38), this);
}

// The code is trimmed for the first two tests, so a cell with only spaces counts as empty and
// spaces around the item's own code do not hide that it names itself. A repeat is looked for on
// new rows, with the value as the field holds it.
void TItemEdit::alternativeRules() {
  db::Dataset& a = *Alternatives.rows;
  const std::string alter = masters::TrimText(a.FieldByName("Alter_id").AsString());
  if (alter.empty()) RaiseError(Fx.GetItem(25), this);
  const std::string code = Code();
  if (alter == code) RaiseError(Fx.GetItem(27), this);
  if (a.State() == db::DatasetState::Insert &&
      GuardCount("Items_alter", "Item_id = ? And Alter_id = ?", {code, a.FieldByName("Alter_id").AsValue()}) > 0)
    RaiseError(Fx.GetItem(22), this);
}
