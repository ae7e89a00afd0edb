/*
 * Gives the buying screens their shared item and vendor entry on top of the document screen. An
 * item typed in the grid goes through EnterItem, which turns a barcode into an item number, sets
 * the unit and has EnterUnit fetch that unit's factor; CheckBuyableItem serves the screen's own
 * line check. On the header, PickVendor and ResolveVendorCode write Vendor_id and then call
 * ShowVendor. The two entry rules share lineGuard_, which has to be false again whenever EnterItem
 * ends. A derived screen sets up the grid, the vendor box and the delivery lock.
 */
#include "purchasing/PurchaseItemLines.h"

#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/LineNames.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "frame/vouchers/VoucherScreen.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Raises before the dereference below, so callers get a usable reference and need no null test of
// their own.
db::Connection& connection() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db())
    RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

}  // namespace

TDocumentDecl PurchaseListDeclBasics() {
  TDocumentDecl s;
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Purchase_a";
  s.LineTable = "Purchase_b";
  s.TypeField = "Trans_Type";
  s.NumberTypes = {1, 2};
  s.Locks.Posted = true;
  // These numbers index the texts each screen puts in its own Fx, so a screen built on these
  // basics has to define 1, 8, 9, 10 and 12 with matching meanings, as the purchase order does.
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 8;
  s.Messages.Posted = 10;
  s.Messages.ConfirmDelete = 9;
  s.Messages.GotoPrompt = 12;
  s.LineItemField.clear();  // no stock moves
  s.ItemsCostField.clear();
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.HeaderFollowsLines = false;
  s.OpenWhenEmpty = true;
  return s;
}

db::Connection& BuyingConnection() { return connection(); }

db::QueryResult BuyingQuery(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// A refused statement raises, so an answer of 0 means that it ran and matched no row.
long long BuyingExec(const std::string& sql, const db::Params& p) {
  auto r = connection().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
  return r.affected;
}

// The local static exists from the first call, so the picker can be installed at any point of
// start-up. Until then it is an empty function, which PickVendor tests for before calling.
std::function<void(std::function<void(int)>)>& ActiveVendorPicker() {
  static std::function<void(std::function<void(int)>)> picker;
  return picker;
}

TPurchaseItemLines::TPurchaseItemLines(TDocumentDecl decl) : TDocumentScreen(std::move(decl)) {}

// Quietly does nothing where a pick could not be stored: no open lines, a deleted or posted
// document, or a saved one without the Edit right. A new document needs no Edit right here.
void TPurchaseItemLines::PickItem() {
  if (!Lines().Active() || IsDeleted() || IsPosted()) return;
  if (!IsNewDocument() && !HasPermission(Decl().ScreenKey, "Edit")) return;
  db::Dataset& l = Lines();
  if (l.IsEditing() && !l.FieldByName("Item_id").AsString().empty()) return;
  // The picker answers after this method has returned, so the chosen item is written through Later
  // and on the screen it passes in, not through the local reference l.
  auto later = Later(*this);
  ShowItemPicker("Items.Can_buy <> 0 AND Items.Is_Asm = 0", {}, [later](const std::string& item) {
    if (item.empty()) return;
    later([item](TDocumentScreen& s) {
      db::Dataset& lines = s.Lines();
      // The line may be merely browsed when the answer comes, and a field can be set only in an
      // editing state.
      if (!lines.IsEditing()) lines.Edit();
      lines.FieldByName("Item_id").setAsString(item);
    });
  });
}

void TPurchaseItemLines::AddDocument() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // A header still being inserted, or a saved one without lines, blocks another Append, so
  // repeated clicks do not pile up empty documents.
  if (!h.IsEmpty() && (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey()))) return;
  h.Append();
}

void TPurchaseItemLines::EnterItem(db::Field& f, int StockOf) {
  if (lineGuard_) return;
  std::string code = f.AsString();
  if (code.empty()) return;
  db::Dataset& l = Lines();
  // Setting Item_id or Unit_id below could start the entry rules again; while the guard is up,
  // both return at once.
  lineGuard_ = true;
  try {
    // An item number wins over a barcode: the barcode table is read only when no item has the
    // typed code.
    if (BuyingQuery("SELECT COUNT(*) FROM Items WHERE Item_id = ?", {code}).scalar().AsInteger() == 0) {
      const auto b = BuyingQuery("SELECT Item_ID FROM Items_Barcode WHERE BarCode = ?", {code});
      // A barcode found on two items is ambiguous, so the text stays as typed, just as for one
      // found on none. The unit lookup then uses that text, and CheckBuyableItem tests it later.
      if (b.rows.size() == 1) {
        code = b.rows[0][0].AsString();
        f.setAsString(code);
      }
    }
    const auto u = BuyingQuery("SELECT Unit_id FROM Items WHERE Item_id = ?", {code});
    if (!u.empty()) {
      l.FieldByName("Unit_id").setValue(u.rows[0][0]);
      // The line's factor is its unit's: boxes of 12 bring 12 a box.
      lineGuard_ = false;
      // EnterUnit would return without setting Unit_qty if the guard were still up, so it is
      // lowered for this one call and raised again afterwards.
      EnterUnit(l.FieldByName("Unit_id"));
      lineGuard_ = true;
      TTStock* stock = SessionStock();
      // The figures use code, which by now holds the item number even when a barcode was typed.
      // With StockOf at 0 or no stock engine, both columns keep what they had.
      if (StockOf > 0 && stock) {
        l.FieldByName("CurrentItemQty").setAsCurrency(stock->GetCurItemQty(code, StockOf));
        l.FieldByName("LastMonthSoldItemQty").setAsCurrency(stock->GetLastMonthItemConsumedQty(code, StockOf));
      }
    }
  } catch (...) {
    // Without this reset, one failed query would leave the guard up and later item and unit
    // entries on this screen would be ignored.
    lineGuard_ = false;
    throw;
  }
  lineGuard_ = false;
}

void TPurchaseItemLines::EnterUnit(db::Field& f) {
  if (lineGuard_) return;
  db::Dataset& l = Lines();
  const auto r = BuyingQuery("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?",
                             {l.FieldByName("Item_id").AsString(), FieldInt(f)});
  // A factor of 0 or less would make the line's quantity meaningless, so it becomes 1, as do a
  // missing row and a null. A stored 12 gives 12, a stored 0 gives 1.
  l.FieldByName("Unit_qty").setAsCurrency(r.empty() || r.rows[0][0].isNull() || r.rows[0][0].AsCurrency() <= Currency{}
                                              ? Currency::fromInt(1)
                                              : r.rows[0][0].AsCurrency());
}

// The tests run from the item to the quantity, so the user hears of an unknown item before
// anything that depends on it. A 0 for either message number turns that test off; a null Is_Asm
// counts as no kit.
void TPurchaseItemLines::CheckBuyableItem(db::Dataset& l, int KitMessage, int QtyMessage) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  if (!CheckCanBuy(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const auto a = BuyingQuery("SELECT Is_Asm FROM Items WHERE Item_id = ?", {l.FieldByName("Item_id").AsString()});
  if (KitMessage && !a.empty() && !a.rows[0][0].isNull() && a.rows[0][0].AsInteger() != 0)
    RaiseError(Fx.GetItem(KitMessage), this);
  if (QtyMessage && (l.FieldByName("Qty").IsNull() || l.FieldByName("Qty").AsCurrency() <= Currency{}))
    RaiseError(Fx.GetItem(QtyMessage), this);
}

void TPurchaseItemLines::LockDeliveredLines() {
  db::Dataset& l = Lines();
  // Tests only a line at rest in Browse state, where Delivered still holds the saved value. Null
  // and 0 leave the line free; 0.5 already locks it.
  auto delivered = [](db::Dataset& ds) {
    if (!ds.IsEmpty() && ds.State() == db::DatasetState::Browse && !ds.FieldByName("Delivered").IsNull() &&
        ds.FieldByName("Delivered").AsCurrency() > Currency{})
      throw ui::Abort{};
  };
  // The handlers present now are copied and chained, so this has to run after they are set;
  // assigning either event later would drop the lock.
  auto beforeEdit = l.BeforeEdit, beforeDelete = l.BeforeDelete;
  l.BeforeEdit = [beforeEdit, delivered](db::Dataset& ds) {
    if (beforeEdit) beforeEdit(ds);
    delivered(ds);
  };
  l.BeforeDelete = [beforeDelete, delivered](db::Dataset& ds) {
    // The lock comes before the earlier handler, so whatever that handler does before a delete is
    // not started for a line that cannot go.
    delivered(ds);
    if (beforeDelete) beforeDelete(ds);
  };
}

void TPurchaseItemLines::AddOrderedItemsGrid(ui::BiStr CurrentCaption, ui::BiStr LastMonthCaption) {
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 90);
  // The names are computed by AddLineNames and the two stock figures are written by EnterItem, so
  // those four columns are read only.
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 220).ReadOnly = true;
  g.addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no."), 50);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("CurrentItemQty", std::move(CurrentCaption), 80).ReadOnly = true;
  g.addColumn("LastMonthSoldItemQty", std::move(LastMonthCaption), 90).ReadOnly = true;
  SetLinePicker("Item_id", [this] { PickItem(); });
  SetLinePicker("ItemName", [this] { PickItem(); });
  // The stock figures are the header store's when the item is entered; a later change of
  // store does not refresh them.
  OnLineField("Item_id", [this](db::Field& f) {
    const db::Field& store = Header().FieldByName("Store_id");
    EnterItem(f, FieldInt(store));
  });
  OnLineField("Unit_id", [this](db::Field& f) { EnterUnit(f); });
}

void TPurchaseItemLines::AddLineNames(std::function<void(db::Dataset&)> More) {
  db::Dataset& l = Lines();
  // A second call returns here, and the More passed with it is dropped; the first call decides the
  // extra fields.
  if (l.FindField("ItemName")) return;
  l.AddCalcField("ItemName", db::FieldType::Text, 100);
  l.AddCalcField("UnitName", db::FieldType::Text, 50);
  l.OnCalcFields = [More = std::move(More)](db::Dataset& ds) {
    const documents::TLineNames n = documents::ShownLineNames(connection(), ds);
    ds.FieldByName("ItemName").setAsString(LangText(n.ItemA, n.ItemE));
    ds.FieldByName("UnitName").setAsString(LangText(n.UnitA, n.UnitE));
    // Runs last, so a screen's own fields may be built from the names just set.
    if (More) More(ds);
  };
}

std::string TPurchaseItemLines::LineCaption() const {
  const db::Dataset& l = Lines();
  return l.Active() && !l.IsEmpty() ? l.FieldByName("ItemName").AsString() : std::string();
}

// ---------------------------------------------------------------------------------------
// Vendor box

void TPurchaseItemLines::AddVendorBox(bool activeOnly) {
  // Kept for PickVendor, which chooses between the two vendor pickers by it. Screens that skip
  // this method have no box, and ShowVendor and ResolveVendorCode then return early.
  activeVendors_ = activeOnly;
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblVendor_Code", &p).Caption = ui::BiStr("المورد", "Vendor");
  edtVendor_Code_ = &AddPartyCodeEdit("xVendor_Code", [this] { PickVendor(); }, [this] { ResolveVendorCode(); });
  lblVendorName_ = &add<ui::Label>("lblVendor_name", &p);
}

void TPurchaseItemLines::PickVendor() {
  const auto& picker = activeVendors_ ? ActiveVendorPicker() : VoucherPickers().Vendor;
  if (!picker || !Header().Active()) return;
  // Unlike PickItem, a refusal here is spoken: a deleted or posted document raises its message,
  // taken from the screen's texts with the given wording as the fallback.
  if (IsDeleted()) RaiseError(Text(Decl().Messages.AlreadyDeleted, "هذه الحركة ملغاة.", "This transaction is already deleted."), this);
  if (IsPosted()) RaiseError(Text(Decl().Messages.Posted, "هذه الحركة مرحلة.", "This transaction is posted."), this);
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  auto later = Later(*this);
  picker([later](int vendor) {
    // An answer of -1 leaves the header's vendor untouched.
    if (vendor == -1) return;
    later([vendor](TDocumentScreen& s) {
      db::Dataset& h = s.Header();
      if (!h.IsEditing()) h.Edit();
      h.FieldByName("Vendor_id").setAsInteger(vendor);
      static_cast<TPurchaseItemLines&>(s).ShowVendor();
    });
  });
}

void TPurchaseItemLines::ResolveVendorCode() {
  db::Dataset& h = Header();
  if (!h.Active() || !edtVendor_Code_) return;
  const std::string code = edtVendor_Code_->Text;
  const auto r = BuyingQuery("SELECT Vendor_id FROM Vendors WHERE Vendor_Code = ?", {code});
  if (!h.IsEditing()) h.Edit();
  // An unknown code clears Vendor_id instead of keeping the former vendor, so a mistyped code
  // cannot be saved under the vendor chosen before it.
  if (r.empty())
    h.FieldByName("Vendor_id").setValue(db::Value());
  else
    h.FieldByName("Vendor_id").setValue(r.rows[0][0]);
  ShowVendor();
}

void TPurchaseItemLines::ShowVendor() {
  const db::Dataset& h = Header();
  if (!lblVendorName_ || !h.Active()) return;
  std::string code, name;
  if (!h.IsEmpty() || h.IsEditing()) {
    const db::Field& v = h.FieldByName("Vendor_id");
    // Uses the plain query and tests its result, so a failed read leaves the name blank instead of
    // ending the event; the same goes for a null or unknown vendor.
    const auto r = connection().query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?",
                                      {v.AsValue()});
    if (r && !r.empty() && !v.IsNull()) {
      code = r.rows[0][0].AsString();
      name = LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
    }
  }
  if (edtVendor_Code_->Text != code && !h.IsEditing()) edtVendor_Code_->Text = code;
  lblVendorName_->Caption = name;
}
