// The till's lines: defaults, the rules while a line is typed or scanned, the grid's Space
// key (item, unit and batch pickers, batch labels), the checks and the stock posting of a
// saved line, the locks of a paid invoice, and the header's totals from the stored lines.
#include <string>
#include <utility>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ItemSearch.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/KeptLineCost.h"
#include "frame/documents/LineBatch.h"
#include "frame/documents/DocumentAmounts.h"
#include "frame/documents/LineNames.h"
#include "frame/documents/LineMoney.h"
#include "frame/documents/PostingDifference.h"
#include "frame/documents/SavedLine.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/RefusedTyping.h"
#include "pos/PosInvoice.h"
#include "pos/SaleDue.h"
#include "pos/PosPayment.h"
#include "pos/PosPickers.h"
#include "stock/BatchPicker.h"

namespace {

const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

db::QueryResult lookup(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// The line as it is being typed: in edit, or made so.
db::Dataset& editedLine(TDocumentScreen& s) {
  db::Dataset& l = s.Lines();
  if (!l.IsEditing()) l.Edit();
  return l;
}

// A save of a stored line that keeps its sale and stock row: its stock moves by the change
// of its quantity alone.
bool movesChange(const db::Dataset& l) {
  return documents::KeepsStored(l, {"Trans_type", "Cashier_id"}) && documents::KeepsStockRow(l);
}

}  // namespace

void TPosInvoice::buildGrid() {
  ui::DBGrid& g = Grid();
  Lines().AddCalcField("ItemName", db::FieldType::Text, 100);
  Lines().AddCalcField("UnitName", db::FieldType::Text, 30);
  Lines().AddCalcField("Gross", db::FieldType::Currency);
  Lines().OnCalcFields = [](db::Dataset& l) {
    const bool ar = SessionIsRTL();
    Tx11AdoConnection* conn = SessionConn();
    const documents::TLineNames names =
        conn && conn->Db() ? documents::ShownLineNames(*conn->Db(), l) : documents::TLineNames{};
    l.FieldByName("ItemName").setAsString(ar ? names.ItemA : names.ItemE);
    l.FieldByName("UnitName").setAsString(ar ? names.UnitA : names.UnitE);
    // What the line charges: its goods and their VAT, as the line will be saved.
    const documents::TLineMoney m = documents::LineMoneyOf(l);
    l.FieldByName("Gross").setAsCurrency(documents::LineGoods(m) + documents::LineVat(m));
  };
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 120).Scanned = true;
  // The name is typed through a drop-down of the items that may be sold whose code or name
  // holds the text anywhere; the chosen item fills the line as its typed code does.
  ui::GridColumn& name = g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200);
  name.SearchKeyField = "Item_id";
  name.Search = [](const std::string& typed) {
    std::vector<std::pair<std::string, std::string>> rows;
    Tx11AdoConnection* conn = SessionConn();
    if (!conn || !conn->Db()) return rows;
    const bool ar = SessionIsRTL();
    const auto r = ItemsContaining(*conn->Db(), typed, ar, "Can_sell <> 0");
    for (const auto& row : r.rows) rows.emplace_back(row[0].AsString(), row[0].AsString() + " - " + row[ar ? 1 : 2].AsString());
    return rows;
  };
  g.addColumn("Batch_id", ui::BiStr("الشحنة", "Batch"), 70);
  g.addColumn("Exp_date", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("Disc_a", ui::BiStr("الخصم", "Discount"), 70);
  g.addColumn("Disc_b", ui::BiStr("النسبة", "Percent"), 60);
  g.addColumn("TaxPercent", ui::BiStr("نسبة الضريبة", "Tax %"), 60).ReadOnly = true;
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Total"), 90).ReadOnly = true;
  SetLinePicker("Item_id", [this] { itemSpace(); });
  SetLinePicker("ItemName", [this] { itemSpace(); });
  SetLinePicker("UnitName", [this] { unitSpace(); });
  SetLinePicker("Qty", [this] { unitSpace(); });
  SetLinePicker("Batch_id", [this] { pickBatch(false); });
  SetLinePicker("Exp_date", [this] { pickBatch(false); });
}

bool TPosInvoice::usesBatches() const {
  const TAppSetupDataRec* s = setup();
  return s && s->UseExpireDate;
}

void TPosInvoice::LineDefaults(db::Dataset& l) {
  lineGuard_ = true;
  l.FieldByName("Cashier_id").setValue(Header().FieldByName("Cashier_id").AsValue());
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost", "Disc_a", "Disc_b", "Profit"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  l.FieldByName("TaxAmount").setAsFloat(0);
  l.FieldByName("TaxPercent").setAsFloat(0);  // the item's VAT, once it is chosen
  lineGuard_ = false;
  if (lblCurItemLedger_) lblCurItemLedger_->Caption = std::string();
  if (lblItemName_) lblItemName_->Caption = std::string();
}

// ---------------------------------------------------------------------------------------
// Rules while a line is typed

void TPosInvoice::bindLineRules() {
  OnLineField("Item_id", [this](db::Field& f) { itemEntered(f); });
  OnLineField("Unit_id", [this](db::Field& f) { unitEntered(f); });
  OnLineField("Disc_a", [this](db::Field&) { discountRule(false); });
  OnLineField("Disc_b", [this](db::Field&) { discountRule(true); });
  OnLineField("Batch_id", [this](db::Field&) { showCurrentStock(); });
  OnLineField("Exp_date", [this](db::Field&) { showCurrentStock(); });
}

void TPosInvoice::discountRule(bool fromPercent) {
  if (lineGuard_) return;
  db::Dataset& l = Lines();
  const Currency price = FieldMoney(l.FieldByName("Price"));
  if (price <= Currency{}) return;
  lineGuard_ = true;
  if (fromPercent) l.FieldByName("Disc_a").setAsCurrency(documents::AmountOf(FieldMoney(l.FieldByName("Disc_b")), price));
  else l.FieldByName("Disc_b").setAsCurrency(documents::PercentOf(FieldMoney(l.FieldByName("Disc_a")), price));
  lineGuard_ = false;
}

// The scanned code's statement: the items its barcode names (kind 0), then the item of that
// code (kind 1), each with its unit, that unit's price, names, VAT and dates, and the stock the
// label shows (of the line's batch and expiry when the item uses them and the settings use
// batches). One read, whichever the code is: a scan is answered in one exchange.
namespace {

// Its columns: the kind, the code's item (by barcode or its own), then the item as read.
constexpr int kScanNamed = 1, kScanItem = 2, kScanUnit = 3, kScanPrice = 4, kScanNameA = 5, kScanHasVat = 7,
              kScanUseDate = 8, kScanStock = 9;

std::string ScanSql(const std::string& stock) {
  const std::string columns = "Items.Item_id, Items.Unit_id, Items_units.Price, Items.Name_a, Items.Name_e, "
                              "Items.Has_VAT, Items.Use_date, (" + stock + ")";
  const std::string unit =
      " LEFT JOIN Items_units ON Items_units.Item_id = Items.Item_id AND Items_units.Unit_id = Items.Unit_id";
  return "SELECT 0, Items_Barcode.Item_ID, " + columns + " FROM Items_Barcode LEFT JOIN Items ON Items.Item_id = "
         "Items_Barcode.Item_ID" + unit + " WHERE Items_Barcode.BarCode = ? UNION ALL SELECT 1, Items.Item_id, " +
         columns + " FROM Items" + unit + " WHERE Items.Item_id = ? ORDER BY 1, 2";
}

}  // namespace

void TPosInvoice::itemEntered(db::Field& f) {
  if (lineGuard_) return;
  const std::string code = f.AsString();
  // The item a scanned barcode named comes back here as the item's code: no barcode again,
  // and no second read, the scan read it.
  TScanned named = std::exchange(scanned_, TScanned{});
  if (named.item != code || code.empty()) named = TScanned{};
  if (code.empty() || f.OldValue().AsString() == code) return;
  db::Dataset& l = Lines();
  const TAppSetupDataRec* s = setup();
  const bool batches = s && s->UseExpireDate;
  std::vector<db::Value> row = std::move(named.row);
  if (named.item.empty()) {
    const int batch0 = FieldInt(l.FieldByName("Batch_id")), exp0 = FieldInt(l.FieldByName("Exp_date"));
    std::string stockSql = "SELECT SUM(Qty_in - Qty_out) FROM Items_stock WHERE Store_id = ? AND Item_id = Items.Item_id";
    db::Params stock{FieldInt(Header().FieldByName("Store_id"))};
    if (batches && batch0 > 0) {
      stockSql += " AND (COALESCE(Items.Use_date, 0) = 0 OR Batch_id = ?)";
      stock.emplace_back(batch0);
    }
    if (batches && exp0 > 0) {
      stockSql += " AND (COALESCE(Items.Use_date, 0) = 0 OR Exp_date = ?)";
      stock.emplace_back(exp0);
    }
    db::Params params = stock;
    params.emplace_back(code);
    params.insert(params.end(), stock.begin(), stock.end());
    params.emplace_back(code);
    auto r = lookup(ScanSql(stockSql), params);
    if (!r) return;
    // A barcode of one item names that item; a barcode of several opens the picker on them
    // and the chosen item fills the line.
    std::vector<std::vector<db::Value>> byBarcode, byCode;
    for (auto& x : r.rows) (x[0].AsInteger() == 0 ? byBarcode : byCode).push_back(std::move(x));
    if (byBarcode.size() == 1 && byBarcode[0][kScanNamed].AsString() != code) {
      scanned_ = {byBarcode[0][kScanNamed].AsString(), std::move(byBarcode[0])};
      f.setAsString(scanned_.item);  // runs this rule again for the item itself
      return;
    }
    if (byBarcode.size() > 1) {
      auto later = Later(*this);
      ShowBarcodeItemsPicker(code, [later](const std::string& item) {
        if (item.empty()) return;
        later([item](TDocumentScreen& s) { editedLine(s).FieldByName("Item_id").setAsString(item); });
      });
    }
    std::string item;
    int batch = 0, exp = 0;
    if (ParseBatchCode(code, item, batch, exp)) return;  // taken apart by Space
    if (byCode.empty()) {
      if (byBarcode.size() > 1) return;  // the picker's choice fills the line
      refuseScan(f, code);
    }
    row = std::move(byCode[0]);
  }
  if (row.size() <= kScanStock || row[kScanItem].isNull()) refuseScan(f, code);
  showRefusedScan({});
  lineGuard_ = true;
  l.FieldByName("Unit_id").setAsInteger(static_cast<int>(row[kScanUnit].AsInteger()));
  l.FieldByName("Price").setAsCurrency(ValueMoney(row[kScanPrice]));
  if (lblItemName_) lblItemName_->Caption = row[SessionIsRTL() ? kScanNameA : kScanNameA + 1].AsString();
  // The same VAT the sales invoice charges: the settings' percent on an item that carries it.
  l.FieldByName("TaxPercent").setAsFloat(row[kScanHasVat].AsInteger() != 0 && s ? s->SalesTax.toDouble() : 0.0);
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  lineGuard_ = false;
  if (lblCurItemLedger_) lblCurItemLedger_->Caption = ValueMoney(row[kScanStock]).toFixed(2);
  batchAfterItem(code, batches && !row[kScanUseDate].isNull() && row[kScanUseDate].AsInteger() != 0);
}

// A code that names no item: nothing is added, and the till says so beside the amount due
// without a box, so that the next scan is not taken by one. The code stays in the item
// cell of the line being typed, marked refused, with the keyboard there: the next scan
// takes its place, Escape gives it up, and no save or payment goes on while it shows.
void TPosInvoice::refuseScan(db::Field& f, const std::string& code) {
  // The line keeps what it held (a saved line its item): the cell shows the code refused.
  lineGuard_ = true;
  f.setValue(f.OldValue());
  lineGuard_ = false;
  showRefusedScan(ui::BiStr("رقم الصنف غير صحيح. (" + code + ") لم يُضف شيء: امسح صنفاً آخر أو اضغط Escape.",
                            "Incorrect item number. (" + code + ") Nothing was added: scan another item or press Escape."));
  Grid().SelectedField = "Item_id";
  throw ui::Abort{};
}

void TPosInvoice::showRefusedScan(const ui::BiStr& text) {
  if (!lblRefusedScan_) return;
  lblRefusedScan_->Caption = text;
  lblRefusedScan_->Visible = !text.en.empty();
  if (lblLastSale_) lblLastSale_->Visible = text.en.empty();
}

// A dated item's batch right after its item: the only batch in the store is taken at once,
// several open their picker (whose choice saves the line), none leaves the batch cell to
// the cashier. Otherwise the quantity is next.
void TPosInvoice::batchAfterItem(const std::string& item, bool usesDates) {
  Grid().SelectedField = "Qty";
  if (!usesDates) return;
  const auto r = lookup("SELECT COUNT(*) FROM Items_stock WHERE Store_id = ? AND Item_id = ? "
                        "AND ROUND(COALESCE(Qty_in, 0), 4) > ROUND(COALESCE(Qty_out, 0), 4)",
                        {FieldInt(Header().FieldByName("Store_id")), item});
  const auto batches = r && !r.empty() ? r.rows[0][0].AsInteger() : 0;
  if (batches != 1) Grid().SelectedField = "Batch_id";
  if (batches > 0) pickBatch(batches > 1);
}



void TPosInvoice::unitEntered(db::Field& f) {
  // The item's own rule sets its unit with the unit's price and factor.
  if (lineGuard_) return;
  db::Dataset& l = Lines();
  const std::string item = l.FieldByName("Item_id").AsString();
  const int unit = FieldInt(f);
  if (unit < 1 || item.empty()) return;
  const auto r = lookup("SELECT Qty, Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
  const bool defined = r && !r.empty();
  if (defined && ValueMoney(r.rows[0][0]) > Currency{}) l.FieldByName("Unit_qty").setAsCurrency(ValueMoney(r.rows[0][0]));
  l.FieldByName("Price").setAsCurrency(defined ? ValueMoney(r.rows[0][1]) : Currency{});
}

void TPosInvoice::showCurrentStock() {
  if (!lblCurItemLedger_) return;
  db::Dataset& l = Lines();
  TTStock* stock = SessionStock();
  if (!stock || !l.Active() || (l.IsEmpty() && !l.IsEditing()) || l.FieldByName("Item_id").AsString().empty()) {
    lblCurItemLedger_->Caption = std::string();
    return;
  }
  const Currency q = stock->GetCurrentQuantity(FieldInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(),
                                               FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")));
  lblCurItemLedger_->Caption = q.toFixed(2);
}

// ---------------------------------------------------------------------------------------
// Space in the grid

void TPosInvoice::NewLineAfterSave() {
  db::Dataset& l = Lines();
  // A refused scan still in the item cell is no line to save, and no silence either.
  ui::RefuseWhileShowingRefused(*this);
  // The next line is already waiting.
  if (l.State() == db::DatasetState::Insert && l.FieldByName("Item_id").AsString().empty()) return;
  if (l.IsEditing()) l.Post();
  StartLine();
}

void TPosInvoice::itemSpace() {
  db::Dataset& l = Lines();
  if (!l.Active() || IsDeleted() || IsPosted()) return;
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  if (text.empty()) {
    // Items that may be sold.
    auto later = Later(*this);
    ShowItemPicker("Items.Can_sell <> 0", {}, [later](const std::string& item) {
      if (item.empty()) return;
      later([item](TDocumentScreen& s) {
        editedLine(s).FieldByName("Item_id").setAsString(item);
      });
    });
    return;
  }
  std::string item;
  int batch = 0, exp = 0;
  if (ParseBatchCode(text, item, batch, exp)) {
    // item$batch$yymmdd: the line takes the three, is saved and the next one starts.
    l.FieldByName("Item_id").setAsString(item);
    l.FieldByName("Batch_id").setAsInteger(batch);
    l.FieldByName("Exp_date").setAsInteger(exp);
    NewLineAfterSave();
    return;
  }
  if (ItemUsesDates(text)) {
    pickBatch(true);
    return;
  }
  NewLineAfterSave();
}

void TPosInvoice::pickBatch(bool saveAfter) {
  db::Dataset& l = Lines();
  if (!usesBatches() || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (!ItemUsesDates(item)) return;
  if (!l.IsEditing()) l.Edit();
  Currency price;
  auto later = Later(*this);
  SelectItemStockBatchD(
      [later, saveAfter](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& s) {
          db::Dataset& lines = editedLine(s);
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          if (chosenPrice > Currency{}) lines.FieldByName("Price").setAsCurrency(chosenPrice);
          if (saveAfter && batch >= 0) static_cast<TPosInvoice&>(s).NewLineAfterSave();
        });
      },
      FieldInt(Header().FieldByName("Store_id")), item, false, FieldInt(l.FieldByName("Unit_id")), price,
      l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
  // A single batch was taken without a dialog: no price, and the line stays in edit.
}

void TPosInvoice::unitSpace() {
  db::Dataset& l = Lines();
  const std::string item = l.Active() ? l.FieldByName("Item_id").AsString() : std::string();
  if (item.empty()) return;
  auto later = Later(*this);
  ShowPosUnitPicker(item, [later, item](int unit) {
    if (unit <= 0) return;
    later([item, unit](TDocumentScreen& s) {
      db::Dataset& lines = editedLine(s);
      lines.FieldByName("Unit_id").setAsInteger(unit);
      // The highest price the unit was sold at on sales invoices, else its own price.
      const auto r = lookup("SELECT MAX(Price) FROM Trans_b WHERE Item_id = ? AND Unit_id = ? AND Trans_type = 7",
                            {item, unit});
      const Currency sold = r && !r.empty() ? ValueMoney(r.rows[0][0]) : Currency{};
      if (sold > Currency{}) lines.FieldByName("Price").setAsCurrency(sold);
    });
  });
}

// ---------------------------------------------------------------------------------------
// Locks, checks and posting

bool TPosInvoice::tenderTyped() const {
  const db::Dataset& h = Header();
  if (!h.Active() || h.IsEmpty() || !h.IsEditing()) return false;
  const pos::TSaleMoney typed = pos::SaleMoneyOf(h), stored = pos::SaleMoneyOf(h, true);
  return typed.Cash != stored.Cash || typed.Card != stored.Card;
}

void TPosInvoice::refuseWhileTenderTyped(const ui::BiStr& outcome) {
  if (!tenderTyped()) return;
  RaiseError(ReplaceStr(LangText("كُتب مبلغ مدفوع للفاتورة @1 ولم يُحفظ: F12 أو Enter يحفظه، وEscape يتركه. ",
                                 "A payment is typed for invoice @1 and not saved: F12 or Enter saves it, Escape gives "
                                 "it up. "),
                        "@1", std::to_string(CurrentKey().Trans_id), 0) +
                 outcome.pick(SessionIsRTL()),
             this);
}

bool TPosInvoice::linesClosed() const {
  // Once money was taken or goods returned, the lines stay as they were paid and credited:
  // what is left is paying the due.
  const db::Dataset& h = Header();
  if (!h.Active() || h.IsEmpty()) return false;
  return IsPaid() || pos::SaleLinesClosed(pos::SaleMoneyOf(h, true));
}

void TPosInvoice::checkLineLocks(bool editing) {
  db::Dataset& l = Lines();
  // A tender typed and not saved pays nothing yet: a line taken now would save it unsaid
  // with the line, or meet a sale that only the typing makes look paid.
  refuseWhileTenderTyped({"لم يؤخذ السطر.", "The line was not taken."});
  if (editing && !l.IsEmpty() && l.State() != db::DatasetState::Insert && FieldMoney(l.FieldByName("Qty_in")) > Currency{})
    RaiseError(Fx.GetItem(16), this);
  if (IsPaid()) RaiseError(paidLockText(), this);
  if (!linesClosed()) return;
  const pos::TSaleMoney m = pos::SaleMoneyOf(Header(), true);
  if (!m.Returned.isZero()) RaiseError(Fx.GetItem(18), this);
  if (!pos::SalePaidHeld(m).isZero())
    RaiseError(ReplaceStr(ReplaceStr(ReplaceStr(LangText("الفاتورة @1 مسددة جزئياً (المدفوع @2، المطلوب @3)؛ لا تتغير أصنافها. "
                                                         "سدد الباقي (دفع نقدي كامل [F11]).",
                                                         "Invoice @1 is partly paid (paid @2, due @3); its lines do not "
                                                         "change. Pay the rest (Full Cash Payment [F11])."),
                                                "@1", std::to_string(CurrentKey().Trans_id), 0),
                                     "@2", documents::MoneyText(pos::SalePaidHeld(m)), 0),
                          "@3", documents::MoneyText(pos::SaleDue(m)), 0),
               this);
}

void TPosInvoice::wrapLineEvents() {
  db::Dataset& l = Lines();
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  auto afterPost = l.AfterPost, afterScroll = l.AfterScroll, afterDelete = l.AfterDelete;
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    checkLineLocks(true);
    if (beforeEdit) beforeEdit(ds);
  };
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    checkLineLocks(false);
    if (beforeInsert) beforeInsert(ds);
  };
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    if (beforeDelete) beforeDelete(ds);
    checkLineLocks(true);
    checkNoReturnSinceRead();
  };
  l.AfterPost = [this, afterPost](db::Dataset& ds) {
    if (afterPost) afterPost(ds);
    if (ds.IsEmpty()) return;
    documents::AfterLineSaved(savedLine(ds), {.SalesPrice = true, .Names = true}, &keptPrices_);
    // The saved line's names, for its display, while the names its checks read stand.
    (void)ds.FieldByName("ItemName").AsString();
  };
  // A deleted line leaves the keyboard on a new line, never on the saved line beside it.
  l.AfterDelete = [this, afterDelete](db::Dataset& ds) {
    if (afterDelete) afterDelete(ds);
    StartLine();
  };
  l.AfterScroll = [this, afterScroll](db::Dataset& ds) {
    if (afterScroll) afterScroll(ds);
    showCurrentStock();
  };
}

documents::TSavedLine TPosInvoice::savedLine(const db::Dataset& l) const {
  return documents::SavedLineOf(l, FieldInt(l.FieldByName("Store_id")));
}

void TPosInvoice::CheckLine(db::Dataset& l) {
  checkNoReturnSinceRead();
  // The till has no customer: the cash customer's limit applies (-1: none). Its read goes
  // with the item's checks.
  TUniMainModule* m = UniMainModule();
  const TCreditsAvailRead credit = m && m->CashAdm
                                       ? m->CashAdm->CreditsAvailHeldLater(FieldInt(Header().FieldByName("Cust_id")))
                                       : TCreditsAvailRead();
  if (!documents::CheckLineItemAndUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), TItemUse::Sell, savedLine(l),
                                       keptPrices_))
    throw ui::Abort{};
  if (!LineNamesBatch(l)) {
    Grid().SelectedField = "Batch_id";
    RaiseError(Fx.GetItem(11), this);
  }
  if (FieldInt(l.FieldByName("Unit_id")) < 1) RaiseError(Fx.GetItem(12), this);
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  if (qty <= Currency{}) RaiseError(Fx.GetItem(13), this);
  const Currency price = FieldMoney(l.FieldByName("Price"));
  if (price < Currency{}) RaiseError(Fx.GetItem(14), this);
  const Currency discA = FieldMoney(l.FieldByName("Disc_a")), discB = FieldMoney(l.FieldByName("Disc_b"));
  if (discA < Currency{} || discA > price || discB < Currency{} || discB > Currency::fromInt(100))
    RaiseError(Fx.GetItem(10), this);
  // The line's VAT column is written by the frame from the line (its VAT to the cent).
  const documents::TLineMoney money = documents::LineMoneyOf(l);
  if (m && m->CashAdm) {
    const Currency avail = credit.Get();
    if (avail != Currency::fromInt(-1) && avail < documents::LineGoods(money) + documents::LineVat(money))
      RaiseError(Fx.GetItem(15), this);
  }
  // The cost is what the unit was bought at: the batch's cost in this unit, from the unit
  // it was bought in by the units' factors, else the unit's own. The prices the checks read
  // serve it, and the comparison after the save too.
  TUnitCost cost;
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db() &&
      (keptPrices_.Current(*conn->Db(), savedLine(l)) || keptPrices_.Read(*conn->Db(), savedLine(l))))
    cost = keptPrices_.Stored().LineCost;
  l.FieldByName("Qty_out").setAsCurrency(FieldMoney(l.FieldByName("Unit_qty")).mul(qty));
  // A saved line whose save moves only its change keeps what its stock cost when it left.
  Currency kept;
  if (documents::KeptLineCost(l, movesChange(l),
                              FieldAsCurr(l.FieldByName("Price"), true) - FieldAsCurr(l.FieldByName("Disc_a"), true),
                              cost, kept)) {
    l.FieldByName("Cost").setAsCurrency(kept.div(qty));
    l.FieldByName("Profit").setAsCurrency((price - discA).mul(qty, db::Rounding::HalfEven) - kept);
  } else {
    l.FieldByName("Cost").setAsCurrency(cost.Unit);
    l.FieldByName("Profit").setAsCurrency(cost.ProfitOf(qty, price - discA));
  }
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
  l.FieldByName("Cashier_id").setValue(Header().FieldByName("Cashier_id").AsValue());
}

void TPosInvoice::PostLine(db::Dataset& l, TPosting p) {
  checkTerminalHeld();
  const bool old = p == TPosting::TakeBack;
  // A save that keeps the line's batch row and month moves only the change of its quantity,
  // in the Apply call: a kit's parts that left stay with the line at what they cost when
  // they left, whatever a new price or quantity.
  const bool difference = movesChange(l);
  const Currency q = documents::PostedChange(l, "Qty_out", old, difference);
  const TStockLine line = StockLineOf(l, true, old);
  if (!q.isZero()) {
    // A kit's parts move by what the line records of them.
    const TKitLineScope kitLine(line, FieldAsInt(l.FieldByName("Trans_date"), old));
    MoveLineOutFromFields(l, q, old, difference);
  }
  // A kit's parts have left: the line costs what they took.
  Tx11AdoConnection* conn = SessionConn();
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  TUnitCost kit;
  if (p == TPosting::Apply && l.IsEditing() && conn && conn->Db() &&
      TakenKitCost(*conn->Db(), line, l.FieldByName("Item_id").AsString(), qty, kit)) {
    l.FieldByName("Cost").setAsCurrency(kit.Unit);
    l.FieldByName("Profit").setAsCurrency(
        kit.ProfitOf(qty, FieldMoney(l.FieldByName("Price")) - FieldMoney(l.FieldByName("Disc_a"))));
  }
}

void TPosInvoice::RecomputeTotals(db::Dataset& h) {
  headerGuard_ = true;
  h.FieldByName("Items_cost").setAsCurrency(documents::Shown(MoneySums().Goods));
  headerGuard_ = false;
  deriveNet(h);
  if (FieldMoney(h.FieldByName("Net_cost")) < Currency{}) {
    headerGuard_ = true;
    h.FieldByName("Disc_a").setAsCurrency(Currency{});
    h.FieldByName("Disc_b").setAsCurrency(Currency{});
    headerGuard_ = false;
    deriveNet(h);
  }
}
