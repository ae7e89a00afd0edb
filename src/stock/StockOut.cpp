// The outlay voucher screen: its declaration, header and grid, the batch choice, the line
// checks and postings.
#include "stock/StockOut.h"

#include "engines/stock/ItemPrices.h"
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
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "stock/BatchPicker.h"

namespace {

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
  SetLinePicker("Batch_id", [this] { PickBatch(); });
  SetLinePicker("Exp_date", [this] { PickBatch(); });
  AddCurrentStockLabel();
  OnLineField("Batch_id", [this](db::Field&) { batchEntered(); });
  OnLineField("Exp_date", [this](db::Field&) { batchEntered(); });
}

TStockOut::~TStockOut() = default;

void TStockOut::OpenLookups() {
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData && !m->SetupData->UseExpireDate) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
}

void TStockOut::LineDefaults(db::Dataset& l) {
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost"}) l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  ShowCurrentStock();
}

void TStockOut::ItemFilled(db::Dataset& l, const std::string& item, int unit) {
  Currency purch, sales;
  GetUnitPrices(item, unit, purch, sales);
  batchGuard_ = true;
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("Cost").setAsCurrency(purch);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  batchGuard_ = false;
}

void TStockOut::batchEntered() {
  if (!batchGuard_) {
    db::Dataset& l = Lines();
    const TUniMainModule* m = UniMainModule();
    if (m && m->SetupData && m->SetupData->UseExpireDate && l.IsEditing()) {
      batchGuard_ = true;
      Currency purch, sales;
      GetItemPrices(l.FieldByName("Item_id").AsString(), AsInt(l.FieldByName("Unit_id")),
                    AsInt(l.FieldByName("Batch_id")), AsInt(l.FieldByName("Exp_date")), purch, sales);
      l.FieldByName("Price").setAsCurrency(sales);
      l.FieldByName("Cost").setAsCurrency(purch);
      batchGuard_ = false;
    }
  }
  ShowCurrentStock();
}

void TStockOut::PickBatch() {
  db::Dataset& l = Lines();
  const TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData || !m->SetupData->UseExpireDate || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
  if (IsDeleted() || !LineUsesDates(l)) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  if (!l.IsEditing()) l.Edit();
  Currency price;
  auto later = Later(*this);
  SelectItemStockBatch(
      [later](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          lines.FieldByName("Price").setAsCurrency(chosenPrice);
        });
      },
      AsInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(), false, AsInt(l.FieldByName("Unit_id")),
      price, l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
}

void TStockOut::ItemNumberSpace() {
  // An item with batches goes on to its batch; another is saved and the next line starts.
  db::Dataset& l = Lines();
  if (LineUsesDates(l)) {
    PickBatch();
    return;
  }
  l.Post();
  l.Append();
}

void TStockOut::CheckHeader(db::Dataset& h) {
  const db::Value store = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {AsInt(h.FieldByName("Store_id"))});
  if (store.isNull() || store.AsInteger() == 0) RaiseError(Fx.GetItem(6), this, findComponent("edtStore_id"));
  const int date = AsInt(h.FieldByName("Trans_date"));
  if (date <= 0 || !IsValidDateInt(date)) RaiseError(Fx.GetItem(41), this);
}

void TStockOut::CheckLine(db::Dataset& l) {
  CheckStockLine(l, StockVoucherKind::Outlay);
  l.FieldByName("Qty_out").setAsCurrency(BaseQuantity(l));
}

void TStockOut::PostLine(db::Dataset& l, TPosting p) { PostOneWay(l, p, false); }

void TStockOut::PostHeader(db::Dataset& h, TPosting p) {
  if (p == TPosting::Apply) MoveLinesToHeaderDate(h);
}

void TStockOut::DocumentChanged() {
  showTotals();
  ShowCurrentStock();
}

void TStockOut::showTotals() {
  if (!lblSales_) return;
  std::string sales = "0";
  const TDocumentKey k = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db() && k.Trans_id > 0) {
    const auto r = conn->Db()->query(
        "SELECT COUNT(*), COALESCE(SUM(Qty * Price), 0) FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
        {k.Store_id, k.Trans_type, k.Trans_id});
    if (r && !r.empty() && r.rows[0][0].AsInteger() > 0) sales = Currency::fromDouble(r.rows[0][1].AsFloat()).toFixed(2);
  }
  lblSales_->Caption = sales;
}

std::string TStockOut::TotalSalesText() const { return lblSales_->Caption.pick(false); }

void RegisterStockOut() {
  RegisterProc("StockOut", [] { ShowDocumentScreen<TStockOut>(true); });
  RegisterScreen("Stock_Out", "Outlay voucher", "سند إخراج");
}
