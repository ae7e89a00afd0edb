// The stocktaking screen: its declaration and controls, the line rules (book quantity and
// difference), the fill, the collector file, the conversion, the filter and order, the
// print and the spreadsheet.
#include "stock/StockTaking.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/SheetValue.h"
#include "engines/stock/Stock.h"
#include "engines/stock/StoppedTexts.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/session/UniServerModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TaskMarks.h"
#include "frame/dialogs/AskFor.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/LineQuantity.h"
#include "frame/security/MyCallBack.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/db/AnswerLimit.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "stock/StocktakingFill.h"
#include "stock/StocktakingImport.h"

namespace {

constexpr std::int64_t kMaxCollectorFile = 10485760;
constexpr const char* kDefaultOrder = "Stock_b.Item_id, Stock_b.Batch_id, Stock_b.Exp_date";

std::string& logFolder() {
  static std::string folder;
  return folder;
}

TStocktakingPicker& groupPicker() {
  static TStocktakingPicker picker;
  return picker;
}

TStocktakingPicker& vendorPicker() {
  static TStocktakingPicker picker;
  return picker;
}

// The task of that very name was cut short (CutTasks reads names by their beginning: the fill
// of sheet 1 would else also name sheet 12's).
bool cut(db::Connection& c, const std::string& task) {
  for (const std::string& t : CutTasks(c, task))
    if (t == task) return true;
  return false;
}

bool plainSpace(const ui::KeyEvent& k) { return k.key == " " && !k.shift && !k.ctrl && !k.alt; }

TDocumentDecl StockTakingDecl() {
  TDocumentDecl s;
  s.FormName = "StockTaking";
  s.Caption = {"سند جرد مستودع", "  Stocktaking voucher"};
  s.ScreenKey = "Stock_Taking";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Stock_a";
  s.LineTable = "Stock_b";
  s.TypeField.clear();
  s.RowField.clear();
  s.LineItemField.clear();  // counting moves no stock
  s.HeaderFollowsLines = false;
  s.RemoveLinelessOnClose = false;
  s.Locks.Deleted = false;
  s.Locks.Posted = true;
  s.Messages.Posted = 10;
  s.Messages.NotFound = 5;
  s.Messages.GotoPrompt = 112;
  s.Messages.GotoDatePrompt = 115;
  return s;
}

std::vector<MsgHolderItemRec> StockTakingMessages() {
  return {
      {5, "السجل المحدد غير موجود.", "The specified record not found."},
      {6, "من فضلك أدخل رقم مستودع صحيح.", "Please, Enter a valid Store No."},
      {8, "سيتم اعتماد سند الجرد رقم (@) إلى سند تسوية. ", "Will post StockTaking no. (@) to adjustment."},
      {9, "تم تحويل سند الجرد لسند تسوية رقم (@).", "StockTaking converted to Adjustment no. (@)."},
      {10, "تم تحويل سند الجرد هذا إلى سند تسوية ولا يمكن تعديله أو إلغاءه.",
       "This StockTaking converted to an adjustment and can't be edited or deleted"},
      {39, "الكمية غير صحيحة.", "Invalid quantity value."},
      {40, "رقم الشحنة أو تاريخ إنتهاء الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {55, "هذا السجل مكرر.", "Duplicated record."},
      {112, "رقم السند", "Trans no."},
      {115, "تاريخ السند", "Trans date"},
      {117, "من فضلك اختر وحدة الصنف .", "Please select item unit ."},
      {118, "تعبئة الاصناف التى تم عليها حركات ادخال أو إخراج فقط.",
       "Fill grid with only items that has transaction in or out."},
      {119, "كود الصنف.", "Item Code."},
      {120, "اسم الصنف.", "Item name."},
      {121, "كود الصنف غير موجود.", "Item code not found."},
      {122, "أسم الصنف غير موجود.", "Item name not found."},
      {123, "Name_A", "Name_E"},
      {124, "Group_name", "Group_name_e"},
      {125, "سيتم عمل جرد للأصناف", "Stocktaking will be done to items"},
  };
}

// LIKE text: "%", "_" and the escape itself match themselves; "%" added at the end.
std::string likePrefix(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '%' || ch == '_' || ch == '!') out += '!';
    out += ch;
  }
  return out + "%";
}

// The item code filter keeps digits, Latin letters, "_()-/:" and the Arabic letters.
std::string codeChars(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (std::isalnum(ch) || std::string("_()-/:").find(static_cast<char>(ch)) != std::string::npos) {
      out += static_cast<char>(ch);
    } else if ((ch == 0xD8 || ch == 0xD9) && i + 1 < text.size()) {
      // U+0621 .. U+064A: D8 A1 .. D9 8A in UTF-8.
      const unsigned code = ((ch & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (code >= 0x621 && code <= 0x64A) out += text.substr(i, 2);
      ++i;
    }
  }
  return out;
}

}  // namespace

void TStockTaking::SetCollectorLogFolder(std::string folder) { logFolder() = std::move(folder); }

void SetStocktakingPickers(TStocktakingPicker group, TStocktakingPicker vendor) {
  groupPicker() = std::move(group);
  vendorPicker() = std::move(vendor);
}

TStockTaking::TStockTaking() : TStockVoucher(StockTakingDecl()) {
  Fx.SetItems(StockTakingMessages());
  ui::Panel& p = HeaderPanel();
  ui::DBEdit& store = AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60);
  store.MaxLength = 4;
  store.Filter = ui::KeyFilter::Digits;
  add<ui::LookupCombo>("cmbStore_id", &p);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 240);
  AddHeaderEdit("edtV_Serial_id", "V_Serial_id", {"سند التسوية", "Adjust. voucher "}, 80).ReadOnly = true;
  add<ui::Label>("lblPurchCaption", &p).Caption = ui::BiStr("إجمالي سعر الشراء", "Total Purch. Price");
  lblPurch_ = &add<ui::Label>("lblTotalPurch", &p);
  add<ui::Label>("lblSalesCaption", &p).Caption = ui::BiStr("إجمالي سعر البيع", "Total Sales price");
  lblSales_ = &add<ui::Label>("lblTotalSales", &p);
  lblImport_ = &add<ui::Label>("lblImport", &p);
  // What the sheet's own long work left: a posting or a fill cut short, and how to go on.
  AddCutWorkBand();

  ui::Component* bar = findComponent("ToolBar");
  auto button = [&](const char* name, ui::BiStr caption, std::function<void()> click) {
    auto& b = add<ui::SpeedButton>(name, bar);
    b.Caption = std::move(caption);
    b.OnClick = std::move(click);
  };
  button("btnAdapt", {"اعتماد", "Adapt"}, [this] { Adapt(); });
  button("btnFillGrid", {"تعبئة الجدول", "Fill Grid"}, [this] { FillGrid(); });
  button("btnReadFile", {"قراءة ملف", "Read file"}, [this] { ReadFile(); });
  button("btnExportExcel", {"تصدير إكسل", "Export Excel"}, [this] { ExportExcel(); });
  if (auto* print = dynamic_cast<ui::Button*>(findComponent("btnPrint"))) print->OnClick = [this] { Print(); };
  if (auto* addButton = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1")))
    addButton->OnClick = [this] {
      // A new stocktaking not saved yet is the new one. A saved one without lines (a collector's
      // file refused, its fill not begun) stays, as it would were the screen closed: New goes on
      // to the next.
      if (Header().State() == db::DatasetState::Insert) return;
      Header().Append();
    };
  if (auto* del = dynamic_cast<ui::Button*>(findComponent("btnDel_db1")))
    del->OnClick = [this] {
      if (!HasDocument()) return;
      CheckDeletePermission(Decl().ScreenKey);
      CheckEditPermission(Decl().ScreenKey);
      CancelDocument(CurrentKey());
    };
  if (auto* del = dynamic_cast<ui::Button*>(findComponent("btnDel_db2"))) del->OnClick = [this] { DeleteCurrentLine(); };

  // The filter boxes.
  auto& filter = add<ui::Panel>("pnlFilter");
  filter.Alignment = ui::Align::Top;
  filter.ChildLayout = ui::Layout::Grid;
  filter.Columns = 13;
  filter.Gap = 4;
  auto box = [&](const char* name, ui::BiStr caption) -> ui::Edit& {
    add<ui::Label>(std::string("lbl") + name, &filter).Caption = std::move(caption);
    return add<ui::Edit>(name, &filter);
  };
  // A number box whose "..." button and Space open a picker.
  auto picked = [](ui::Edit& e, std::function<void()> pick) {
    e.Filter = ui::KeyFilter::Digits;
    e.SideButton = true;
    e.Keys = {" "};
    e.OnButtonClick = pick;
    e.OnKeyDown = [pick](ui::KeyEvent& k) {
      if (!plainSpace(k)) return;
      k.handled = true;
      pick();
    };
  };
  box("edtFilterCode", {"كود الصنف", "Item code"}).Filter = ui::KeyFilter::Code;
  box("edtFilterName", {"اسم الصنف", "Item name"});
  box("edtFilterLocation", {"مكانه على الرف", "Loc. on shelf "});
  ui::Edit& group = box("edtFilterGroup", {"المجموعة", "Group"});
  picked(group, [this] { PickGroup(); });
  group.OnChange = [this] { showGroupName(); };
  add<ui::Edit>("edtFilterGroupName", &filter).ReadOnly = true;
  ui::Edit& vendor = box("edtFilterVendor", {"المورد", "Vendor"});
  picked(vendor, [this] { PickVendor(); });
  vendor.OnChange = [this] { vendorCodeTyped(); };
  add<ui::Edit>("edtFilterVendorName", &filter).ReadOnly = true;
  add<ui::Edit>("edtFilterVendors", &filter).Visible = false;  // the chosen vendors' numbers
  auto& apply = add<ui::Button>("btnFilter", &filter);
  apply.Caption = ui::BiStr("تصفية", "Filter");
  apply.OnClick = [this] { ApplyFilter(); };

  // The sort menu of the lines.
  auto& sort = add<ui::PopupMenu>("SortMenu");
  sort.add({"كود الصنف أ..ي", "Item Code A..Z"}, [this] { SortBy(0); });
  sort.add({"اسم الصنف أ..ي", "Item Name A..Z"}, [this] { SortBy(1); });
  sort.add({"كود الصنف ي..أ", "Item Code Z..A"}, [this] { SortBy(2); });
  sort.add({"اسم الصنف ي..أ", "Item Name Z..A"}, [this] { SortBy(3); });
  auto& find = add<ui::PopupMenu>("LineGotoMenu");
  find.add({"كود الصنف", "Item Code"}, [this] { AskLineByCode(); });
  find.add({"اسم الصنف", "Item Name"}, [this] { AskLineByName(); });
  auto& findButton = add<ui::SpeedButton>("btnLineGoto", &LineBar());
  findButton.Caption = ui::BiStr("انتقال", "Go to");
  findButton.OnClick = [&find, &findButton] { find.Popup(findButton); };
  auto& sortButton = add<ui::SpeedButton>("btnSort", &LineBar());
  sortButton.Caption = ui::BiStr("ترتيب", "Sort");
  sortButton.OnClick = [&sort, &sortButton] { sort.Popup(sortButton); };

  ui::DBGrid& g = Grid();
  AddItemColumns(ui::BiStr("كود الصنف", "Item Code."), ui::BiStr("رقم الوحدة", "Unit no"));
  g.addColumn("Qty_Stock", ui::BiStr("الرصيد بالوحدة الرئيسية", "Balance in main unit"), 80).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية الفعلية", "Actual Qty"), 70);
  g.addColumn("Difference", ui::BiStr("الفرق بالوحدة الرئيسية", "Diff. in main unit"), 80).ReadOnly = true;
  g.addColumn("Remarks", ui::BiStr("ملاحظات", "Remarks"), 120);
  g.addColumn("cost", ui::BiStr("التكلفة", "Cost"), 70);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("TotalPurch", ui::BiStr("اجمالى التكلفة", "Total cost"), 90).ReadOnly = true;
  g.addColumn("TotalSales", ui::BiStr("اجمالى السعر", "Total Price"), 90).ReadOnly = true;
  // A count may name a batch the store no longer holds.
  SetLinePicker("Batch_id", [this] { PickLineBatch(false, false, true); });
  SetLinePicker("Exp_date", [this] { PickLineBatch(false, false, true); });
  BindBatchPrices();
  Lines().setFilter([this](db::Dataset& d) { return filterItems_.count(d.FieldByName("Item_id").AsString()) > 0; });
}

TStockTaking::~TStockTaking() = default;

void TStockTaking::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  sql = "SELECT * FROM Stock_a WHERE Store_id = ? ORDER BY Trans_id";
  params.emplace_back(m ? m->CurStore_id : 0);
}

void TStockTaking::OpenLookups() {
  TStockVoucher::OpenLookups();
  BindStoreCombo("cmbStore_id", stores_, "Store_id", CurrentStoreStatement());
  // The lines follow the sheet shown through their own statement from the first sheet on, so
  // a whole store's sheet is never read whole as the screen opens.
  db::Dataset& l = Lines();
  Tx11AdoConnection* conn = SessionConn();
  if (l.Active() || l.Master() != nullptr || !conn || !conn->Db()) return;
  l.setConnection(conn->Db());
  l.setBaseTable("Stock_b");
  l.FetchOnDemand = filter_.Where.empty();
  l.setCommandText(linesStatement());
  l.setMaster(&Header(), "Store_id;Trans_id", "Store_id;Trans_id");
}

std::string TStockTaking::orderText() const { return order_.empty() ? kDefaultOrder : order_; }

// The lines' statement: the sheet's lines whose item exists, in the order chosen. Unfiltered
// (a fill leaves a line for every batch of a store: hundreds of thousands), the lines are read
// as the grid shows them: in the order by item code, a window of lines at a time whatever the
// sheet's size (db/ListWindow.h; Stock_b_Key_4 holds that order); in another, the lines' keys
// when the sheet opens (the order by an item's name reads the name beside each key) and a
// line's values when it is first shown. Filtered, the lines are read whole (the filter looks
// at each of them).
std::string TStockTaking::linesStatement() const {
  if (!filter_.Where.empty())
    return "SELECT Stock_b.* FROM Stock_b INNER JOIN Items ON Stock_b.Item_id = Items.Item_id "
           "WHERE Stock_b.Store_id = ? AND Stock_b.Trans_id = ? ORDER BY " +
           orderText();
  std::string order = orderText();
  // The line's own columns stand unqualified, as a list read a window at a time names them.
  for (size_t at = order.find("Stock_b."); at != std::string::npos; at = order.find("Stock_b.", at))
    order.erase(at, 8);
  for (const char* name : {"Items.Name_A", "Items.Name_E"})
    if (const size_t at = order.find(name); at != std::string::npos)
      order.replace(at, std::string(name).size(),
                    "(SELECT " + std::string(name) + " FROM Items WHERE Items.Item_id = Stock_b.Item_id)");
  return "SELECT * FROM Stock_b WHERE Store_id = ? AND Trans_id = ? AND EXISTS (SELECT 1 FROM Items "
         "WHERE Items.Item_id = Stock_b.Item_id) ORDER BY " +
         order;
}

void TStockTaking::reopenLines() {
  db::Dataset& l = Lines();
  if (l.IsEditing()) l.Cancel();
  const bool wasOpen = l.Active();
  l.setBaseTable("Stock_b");
  l.FetchOnDemand = filter_.Where.empty();
  l.setCommandText(linesStatement());
  // A whole store's sheet rightly takes long to read.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  // A new order closes the lines: they open again on the same stocktaking.
  if (l.Active()) l.Requery();
  else if (wasOpen) l.Open();
}

void TStockTaking::HeaderDefaults(db::Dataset& h) {
  h.FieldByName("Posted").setAsInteger(0);
  if (lblImport_) lblImport_->Caption = std::string();
}

void TStockTaking::LineDefaults(db::Dataset& l) {
  for (const char* f : {"Qty", "Qty_Stock", "Difference", "cost", "Price"}) l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

void TStockTaking::ItemFilled(db::Dataset& l, const std::string& item, int unit) { FillUnitPrices(l, item, unit); }

void TStockTaking::UnitFilled(db::Dataset& l) {
  // The prices of the line's batch in the unit chosen (the unit's own without a batch).
  Currency purch, sales;
  GetItemPrices(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")), purch, sales);
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("cost").setAsCurrency(purch);
}

void TStockTaking::ItemPicked(db::Dataset& l) {
  const std::string item = l.FieldByName("Item_id").AsString();
  const db::Value counting = Lookup("SELECT Stocktaking_Unit FROM Items WHERE Item_id = ?", {item});
  if (!counting.isNull() && counting.AsInteger() > 0) l.FieldByName("Unit_id").setAsInteger(counting.AsInteger());
  const int batch = FieldInt(l.FieldByName("Batch_id")), exp = FieldInt(l.FieldByName("Exp_date"));
  const Currency book = bookQuantity(item, batch, exp);
  const Currency counted = countedByOthers(item, batch, exp, 0);
  l.FieldByName("Qty_Stock").setAsCurrency(book);
  l.FieldByName("Qty").setAsCurrency(proposedCount(l, book - counted));
  l.FieldByName("Difference").setAsCurrency(Currency{});
}

Currency TStockTaking::lineAtCost(const db::Dataset& l) const {
  if (l.State() == db::DatasetState::Browse) {
    const db::Field& kept = l.FieldByName("Count_cost");
    if (!kept.IsNull()) return FieldMoney(kept);
  }
  return TStockVoucher::lineAtCost(l);
}

Currency TStockTaking::proposedCount(db::Dataset& l, Currency base) {
  Currency factor = FieldMoney(l.FieldByName("Unit_qty"));
  if (factor <= Currency{}) factor = Currency::fromInt(1);
  const Currency inUnit = base.div(factor, db::Rounding::HalfEven);
  if (documents::QuantityCountsWhole(inUnit, factor) && inUnit.mul(factor, db::Rounding::HalfEven) == base) return inUnit;
  // Stock that is not a whole number of the counting unit (a box opened, strips sold) is
  // proposed in the item's base unit, as it stands: a count the line can save as it is.
  const db::Value baseUnit = Lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {l.FieldByName("Item_id").AsString()});
  if (baseUnit.isNull() || ValueInt(baseUnit) <= 0) return inUnit;
  l.FieldByName("Unit_id").setAsInteger(ValueInt(baseUnit));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  return base;
}

void TStockTaking::CheckHeader(db::Dataset& h) {
  const db::Value store = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))});
  if (store.isNull() || store.AsInteger() == 0) RaiseError(Fx.GetItem(6), this, findComponent("edtStore_id"));
  // The date dates the adjustment the count becomes.
  const int date = FieldInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(LangText("تاريخ الحركة غير صحيح.", "Invalid Trans. date."), this);
}

Currency TStockTaking::bookQuantity(const std::string& item, int batch, int exp) const {
  const TUniMainModule* m = UniMainModule();
  const bool dated = m && m->SetupData && m->SetupData->UseExpireDate;
  std::string sql = "SELECT Qty_in - Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ?";
  db::Params p{CurrentKey().Store_id, item};
  if (dated) {
    sql += " AND Batch_id = ? AND Exp_date = ?";
    p.emplace_back(batch);
    p.emplace_back(exp);
  }
  sql += " ORDER BY Batch_id, Exp_date";
  return ValueMoney(Lookup(sql, p));
}

Currency TStockTaking::countedByOthers(const std::string& item, int batch, int exp, int unit) const {
  // The other lines of the key; the line of (item, batch, expiry, unit) is left out.
  const TDocumentKey k = CurrentKey();
  return ValueMoney(Lookup("SELECT SUM(Unit_qty * Qty) FROM Stock_b WHERE Store_id = ? AND Trans_id = ? AND Item_id = ? "
                      "AND Batch_id = ? AND Exp_date = ? AND Unit_id <> ?",
                      {k.Store_id, k.Trans_id, item, batch, exp, unit}));
}

void TStockTaking::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const int unit = FieldInt(l.FieldByName("Unit_id"));
  const db::Value unitName = Lookup("SELECT Name_a FROM LUnit WHERE Item_id = ?", {unit});
  if (unit <= 0 || unitName.isNull() || unitName.AsString().empty()) RaiseError(Fx.GetItem(117), this);
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData && m->SetupData->UseExpireDate && LineUsesDates(l)) {
    if (FieldInt(l.FieldByName("Batch_id")) < 0 || FieldInt(l.FieldByName("Exp_date")) < 0) RaiseError(Fx.GetItem(40), this);
  } else {
    l.FieldByName("Batch_id").setAsInteger(0);
    l.FieldByName("Exp_date").setAsInteger(0);
  }
  const std::string item = l.FieldByName("Item_id").AsString();
  const int batch = FieldInt(l.FieldByName("Batch_id")), exp = FieldInt(l.FieldByName("Exp_date"));
  const bool stored = l.State() == db::DatasetState::Edit;
  auto moved = [](const db::Field& f) { return f.OldValue() != f.AsValue(); };
  if (!stored || moved(l.FieldByName("Item_id")) || moved(l.FieldByName("Batch_id")) ||
      moved(l.FieldByName("Exp_date")) || moved(l.FieldByName("Unit_id"))) {
    const TDocumentKey k = CurrentKey();
    const db::Value twins = Lookup("SELECT COUNT(*) FROM Stock_b WHERE Store_id = ? AND Trans_id = ? AND Item_id = ? AND "
                                   "Batch_id = ? AND Exp_date = ? AND Unit_id = ?",
                                   {k.Store_id, k.Trans_id, item, batch, exp, unit});
    if (!twins.isNull() && twins.AsInteger() > 0) RaiseError(Fx.GetItem(55), this);
  }
  if (FieldMoney(l.FieldByName("Qty")) < Currency{}) RaiseError(Fx.GetItem(39), this);
  const Currency book = bookQuantity(item, batch, exp);
  l.FieldByName("Qty_Stock").setAsCurrency(book);
  Currency factor = FieldMoney(l.FieldByName("Unit_qty"));
  if (factor <= Currency{}) factor = Currency::fromInt(1);
  // A zero count saved again takes the book quantity, in the line's unit.
  if (stored && FieldMoney(l.FieldByName("Qty")).isZero() && ValueMoney(l.FieldByName("Qty").OldValue()).isZero())
    l.FieldByName("Qty").setAsCurrency(book.div(factor, db::Rounding::HalfEven));
  const Currency own = FieldMoney(l.FieldByName("Qty")).mul(factor, db::Rounding::HalfEven);
  l.FieldByName("Difference").setAsCurrency(book - countedByOthers(item, batch, exp, unit) - own);
}

void TStockTaking::PostLine(db::Dataset& l, TPosting p) {
  // What the line moves the totals by: its values taken back (a line edited or deleted), its
  // values applied (a line new or edited).
  if (p == TPosting::TakeBack || l.State() == db::DatasetState::Insert || !lineMove_) {
    lineMove_ = TTotalsMove{};
    // A save that never reached its end leaves no move for a later change to take as its own.
    if (ui::Session* s = ui::Session::current())
      s->atEventEnd([later = Later(*this)](bool) {
        later([](TDocumentScreen& f) { static_cast<TStockTaking&>(f).lineMove_.reset(); });
      });
  }
  {
    // The line as it was keeps its values (one an older version wrote has them worked out);
    // as it is saved, it is valued at what its batch was bought at now and keeps that.
    const db::Value keptCost = ValueFor(l.FieldByName("Count_cost"), p), keptPrice = ValueFor(l.FieldByName("Count_price"), p);
    TSheetLineValues v;
    if (p == TPosting::TakeBack && !keptCost.isNull() && !keptPrice.isNull()) {
      v.CurCost = keptCost.AsCurrency();
      v.CurPrice = keptPrice.AsCurrency();
    } else {
      const TSheetLine line{AmountFor(l.FieldByName("Qty"), p), AmountFor(l.FieldByName("Unit_qty"), p),
                            AmountFor(l.FieldByName("cost"), p), AmountFor(l.FieldByName("Price"), p), {}, {}};
      const TSheetLineRead read = ReadSheetLineValues(*SessionConn()->Db(), ValueFor(l.FieldByName("Item_id"), p).AsString(),
                                                      IntFor(l.FieldByName("Batch_id"), p), IntFor(l.FieldByName("Exp_date"), p), line);
      if (!read.Ok) RaiseDatabaseReadError(read.Error, read.Sql);
      v = read.Values;
    }
    if (p == TPosting::Apply) {
      l.FieldByName("Count_cost").setAsCurrency(v.CurCost);
      l.FieldByName("Count_price").setAsCurrency(v.CurPrice);
    }
    TTotalsMove m{1, v.CurCost, v.CurPrice};
    if (p == TPosting::TakeBack) m = {-1, Currency{} - m.AtCost, Currency{} - m.AtPrice};
    lineMove_->Add(m);
  }
  // A deleted line's siblings carry the difference without it.
  if (p != TPosting::TakeBack || l.State() == db::DatasetState::Edit) return;
  const std::string item = ValueFor(l.FieldByName("Item_id"), p).AsString();
  const int batch = IntFor(l.FieldByName("Batch_id"), p), exp = IntFor(l.FieldByName("Exp_date"), p);
  const int unit = IntFor(l.FieldByName("Unit_id"), p);
  const Currency d = AmountFor(l.FieldByName("Qty_Stock"), p) - countedByOthers(item, batch, exp, unit);
  const TDocumentKey k = CurrentKey();
  const auto r = SessionConn()->Db()->exec(
      "UPDATE Stock_b SET Difference = ? WHERE Store_id = ? AND Trans_id = ? AND Item_id = ? AND Batch_id = ? "
      "AND Exp_date = ?",
      {d, k.Store_id, k.Trans_id, item, batch, exp});
  if (!r) RaiseDbError(r.error, this);
}

void TStockTaking::DeleteCurrentLine() {
  db::Dataset& l = Lines();
  if (l.State() == db::DatasetState::Insert) {
    l.Cancel();
    return;
  }
  if (!l.Active() || l.IsEmpty()) return;
  if (l.IsEditing()) l.Cancel();
  l.Delete();
}

void TStockTaking::CancelDocument(const TDocumentKey& key) {
  // Delete: a stocktaking that made an adjustment stays; another goes with its lines.
  db::Dataset& h = Header();
  if (h.IsEditing()) h.Cancel();
  if (IsPosted()) RaiseError(Fx.GetItem(10), this);
  if (FieldInt(h.FieldByName("V_Serial_id")) > 0) return;
  const auto r = SessionConn()->Db()->exec("DELETE FROM Stock_b WHERE Store_id = ? AND Trans_id = ?", {key.Store_id, key.Trans_id});
  if (!r) RaiseDbError(r.error, this);
  h.Delete();
}

void TStockTaking::DocumentChanged() {
  if (Lines().CommandText() != linesStatement()) reopenLines();
  // A line saved moves the totals by its own values; any other change has them read again.
  if (lineMove_ && !readWhole_) {
    if (!eventMoves_) eventMoves_ = TTotalsMove{};
    eventMoves_->Add(*lineMove_);
  } else {
    readWhole_ = true;
  }
  lineMove_.reset();
  totalsShown_ = false;
  showTotalsAtEventEnd();
  showCutWork();
}

void TStockTaking::showTotalsAtEventEnd() {
  // An event may pass several sheets (the screen opens on the first, then starts a new one
  // or goes to another): a whole store's sheet is valued once, for the sheet it ends on.
  auto show = [this](bool failed) {
    totalsAsked_ = false;
    const bool whole = readWhole_;
    const std::optional<TTotalsMove> moves = eventMoves_;
    readWhole_ = false;
    eventMoves_.reset();
    lineMove_.reset();
    // What the event wrote was undone: the totals are read again at the next change.
    if (failed) {
      shown_.reset();
      return;
    }
    // Shown already since the sheet last changed (a long task shows them under its limit).
    if (totalsShown_) return;
    if (!whole && moves && shown_ && shown_->Key == CurrentKey()) {
      shown_->Totals.Add(*moves);
      showTotalsText(shown_->Totals);
      totalsShown_ = true;
      return;
    }
    showTotals();
  };
  ui::Session* s = ui::Session::current();
  if (!s) {
    show(false);
    return;
  }
  if (totalsAsked_) return;
  totalsAsked_ = true;
  s->atEventEnd([later = Later(*this), show](bool failed) {
    later([failed, show](TDocumentScreen&) { show(failed); });
  });
}

std::string TStockTaking::FillTaskName(const TDocumentKey& k) {
  return "StocktakingFill " + std::to_string(k.Store_id) + "/" + std::to_string(k.Trans_id);
}

std::string TStockTaking::CutWorkText() const { return CutWorkBandText(); }

void TStockTaking::showCutWork() {
  std::string text;
  const TDocumentKey k = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  if (HasDocument() && conn && conn->Db()) {
    if (postingStopped()) {
      text = StocktakingPostingRuns(k.Store_id, k.Trans_id)
                 ? StocktakingPostingNowText()
                 : StocktakingStoppedText(FieldInt(Header().FieldByName("V_Serial_id")));
    } else if (!IsPosted() && cut(*conn->Db(), FillTaskName(k))) {
      text = fillCutText(false);
    } else if (!IsPosted() && cut(*conn->Db(), CollectorImportTaskName(k.Store_id, k.Trans_id))) {
      text = CollectorImportCutText();
    }
  }
  SetCutWorkText(text);
}

bool TStockTaking::ShowCutWork() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return false;
  // The sheets listed are the session's store's.
  const TUniMainModule* m = UniMainModule();
  const int store = m ? m->CurStore_id : 0;
  // A posting cut short first: its adjustment holds half the count.
  const auto posting = conn->Db()->query("SELECT Trans_id FROM Stock_a WHERE Store_id = ? AND Posted = ? ORDER BY Trans_id",
                                         {store, TTStock::kSheetPosting});
  std::vector<int> sheets;
  if (posting)
    for (const auto& row : posting.rows) sheets.push_back(static_cast<int>(row[0].AsInteger()));
  for (const char* kind : {"StocktakingFill ", "StocktakingImport "})
    for (const auto& task : CutTasks(*conn->Db(), kind + std::to_string(store) + "/"))
      sheets.push_back(StrToIntDef0(task.substr(task.find('/') + 1)));
  for (const int sheet : sheets) {
    // A sheet deleted since keeps the new one the screen opened on.
    const auto held = conn->Db()->query("SELECT 1 FROM Stock_a WHERE Store_id = ? AND Trans_id = ?", {store, sheet});
    if (sheet <= 0 || !held || held.empty()) continue;
    if (Header().IsEditing()) Header().Cancel();
    if (GotoKey({store, 0, sheet}) && !CutWorkText().empty()) return true;
  }
  return false;
}

void TStockTaking::showTotals() {
  const TDocumentKey k = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  shown_.reset();
  TTotalsMove totals;
  if (conn && conn->Db() && k.Trans_id > 0) {
    // Each line valued as its print values it, whatever the sheet's size.
    const TSheetTotals t = ReadSheetTotals(*conn->Db(), k.Store_id, k.Trans_id);
    if (!t.Ok) RaiseDatabaseReadError(t.Error, t.Sql);
    totals = {static_cast<long long>(t.Lines), t.AtCost, t.AtPrice};
    shown_ = TShownTotals{k, totals};
  }
  showTotalsText(totals);
  totalsShown_ = true;
}

void TStockTaking::showTotalsText(const TTotalsMove& t) {
  lblPurch_->Caption = t.Lines > 0 ? documents::MoneyText(t.AtCost) : std::string("0");
  lblSales_->Caption = t.Lines > 0 ? documents::MoneyText(t.AtPrice) : std::string("0");
}

std::string TStockTaking::TotalPurchText() const { return lblPurch_->Caption.pick(false); }
std::string TStockTaking::TotalSalesText() const { return lblSales_->Caption.pick(false); }

// ---------------------------------------------------------------------------------------
// Fill, collector file, conversion

void TStockTaking::requireOpenSheet() {
  if (Header().IsEditing()) Header().Post();
  Lines().CheckBrowseMode();
  if (!HasDocument()) throw ui::Abort{};
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  CheckAddPermission(Decl().ScreenKey);
  if (IsPosted()) RaiseError(Fx.GetItem(10), this);
}

void TStockTaking::FillGrid() {
  requireOpenSheet();
  auto later = Later(*this);
  ui::Confirm(Fx.GetItem(125), [this, later](int answer) {
    if (answer != ui::mrYes) return;
    ui::Confirm(Fx.GetItem(118), [later](int moved) {
      later([moved](TDocumentScreen& s) { static_cast<TStockTaking&>(s).Fill(moved == ui::mrYes); });
    });
  });
}

void TStockTaking::Fill(bool movedOnly) {
  requireOpenSheet();
  const TDocumentKey k = CurrentKey();
  // A store's whole stock: it rightly runs long, a slice at a time, its progress shown.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  TStocktakingFill filled;
  {
    Tx11AdoConnection* conn = SessionConn();
    if (!conn || !conn->Db()) throw ui::Abort{};
    TTaskRun run(*conn->Db(), FillTaskName(k));
    TMyCallBack_ progress;
    filled = FillStocktaking(k.Store_id, k.Trans_id, movedOnly, [&progress](const std::string& step) { progress.Execute(step); });
    // Finished or stopped by a refusal said below: the sheet is left as it stands.
    run.Ended();
  }
  // The sheet as the fill left it, also when it stopped: its slices are saved.
  reopenLines();
  showTotals();
  showCutWork();
  if (!filled.Ok) {
    (void)ui::DatabaseFailureText(filled.Error, "Fill Grid");  // the database's words go to the log
    RaiseError(fillCutText(true), this);
  }
  // Every slice is committed: the box tells of a finished fill (the lines are shown
  // already, not read a second time).
  ui::ShowMessage(ui::MsgKind::Info, LangText("تمت تعبئة الجدول: أضيف " + std::to_string(filled.Added) + " سطر.",
                                              "The grid is filled: " + std::to_string(filled.Added) + " lines added."));
}

void TStockTaking::ReadFile() {
  requireOpenSheet();
  auto later = Later(*this);
  PromptOpenFileName("txt", "Text files|*.txt;*.csv", [later](const std::string& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > static_cast<std::uintmax_t>(kMaxCollectorFile))
      RaiseError(LangText("الملف أكبر من 10 ميجابايت أو لا يمكن قراءته.", "The file is larger than 10 MB or cannot be read."));
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find('\0') != std::string::npos)
      RaiseError(LangText("الملف ليس ملفا نصيا.", "The file is not a text file."));
    later([text](TDocumentScreen& s) { static_cast<TStockTaking&>(s).ImportText(text); });
  });
}

void TStockTaking::ImportText(const std::string& text) {
  requireOpenSheet();
  const TDocumentKey k = CurrentKey();
  std::string folder = logFolder();
  if (folder.empty()) {
    const TUniServerModule* server = UniServerModule();
    folder = server ? server->StartPath : std::filesystem::current_path().string();
  }
  // A collector's file may count a whole store: it rightly runs long, its progress shown.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  TMyCallBack_ progress;
  const TStocktakingImportResult r = ImportCollectorText(k.Store_id, k.Trans_id, text, CollectorLogPath(folder, k.Store_id, k.Trans_id),
                                                         [&progress](const std::string& step) { progress.Execute(step); });
  if (r.Stopped) {
    // Part of the file is on the sheet: the sheet is shown as it was left, with how to go on.
    reopenLines();
    showTotals();
    showCutWork();
  }
  if (!r.Ok) RaiseError(r.Error, this);
  importRead_ = r.Read;
  importRejected_ = r.Rejected;
  const std::string read = std::to_string(r.Read), rejected = std::to_string(r.Rejected);
  lblImport_->Caption = r.Resumed ? ui::BiStr("تمت قراءة " + read + "، مرفوض " + rejected + " (تابعت القراءة من حيث توقفت)",
                                              "Read " + read + ", rejected " + rejected + " (went on where it had stopped)")
                                  : ui::BiStr("تمت قراءة " + read + "، مرفوض " + rejected, "Read " + read + ", rejected " + rejected);
  reopenLines();
  showTotals();
  showCutWork();
}

std::string TStockTaking::fillCutText(bool refused) {
  return refused ? LangText("توقفت التعبئة قبل نهايتها: تعذر حفظ الدفعة التالية من الأسطر. الأسطر التي تمت تعبئتها محفوظة، "
                            "واضغط «تعبئة الجدول» ثانية لإضافة الباقي.",
                            "The fill stopped before its end: the next lines could not be saved. The lines filled so far "
                            "are kept; press Fill Grid again to add the rest.")
                 : LangText("توقفت التعبئة قبل نهايتها. الأسطر التي تمت تعبئتها محفوظة، واضغط «تعبئة الجدول» ثانية لإضافة "
                            "الباقي.",
                            "The fill stopped before its end. The lines filled so far are kept; press Fill Grid again to "
                            "add the rest.");
}

bool TStockTaking::postingStopped() const {
  return FieldInt(const_cast<TStockTaking*>(this)->Header().FieldByName("Posted")) == TTStock::kSheetPosting;
}

void TStockTaking::Adapt() {
  if (Header().IsEditing()) Header().Post();
  Lines().CheckBrowseMode();
  if (!HasDocument() || !HasLines(CurrentKey())) return;
  // A posting that stopped midway may be taken up again.
  if (IsPosted() && !postingStopped()) RaiseError(Fx.GetItem(10), this);
  auto later = Later(*this);
  ui::Confirm(ReplaceStr(Fx.GetItem(8), "@", std::to_string(CurrentKey().Trans_id), 0), [later](int answer) {
    if (answer != ui::mrYes) return;
    later([](TDocumentScreen& s) { static_cast<TStockTaking&>(s).Convert(); });
  });
}

void TStockTaking::Convert() {
  if (!HasDocument()) return;
  if (IsPosted() && !postingStopped()) RaiseError(Fx.GetItem(10), this);
  TTStock* stock = SessionStock();
  if (!stock) throw ui::Abort{};
  const TDocumentKey k = CurrentKey();
  // A whole store's count rightly runs long, a slice at a time, its progress shown.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  int number = 0;
  try {
    TMyCallBack_ progress;
    number = stock->AdaptStocktaking(k.Store_id, k.Trans_id, SessionUserId(), FieldInt(Header().FieldByName("Trans_date")),
                                     [&progress](const std::string& step) { progress.Execute(step); });
  } catch (const ui::Abort&) {
    // A posting that stopped midway kept its slices: the sheet shows how it was left.
    RefreshDocument();
    throw;
  }
  // The posting is committed whole, however it ran (at once, or going on after a cut): the
  // sheet is shown posted, its totals read under the same long limit, so no read after the
  // posting can turn what it did into a failure, and the words say what it did.
  OperationDone(ReplaceStr(Fx.GetItem(9), "@", std::to_string(number), 0));
  try {
    showTotals();
  } catch (const ui::Abort&) {
    // The totals could not be read, which the box said; the posting stands.
  }
}

// ---------------------------------------------------------------------------------------
// Filter, order, print, spreadsheet

void TStockTaking::ApplyFilter() {
  if (Header().IsEditing()) return;
  auto text = [this](const char* name) { return filterBox(name).Text; };
  TStocktakingFilter f;
  auto add = [&f](const std::string& cond) { f.Where += (f.Where.empty() ? "" : " AND ") + cond; };
  std::string vendors;
  std::stringstream chosen(text("edtFilterVendors"));
  for (std::string number; std::getline(chosen, number, ',');) {
    if (!IsIntegerText(number)) continue;
    vendors += vendors.empty() ? "?" : ", ?";
    f.Params.emplace_back(static_cast<int>(StrToIntDef0(number)));
  }
  if (!vendors.empty()) add("Items.Vendor_id IN (" + vendors + ")");
  if (const std::string code = codeChars(text("edtFilterCode")); !code.empty()) {
    add("Items.Item_id LIKE ? ESCAPE '!'");
    f.Params.emplace_back(likePrefix(code));
  }
  if (const std::string name = text("edtFilterName"); !name.empty()) {
    add(SessionIsRTL() ? "Items.Name_a LIKE ? ESCAPE '!'" : "Items.Name_e LIKE ? ESCAPE '!'");
    f.Params.emplace_back(likePrefix(name));
  }
  if (const std::string group = text("edtFilterGroup"); !group.empty()) {
    add("Items.Group_id = ?");
    f.Params.emplace_back(static_cast<int>(StrToIntDef0(group)));
  }
  if (const std::string location = text("edtFilterLocation"); !location.empty()) {
    add("Items.Location = ?");
    f.Params.emplace_back(location);
  }
  filter_ = std::move(f);
  filterItems_.clear();
  if (!filter_.Where.empty()) {
    const auto r = SessionConn()->Db()->query("SELECT Items.Item_id FROM Items WHERE " + filter_.Where, filter_.Params);
    if (!r) RaiseDbError(r.error, this);
    for (const auto& row : r.rows) filterItems_.insert(row[0].AsString());
  }
  Lines().setFiltered(!filter_.Where.empty());
  reopenLines();
}

ui::Edit& TStockTaking::filterBox(const char* name) const {
  return *dynamic_cast<ui::Edit*>(const_cast<TStockTaking*>(this)->findComponent(name));
}

void TStockTaking::pick(const TStocktakingPicker& picker, void (TStockTaking::*picked)(int)) {
  if (!picker) return;
  auto later = Later(*this);
  picker([later, picked](int chosen) {
    later([picked, chosen](TDocumentScreen& s) { (static_cast<TStockTaking&>(s).*picked)(chosen); });
  });
}

void TStockTaking::PickGroup() { pick(groupPicker(), &TStockTaking::GroupPicked); }

void TStockTaking::PickVendor() { pick(vendorPicker(), &TStockTaking::VendorPicked); }

void TStockTaking::GroupPicked(int group) {
  if (group == 0) return;
  filterBox("edtFilterGroup").Text = std::to_string(group);
  showGroupName();
}

void TStockTaking::showGroupName() {
  const std::string group = filterBox("edtFilterGroup").Text;
  std::string name;
  if (!group.empty()) {
    const std::string column = SessionIsRTL() ? "Group_name" : "Group_name_e";
    const db::Value v = Lookup("SELECT " + column + " FROM IGroups WHERE Group_id = ?", {static_cast<int>(StrToIntDef0(group))});
    if (!v.isNull()) name = v.AsString();
  }
  filterBox("edtFilterGroupName").Text = name;
}

void TStockTaking::VendorPicked(int vendor) {
  if (vendor <= 0) return;
  const auto r = SessionConn()->Db()->query("SELECT Vendor_Code, Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?", {vendor});
  if (!r || r.empty()) return;
  ui::Edit& chosen = filterBox("edtFilterVendors");
  if (!chosen.Text.empty() && chosen.Text.back() != '-') chosen.Text += ",";
  chosen.Text += std::to_string(vendor);
  vendorCode_ = r.rows[0][0].AsString();
  filterBox("edtFilterVendor").Text = vendorCode_;
  filterBox("edtFilterVendorName").Text = r.rows[0][SessionIsRTL() ? 1 : 2].AsString();
}

void TStockTaking::vendorCodeTyped() {
  // The code box shows the vendor picked last; emptied, it forgets every chosen vendor.
  ui::Edit& code = filterBox("edtFilterVendor");
  if (!code.Text.empty()) {
    code.Text = vendorCode_;
    return;
  }
  vendorCode_.clear();
  filterBox("edtFilterVendors").Text.clear();
  filterBox("edtFilterVendorName").Text.clear();
}

void TStockTaking::SortBy(int order) {
  const std::string name = std::string("Items.") + (SessionIsRTL() ? "Name_A" : "Name_E");
  switch (order) {
    case 0: order_ = "Stock_b.Item_id ASC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC"; break;
    case 1: order_ = name + " ASC, Stock_b.Item_id ASC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC"; break;
    case 2: order_ = "Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC"; break;
    default: order_ = name + " DESC, Stock_b.Item_id DESC, Stock_b.Batch_id ASC, Stock_b.Exp_date ASC"; break;
  }
  reopenLines();
}

void TStockTaking::Print() {
  if (!HasDocument()) return;
  if (Header().IsEditing()) Header().Post();
  const TDocumentKey k = CurrentKey();
  db::Params keys{k.Store_id, k.Trans_id, orderText(), filter_.Where};
  keys.insert(keys.end(), filter_.Params.begin(), filter_.Params.end());
  CallPrint("PrintStocktaking", keys);
}

void TStockTaking::ExportExcel() {
  if (!HasDocument()) return;
  if (Header().IsEditing()) Header().Post();
  const TDocumentKey k = CurrentKey();
  db::Params keys{k.Store_id, k.Trans_id, orderText(), filter_.Where};
  keys.insert(keys.end(), filter_.Params.begin(), filter_.Params.end());
  CallPrint("ExportStocktaking", keys);
}

bool TStockTaking::GotoLineByCode(const std::string& code) {
  if (code.empty()) return false;
  if (Lines().Active() && Lines().Locate("Item_id", code)) return true;
  RaiseError(Fx.GetItem(121), this);
}

bool TStockTaking::GotoLineByName(const std::string& name) {
  if (name.empty()) return false;
  const TDocumentKey k = CurrentKey();
  const db::Value item = Lookup("SELECT MIN(Stock_b.Item_id) FROM Stock_b JOIN Items ON Stock_b.Item_id = Items.Item_id "
                                "WHERE Stock_b.Store_id = ? AND Stock_b.Trans_id = ? AND Items.Name_a LIKE ? ESCAPE '!'",
                                {k.Store_id, k.Trans_id, likePrefix(name)});
  if (!item.isNull() && Lines().Active() && Lines().Locate("Item_id", item.AsString())) return true;
  RaiseError(Fx.GetItem(122), this);
}

void TStockTaking::AskLineByCode() {
  auto later = Later(*this);
  AskForString(
      [later](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk) return;
        const std::string text = form.Text();
        later([text](TDocumentScreen& s) { static_cast<TStockTaking&>(s).GotoLineByCode(text); });
      },
      LangText("انتقال الى", "Go to"), Fx.GetItem(119), "", true);
}

void TStockTaking::AskLineByName() {
  auto later = Later(*this);
  AskForString(
      [later](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk) return;
        const std::string text = form.Text();
        later([text](TDocumentScreen& s) { static_cast<TStockTaking&>(s).GotoLineByName(text); });
      },
      LangText("انتقال الى", "Go to"), Fx.GetItem(120), "", true);
}

void RegisterStockTaking() {
  // Sheets an older version wrote get the values their lines now keep as the database is
  // upgraded, so a whole store's sheet counted before shows its totals as fast as a new one.
  schema::SetUpgradeDataStep("StocktakingLineValues", [](db::Connection& c, std::string& error) {
    const TSheetValuing kept = KeepUnvaluedSheetLines(c);
    if (!kept.Ok) error = kept.Error + (kept.Sql.empty() ? "" : "\n" + kept.Sql);
    return kept.Ok;
  });
  RegisterProc("StockTaking", [] {
    const bool wasOpen = OpenDocumentScreen<TStockTaking>() != nullptr;
    TStockTaking* f = ShowDocumentScreen<TStockTaking>(true);
    // A sheet whose posting or fill was cut short opens first, saying how to go on.
    if (f && !wasOpen) f->ShowCutWork();
  });
  RegisterScreen("Stock_Taking", "Stocktaking voucher", "سند جرد مستودع");
  RegisterScreen("Rep415_StocktakingVoucher", "Stocktaking voucher", "سند جرد");  // its print's key
}
