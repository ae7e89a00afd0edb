// The receiving voucher screen: its declaration, header and grid, the line checks and the
// postings of lines and of a header whose store or date changed.
#include "stock/StockIn.h"

#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/documents/SavedLine.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "stock/StockVoucherTexts.h"

namespace {

// Receives goods into a store through a voucher screen whose overrides are called by the shared
// voucher base as the user types and saves. Filling an item or unit puts default prices on the
// line; saving it runs CheckLine, which sets Qty_in, and PostLine, which hands the line to
// PostOneWay as incoming. A stored header given another store takes its posted stock and its lines
// along, and then the lines follow the header's date. The totals are shown again on each document
// change, and each saved line leads to the price question.
TDocumentDecl StockInDecl() {
  TDocumentDecl s;
  s.FormName = "StockIn";
  s.Caption = {"سند إدخال", "  Receiving voucher"};
  s.ScreenKey = "Stock_In";
  s.Opener = TDocumentOpener::SingleWindow;
  s.AskOpenRight = false;
  s.HeaderFollowsLines = false;
  s.Type = 1;
  s.Locks.StoreFixedOnceLines = false;  // the lines follow the store
  s.Messages.NotFound = 5;
  s.Messages.AlreadyDeleted = 1;
  s.Messages.ConfirmDelete = 2;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 41;
  s.PrintName = "PrintReceivingVoucher";
  return s;
}

}  // namespace

TStockIn::TStockIn() : TStockVoucher(StockInDecl()) {
  Fx.SetItems(StockVoucherMessages(StockVoucherKind::Receiving));
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 240);
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblPurchCaption", &p).Caption = ui::BiStr("إجمالي سعر الشراء", "Total Purch. Price");
  lblPurch_ = &add<ui::Label>("lblTotalPurch", &p);
  add<ui::Label>("lblSalesCaption", &p).Caption = ui::BiStr("إجمالي سعر البيع", "Total Sales price");
  lblSales_ = &add<ui::Label>("lblTotalSales", &p);
  auto& barcode = add<ui::SpeedButton>("btnBarcode", findComponent("ToolBar"));
  barcode.Caption = ui::BiStr("باركود", "Barcode");
  barcode.OnClick = [this] {
    if (!HasDocument()) return;
    // Pending header and line edits are finished before the key is read, because the print gets
    // only the voucher's number and type and not the values still being typed.
    if (Header().IsEditing()) Header().Post();
    Lines().CheckBrowseMode();
    const TDocumentKey k = CurrentKey();
    CallPrint("PrintVoucherBarcodes", {k.Trans_id, k.Trans_type});
  };

  ui::DBGrid& g = Grid();
  AddItemColumns(ui::BiStr("رقم الصنف", "Item no."), ui::BiStr("رقم الوحدة", "Unit no."));
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Cost", ui::BiStr("سعر الشراء", "Purch. price"), 80);
  g.addColumn("Price", ui::BiStr("سعر البيع", "Sales price"), 80);
  g.addColumn("TotalPurch", ui::BiStr("اجمالى سعر الشراء", "Total purch. price"), 90).ReadOnly = true;
  g.addColumn("TotalSales", ui::BiStr("اجمالى سعر البيع", "Total sales price"), 90).ReadOnly = true;
  SetLinePicker("Exp_date", [this] { PickExpiry(); });
  SilentDeleteButton();
  // The handler already set by the base is kept and called first. Assigning AfterPost without it
  // would drop the base's own work after a save. The lambda holds its own copy, so replacing the
  // member does not lose it.
  auto afterPost = Lines().AfterPost;
  Lines().AfterPost = [this, afterPost](db::Dataset& ds) {
    if (afterPost) afterPost(ds);
    askPrices();
  };
}

TStockIn::~TStockIn() = default;

// A new line starts as one unit with a factor of 1 and no quantity posted either way. Batch 0 and
// expiry 0 mean that no batch is chosen, which UnitFilled relies on.
void TStockIn::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost"}) l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

// Choosing an item starts the line over: a quantity typed earlier goes back to 1, and the batch
// and expiry are cleared because they belonged to the item before.
void TStockIn::ItemFilled(db::Dataset& l, const std::string& item, int unit) {
  const db::Value price = Lookup("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
  l.FieldByName("Price").setAsCurrency(ValueMoney(price));
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
}

void TStockIn::UnitFilled(db::Dataset& l) {
  // Another unit takes that unit's own prices (a box is not sold at the piece's price).
  const std::string item = l.FieldByName("Item_id").AsString();
  const int unit = FieldInt(l.FieldByName("Unit_id")), batch = FieldInt(l.FieldByName("Batch_id")),
            exp = FieldInt(l.FieldByName("Exp_date"));
  Currency purch, sales;
  // The batch's own prices come first. They are asked for when either number is set, so an expiry
  // without a batch number is enough.
  if (batch != 0 || exp != 0)
    GetItemPrices(item, unit, batch, exp, purch, sales);
  // The unit's prices are used only when both amounts are still zero. With batch 0 and expiry 0
  // nothing was read above, so they apply; a batch giving purchase 0 and sales 12 keeps both
  // figures, and Cost becomes 0.
  if (sales.isZero() && purch.isZero()) GetUnitPrices(item, unit, purch, sales);
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("Cost").setAsCurrency(purch);
}

void TStockIn::CheckHeader(db::Dataset& h) {
  const db::Value store = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))});
  // COUNT(*) answers 0 for an unknown store, and a null answer is refused in the same way. The
  // error names the store box as the control at fault.
  if (store.isNull() || store.AsInteger() == 0) RaiseError(Fx.GetItem(6), this, findComponent("edtStore_id"));
  const int date = FieldInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(41), this);
}

void TStockIn::CheckLine(db::Dataset& l) {
  CheckStockLine(l, StockVoucherKind::Receiving);
  // Worked out again at each save and after the check, so it follows a changed quantity or unit
  // and replaces the 0 set by LineDefaults.
  l.FieldByName("Qty_in").setAsCurrency(BaseQuantity(l));
}

// The last argument picks the direction: true brings goods in, while the outlay voucher passes
// false to the same routine.
void TStockIn::PostLine(db::Dataset& l, TPosting p) { PostOneWay(l, p, true); }

void TStockIn::PostHeader(db::Dataset& h, TPosting p) {
  // Only the applying pass over an already stored header has anything to move. The transfer below
  // handles both stores in one call, so the pass that takes back does nothing.
  if (p != TPosting::Apply || h.State() != db::DatasetState::Edit) return;
  const db::Field& store = h.FieldByName("Store_id");
  // OldValue is the store the lines were posted to, and the field holds the new one: a change from
  // 3 to 5 gives from 3 and to 5.
  const int from = static_cast<int>(store.OldValue().AsInteger()), to = FieldInt(store);
  if (from != to) {
    // The lines' stock and ledger move to the new store, and the lines with them.
    const TDocumentKey key = CurrentKey();
    TTStock* stock = SessionStock();
    if (!stock) throw ui::Abort{};
    // The stock moves before the line rows do, and a refusal raises here, so the rows are not
    // given a store that their stock did not reach.
    if (!stock->StockTransferTrans(from, to, key.Trans_type, key.Trans_id)) RaiseError(stock->ErrorMessage(), this);
    Tx11AdoConnection* conn = SessionConn();
    const auto r = conn->Db()->exec("UPDATE Trans_b SET Store_id = ? WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                                    {to, from, key.Trans_type, key.Trans_id});
    if (!r) RaiseDbError(r.error, this);
  }
  // Runs even when the store is unchanged, and after the move, so the lines are already under the
  // new store when their date is handled.
  MoveLinesToHeaderDate(h);
}

void TStockIn::askPrices() {
  const db::Dataset& l = Lines();
  // A closed or empty line set has no current line to take prices from.
  if (!l.Active() || l.IsEmpty()) return;
  documents::AfterLineSaved(SavedLine(l), {.PurchPrice = true, .SalesPrice = true}, &KeptPrices);
}

void TStockIn::DocumentChanged() { showTotals(); }

void TStockIn::showTotals() {
  // The labels are null until the constructor makes them. Both are made there together, so one
  // test covers both.
  if (!lblPurch_) return;
  std::string purch, sales;
  StoredTotals(purch, sales);
  lblPurch_->Caption = purch;
  lblSales_->Caption = sales;
}

// Returns the label's text and not a new sum, so it is as recent as the last showTotals.
std::string TStockIn::TotalPurchText() const { return lblPurch_->Caption.pick(false); }
std::string TStockIn::TotalSalesText() const { return lblSales_->Caption.pick(false); }

void RegisterStockIn() {
  RegisterProc("StockIn", [] { ShowDocumentScreen<TStockIn>(true); });
  // The key must stay equal to ScreenKey in the declaration. The titles go English first here,
  // while the declaration's Caption has Arabic first.
  RegisterScreen("Stock_In", "Receiving voucher", "سند إدخال");
}
