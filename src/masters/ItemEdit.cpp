/*
 * Runs the item screen, which holds one item at a time together with its lists and photos. The
 * header query takes a code, so moving, searching and picking all end in showCode, which reopens
 * it under another code. AfterScroll and afterShown then set which boxes and lists can be used.
 * Jumps through GotoItem first ask about typed changes, which are looked for in the header, the
 * five lists and the photos. The group, vendor and item pickers answer later and find the form
 * again by its id.
 */
#include "masters/ItemEdit.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/session/UniServerModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/security/Registries.h"
#include "masters/GroupPicker.h"
#include "masters/ItemPicker.h"
#include "masters/frame/AskerGuard.h"
#include "masters/frame/MasterOpener.h"
#include "engines/stock/ItemChecks.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/ui/controls/Edit.h"
#include "frame/routines/FindText.h"
#include "foundation/routines/DatabaseReadError.h"

namespace {

constexpr const char* kScreenKey = "Item_Edit";

// One picker for the whole program, not one per session. It is empty until SetItemVendorPicker is
// called; until then VendorClick does nothing and the opener hides the button.
TItemVendorPicker& VendorPicker() {
  static TItemVendorPicker picker;
  return picker;
}

// Raises an error instead of returning when there is no connection, so callers can use the
// reference at once.
db::Connection& Db(ui::Form* form) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), form);
  return *c->Db();
}

}  // namespace

// A later call replaces the earlier picker, and an empty one switches the vendor choice off again.
void SetItemVendorPicker(TItemVendorPicker picker) { VendorPicker() = std::move(picker); }

TItemEdit::TItemEdit() : TRecordEditor("ItemEdit", ui::BiStr("بيانات صنف", "Item details")) {
  Width = 900;
  Height = 640;
  // Item_id is the code itself, so no separate code column is named; the last blank means there is
  // no active column.
  Table = {"Items", "Item_id", "", "Name_a", "Name_e", ""};
  ScreenKey = kScreenKey;
  // Rows of other tables that name the item (the schema declares which columns do): its
  // code then never changes here and it is not deleted.
  InUseMsg = 2;
  StartsWithNewRow = false;
  // Selects by a single code, so the dataset holds the shown item and not the whole table. That is
  // why the Move methods query for a neighbour instead of scrolling.
  Msg1.SetItems({{1, "Select * From Items Where Item_id = ?", "Select * From Items Where Item_id = ?"}});
  Fx.SetItems({
      {2, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
      {5, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
      {13, "لا يمكن إضافة صنف تحت مجموعة رئيسية.", "Can't add item under main category."},
      {14, "رقم الصنف", "Item number"},
      {15, "محاولة حذف الصنف رقم (@)", "Attempt to delete item number (@)"},
      {16, "رقم الصنف غير صحيح، يسمح بالحروف والأرقام فقط.",
       "Incorrect item code. Only alphanumeric characters are allowed."},
      {17, "رقم الصنف مستخدم في سجل آخر، من فضلك غير رقم الصنف.",
       "Item code already used in another record. Please change the item code."},
      {18, "من فضلك أدخل اسم الصنف العربي أو الإنجليزي.", "Please enter Arabic or English item name."},
      {19, "من فضلك أدخل وحدة القياس.", "Please enter measurement unit."},
      {20, "رقم المجموعة غير صحيح.", "Incorrect group number."},
      {21, "رقم المورد غير صحيح.", "Incorrect vendor number."},
      {22, "الصنف البديل موجود بالفعل، من فضلك اختر صنفاً آخر.",
       "Alternative item code already exists. Please choose another item."},
      {23, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
      {24, "لا يمكن حذف وحدة القياس الأساسية للصنف.", "Can't delete the master measurement unit for the item."},
      {25, "رقم الصنف البديل غير صحيح.", "Incorrect alternate item code."},
      {26, "من فضلك عدل الوحدة في بيانات الصنف وليس في هذا الجدول.",
       "Please modify unit at item record rather in this grid."},
      {27, "الصنف البديل هو نفس الصنف الأساسي.", "Alternative item is the same master item."},
      {29, "الوحدة موجودة بالفعل، اختر وحدة أخرى.", "The unit already exists. Choose another unit."},
      {30, "التكلفة غير صحيحة.", "Incorrect cost."},
      {31, "السعر غير صحيح.", "Incorrect price."},
      {32, "محاولة حذف صورة الصنف.", "Attempt to delete item's photo."},
      {34, "الصنف المجمع لا يمكن أن يكون له أكثر من وحدة.", "Assembled item can't has more than one unit."},
      {35, "الصنف المجمع لا يمكن أن يكون له بدائل.", "Assembled item can't has alternatives."},
      {36, "رقم الصنف غير صحيح.", "Incorrect item number."},
      {37, "لا يمكن إضافة صنف مجمع.", "Can't add an assembled Item."},
      {38, "هذا الصنف موجود بالفعل ولا يمكن إضافته مرة أخرى.", "This item already exists and can't be added again."},
      {39, "قيمة الكمية غير صحيحة.", "Invalid quantity value."},
      {145, "لا يمكن تغيير حقل تاريخ الصلاحية لأنه مستخدم في بيانات أخرى.",
       "Can't change has expire date field,because it used in other data."},
      {146, "هذا الباركود موجود بالفعل.", "This barcode already exist."},
      {147, "هذا الباركود مستخدم مع صنف آخر.", "This Barcode used with another item."},
      {148, "اسم الصنف مكرر.", "Item name is repeated."},
      {150, "للصنف حركات، تغيير كمية الوحدة قد يؤثر على المخزون بشكل خاطئ.",
       "Item has transactions, Change unit quantity may affect stock in wrong way."},
  });
  // Puts the code in place of the @ and adds the name in the user's language: for item A12 called
  // Bolt, "Attempt to delete item number (A12): Bolt".
  DeleteQuestion = [this] {
    return ReplaceStr(Fx.GetItem(15), "@", Code(), 0) + ": " + F(rtl() ? "Name_a" : "Name_e").AsString();
  };
  // The item's own lists go with it; stock, ledger and documents never name a deletable item.
  DeleteCleanup = [](const db::Value& id) {
    // Only builds the list of statements. Items_alter is cleaned twice, once for the item's own
    // alternatives and once for rows where it is the alternative of another item.
    std::vector<db::Statement> st;
    for (const char* t : {"Items_units", "Items_alter", "Items_Barcode", "Items_asm", "Items_prices", "Items_Photos"})
      st.push_back({std::string("Delete From ") + t + " Where Item_id = ?", {id}});
    // Other items' lists of alternatives let go of it.
    st.push_back({"Delete From Items_alter Where Alter_id = ?", {id}});
    return st;
  };
  // Computed for display and not stored; the read-only group name box is bound to it.
  db_->AddCalcField("GroupName", db::FieldType::Text, 50);
  db_->OnCalcFields = [](db::Dataset& ds) {
    const db::Value g = ds.FieldByName("Group_id").AsValue();
    std::string name;
    // No group, or a number below 1, gives a blank name. A real number starts as "0" and keeps
    // that text when the group cannot be read, so a missing group can be told from none.
    if (!g.isNull() && g.AsInteger() >= 1) {
      name = "0";
      if (Tx11AdoConnection* c = SessionConn(); c && c->Db()) {
        const auto r = c->Db()->query(
            std::string("Select ") + (SessionIsRTL() ? "Group_name" : "Group_name_e") + " From IGroups Where Group_id = ?",
            {g});
        if (r.ok && !r.rows.empty()) name = r.rows[0][0].AsString();
      }
    }
    ds.FieldByName("GroupName").setValue(db::Value(name));
  };
  buildHeader();
  buildLists();
  buildPhotos();
  Menu->add(ui::BiStr("رقم الصنف", "Item Code"), [this] {
    // The prompt's callback is handed the form, which is this class, so the static cast holds.
    PromptFor(14, [](TMasterForm& self, const std::string& text) { static_cast<TItemEdit&>(self).SearchItemCode(text); });
  });
  Menu->add(ui::BiStr("اسم الصنف", "Item name"), [this] { PickItemByName(); });
  FinishLayout();

  auto shown = db_->AfterScroll;
  // The handler already in place is kept and runs first; replacing it outright would lose what the
  // base does when a row shows.
  db_->AfterScroll = [this, shown](db::Dataset& ds) {
    if (shown) shown(ds);
    afterShown();
  };
  // The query still holds the code the item was opened with. After a new item or a changed code,
  // reading again under that value would not find the saved row.
  db_->AfterPost = [this](db::Dataset&) {
    // The list is read again under the saved code.
    showCode(masters::TrimText(F("Item_id").AsString()));
  };
}

// Members of this class are destroyed before its base part. The grids let go of their datasets
// here so that none is left pointing at a dataset that has gone.
TItemEdit::~TItemEdit() {
  for (TItemList* l : {&Units, &Barcodes, &Prices, &Components, &Alternatives})
    if (l->grid) l->grid->setDataSource(nullptr);
}

// Prefers the server's files folder and falls back to the session's program path. The root must
// end with a separator, as the name is simply appended: "/srv/" gives "/srv/Items/". With neither
// source the path is relative.
std::string TItemEdit::PhotosFolder() {
  std::string root;
  if (const TUniServerModule* server = UniServerModule())
    root = server->filesDir();
  else if (const TUniMainModule* m = UniMainModule())
    root = m->AppPath;
  return root + "Items/";
}

void TItemEdit::buildHeader() {
  Fields->Alignment = ui::Align::Top;
  Fields->Columns = 6;
  AddEdit("xItem_id", "Item_id", ui::BiStr("رقم الصنف", "Item code"), 15, ui::KeyFilter::Code).UpperCase = true;
  AddEdit("xName_a", "Name_a", ui::BiStr("الاسم العربي", "Arabic name"), 100);
  AddEdit("xName_e", "Name_e", ui::BiStr("الاسم الإنجليزي", "English name"), 100);
  const std::string units = "Select Item_id, Name_a As NameA, Name_e As NameE From LUnit";
  // The number box and the name list are bound to the same column, so either one sets the unit.
  // The stocktaking unit and the vendor are paired the same way.
  AddEdit("xUnit_id", "Unit_id", ui::BiStr("الوحدة", "Unit"), 4, ui::KeyFilter::Digits);
  AddLookup("xUnitName", "Unit_id", ui::BiStr("اسم الوحدة", "Unit name"), units, "Item_id", "NameA", "NameE");
  AddEdit("xStocktaking_Unit", "Stocktaking_Unit", ui::BiStr("وحدة الجرد", "Stocktaking unit"), 4,
          ui::KeyFilter::Digits);
  AddLookup("xStocktakingUnit", "Stocktaking_Unit", ui::BiStr("اسم وحدة الجرد", "Stocktaking unit name"), units,
            "Item_id", "NameA", "NameE");
  auto& group = AddEdit("xGroup_id", "Group_id", ui::BiStr("المجموعة", "Group"), 4, ui::KeyFilter::Digits);
  group.Keys = {" "};
  group.OnKeyDown = [this](ui::KeyEvent& k) {
    // Only a plain space opens the picker. Marking the key as handled keeps the blank out of the
    // number box.
    if (k.key == " " && !k.shift && !k.ctrl && !k.alt) {
      k.handled = true;
      GroupClick();
    }
  };
  AddEdit("xGroupName", "GroupName", ui::BiStr("اسم المجموعة", "Group name")).ReadOnly = true;
  auto& vendor = AddEdit("xVendor_id", "Vendor_id", ui::BiStr("المورد", "Vendor"), 4, ui::KeyFilter::Digits);
  vendor.Keys = {" ", "Delete", "Backspace"};
  vendor.OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == " ") {
      k.handled = true;
      VendorClick();
    } else if (k.key == "Delete" || k.key == "Backspace") {
      // Either key clears the whole vendor, not one digit. The vendor's own number for the item
      // goes too, since it means nothing without that vendor.
      k.handled = true;
      if (!db_->IsEditing()) db_->Edit();
      F("Vendor_id").setAsInteger(0);
      F("Vendor_code").setAsString("");
    }
  };
  AddLookup("xVendorName", "Vendor_id", ui::BiStr("اسم المورد", "Vendor name"),
            "Select Vendor_id, Vendor_name As NameA, Vendor_nameE As NameE From Vendors Order By Vendor_name",
            "Vendor_id", "NameA", "NameE");
  AddEdit("xVendor_code", "Vendor_code", ui::BiStr("رقم الصنف لدى المورد", "Vendor item no."), 15).UpperCase = true;
  AddEdit("xLocation", "Location", ui::BiStr("المكان بالرف", "Location on shelf"), 4);
  AddEdit("xQty_ask", "Qty_ask", ui::BiStr("أقل كمية", "Min. qty."), 0, ui::KeyFilter::Number);
  AddEdit("xQty_order", "Qty_order", ui::BiStr("كمية الطلب", "Qty to order "), 0, ui::KeyFilter::Number);
  AddLookup("xCountryOfOrigin", "Country_Of_Origin_id", ui::BiStr("بلد المنشأ", "Country of origin"),
            "Select Item_id, Name_a As NameA, Name_e As NameE From LCountry", "Item_id", "NameA", "NameE");
  AddCheck("xCan_buy", "Can_buy", ui::BiStr("متاح للشراء", "Allow buy"));
  AddCheck("xCan_sell", "Can_sell", ui::BiStr("متاح للبيع", "Allow sell"));
  AddCheck("xUse_date", "Use_date", ui::BiStr("له تاريخ صلاحية", "Has expire date"));
  AddCheck("xIs_asm", "Is_asm", ui::BiStr("صنف مجمع", "Assembled item"));
  AddCheck("xHas_VAT", "Has_VAT", ui::BiStr("خاضع للضريبة", "Subject to VAT"));
  auto& groupButton = add<ui::Button>("btnGroup", Fields);
  groupButton.setCaption("اختيار المجموعة", "Group...");
  groupButton.OnClick = [this] { GroupClick(); };
  auto& vendorButton = add<ui::Button>("btnVendor", Fields);
  vendorButton.setCaption("اختيار المورد", "Vendor...");
  vendorButton.OnClick = [this] { VendorClick(); };
}

// Empty when no item is shown. During an edit this is the code as typed, not the stored one, so
// code that needs the stored code reads OldValue or cancels the edit first.
std::string TItemEdit::Code() const {
  if (!db_->Active() || db_->IsEmpty()) return {};
  return F("Item_id").AsString();
}

void TItemEdit::NewRowDefaults() {
  // Left empty so that the user has to give the code.
  F("Item_id").Clear();
  const TUniMainModule* m = UniMainModule();
  // New items follow the setting for expiry dates; without settings the flag is off.
  F("Use_date").setAsInteger(m && m->SetupData && m->SetupData->UseExpireDate ? 1 : 0);
  F("Is_asm").setAsInteger(0);
  F("Can_buy").setAsInteger(1);
  F("Can_sell").setAsInteger(1);
  F("Has_VAT").setAsInteger(1);
}

// ---- moving by code ----

void TItemEdit::showCode(const std::string& code) {
  // The query is closed and opened again under the new code. The base's OpenData is called by its
  // full name because this class's own would read the units again and go back to ReturnItem_id. A
  // code that does not exist leaves the screen without a row.
  db_->Close();
  db_->setParams({db::Value(code)});
  TMasterForm::OpenData();
  afterShown();
}

// Finds the nearest code in one direction. With A1, A2 and A5 stored and A2 shown, ">" with Asc
// gives A5 and "<" with Desc gives A1. A blank compare, or no item shown, drops the condition and
// gives the first or last code. The answer is empty when there is none. Codes are text, so 10
// sorts before 9. Both arguments are joined into the SQL, so pass fixed words only.
std::string TItemEdit::neighbour(const std::string& compare, const std::string& order) const {
  db::Connection& c = Db(const_cast<TItemEdit*>(this));
  const std::string current = Code();
  const std::string sql = "Select Item_id From Items" +
                          (compare.empty() || current.empty() ? std::string() : " Where Item_id " + compare + " ?") +
                          " Order By Item_id " + order + c.dialect().limitClause(1);
  db::Params p;
  if (!compare.empty() && !current.empty()) p.emplace_back(current);
  const db::QueryResult r = c.query(sql, p);
  if (!r.ok) RaiseDatabaseError(r.error, sql, const_cast<TItemEdit*>(this));
  return r.rows.empty() ? std::string() : r.rows[0][0].AsString();
}

void TItemEdit::MoveFirst() { showCode(neighbour("", "Asc")); }
void TItemEdit::MoveLast() { showCode(neighbour("", "Desc")); }

void TItemEdit::MoveNext() {
  const std::string next = neighbour(">", "Asc");
  // At the last item nothing is read again and the screen stays as it is; MovePrior does the same
  // at the first.
  if (!next.empty()) showCode(next);
}

void TItemEdit::MovePrior() {
  const std::string prior = neighbour("<", "Desc");
  if (!prior.empty()) showCode(prior);
}

bool TItemEdit::GotoId(const db::Value& id) {
  if (id.isNull()) return false;
  const std::string code = id.AsString();
  // The item already shown counts as found without being read again, so typed changes survive.
  if (code == Code() && db_->Active() && !db_->IsEmpty()) return true;
  const db::QueryResult r = Db(this).query("Select Count(*) From Items Where Item_id = ?", {code});
  if (!r.ok) RaiseDatabaseReadError(r.error, {}, this);
  // Checked before showCode, so an unknown code does not empty the screen. Typed changes are not
  // asked about here; GotoItem does that.
  if (r.scalar().AsInteger() == 0) return false;
  showCode(code);
  return true;
}

void TItemEdit::GotoItem(const std::string& code) {
  // During an edit the stored code is compared, since the typed one may already differ. A new row
  // is never taken for the item sought.
  if (db_->Active() && !db_->IsEmpty() && db_->State() != db::DatasetState::Insert &&
      (db_->IsEditing() ? F("Item_id").OldValue().AsString() : Code()) == code)
    return;  // the item shown: nothing to leave
  const db::QueryResult r = Db(this).query("Select Count(*) From Items Where Item_id = ?", {code});
  if (!r.ok) RaiseDatabaseReadError(r.error, {}, this);
  // Tested before leaving, so nobody is asked to give up changes for an item that cannot be shown.
  if (r.scalar().AsInteger() == 0) {
    ShowErrorMsg(this, Fx.GetItem(5));
    return;
  }
  // Typed changes of the item or of its lists are asked about before another item shows.
  LeaveThen([code](TMasterForm& self) {
    auto& f = static_cast<TItemEdit&>(self);
    // GotoId looks the code up once more, as the item may have been deleted while the question was
    // open.
    if (!f.GotoId(db::Value(code))) ShowErrorMsg(&f, f.Fx.GetItem(5));
  });
}

// A list row merely opened for editing does not count; something in it must have been modified.
// Each dataset is tested for null first.
bool TItemEdit::HoldsTypedChanges() const {
  if (TRecordEditor::HoldsTypedChanges()) return true;
  for (const TItemList* l : {&Units, &Barcodes, &Prices, &Components, &Alternatives})
    if (l->rows && l->rows->Active() && l->rows->IsEditing() && l->rows->Modified()) return true;
  return Photos && Photos->Active() && Photos->IsEditing() && Photos->Modified();
}

void TItemEdit::DropTypedChanges() {
  // Only rows being edited are cancelled; the lists and photos come first and the header last.
  for (TItemList* l : {&Units, &Barcodes, &Prices, &Components, &Alternatives})
    if (l->rows && l->rows->IsEditing()) l->rows->Cancel();
  if (Photos && Photos->IsEditing()) Photos->Cancel();
  TRecordEditor::DropTypedChanges();
}

void TItemEdit::OpenData() {
  if (Tx11AdoConnection* c = SessionConn(); c && c->Db()) {
    // Read afresh at each OpenData. The assignment destroys the former dataset, so the lookup
    // columns have to be pointed at the new one below.
    UnitNames = std::make_unique<db::Dataset>(c->Db());
    UnitNames->ReadOnly = true;
    UnitNames->setCommandText("Select * From LUnit");
    // A failure here is shown but not passed on: the item still opens, only without unit names to
    // choose from.
    try {
      UnitNames->Open();
    } catch (const std::exception& e) {
      ShowFailure(this, e);
    }
    for (TItemList* l : {&Units, &Prices})
      for (ui::GridColumn& col : l->grid->Columns)
        if (col.Kind == ui::ColumnKind::Lookup) col.LookupSource = UnitNames.get();
    // The lists read the shown item's rows each time the header shows another item.
    for (TItemList* l : {&Units, &Barcodes, &Prices, &Components, &Alternatives}) l->rows->setConnection(c->Db());
    // The lists and photos need their connection before the header opens, because showing an item
    // makes them read their rows.
    Photos->setConnection(c->Db());
  }
  const std::string wanted = ReturnItem_id;
  // Opens the item asked for in ReturnItem_id, or the one with the lowest code when none was asked
  // for.
  db_->setParams({db::Value(wanted.empty() ? neighbour("", "Asc") : wanted)});
  TRecordEditor::OpenData();
  // The item asked for may have gone. The user is told so and gets the first item instead of an
  // empty screen.
  if (!wanted.empty() && (db_->IsEmpty() || !db_->Active())) {
    ShowErrorMsg(this, Fx.GetItem(5));
    MoveFirst();
  }
  afterShown();
}

// The order matters: once the changes are dropped, Code gives the stored code and not a typed one,
// and OpenData then returns to the same item.
void TItemEdit::RefreshClick() {
  DropTypedChanges();
  ReturnItem_id = Code();
  OpenData();
}

void TItemEdit::afterShown() {
  UpdateIdReadOnly();
  // True only while an item is being viewed. A row being added or edited counts as not shown, so
  // it is never treated as assembled below.
  const bool shown = db_->Active() && !db_->IsEmpty() && db_->State() == db::DatasetState::Browse;
  const bool kit = shown && F("Is_asm").AsInteger() != 0;
  // The expiry box is locked when the flag is on and the item has transactions, because other rows
  // then rely on its dates. An item without transactions can still change it.
  if (auto* useDate = dynamic_cast<ui::CheckBox*>(findComponent("xUse_date"))) {
    if (!shown)
      useDate->Enabled = true;
    else if (!HasTransactions(Code()))
      useDate->Enabled = true;
    else if (F("Use_date").AsInteger() != 0)
      useDate->Enabled = false;
  }
  // An assembled item has components but just its own unit and no alternatives, and other items
  // the reverse, so the two sides are opened and closed against each other.
  Units.grid->Enabled = !kit;
  Alternatives.grid->Enabled = Alternatives.bar->Enabled = !kit;
  Components.grid->Enabled = Components.bar->Enabled = kit;
  SetButtons();
  setListButtons();
}

bool TItemEdit::IsUsed(const std::string& code) { return TMasterForm::IsUsed(db::Value(code)); }

// Looks in Trans_b and Trans_pos_b with one query. EXISTS needs just one matching row, so an item
// with many transactions costs no full count; the code is bound once for each table.
bool TItemEdit::HasTransactions(const std::string& code) {
  return GuardValue("SELECT CASE WHEN EXISTS (SELECT 1 FROM Trans_b WHERE Item_id = ?) OR "
                    "EXISTS (SELECT 1 FROM Trans_pos_b WHERE Item_id = ?) THEN 1 ELSE 0 END",
                    {code, code})
             .AsInteger() != 0;
}

// ---- search and pickers ----

void TItemEdit::SearchItemCode(const std::string& typed) {
  // Codes and barcodes are kept in 0-9, whichever digits they are typed with.
  const std::string text = ui::LatinDigits(typed);
  db::Connection& c = Db(this);
  const std::string sql = "Select Item_id From Items Where " + LikeCriterion(c.dialect(), "Item_id") +
                          " Order By Item_id" + c.dialect().limitClause(1);
  // The typed text goes in as a bound pattern. Of several matching codes the lowest wins, because
  // the query is ordered and limited to one row.
  const db::QueryResult r = c.query(sql, {UserLikePattern(text, true)});
  if (!r.ok) RaiseFindFailure(r.error, sql, this);
  std::string code = r.rows.empty() ? std::string() : r.rows[0][0].AsString();
  // Codes are tried first; the barcode search runs only when none matched.
  if (code.empty() || code == "0") {
    // A barcode: one item goes to it; several open the picker on them.
    FindItemByBarcode([](const std::string&) {}, text, true, code);
  }
  // With nothing found, GotoItem is called with code 0 and gives the not-found message itself when
  // no such item exists.
  GotoItem(code.empty() ? "0" : code);
}

void TItemEdit::PickItemByName() {
  // The session and the form's id are kept instead of this, since the form may be closed before
  // the picker answers. The other pickers below do the same.
  ui::Session* session = &owner();
  const std::string formId = id();
  ShowSelectItem(
      [session, formId](TUniFormSelectItem& p, int result) {
        if (result != ui::mrOk || p.SelItem_id.empty()) return;
        auto* f = dynamic_cast<TItemEdit*>(session->formById(formId));
        // Goes through GotoItem, so typed changes are asked about before the picked item replaces
        // the shown one.
        if (f && !f->closed()) f->GotoItem(p.SelItem_id);
      },
      0);
}

void TItemEdit::GroupClick() {
  ui::Session* session = &owner();
  const std::string formId = id();
  ShowSelectGroup([session, formId](TUniFormSelectGroup& p, int result) {
    // Group 0 is not a choice, even if the picker was closed with Ok.
    if (result != ui::mrOk || p.SelGroup_id == 0) return;
    auto* f = dynamic_cast<TItemEdit*>(session->formById(formId));
    if (!f || f->closed() || !f->Data().Active()) return;
    // The item is put into edit state only if it is not in one already, so a new or half-typed
    // item keeps its values. The group is then a pending change like a typed one.
    if (!f->Data().IsEditing()) f->Data().Edit();
    f->F("Group_id").setAsInteger(p.SelGroup_id);
  });
}

void TItemEdit::VendorClick() {
  if (!VendorPicker()) return;
  ui::Session* session = &owner();
  const std::string formId = id();
  // The callback gets just a vendor number, and the lookup box bound to the same column shows the
  // matching name.
  VendorPicker()(masters::ForAsker(std::function<void(int)>([session, formId](int vendor) {
    auto* f = dynamic_cast<TItemEdit*>(session->formById(formId));
    if (!f || f->closed() || !f->Data().Active()) return;
    if (!f->Data().IsEditing()) f->Data().Edit();
    f->F("Vendor_id").setAsInteger(vendor);
  })));
}

void RegisterItemEdit() {
  RegisterProc("ItemEdit", [] {
    masters::OpenMasterScreen<TItemEdit>(kScreenKey, "");
    // Done at each opening rather than once at registration, as the vendor picker may be installed
    // later. The instance is null if the opening did not leave a screen open.
    if (TItemEdit* f = masters::OpenInstance<TItemEdit>())
      if (auto* b = f->ToolButton("btnVendor")) b->Visible = static_cast<bool>(VendorPicker());
  });
  RegisterScreen(kScreenKey, "Item details", "بيانات صنف");
}
