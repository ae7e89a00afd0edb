// The transfer screens' shared header, grid, checks and totals.
#include "stock/TransferScreen.h"

#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"

// Builds the header fields, totals labels and line grid. The member pointers lblSales_ and
// lblPurch_ are set here, and showTotals and the two text getters use them without a null check,
// so both labels must be created before any total is shown.
TTransferScreen::TTransferScreen(TDocumentDecl decl, StockVoucherKind kind)
    : TStockVoucher(std::move(decl)), kind_(kind) {
  // The checks pick their texts from this list by number (6, 7, 8, 11, 116 and 117 in
  // CheckHeader), so the list must keep those positions.
  Fx.SetItems(StockVoucherMessages(kind));
  ui::Panel& p = HeaderPanel();
  AddHeaderEdit("edtStore_id", "Store_id", {"من المستودع", "From Store"}, 60);
  add<ui::LookupCombo>("cmbStore_id", &p);
  AddHeaderEdit("edtTStore_id", "TStore_id", {"إلى المستودع", "To Store "}, 60);
  add<ui::LookupCombo>("cmbTStore_id", &p);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 240);
  add<ui::Label>("lblSalesCaption", &p).Caption = ui::BiStr("إجمالي سعر البيع", "Total Sales price");
  lblSales_ = &add<ui::Label>("lblTotalSales", &p);
  add<ui::Label>("lblPurchCaption", &p).Caption = ui::BiStr("إجمالي سعر الشراء", "Total Purch. Price");
  lblPurch_ = &add<ui::Label>("lblTotalPurch", &p);
  // The handler is attached only when a component of this name exists and is a button; otherwise
  // the screen is built without it.
  if (auto* addButton = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1")))
    addButton->OnClick = [this] { AddVoucher(); };

  ui::DBGrid& g = Grid();
  AddItemColumns(ui::BiStr("رقم الصنف", "Item no."), ui::BiStr("رقم الوحدة", "Unit no."));
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60);
  g.addColumn("Cost", ui::BiStr("التكلفة", "Cost"), 70).ReadOnly = true;
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70).ReadOnly = true;
  g.addColumn("TotalPurch", ui::BiStr("اجمالى التكلفة", "Total Cost"), 90).ReadOnly = true;
  g.addColumn("TotalSales", ui::BiStr("اجمالى السعر", "Total price"), 90).ReadOnly = true;
  // Batch and expiry open the same picker, since together with the item they identify one stock
  // row.
  SetLinePicker("Batch_id", [this] { PickBatch(); });
  SetLinePicker("Exp_date", [this] { PickBatch(); });
  AddCurrentStockLabel();
  BindBatchPrices();
}

TTransferScreen::~TTransferScreen() = default;

void TTransferScreen::OpenLookups() {
  TStockVoucher::OpenLookups();
  BindStoreCombo("cmbStore_id", sourceStores_, "Store_id", SourceStoresStatement());
  // The destination list holds every row of Stores, the chosen source included; CheckHeader
  // refuses the same store on both sides.
  BindStoreCombo("cmbTStore_id", destStores_, "TStore_id",
                 "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores ORDER BY Store_id");
}

void TTransferScreen::AddVoucher() {
  // A voucher without lines is the one to fill: no second empty voucher is started.
  if (Header().State() == db::DatasetState::Insert) return;
  // HasDocument is tested first, so the key is only used for the line lookup when there is a
  // document.
  if (HasDocument() && !HasLines(CurrentKey())) return;
  Header().Append();
}

void TTransferScreen::ItemFilled(db::Dataset& l, const std::string& item, int unit) { FillUnitPrices(l, item, unit); }

void TTransferScreen::PickBatch() { PickLineBatch(true, false); }

void TTransferScreen::ItemNumberSpace() {
  // An item with batches goes on to its batch, whose choice saves the line; another item's
  // line is saved and the next one starts.
  db::Dataset& l = Lines();
  if (LineUsesDates(l)) {
    PickLineBatch(true, true);
    return;
  }
  // The order matters: the current line has to be posted before Append starts the next one.
  l.Post();
  l.Append();
}

// Checks the source store, the date, the destination and then that the stores differ. The lock on
// date and stores comes last and concerns only a header being edited, as a new one has no earlier
// values to compare.
void TTransferScreen::CheckHeader(db::Dataset& h) {
  auto storeExists = [](int store) {
    const db::Value n = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {store});
    return !n.isNull() && n.AsInteger() > 0;
  };
  const db::Field& store = h.FieldByName("Store_id");
  const db::Field& tstore = h.FieldByName("TStore_id");
  const db::Field& date = h.FieldByName("Trans_date");
  if (!storeExists(FieldInt(store))) RaiseError(Fx.GetItem(6), this, findComponent("edtStore_id"));
  const int day = FieldInt(date);
  if (day <= 0 || !IsValidDateInt(day)) RaiseError(Fx.GetItem(11), this);
  if (tstore.IsNull() || !storeExists(FieldInt(tstore))) RaiseError(Fx.GetItem(7), this, findComponent("edtTStore_id"));
  if (FieldInt(store) == FieldInt(tstore)) RaiseError(Fx.GetItem(8), this);
  if (h.State() != db::DatasetState::Edit) return;
  // Once the voucher has lines its date and stores stay: a change of either is discarded
  // with its message (the remarks alone may still change).
  TDocumentKey stored = CurrentKey();
  // Existing lines are stored under the store the header had before the edit. Moving a voucher
  // from store 1 to 2 must look for lines under 1; looking under 2 could find none and let the
  // change through.
  stored.Store_id = static_cast<int>(store.OldValue().AsInteger());
  const bool dateMoved = date.OldValue() != date.AsValue();
  const bool storesMoved = store.OldValue() != store.AsValue() || tstore.OldValue() != tstore.AsValue();
  if ((dateMoved || storesMoved) && HasLines(stored)) {
    // Both flags were computed before this Cancel, which drops the edited values they compare.
    // When date and stores changed together, the date's message is the one given.
    h.Cancel();
    RaiseError(Fx.GetItem(dateMoved ? 117 : 116), this);
  }
}

void TTransferScreen::CheckLine(db::Dataset& l) {
  CheckStockLine(l, kind_);
  // Qty_out is derived again at each check, so it follows a changed quantity or unit: 3 of a unit
  // holding 12 gives 36.
  l.FieldByName("Qty_out").setAsCurrency(BaseQuantity(l));
}

void TTransferScreen::DocumentChanged() {
  showTotals();
  ShowCurrentStock();
}

void TTransferScreen::showTotals() {
  std::string purch, sales;
  StoredTotals(purch, sales);
  lblPurch_->Caption = purch;
  lblSales_->Caption = sales;
}

std::string TTransferScreen::TotalPurchText() const { return lblPurch_->Caption.pick(false); }
std::string TTransferScreen::TotalSalesText() const { return lblSales_->Caption.pick(false); }
