// The transfer voucher screen: its declaration, the two-sided line posting, the cancel
// through the stock engine and the print choice.
#include "stock/StockTransfer.h"

#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Panel.h"
#include "stock/TransferPosting.h"

namespace {

TDocumentDecl StockTransferDecl() {
  TDocumentDecl s;
  s.FormName = "StockTransfer";
  s.Caption = {"سند تحويل", "  Transfer voucher"};
  s.ScreenKey = "Stock_Transfer";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderFollowsLines = false;
  s.Type = 4;
  s.Locks.StoreFixedOnceLines = false;  // the header's own check refuses with its messages
  s.Messages.NotFound = 5;
  s.Messages.AlreadyDeleted = 1;
  s.Messages.ConfirmDelete = 2;
  s.Messages.GotoPrompt = 112;
  s.Messages.GotoDatePrompt = 115;
  s.Messages.BadDate = 11;
  s.PrintName = "PrintTransferVoucher";
  s.LineBatchFromStock = true;  // a typed batch is one of the source store's: its expiry follows
  return s;
}

// The line's posted values (stored) or the values it is about to be saved with.
TTransferLine LineValues(const db::Dataset& l, bool stored) {
  auto value = [&](const char* name) {
    const db::Field& f = l.FieldByName(name);
    return stored ? f.OldValue() : f.AsValue();
  };
  auto num = [&](const char* name) { return ValueInt(value(name)); };
  auto money = [&](const char* name) { return ValueMoney(value(name)); };
  return {value("Item_id").AsString(), num("Batch_id"), num("Exp_date"), num("Unit_id"), money("Unit_qty"),
          money("Qty_out")};
}

}  // namespace

TStockTransfer::TStockTransfer() : TTransferScreen(StockTransferDecl(), StockVoucherKind::Transfer) {
  C1_ = &add<ui::CheckBox>("C1", &HeaderPanel());
  C1_->Caption = ui::BiStr("طباعة سعر الشراء.", "Print purchase price.");
  C1_->Hint = ui::BiStr("ظهور سعر الشراء في الطباعة", "Show the purchase prices in the print");
  if (auto* print = dynamic_cast<ui::Button*>(findComponent("btnPrint"))) print->OnClick = [this] { Print(); };
  // Export is kept hidden and does nothing.
  auto& exportButton = add<ui::SpeedButton>("btnExport", findComponent("ToolBar"));
  exportButton.Caption = ui::BiStr("تصدير", "Export");
  exportButton.Visible = false;
}

TStockTransfer::~TStockTransfer() = default;

std::string TStockTransfer::SourceStoresStatement() const { return CurrentStoreStatement(); }

void TStockTransfer::HeaderDefaults(db::Dataset&) { C1_->Checked = false; }

std::vector<int> TStockTransfer::OtherLineStores() const {
  const db::Field& to = Header().FieldByName("TStore_id");
  return {FieldInt(to)};
}

void TStockTransfer::UnitFilled(db::Dataset& l) {
  // The prices of the line's batch in the unit chosen (the unit's own without a batch).
  Currency purch, sales;
  GetItemPrices(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")), purch, sales);
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("Cost").setAsCurrency(purch);
}

void TStockTransfer::PostLine(db::Dataset& l, TPosting p) {
  const bool stored = l.State() == db::DatasetState::Edit;
  // A save posts the change once, in Apply; a delete gives the stored line back.
  if (p == TPosting::TakeBack && stored) return;
  const db::Dataset& h = Header();
  TTStock* stock = SessionStock();
  if (!stock) throw ui::Abort{};
  const TTransferLine before = LineValues(l, true), now = LineValues(l, false);
  const bool deleting = p == TPosting::TakeBack;
  if (!PostTransferLine(*stock, FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("TStore_id")),
                        FieldInt(h.FieldByName("Trans_date")), deleting || stored ? &before : nullptr,
                        deleting ? nullptr : &now))
    RaiseError(stock->ErrorMessage(), this);
}

void TStockTransfer::CancelDocument(const TDocumentKey& key) {
  TTStock* stock = SessionStock();
  if (!stock) throw ui::Abort{};
  if (!stock->DelTransaction4(key.Store_id, FieldInt(Header().FieldByName("TStore_id")), key.Trans_type, key.Trans_id))
    RaiseError(stock->ErrorMessage(), this);
}

void TStockTransfer::Print() {
  if (!HasDocument()) return;
  if (Header().IsEditing()) Header().Post();
  const db::Dataset& h = Header();
  CallPrint("PrintTransferVoucher", {FieldInt(h.FieldByName("Store_id")), FieldInt(h.FieldByName("TStore_id")),
                                     CurrentKey().Trans_id, C1_->checked() ? 1 : 0});
}

void RegisterStockTransfer() {
  RegisterProc("StockTransfer", [] { ShowDocumentScreen<TStockTransfer>(true); });
  RegisterScreen("Stock_Transfer", "Transfer voucher", "سند تحويل");
  // The keys of the adjustment and transfer prints, so that their rights can be granted.
  RegisterScreen("Rep412_StockAdjustVoucher", "Stock-adjust voucher", "سند تسوية");
  RegisterScreen("Rep449_TransferVoucher", "Transfer voucher", "سند تحويل");
}
