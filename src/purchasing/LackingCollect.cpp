// The collection of lacking lists and its picker.
#include "purchasing/LackingCollect.h"

#include <string>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/FormSetup.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "purchasing/PurchaseItemLines.h"

namespace {

// CollectDecl and RegisterLackingCollect both use this key, so the screen and its registration
// stay matched.
const char* const kKey = "Collect_Purchase_Lacking";

// Declares the screen for a document known by its number alone: the store and type fields are
// cleared, and the statements below accordingly find a collection by Trans_id only.
TDocumentDecl CollectDecl() {
  TDocumentDecl s;
  s.FormName = "CollectImportPurchase";
  s.Caption = {"تجميع نواقص الأصناف", "Collect and Import lacking items"};
  s.ScreenKey = kKey;
  s.Opener = TDocumentOpener::SingleWindow;
  s.AskOpenRight = false;
  s.HeaderTable = "Imported_Data_a";
  s.LineTable = "Imported_Data_b";
  s.StoreField.clear();  // a collection belongs to no store
  s.TypeField.clear();
  // MakePriceRequest sets Posted on the collection, which from then on is locked against changes.
  s.Locks.Posted = true;
  s.Locks.StoreFixedOnceLines = false;
  // These numbers are keys into the Fx list filled in the screen's constructor; renumber both
  // together.
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 8;
  s.Messages.Posted = 10;
  s.Messages.ConfirmDelete = 9;
  s.Messages.GotoPrompt = 12;
  s.Messages.BadDate = 20;
  s.LineItemField.clear();
  s.ItemsCostField.clear();
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.HeaderFollowsLines = false;
  s.PrintName = "PrintRep465";
  s.PrintKeys = {"Trans_id"};
  return s;
}

// Raises an error instead of returning nothing, so callers can use the reference without a check
// of their own.
db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Picker

TSelectLackingItems::TSelectLackingItems() : TRowPicker("SelectLackingItems", true, "[ESC]") {
  Caption = ui::BiStr("اختيار طلب نواقص", "Select item lacking request");
  DateSource_ = "Trans_date";
  DateText_ = "Trans_datestr";
  // Lists the requests of type 2 not yet posted, highest number first. The inner join leaves out a
  // request whose store has no record.
  const char* sql =
      "Select Purchase_a.*, Stores.Store_name, Stores.Store_nameE From Purchase_a Inner Join Stores On "
      "Purchase_a.Store_id = Stores.Store_id Where Purchase_a.Trans_Type = 2 And Purchase_a.Posted = 0 "
      "Order By Purchase_a.Trans_id Desc";
  Msg1.SetItems({{1, sql, sql}});
  G_->addColumn("Trans_id", ui::BiStr("رقم الطلب", "Req no."), 80);
  G_->addColumn("Trans_datestr", ui::BiStr("التاريخ", "Date"), 100);
  G_->addColumn("Store_name", ui::BiStr("المستودع", "Store"), 200);
}

void TSelectLackingItems::OpenList() {
  // A cancelled picker or an empty list must leave the number at 0, which ImportLackingItems takes
  // as nothing chosen; an earlier choice would otherwise remain in a reused form.
  SelTrans_id = SelTrans_date = SelStore_id = 0;
  LoadList(Msg1.GetStrE(1), {});
}

// Copies the keys of the current row into the Sel fields, where the callback reads them. With no
// list or no rows they keep the zeros set by OpenList.
void TSelectLackingItems::takeResult() {
  if (!db_ || db_->IsEmpty()) return;
  auto num = [this](const char* f) { return FieldInt(db_->FieldByName(f)); };
  SelTrans_id = num("Trans_id");
  SelTrans_date = num("Trans_date");
  SelStore_id = num("Store_id");
}

void ShowSelectLackingItems(TPickerCallback<TSelectLackingItems> Callback) {
  auto& f = ui::FormInstance<TSelectLackingItems>();
  if (f.closed()) return;
  f.OpenList();
  TSelectLackingItems* form = &f;
  // Records who asks before the dialog opens. When the answer comes, the callback is skipped
  // unless that asker still stands.
  const TAskedBy asker;
  f.ShowModal([form, asker, cb = std::move(Callback)](int result) {
    if (cb && asker.StillAsked()) cb(*form, result);
  });
}

// ---------------------------------------------------------------------------------------
// Screen

std::function<void(TTakeReceivedRequest)>& ReceivedLackingPicker() {
  static std::function<void(TTakeReceivedRequest)> picker;
  return picker;
}

// Messages 1, 8, 9, 10, 12 and 20 are named in CollectDecl, while 5, 8, 25, 26 and 27 are fetched
// by number in the methods below.
TCollectImportPurchase::TCollectImportPurchase() : TDocumentScreen(CollectDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {5, "الكمية غير صحيحة.", "Invalid quantity value."},
      {8, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {9, "سيتم إلغاء هذه التجميعةرقم (@).", "Attempt to delete this collection no.(@)."},
      {10, "تم تحويل هذا الطلب  لطلب عرض سعر ولا يمكن تعديلة او الغاءة",
       "This Order converted to an Purchase price request and can't be edited or deleted"},
      {11, "تحديد", "Go to"},
      {12, "رقم التجميعة", "Collection no."},
      {20, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {25, "تم التحويل الى  طلب عرض سعر شراء رقم : ", "Collection completed at Purchase price offer request number : "},
      {26, "الملف غير صحيح من تأكد من صحة الملف.", "Invalid file, please choose correct file."},
      {27, "اختر صنف السطر أولاً.", "Choose the line's item first."},
  });
  AddHeaderEdit("edtInvoice_id", "Invoice_id", {"رقم طلب عرض السعر", "Price request no."}, 80).ReadOnly = true;
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 250);
  ui::Toolbar& bar = *dynamic_cast<ui::Toolbar*>(findComponent("ToolBar"));
  auto& collect = add<ui::Button>("btnCollect", &bar);
  collect.setCaption("تجميع", "Collect");
  collect.OnClick = [this] { CollectPurchaseOrders(); };
  auto& import = add<ui::Button>("btnImportLacking", &bar);
  import.setCaption("استيراد", "Import");
  import.OnClick = [this] { ImportLackingItems(); };
  // Replaces the click of the base screen's add button, so that AddCollection can refuse to start
  // another collection while the current one is empty.
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) b->OnClick = [this] { AddCollection(); };
  // The import menu: from a file (no action) or from a request a branch sent; shown once
  // the branch link lends its picker of received requests.
  auto& more = add<ui::Button>("btnImportMenu", &bar);
  more.setCaption("استيراد", "Import");
  // Decided once, when the screen is built: a picker assigned later shows the button only on
  // screens created after that.
  more.Visible = ReceivedLackingPicker() != nullptr;
  auto& menu = add<ui::PopupMenu>("ImportMenu");
  menu.add({"استيراد من ملف", "Import from file"}, [] {});
  menu.add({"استيراد أصناف من تحويل نواقص", "Import items from lacking transfer"}, [this] { ImportLackingTransfer(); });
  more.OnClick = [this, &menu, &more] { menu.Popup(more); };

  // Only the item, unit and quantity can be typed. The store comes from the import, and the three
  // names are calculated in OpenLookups.
  ui::DBGrid& g = Grid();
  g.addColumn("Store_id", ui::BiStr("رقم المستودع", "Store code"), 60).ReadOnly = true;
  g.addColumn("StoreName", ui::BiStr("المستودع", "Store name"), 140).ReadOnly = true;
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 90);
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no."), 50);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("CurrentItemQty", ui::BiStr("الرصيد الحالي", "Current Qty"), 80).ReadOnly = true;
  g.addColumn("LastMonthSoldItemQty", ui::BiStr("استهلاك آخر شهر", "Last month consumed"), 90).ReadOnly = true;
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
  // A line typed by hand counts the base units of the unit typed (a box of 10 is 10), so
  // that the price request sums what was asked.
  OnLineField("Unit_id", [this](db::Field& f) {
    db::Dataset& l = Lines();
    const auto r = BuyingQuery("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?",
                               {l.FieldByName("Item_id").AsString(), FieldInt(f)});
    // An unknown unit, a null or a quantity of zero or less counts as 1, so Unit_qty is always
    // positive after a unit is typed.
    const bool known = !r.empty() && !r.rows[0][0].isNull() && r.rows[0][0].AsCurrency() > Currency{};
    l.FieldByName("Unit_qty").setAsCurrency(known ? r.rows[0][0].AsCurrency() : Currency::fromInt(1));
  });
}

// Adds the name columns to the lines and fills them by query for each calculated row, since the
// line table stores only the codes.
void TCollectImportPurchase::OpenLookups() {
  db::Dataset& l = Lines();
  // A second call finds ItemName present and stops, so the fields are not added twice.
  if (l.FindField("ItemName")) return;
  for (const char* f : {"ItemName", "UnitName", "StoreName"}) l.AddCalcField(f, db::FieldType::Text, 100);
  l.OnCalcFields = [](db::Dataset& ds) {
    auto name = [](const char* sql, const db::Value& key) {
      const auto r = connection().query(sql, {key});
      // A failed read or a code without a record gives an empty name, and the line still shows.
      return r && !r.empty() ? LangText(r.rows[0][0].AsString(), r.rows[0][1].AsString()) : std::string();
    };
    ds.FieldByName("ItemName").setAsString(name("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", ds.FieldByName("Item_id").AsValue()));
    ds.FieldByName("UnitName").setAsString(name("SELECT Name_a, Name_e FROM LUnit WHERE Item_id = ?", ds.FieldByName("Unit_id").AsValue()));
    ds.FieldByName("StoreName")
        .setAsString(name("SELECT Store_name, Store_nameE FROM Stores WHERE Store_id = ?", ds.FieldByName("Store_id").AsValue()));
  };
}

// Deleted collections are listed only when the setup asks for them; without setup data they are
// hidden. Neither statement has placeholders, so the parameters stay untouched.
void TCollectImportPurchase::ListStatement(std::string& sql, db::Params&) const {
  const TUniMainModule* m = UniMainModule();
  sql = m && m->SetupData && m->SetupData->Show_Del_Document
            ? "SELECT * FROM Imported_Data_a ORDER BY Trans_id"
            : "SELECT * FROM Imported_Data_a WHERE Deleted = 0 ORDER BY Trans_id";
}

// A line typed by hand starts with store 0, one piece of unit 1. Imported lines do not depend on
// these values, as importLines writes their columns itself.
void TCollectImportPurchase::LineDefaults(db::Dataset& l) {
  l.FieldByName("Store_id").setAsInteger(0);
  l.FieldByName("Qty").setAsInteger(1);
  l.FieldByName("Unit_id").setAsInteger(1);
  l.FieldByName("Unit_qty").setAsInteger(1);
}

void TCollectImportPurchase::CheckLine(db::Dataset& l) {
  const std::string item = l.FieldByName("Item_id").AsString();
  // An item of only spaces or tabs counts as missing.
  if (item.find_first_not_of(" \t") == std::string::npos) RaiseError(Fx.GetItem(27), this);
  // Zero and negative quantities are refused; a fraction such as 0.5 passes.
  if (ValueMoney(l.FieldByName("Qty").AsValue()) <= Currency{}) RaiseError(Fx.GetItem(5), this);
}

void TCollectImportPurchase::CancelDocument(const TDocumentKey& key) {
  // The conditions are tested in the update itself, so a collection that another session posted or
  // deleted meanwhile matches no row and the cancellation is refused.
  if (BuyingExec("UPDATE Imported_Data_a SET Deleted = 1 WHERE Trans_id = ? AND Deleted = 0 AND Posted = 0",
                 {key.Trans_id}) != 1)
    RaiseError(Fx.GetItem(8), this);
}

void TCollectImportPurchase::DocumentChanged() { SetDBButtons(*this); }

// The common condition for changing a collection: it exists and is neither deleted nor posted. The
// imports and MakePriceRequest test it again when they start.
bool TCollectImportPurchase::open() const { return HasDocument() && !IsDeleted() && !IsPosted(); }

void TCollectImportPurchase::AddCollection() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // A collection still being inserted, or one without lines, is used as it is instead of adding
  // another empty one. With an empty list a new one is always appended.
  if (!h.IsEmpty() && (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey()))) return;
  h.Append();
}

// Prepares the collection before a picker opens. A posted one is refused with a message, a deleted
// one silently.
bool TCollectImportPurchase::readyToImport() {
  db::Dataset& h = Header();
  if (!h.Active() || IsDeleted()) return false;
  if (IsPosted()) {
    ui::ShowMessage(ui::MsgKind::Info, LangText("لقد تم ترحيل هذا السجل", "This record posted"));
    return false;
  }
  // The lines carry the collection's number.
  if (h.IsEditing()) h.Post();
  // Checked after the post, because a new collection counts as a document only if the save left it
  // with one.
  return HasDocument();
}

void TCollectImportPurchase::ImportLackingItems() {
  if (!readyToImport()) return;
  // The picker answers after this method has returned, so the screen is reached through later and
  // not through a captured this.
  auto later = Later(*this);
  ShowSelectLackingItems([later](TSelectLackingItems& picker, int result) {
    if (result != ui::mrOk || picker.SelTrans_id == 0) return;
    // The numbers are copied out of the picker, so the deferred step does not rely on the picker's
    // form or its later contents.
    const int id = picker.SelTrans_id, store = picker.SelStore_id;
    later([id, store](TDocumentScreen& s) { static_cast<TCollectImportPurchase&>(s).ImportLackingList(id, store); });
  });
}

void TCollectImportPurchase::ImportLackingTransfer() {
  if (!ReceivedLackingPicker() || !readyToImport()) return;
  auto later = Later(*this);
  ReceivedLackingPicker()([later](int id, int store) {
    if (id == 0) return;
    later([id, store](TDocumentScreen& s) { static_cast<TCollectImportPurchase&>(s).ImportReceivedRequest(id, store); });
  });
}

void TCollectImportPurchase::ImportLackingList(int Trans_id, int Store_id) {
  // Checked again although readyToImport passed: the collection may have been posted or deleted
  // while the picker was open.
  if (!open()) return;
  db::Connection& c = connection();
  importLines(c.query("SELECT User_id FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ? AND Store_id = ?",
                      {Trans_id, Store_id}),
              c.query("SELECT Row_id, Item_id, Qty, Unit_qty, CurrentItemQty, LastMonthSoldItemQty, Unit_id, "
                      "Store_id FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ? AND Store_id = ? "
                      "ORDER BY Row_id",
                      {Trans_id, Store_id}),
              Trans_id, Store_id, false);
}

// Reads the same line columns in the same order as ImportLackingList, because importLines takes
// them by position. The header query adds the date, which is used only for received requests.
void TCollectImportPurchase::ImportReceivedRequest(int Trans_id, int Store_id) {
  if (!open()) return;
  db::Connection& c = connection();
  importLines(c.query("SELECT User_Id, COALESCE(Trans_Date, 0) FROM Rec_Lack_item_A WHERE Trans_id = ? AND "
                      "Store_id = ?",
                      {Trans_id, Store_id}),
              c.query("SELECT Row_id, Item_id, Qty, Unit_qty, CurrentItemQty, LastMonthSoldItemQty, Unit_id, "
                      "Store_id FROM Rec_Lack_item_B WHERE Trans_id = ? AND Store_id = ? ORDER BY Row_id",
                      {Trans_id, Store_id}),
              Trans_id, Store_id, true);
}

// Copies source lines into the collection one by one, skipping those already there. The source is
// recognised by number, row and store, and by whether TransDate is null.
void TCollectImportPurchase::importLines(const db::QueryResult& user, const db::QueryResult& lines, int Trans_id,
                                         int Store_id, bool received) {
  db::Connection& c = connection();
  const int coll = CurrentKey().Trans_id;
  const auto failed = [this] { RaiseError(LangText("فشل الاجراء ", "Process failed"), this); };
  if (!user || !lines) failed();
  // A source without a header row still has its lines imported, with no user recorded.
  const db::Value userId = user.empty() ? db::Value() : user.rows[0][0];
  // A line of a request received from a branch carries the request's date, one of a local
  // list none: a list here and a branch's request may share store and number.
  const db::Value date = !received ? db::Value() : user.empty() ? db::Value(0) : user.rows[0][1];
  const std::string sameSource = received ? " AND TransDate IS NOT NULL" : " AND TransDate IS NULL";
  // Each line is kept once written: a new run takes what a failure left out, once.
  for (const auto& l : lines.rows) {
    // Opens a unit of work only when none is open, so the duplicate check, the row number and the
    // insert of a line belong together.
    if (!c.inUnitOfWork() && !c.beginUnit()) failed();
    const auto taken = c.query("SELECT COUNT(*) FROM Imported_Data_b WHERE Trans_id = ? AND Source_Trans_Id = ? AND "
                               "Source_Row_ID = ? AND Store_id = ?" + sameSource,
                               {coll, Trans_id, l[0], Store_id});
    if (!taken) failed();
    // Importing the same list twice adds nothing the second time: a list of 5 lines of which 3
    // were taken earlier adds the other 2.
    if (taken.scalar().AsInteger() > 0) continue;
    // Read again for each line, since the line just inserted has raised the maximum. An empty
    // collection starts at 1; one whose highest row is 4 goes on with 5.
    const auto row = c.query("SELECT COALESCE(MAX(Row_id), 0) + 1 FROM Imported_Data_b WHERE Trans_id = ?", {coll});
    if (!row) failed();
    std::string item = l[1].AsString();
    // Trims spaces at both ends. For an item of spaces only, the first erase empties the string
    // and the second has nothing left to remove.
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    // Qty keeps its decimals, while the unit quantity, the balance and last month's consumption
    // are truncated.
    const auto r = c.exec("INSERT INTO Imported_Data_b (Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, "
                          "CurrentItemQty, LastMonthSoldItemQty, Store_id, Source_UserID, Source_Trans_Id, "
                          "Source_Row_ID, TransDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {coll, row.scalar(), item, ValueMoney(l[2]), l[6], db::Value(ValueMoney(l[3]).truncated()),
                           db::Value(ValueMoney(l[4]).truncated()), db::Value(ValueMoney(l[5]).truncated()), l[7], userId,
                           Trans_id, l[0], date});
    if (!r) failed();
    // Committing inside the loop is what keeps the finished lines when a later one fails.
    if (c.inUnitOfWork() && !c.commit()) failed();
  }
  // The lines were inserted by direct statements, so the list is reopened at the same collection
  // to show them.
  ReopenList(CurrentKey());
  ui::ShowMessage(ui::MsgKind::Info, LangText("تم الاجراء", "Process Done "));
}

// Turns the collection into one price request. The store is the default one from the setup when
// that is switched on, otherwise the user picks it.
void TCollectImportPurchase::CollectPurchaseOrders() {
  if (!open() || !HasLines(CurrentKey())) return;
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData && m->SetupData->UseDefaultStore) {
    // A default store that reads as 0 makes MakePriceRequest return without doing anything.
    MakePriceRequest(static_cast<int>(StrToIntDef0(m->SetupData->DStoreNo)));
    return;
  }
  auto later = Later(*this);
  ShowSelectStore(
      [later](int result, const TSelectedStore& store) {
        // A cancelled dialog or a store of 0 leaves the collection as it was, still open for
        // changes.
        if (result != ui::mrOk || store.SelStore_id == 0) return;
        const int s = store.SelStore_id;
        later([s](TDocumentScreen& f) { static_cast<TCollectImportPurchase&>(f).MakePriceRequest(s); });
      },
      "");
}

// Writes the request's header, its summed lines and the vendors to ask, then marks the collection
// posted. The order matters: the number is taken first, and the mark comes last, once everything
// it refers to is written.
void TCollectImportPurchase::MakePriceRequest(int Store_id) {
  if (!open() || Store_id == 0) return;
  db::Connection& c = connection();
  const int coll = CurrentKey().Trans_id;
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError(), this);
  // Every statement is checked: a failure takes back the whole request and says so.
  const auto refuse = [this] { RaiseError(Fx.GetItem(26), this); };
  // The key is locked before the maximum is read; in the reverse order two sessions could read the
  // same number.
  if (!c.lockNextKey("Purchase_a_REQ", "Trans_id")) refuse();
  const auto next = c.query("SELECT COALESCE(MAX(Trans_id), 0) + 1 FROM Purchase_a_REQ");
  if (!next) refuse();
  const db::Value request = next.scalar();
  // The same item from several stores becomes one line: quantities 3 and 4 of one unit holding 10
  // give 7. Lines whose Unit_qty differs stay apart, because their quantities count different
  // amounts.
  const auto sums = c.query("SELECT Item_id, Unit_id, Unit_qty, SUM(Qty), SUM(CurrentItemQty), SUM(LastMonthSoldItemQty) "
                            "FROM Imported_Data_b WHERE Trans_id = ? GROUP BY Item_id, Unit_id, Unit_qty "
                            "ORDER BY Item_id, Unit_id, Unit_qty",
                            {coll});
  if (!sums) refuse();
  if (!c.exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, User_id, Remarks, Deleted, Posted) VALUES "
              "(?, ?, ?, ?, ?, 0, 0)",
              {Store_id, request, TodayIntDate(), SessionUserId(), "محول من تجميعة رقم(" + std::to_string(coll) + ")"}))
    refuse();
  // Rows are numbered from 1 in the sorted order of the sums, not by the collection's own row
  // numbers.
  int row = 0;
  for (const auto& s : sums.rows)
    if (!c.exec("INSERT INTO Purchase_b_REQ (Trans_id, Store_id, Row_id, Qty, Item_id, Unit_id, Unit_qty, "
                "CurrentItemQty, LastMonthSoldItemQty, Posted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                {request, Store_id, ++row, ValueMoney(s[3]), s[0], s[1], ValueMoney(s[2]), ValueMoney(s[4]), ValueMoney(s[5])}))
      refuse();
  // The vendors asked are those this collection's lines name.
  const auto vendors = c.query("SELECT DISTINCT Vendor_id FROM Imported_Data_b WHERE Trans_id = ? AND Vendor_id IS NOT NULL "
                               "ORDER BY Vendor_id",
                               {coll});
  // Only a failed read refuses. A collection that names no vendor still gets its request, without
  // vendor rows.
  if (!vendors) refuse();
  for (const auto& v : vendors.rows)
    if (!c.exec("INSERT INTO Purchase_Offers_Vend_Req (Store_id, Trans_id, Vendor_id) VALUES (?, ?, ?)",
                {Store_id, request, v[0]}))
      refuse();
  // Stores the request's number and store on the collection, and Posted makes open() false, so the
  // same collection cannot be turned into a second request.
  const auto mark = c.exec("UPDATE Imported_Data_a SET Posted = 1, Invoice_id = ?, Inv_Store_id = ?, User_id = ? WHERE "
                           "Trans_id = ? AND Posted = 0 AND Deleted = 0",
                           {request, Store_id, SessionUserId(), coll});
  // If no row was changed, another session posted or deleted the collection after open() was
  // checked, and the request is refused.
  if (!mark || mark.affected != 1) refuse();
  OperationDone(Fx.GetItem(25) + request.AsString());
}

// Must run before the screen can be opened by its procedure name. The registered key is the one
// CollectDecl gives the screen.
void RegisterLackingCollect() {
  RegisterProc("CollectLackingItems", [] { ShowDocumentScreen<TCollectImportPurchase>(true); });
  RegisterScreen(kKey, "Collect Lacking Items", "تجميع نواقص الأصناف");
}
