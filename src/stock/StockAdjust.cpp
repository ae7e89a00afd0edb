// The adjustment voucher screen: its declaration and controls, the stocktaking lock, the
// line checks and postings, and the fill of batches with a negative document balance.
#include "stock/StockAdjust.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TaskMarks.h"
#include "frame/dialogs/AskFor.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/MyCallBack.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DatabaseFailure.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "stock/BatchPicker.h"
#include "stock/NegativeStockFill.h"

namespace {

TDocumentDecl StockAdjustDecl() {
  TDocumentDecl s;
  s.FormName = "StockAdjust";
  s.Caption = {"بيانات سند تسوية", "Adjustment transaction"};
  s.ScreenKey = "Stock_Adjust";
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderFollowsLines = false;
  s.Type = 3;
  // IN and OUT are typed in the item's base unit.
  s.LineQuantityFields = {"Qty_in", "Qty_out"};
  s.Messages.NotFound = 5;
  s.Messages.AlreadyDeleted = 1;
  s.Messages.ConfirmDelete = 2;
  s.Messages.GotoPrompt = 112;
  s.Messages.BadDate = 41;
  s.Messages.StoreFixed = 6;
  s.Messages.DateFixed = 6;
  s.Locks.DateFixedOnceLines = true;
  s.PrintName = "PrintStockAdjustVoucher";
  s.PrintKeys = {"Trans_id"};
  return s;
}

}  // namespace

TStockAdjust::TStockAdjust() : TStockVoucher(StockAdjustDecl()) {
  Fx.SetItems(StockVoucherMessages(StockVoucherKind::Adjustment));
  AddHeaderEdit("edtStore_id", "Store_id", {"رقم المستودع", "Store no."}, 60);
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 240);
  ui::Panel& p = HeaderPanel();
  add<ui::Label>("lblSerialCaption", &p).Caption = ui::BiStr("رقم الجرد", "Stocktaking");
  lblSerial_ = &add<ui::Label>("lblSerial_id", &p);
  add<ui::Label>("lblPurchCaption", &p).Caption = ui::BiStr("إجمالي سعر الشراء", "Total Purch. Price");
  lblPurch_ = &add<ui::Label>("lblTotalPurch", &p);
  add<ui::Label>("lblSalesCaption", &p).Caption = ui::BiStr("إجمالي سعر البيع", "Total Sales price");
  lblSales_ = &add<ui::Label>("lblTotalSales", &p);
  // A fill of this voucher cut short, and how to go on.
  AddCutWorkBand();
  auto& fill = add<ui::SpeedButton>("btnFillGrid", findComponent("ToolBar"));
  fill.Caption = ui::BiStr("تعبئة الجدول", "Fill Grid");
  fill.OnClick = [this] { FillGrid(); };
  if (auto* date = dynamic_cast<ui::DBEdit*>(findComponent("edtTrans_date")))
    date->OnButtonClick = [this] {
      if (!HasDocument() && Header().State() != db::DatasetState::Insert) return;
      if (IsDeleted()) return;
      checkStocktaking();
      if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
      AskDate();
    };

  ui::DBGrid& g = Grid();
  AddItemColumns(ui::BiStr("رقم الصنف", "Item code"), ui::BiStr("رقم الوحدة", "Unit Id"));
  g.addColumn("Qty_in", ui::BiStr("وارد", "IN"), 60);
  g.addColumn("Qty_out", ui::BiStr("منصرف", "OUT"), 60);
  g.addColumn("Cost", ui::BiStr("التكلفة", "cost"), 70);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("TotalPurch", ui::BiStr("اجمالى الشراء", "Total Purch."), 90).ReadOnly = true;
  g.addColumn("TotalSales", ui::BiStr("اجمالى البيع", "Total Sales"), 90).ReadOnly = true;
  SetLinePicker("Batch_id", [this] { PickBatch(); });
  SetLinePicker("Exp_date", [this] { PickBatch(); });
  AddCurrentStockLabel();
  // The totals follow the lines: a move to another voucher reaches its lines only after the
  // header's own scroll, and the line under the cursor says which side is totalled.
  auto lineScrolled = Lines().AfterScroll;
  Lines().AfterScroll = [this, lineScrolled](db::Dataset& ds) {
    if (lineScrolled) lineScrolled(ds);
    showTotals();
  };
  OnLineField("Batch_id", [this](db::Field&) { batchEntered(); });
  OnLineField("Exp_date", [this](db::Field&) { batchEntered(); });

  // A voucher made by a stocktaking keeps its header, takes no new line and loses none.
  auto headerBeforeEdit = Header().BeforeEdit;
  Header().BeforeEdit = [this, headerBeforeEdit](db::Dataset& ds) {
    if (headerBeforeEdit) headerBeforeEdit(ds);
    checkStocktaking();
  };
  auto lineBeforeInsert = Lines().BeforeInsert;
  Lines().BeforeInsert = [this, lineBeforeInsert](db::Dataset& ds) {
    if (lineBeforeInsert) lineBeforeInsert(ds);
    checkStocktaking();
  };
  auto lineBeforeDelete = Lines().BeforeDelete;
  Lines().BeforeDelete = [this, lineBeforeDelete](db::Dataset& ds) {
    checkStocktaking();
    if (lineBeforeDelete) lineBeforeDelete(ds);
  };
}

TStockAdjust::~TStockAdjust() = default;

int TStockAdjust::StocktakingNumber() const {
  const TDocumentKey k = CurrentKey();
  if (k.Trans_id <= 0 || k.Store_id <= 0) return 0;
  const db::Value v = Lookup("SELECT Trans_id FROM Stock_a WHERE V_Store_id = ? AND V_Trans_type = ? AND V_Serial_id = ?",
                             {k.Store_id, k.Trans_type, k.Trans_id});
  return ValueInt(v);
}

void TStockAdjust::checkStocktaking() {
  if (StocktakingNumber() != 0) RaiseError(Fx.GetItem(10), this);
}

void TStockAdjust::LineDefaults(db::Dataset& l) {
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty", "Qty_in", "Qty_out", "Cost", "Price"}) l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  ShowCurrentStock();
}

void TStockAdjust::ItemFilled(db::Dataset& l, const std::string& item, int unit) {
  Currency purch, sales;
  GetUnitPrices(item, unit, purch, sales);
  batchGuard_ = true;
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("Cost").setAsCurrency(purch);
  batchGuard_ = false;
}

void TStockAdjust::batchEntered() {
  db::Dataset& l = Lines();
  const TUniMainModule* m = UniMainModule();
  if (!batchGuard_ && m && m->SetupData && m->SetupData->UseExpireDate && l.IsEditing()) {
    batchGuard_ = true;
    Currency purch, sales;
    GetItemPrices(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")), FieldInt(l.FieldByName("Batch_id")),
                  FieldInt(l.FieldByName("Exp_date")), purch, sales);
    l.FieldByName("Price").setAsCurrency(sales);
    l.FieldByName("Cost").setAsCurrency(purch);
    batchGuard_ = false;
  }
  ShowCurrentStock();
}

void TStockAdjust::PickBatch() {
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
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
        });
      },
      FieldInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(), true, FieldInt(l.FieldByName("Unit_id")),
      price, l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
}

// ---------------------------------------------------------------------------------------
// Checks and postings

void TStockAdjust::CheckHeader(db::Dataset& h) {
  // The store is checked before anything is written: without it the database would refuse
  // the voucher and the user would read only that nothing was saved.
  const db::Value store = Lookup("SELECT COUNT(*) FROM Stores WHERE Store_id = ?", {FieldInt(h.FieldByName("Store_id"))});
  if (store.isNull() || store.AsInteger() == 0) RaiseError(Fx.GetItem(9), this, findComponent("edtStore_id"));
  if (h.State() == db::DatasetState::Edit) {
    TDocumentKey stored = CurrentKey();
    stored.Store_id = static_cast<int>(h.FieldByName("Store_id").OldValue().AsInteger());
    if (HasLines(stored)) RaiseError(Fx.GetItem(6), this);
  }
  if (FieldInt(h.FieldByName("Trans_date")) < 1) RaiseError(Fx.GetItem(41), this);
}

void TStockAdjust::CheckLine(db::Dataset& l) {
  if (!CheckItemIdField(l.FieldByName("Item_id"), true)) throw ui::Abort{};
  const std::string item = l.FieldByName("Item_id").AsString();
  // The item's facts the check above read, kept through the unit of work.
  if (SessionItemFacts(item).IsKit) RaiseError(Fx.GetItem(47), this);
  const Currency in = FieldMoney(l.FieldByName("Qty_in")), out = FieldMoney(l.FieldByName("Qty_out"));
  if (in.isZero() == out.isZero()) RaiseError(Fx.GetItem(48), this);
  if (in < Currency{} || out < Currency{}) RaiseError(Fx.GetItem(39), this);
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData && m->SetupData->UseExpireDate) {
    if (LineUsesDates(l)) {
      if (FieldInt(l.FieldByName("Batch_id")) < 0 || FieldInt(l.FieldByName("Exp_date")) < 0) RaiseError(Fx.GetItem(40), this);
    } else {
      l.FieldByName("Batch_id").setAsInteger(0);
      l.FieldByName("Exp_date").setAsInteger(0);
    }
  }
  // IN and OUT are base quantities: the line's unit is the item's base unit.
  const db::Value base = Lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {item});
  if (base.isNull() || FieldInt(l.FieldByName("Unit_id")) != base.AsInteger()) RaiseError(Fx.GetItem(23), this);
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Qty").setAsCurrency(in + out);
}

void TStockAdjust::PostLine(db::Dataset& l, TPosting p) {
  // The whole old quantity goes back before the new one is posted: the event's unit of
  // work makes the pair one change.
  const bool old = p == TPosting::TakeBack;
  const db::Field& store = l.FieldByName("Store_id");
  const db::Field& item = l.FieldByName("Item_id");
  const db::Field& batch = l.FieldByName("Batch_id");
  const db::Field& exp = l.FieldByName("Exp_date");
  const db::Field& unit = l.FieldByName("Unit_id");
  const db::Field& date = l.FieldByName("Trans_date");
  const Currency one = Currency::fromInt(1);
  const Currency in = AmountFor(l.FieldByName("Qty_in"), p), out = AmountFor(l.FieldByName("Qty_out"), p);
  const Currency sign = old ? -one : one;
  if (in > Currency{}) {
    AddToStockFields(store, item, batch, exp, unit, one, in.mul(sign), Currency{}, old);
    UpdateItemLedgerFromFields(store, item, date, in.mul(sign), Currency{}, old);
  }
  if (out > Currency{}) {
    OutFromStockFields(store, item, batch, exp, unit, one, out.mul(sign), old);
    UpdateItemLedgerFromFields(store, item, date, Currency{}, out.mul(sign), old);
  }
}

void TStockAdjust::releaseStocktaking(const TDocumentKey& k) {
  // The stocktaking that made this voucher is open again: its count is no longer applied,
  // so it may be converted again.
  if (k.Trans_id <= 0) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const auto r = conn->Db()->exec(
      "UPDATE Stock_a SET Posted = 0, V_Serial_id = NULL, V_Store_id = NULL, V_Trans_type = NULL "
      "WHERE V_Store_id = ? AND V_Trans_type = ? AND V_Serial_id = ?",
      {k.Store_id, k.Trans_type, k.Trans_id});
  if (!r) RaiseDbError(r.error, this);
}

void TStockAdjust::ReleaseLinks(db::Dataset& h) {
  // A voucher made by a stocktaking and left without lines.
  (void)h;
  releaseStocktaking(CurrentKey());
}

void TStockAdjust::CancelDocument(const TDocumentKey& key) {
  // A cancelled voucher gives its stock back: the stocktaking's count is no longer applied.
  TStockVoucher::CancelDocument(key);
  releaseStocktaking(key);
}

// ---------------------------------------------------------------------------------------
// Fill Grid

std::string TStockAdjust::FillTaskPrefix(const TDocumentKey& k) {
  return "AdjustFill " + std::to_string(k.Store_id) + "/" + std::to_string(k.Trans_id) + "/";
}

bool TStockAdjust::fillCut(int& initialQty) const {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db() || !HasDocument()) return false;
  const std::string prefix = FillTaskPrefix(CurrentKey());
  const auto cut = CutTasks(*conn->Db(), prefix);
  if (cut.empty()) return false;
  initialQty = StrToIntDef0(cut.front().substr(prefix.size()));
  return true;
}

std::string TStockAdjust::fillCutText() {
  return LangText("توقفت التعبئة قبل نهايتها: التشغيلات التي تمت تعبئتها على هذا السند وأعيد احتساب أرصدتها ودفتر "
                  "أصنافها، والباقية كما كانت. اضغط «تعبئة الجدول» ثانية لتعبئة الباقي على هذا السند.",
                  "The fill stopped before its end: the batches filled so far are on this voucher, their stock and "
                  "item ledger recalculated; the others are as they were. Press Fill Grid again to fill the rest on "
                  "this voucher.");
}

std::string TStockAdjust::CutWorkText() const { return CutWorkBandText(); }

void TStockAdjust::showCutWork() {
  int initial = 0;
  const std::string text = !IsDeleted() && fillCut(initial) ? fillCutText() : std::string();
  SetCutWorkText(text);
}

bool TStockAdjust::ShowCutWork() {
  Tx11AdoConnection* conn = SessionConn();
  const TUniMainModule* m = UniMainModule();
  if (!conn || !conn->Db() || !m) return false;
  // The vouchers listed are the session's store's; one cancelled since is past filling.
  const std::string prefix = "AdjustFill " + std::to_string(m->CurStore_id) + "/";
  for (const std::string& task : CutTasks(*conn->Db(), prefix)) {
    const int voucher = StrToIntDef0(task.substr(prefix.size(), task.find('/', prefix.size()) - prefix.size()));
    const auto held = conn->Db()->query("SELECT 1 FROM Trans_a WHERE Store_id = ? AND Trans_type = 3 AND Trans_ID = ? "
                                        "AND Deleted = 0",
                                        {m->CurStore_id, voucher});
    if (voucher <= 0 || !held || held.empty()) continue;
    if (Header().IsEditing()) Header().Cancel();
    if (GotoKey({m->CurStore_id, 3, voucher}) && !CutWorkText().empty()) return true;
  }
  return false;
}

void TStockAdjust::FillGrid() {
  // Nothing is repaired here: a batch the store's lines take out of without a stock row is
  // a candidate all the same, and the rebuild of the items filled writes their rows.
  if (Header().IsEditing()) Header().Post();
  Lines().CheckBrowseMode();
  if (!HasDocument()) return;
  // A voucher is filled once, unless its fill stopped part way: then it goes on, with the
  // initial quantity it was given.
  int cutInitial = 0;
  const bool goingOn = fillCut(cutInitial);
  if (!goingOn && HasLines(CurrentKey())) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  CheckAddPermission(Decl().ScreenKey);
  checkStocktaking();
  const TDocumentKey key = CurrentKey();
  auto later = Later(*this);
  const std::string prompt = Fx.GetItem(118);
  ui::Confirm(Fx.GetItem(116), [later, key, prompt, goingOn, cutInitial](int answer) {
    if (answer != ui::mrYes) return;
    later([&](TDocumentScreen& s) {
      if (!s.GotoKey(key)) return;
      if (goingOn) {
        static_cast<TStockAdjust&>(s).FillWithNegativeStock(cutInitial);
        return;
      }
      AskForString(
          [later, key](TUniFormAskFor& form, int result) {
            if (result != ui::mrOk) return;
            const long long typed = StrToIntDef0(form.Text());
            const int initial = typed > 0 && typed < 2147483647 ? static_cast<int>(typed) : 0;
            later([&](TDocumentScreen& f) {
              if (!f.GotoKey(key)) return;
              static_cast<TStockAdjust&>(f).FillWithNegativeStock(initial);
            });
          },
          "", prompt, "", true);
    });
  });
}

void TStockAdjust::FillWithNegativeStock(int initialQty) {
  // Checked again: the answer comes in an event of its own.
  if (!HasDocument()) return;
  int cutInitial = 0;
  const bool goingOn = fillCut(cutInitial);
  if (goingOn) initialQty = cutInitial;
  else if (HasLines(CurrentKey())) return;
  checkStocktaking();
  Tx11AdoConnection* conn = SessionConn();
  TTStock* stock = SessionStock();
  if (!conn || !conn->Db() || !stock) return;
  db::Connection& c = *conn->Db();
  const TDocumentKey key = CurrentKey();
  const int date = FieldInt(Header().FieldByName("Trans_date"));
  // The whole store's lines are read: it rightly runs long, its writes a slice of items at a
  // time, its progress shown.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  std::vector<TNegativeBatch> batches;
  std::string error;
  if (!NegativeStockCandidates(c, key.Store_id, batches, error))
    RaiseError(Fx.GetItem(117) + "\r\n" + ui::DatabaseReadFailureText(error, NegativeStockStatement()), this);
  // Going on, the items the voucher holds are done: their slices were whole.
  std::set<std::string> filledBefore;
  if (goingOn) {
    const auto r = c.query("SELECT DISTINCT Item_id FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                           {key.Store_id, key.Trans_type, key.Trans_id});
    if (!r) RaiseError(Fx.GetItem(117) + "\r\n" + ui::DatabaseReadFailureText(r.error, {}), this);
    for (const auto& row : r.rows) filledBefore.insert(row[0].AsString());
  }
  std::vector<std::string> items;
  for (const TNegativeBatch& b : batches)
    if ((items.empty() || items.back() != b.Item_id) && !filledBefore.count(b.Item_id)) items.push_back(b.Item_id);
  const std::string task = FillTaskPrefix(key) + std::to_string(std::max(initialQty, 0));
  if (items.empty()) {
    // Nothing is below zero (or nothing is left of a fill that stopped): said, and a mark of
    // a stopped fill goes, the voucher complete.
    if (goingOn) TTaskRun(c, task).Ended();
    showCutWork();
    ui::ShowMessage(ui::MsgKind::Info,
                    LangText("لا توجد تشغيلة رصيدها بالسالب في هذا المستودع: لا يوجد ما يعبأ.",
                             "No batch of this store is below zero: there is nothing to fill."));
    return;
  }
  // Each slice's batches are read again once its items are locked: a save since the read
  // above has moved them.
  const auto write = [&](const std::vector<std::string>& slice) {
    std::vector<TNegativeBatch> mine;
    if (!NegativeStockCandidates(c, key.Store_id, slice, mine, error)) {
      stock->ErrorMsg = error;
      return false;
    }
    const auto last = c.query("SELECT COALESCE(MAX(Row_id), 0) FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                              {key.Store_id, key.Trans_type, key.Trans_id});
    if (!last) {
      stock->ErrorMsg = last.error;
      return false;
    }
    int row = ValueInt(last.scalar());
    for (const TNegativeBatch& b : mine) {
      const Currency qty = initialQty >= 1 ? Currency::fromInt(initialQty) : -b.Balance;
      const auto r = c.exec(
          "INSERT INTO Trans_b (Trans_type, Store_id, Trans_id, Trans_date, Row_id, Item_id, Unit_id, Unit_qty, Qty, "
          "Qty_in, Qty_out, Batch_id, Exp_date, Cost, Price, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 0, ?, ?, 0, 0, 0)",
          {key.Trans_type, key.Store_id, key.Trans_id, date, ++row, b.Item_id, b.Unit_id, qty, qty, b.Batch_id, b.Exp_date});
      if (!r) {
        stock->ErrorMsg = r.error;
        return false;
      }
    }
    return true;
  };
  // The new lines take effect through the rebuild of their items, in the same units. The run
  // is marked first: cut short (the server stopped), the voucher says so when it is shown
  // again, and Fill Grid goes on with the items it does not hold.
  bool filled = false;
  {
    TTaskRun run(c, task);
    TMyCallBack_ progress;
    filled = stock->RecalcListedItems(items, write, [&progress](const std::string& step) { progress.Execute(step); });
    // A fill refused part way keeps its mark: it stopped part way all the same.
    if (filled || !HasLines(key)) run.Ended();
  }
  if (!filled) {
    // The database's words go to the log; the slices saved before the stop are whole.
    (void)ui::DatabaseFailureText(stock->ErrorMessage(), "Fill Grid");
    if (!HasLines(key)) RaiseError(Fx.GetItem(117) + "\r\n" + LangText("لم يحفظ شيء.", "Nothing was saved."), this);
    // What was saved stays saved: the voucher shows it, and the box tells where it stopped.
    ReopenList(key);
    ui::ShowMessage(ui::MsgKind::Error, fillCutText());
    return;
  }
  OperationDone(LangText("تم إعادة احتساب أرصدة الأصناف ودفتر الأصناف", "Items stock and Ledger Recalculated"));
}

// ---------------------------------------------------------------------------------------
// Display

void TStockAdjust::DocumentChanged() {
  showCutWork();
  if (lblSerial_) {
    const int serial = StocktakingNumber();
    lblSerial_->Caption = serial ? std::to_string(serial) : std::string();
  }
  showTotals();
  ShowCurrentStock();
}

void TStockAdjust::showTotals() {
  if (!lblPurch_) return;
  const db::Dataset& l = Lines();
  const TDocumentKey k = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  if (k.Trans_id <= 0 || !l.Active() || l.IsEmpty() || !conn || !conn->Db()) {
    lblPurch_->Caption = std::string("0");
    lblSales_->Caption = std::string("0");
    return;
  }
  if (l.FieldByName("Item_id").AsString().empty() || FieldInt(l.FieldByName("Unit_id")) == 0) return;
  // The side of the line under the cursor.
  const char* side = FieldMoney(l.FieldByName("Qty_in")) > Currency{}    ? "Qty_in"
                     : FieldMoney(l.FieldByName("Qty_out")) > Currency{} ? "Qty_out"
                                                                    : nullptr;
  // At cost each line of that side is worth what its batch paid (a base quantity of a batch
  // bought by the box at the box's price over its factor, rounded once).
  std::string purch = "0", sales = "0";
  if (side) {
    const auto r = conn->Db()->query(std::string("SELECT COALESCE(SUM(Price * ") + side +
                                         "), 0) FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                                     {k.Store_id, k.Trans_type, k.Trans_id});
    if (r && !r.empty()) sales = documents::MoneyText(Currency::fromDouble(r.rows[0][0].AsFloat()));
    purch = documents::MoneyText(StoredLinesAtCost(side).Sum);
  }
  lblPurch_->Caption = purch;
  lblSales_->Caption = sales;
}

std::string TStockAdjust::TotalPurchText() const { return lblPurch_->Caption.pick(false); }
std::string TStockAdjust::TotalSalesText() const { return lblSales_->Caption.pick(false); }

void RegisterStockAdjust() {
  RegisterProc("StockAdjust", [] {
    const bool wasOpen = OpenDocumentScreen<TStockAdjust>() != nullptr;
    TStockAdjust* f = ShowDocumentScreen<TStockAdjust>(true);
    // A voucher whose fill was cut short opens first, saying how to go on.
    if (f && !wasOpen) f->ShowCutWork();
  });
  RegisterScreen("Stock_Adjust", "Adjustment transaction", "بيانات سند تسوية");
}
