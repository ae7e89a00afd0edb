// The outlay voucher screen: its declaration, header and grid, the batch choice, the line
// checks and postings.
#include "stock/StockOut.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

// Takes goods out of a store through a voucher screen built on the same base as the receiving one.
// Picking an item fills its unit prices, and an item with batches then goes through the batch
// picker. Saving a line runs CheckLine, which sets Qty_out, and PostLine, which hands the line to
// PostOneWay as outgoing. A saved header passes on only its date, because the store is fixed once
// there are lines.
TDocumentDecl StockOutDecl() {
  TDocumentDecl s;
  s.FormName = "StockOut";
  s.Caption = {"سند إخراج", "  Outlay voucher"};
  s.ScreenKey = "Stock_Out";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderFollowsLines = false;
  s.Type = 2;
  s.Store = TDocumentStoreRule::DefaultStore;
  s.Messages.NotFound = 5;
  s.Messages.AlreadyDeleted = 1;
  s.Messages.ConfirmDelete = 2;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 41;
  s.Messages.StoreFixed = 8;
  s.PrintName = "PrintOutlayVoucher";
  s.LineBatchFromStock = true;  // a typed batch is one of the store's: its expiry follows
  return s;
}

}  // namespace

TStockOut::TStockOut() : TStockVoucher(StockOutDecl()) {
  Fx.SetItems(StockVoucherMessages(StockVoucherKind::Outlay));
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks "}, 240);
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblSalesCaption", &p).Caption = ui::BiStr("إجمالي سعر البيع", "Total Sales price");
  lblSales_ = &add<ui::Label>("lblTotalSales", &p);

  ui::DBGrid& g = Grid();
  AddItemColumns(ui::BiStr("رقم الصنف", "Item no."), ui::BiStr("رقم الوحدة", "Unit no."));
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 80);
  g.addColumn("TotalSales", ui::BiStr("الاجمالى", "Total"), 90).ReadOnly = true;
  // Both columns open the same picker, because a batch in stock is identified by its number and
  // expiry together.
  SetLinePicker("Batch_id", [this] { PickBatch(); });
  SetLinePicker("Exp_date", [this] { PickBatch(); });
  AddCurrentStockLabel();
  BindBatchPrices();
}

TStockOut::~TStockOut() = default;

void TStockOut::ItemFilled(db::Dataset& l, const std::string& item, int unit) { FillUnitPrices(l, item, unit); }

// The stocktaking passes a third argument, true, to admit batches the store no longer holds. It is
// left at its default here, since goods can only leave a batch that is there.
void TStockOut::PickBatch() { PickLineBatch(false, false); }

void TStockOut::ItemNumberSpace() {
  // An item with batches goes on to its batch; another is saved and the next line starts.
  db::Dataset& l = Lines();
  if (LineUsesDates(l)) {
    PickBatch();
    return;
  }
  // Saving comes first: if the line is refused, the error leaves this method before Append and the
  // user stays on that line.
  l.Post();
  l.Append();
}

void TStockOut::CheckHeader(db::Dataset& h) {
  const db::Value store = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))});
  if (store.isNull() || store.AsInteger() == 0) RaiseError(Fx.GetItem(6), this, findComponent("edtStore_id"));
  const int date = FieldInt(h.FieldByName("Trans_date"));
  // A date of 0 or below is refused without asking IsValidDateInt; any other number must still be
  // a real date.
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(41), this);
}

void TStockOut::CheckLine(db::Dataset& l) {
  CheckStockLine(l, StockVoucherKind::Outlay);
  // The base quantity goes to the outgoing side and is worked out again at each save, so a changed
  // unit or quantity is carried into it.
  l.FieldByName("Qty_out").setAsCurrency(BaseQuantity(l));
}

void TStockOut::PostLine(db::Dataset& l, TPosting p) { PostOneWay(l, p, false); }

void TStockOut::PostHeader(db::Dataset& h, TPosting p) {
  // No store move is needed here, unlike in the receiving voucher. The pass that takes back is
  // skipped, as the date step belongs to the applying pass alone.
  if (p == TPosting::Apply) MoveLinesToHeaderDate(h);
}

void TStockOut::DocumentChanged() {
  showTotals();
  // The stock label is renewed along with the total, since a saved or deleted line changes what
  // the batch still holds.
  ShowCurrentStock();
}

void TStockOut::showTotals() {
  // A call before the constructor has made the label is passed over.
  if (!lblSales_) return;
  lblSales_->Caption = StoredSalesTotal();
}

std::string TStockOut::TotalSalesText() const { return lblSales_->Caption.pick(false); }

void RegisterStockOut() {
  RegisterProc("StockOut", [] { ShowDocumentScreen<TStockOut>(true); });
  // The key must match ScreenKey in StockOutDecl, which ties the open screen to this entry.
  RegisterScreen("Stock_Out", "Outlay voucher", "سند إخراج");
}
