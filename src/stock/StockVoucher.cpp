// What the stock voucher screens share: item and unit entry, the grid keys of the item and
// unit columns, the current-stock label, the header date that every line follows.
#include "stock/StockVoucher.h"

#include <utility>
#include <vector>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/ItemPrices.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/ComboFillers.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/LineBatch.h"
#include "frame/documents/PostingDifference.h"
#include "frame/documents/SavedLine.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/security/Permissions.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/LookupCombo.h"
#include "platform/ui/controls/Panel.h"
#include "stock/BatchPicker.h"
#include "platform/db/ReadFailure.h"

namespace {

// Turns what is typed, scanned or picked on a voucher line into a complete line, and a line's
// change into stock and ledger movements. An item code runs itemEntered, which resolves barcodes,
// sets unit and factor and calls ItemFilled; a unit runs unitEntered, which fetches the factor and
// calls UnitFilled. The flags guard_ and batchGuard_ keep these rules from reacting to values they
// write themselves. Picker answers go through Later and put the line back in edit mode if needed.
// PostOneWay posts the difference between stored and current values where it can, and a changed
// header date moves ledger months and has the lines reread after the header is saved.
TStockUnitPicker& unitPicker() {
  static TStockUnitPicker picker;
  return picker;
}

// A first line being typed counts as open even while the dataset holds no saved row, hence the
// edit state is tested before emptiness.
bool lineOpen(const db::Dataset& l) { return l.Active() && (l.IsEditing() || !l.IsEmpty()); }

}  // namespace

void SetStockUnitPicker(TStockUnitPicker picker) { unitPicker() = std::move(picker); }

namespace {

// The shown totals: Qty x Cost and Qty x Price.
TDocumentDecl withVoucherSums(TDocumentDecl decl) {
  // The order matters: StoredSalesTotal reads the price sum by its index, 1.
  decl.LineSums = {{{"Cost"}, {}}, {{"Price"}, {}}};
  return decl;
}

}  // namespace

TStockVoucher::TStockVoucher(TDocumentDecl decl) : TDocumentScreen(withVoucherSums(std::move(decl))) {
  OnLineField("Item_id", [this](db::Field& f) { itemEntered(f); });
  OnLineField("Unit_id", [this](db::Field& f) { unitEntered(f); });
  SetLinePicker("Item_id", [this] { ItemColumnSpace(); });
  SetLinePicker("Unit_id", [this] { UnitColumnSpace(); });
  SetLinePicker("ItemName", [this] { ItemColumnSpace(); });
  SetLinePicker("UnitName", [this] { UnitColumnSpace(); });
  // The handler already on the header is kept and runs first; assigning a new one alone would drop
  // it.
  auto afterPost = Header().AfterPost;
  Header().AfterPost = [this, afterPost](db::Dataset& ds) {
    if (afterPost) afterPost(ds);
    requeryMovedLines();
  };
}

void TStockVoucher::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  sql = "SELECT * FROM Trans_a WHERE (Store_id = ?) AND (Trans_type = " + std::to_string(Decl().Type) + ")";
  // Only the store is bound, since the type is a fixed number of the declaration. Without a
  // session the store is 0.
  params.emplace_back(m ? m->CurStore_id : 0);
  if (!(m && m->SetupData && m->SetupData->Show_Del_Document)) sql += " AND (Deleted = 0)";
  sql += " ORDER BY Trans_date, Trans_id";
}

void TStockVoucher::requeryMovedLines() {
  if (!linesMoved_) return;
  // Cleared before the reread, so one date change causes at most one. The reread is needed because
  // MoveLinesToHeaderDate updates the table directly and the open dataset still holds the old
  // dates.
  linesMoved_ = false;
  db::Dataset& l = Lines();
  if (!l.Active() || l.IsEditing()) return;
  // The row is remembered by Row_id and found again afterwards, so the user stays on the same
  // line.
  const db::Value row = l.IsEmpty() ? db::Value() : l.FieldByName("Row_id").AsValue();
  l.Requery();
  if (!row.isNull()) l.Locate("Row_id", row);
}

void TStockVoucher::OpenLookups() {
  const TUniMainModule* m = UniMainModule();
  // The columns go only when the settings are loaded and say expiry dates are not in use; with no
  // settings they stay.
  if (m && m->SetupData && !m->SetupData->UseExpireDate) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
}

void TStockVoucher::BindStoreCombo(const char* name, std::unique_ptr<db::Dataset>& list, const char* field,
                                   const std::string& statement) {
  auto* c = dynamic_cast<ui::LookupCombo*>(findComponent(name));
  if (!c) return;
  // The statement has to deliver Store_id, NameA and NameE, the columns named here. The list
  // belongs to the caller, who must keep it as long as the combo. A screen without the named combo
  // is left as it is.
  SetupLookupCombo(this, *c, list, "NameE", "NameA", "Store_id", field, statement);
  c->Link.bind(&Header(), field);
}

std::string TStockVoucher::CurrentStoreStatement() {
  const TUniMainModule* m = UniMainModule();
  return "SELECT Store_id, Store_Name AS NameA, Store_NameE AS NameE FROM Stores WHERE Store_id = " +
         std::to_string(m ? m->CurStore_id : 0);
}

void TStockVoucher::LineDefaults(db::Dataset& l) {
  // One of a unit with factor 1 makes a base quantity of 1 until an item and its unit are entered.
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Price", "Cost"}) l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  ShowCurrentStock();
}

void TStockVoucher::StoredTotals(std::string& purch, std::string& sales) const {
  purch = "0";
  sales = StoredSalesTotal();
  // With no lines the purchase total stays "0" and the costlier read of the lines at cost is
  // skipped.
  if (!LineTotals().Any) return;
  const TLinesAtCost atCost = StoredLinesAtCost();
  if (atCost.Lines > 0) purch = documents::MoneyText(atCost.Sum);
}

std::string TStockVoucher::StoredSalesTotal() const {
  const TLineTotals& t = LineTotals();
  return t.Any ? documents::MoneyText(Currency::fromDouble(t.Sums[1])) : std::string("0");
}

void TStockVoucher::AddCutWorkBand() {
  cutBand_ = &add<ui::Panel>("pnlCutWork");
  cutBand_->Alignment = ui::Align::Top;
  cutBand_->Color = "#FFD080";
  cutBand_->TextFont.bold = true;
  // Starts the band hidden; a later text shows it and an empty text collapses it to height 0, so
  // it takes no room above the header.
  SetCutWorkText({});
}

void TStockVoucher::SetCutWorkText(const std::string& text) {
  if (!cutBand_) return;
  cutBand_->Caption = text;
  cutBand_->Visible = !text.empty();
  cutBand_->Height = text.empty() ? 0 : 48;
}

std::string TStockVoucher::CutWorkBandText() const {
  return cutBand_ && cutBand_->Visible ? cutBand_->Caption.pick(false) : std::string();
}

TLinesAtCost TStockVoucher::StoredLinesAtCost(const std::string& qty, std::size_t known) const {
  // Forgets the purchase costs read so far, so that this total and the line values computed after
  // it by lineAtCost start from fresh reads.
  bought_.Clear();
  Tx11AdoConnection* conn = SessionConn();
  const TDocumentKey k = CurrentKey();
  // A document without a number has no stored lines, so the result is empty rather than an error.
  if (!conn || !conn->Db() || k.Trans_id <= 0) return {};
  std::string where;
  db::Params params;
  for (const auto& [column, value] : {std::pair{Decl().StoreField, k.Store_id}, std::pair{Decl().TypeField, k.Trans_type},
                                      std::pair{Decl().NumberField, k.Trans_id}}) {
    // A declaration may leave a key column empty; it is then skipped together with its value,
    // which keeps placeholders and parameters in step. With no type column, store 2 and number 15
    // give two conditions bound to 2 and 15.
    if (column.empty()) continue;
    where += (where.empty() ? "" : " AND ") + column + " = ?";
    params.emplace_back(value);
  }
  const TLinesAtCost r = LinesAtCost(*conn->Db(), Decl().LineTable, qty, "Unit_qty", "Cost", where, params, known);
  // A failed read raises instead of letting a total of zero appear on the screen.
  if (!r.Ok) RaiseDatabaseReadError(r.Error, r.Sql);
  return r;
}

Currency TStockVoucher::BaseQuantity(const db::Dataset& l) {
  // For example, 3 of a unit with factor 12 are 36 base units; a product finer than Currency can
  // hold is rounded half to even.
  return FieldMoney(l.FieldByName("Qty")).mul(FieldMoney(l.FieldByName("Unit_qty")), db::Rounding::HalfEven);
}

void TStockVoucher::PostOneWay(db::Dataset& l, TPosting p, bool in) {
  const db::Field& store = l.FieldByName("Store_id");
  const db::Field& item = l.FieldByName("Item_id");
  const db::Field& batch = l.FieldByName("Batch_id");
  const db::Field& exp = l.FieldByName("Exp_date");
  const db::Field& unit = l.FieldByName("Unit_id");
  const db::Field& date = l.FieldByName("Trans_date");
  const db::Field& qty = l.FieldByName(in ? "Qty_in" : "Qty_out");
  const bool stored = l.State() == db::DatasetState::Edit;
  // Tells whether the line still belongs to the same stock row. Unit and factor are left out on
  // purpose of this test: changing them on the same batch posts only the difference in quantity,
  // not a return and a new movement.
  const bool sameRow = documents::KeepsStored(l, {"Store_id", "Item_id", "Batch_id", "Exp_date"});
  auto stock = [&](Currency q, bool old) {
    if (q.isZero()) return;
    // A return uses the stored factor and a new movement the current one, matching the values the
    // `old` flag makes the calls below read from the fields.
    const Currency factor = AmountFor(l.FieldByName("Unit_qty"), old ? TPosting::TakeBack : TPosting::Apply);
    if (in) AddToStockFields(store, item, batch, exp, unit, factor, q, Currency{}, old);
    else OutFromStockFields(store, item, batch, exp, unit, factor, q, old);
  };
  auto ledger = [&](Currency q, bool old) {
    if (q.isZero()) return;
    UpdateItemLedgerFromFields(store, item, date, in ? q : Currency{}, in ? Currency{} : q, old);
  };
  // The movement and its month in one call.
  auto both = [&](Currency q, bool old) {
    if (q.isZero()) return;
    const Currency factor = AmountFor(l.FieldByName("Unit_qty"), old ? TPosting::TakeBack : TPosting::Apply);
    MoveAndPostLedgerFromFields(store, item, batch, exp, unit, date, factor, in ? q : Currency{}, in ? Currency{} : q,
                                old);
  };
  // A deleted line gives back what it holds; a new line has nothing stored.
  const Currency q0 = p == TPosting::TakeBack || stored ? AmountFor(qty, TPosting::TakeBack) : Currency{};
  if (p == TPosting::TakeBack) {
    if (sameRow) return;  // the save posts the difference
    // Reached by a deleted line, or by a changed one that left its store, item, batch or expiry:
    // the whole stored quantity goes back where it was posted.
    both(-q0, true);
    return;
  }
  const Currency q = AmountFor(qty, TPosting::Apply);
  if (!sameRow) {
    // The full quantity goes to the new row, because the take-back has already emptied the old
    // one. A line of 5 in batch 1 changed to 8 in batch 2 posts -5 to batch 1 and 8 to batch 2.
    both(q, false);
    return;
  }
  if (documents::KeepsStored(l, {"Trans_date"})) {
    // Same row and same date: a line changed from 5 to 8 posts a single movement of 3, and an
    // unchanged quantity posts nothing.
    both(q - q0, false);
  } else {
    // With a new date, stock needs only the difference, but each ledger month needs its whole
    // amount. A line of 5 in March changed to 8 in April moves stock by 3, takes 5 from March and
    // adds 8 to April.
    stock(q - q0, false);
    ledger(-q0, true);
    ledger(q, false);
  }
}

TStockVoucher::~TStockVoucher() = default;

db::Value TStockVoucher::Lookup(const std::string& sql, const db::Params& params) {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return {};
  const auto r = conn->Db()->query(sql, params);
  // Gives the first column of the first row. Null stands for no connection, no row or a null value
  // alike, so callers test for it before using the answer.
  return !db::Answered(r, sql).empty() ? r.rows[0][0] : db::Value();
}

bool TStockVoucher::LineUsesDates(const db::Dataset& l) const {
  const TUniMainModule* m = UniMainModule();
  // The program's setting comes before the item's own: when expiry dates are off, no item uses
  // them, whatever its record says.
  if (!m || !m->SetupData || !m->SetupData->UseExpireDate) return false;
  return SessionItemFacts(l.FieldByName("Item_id").AsString()).UseDate;
}

// ---------------------------------------------------------------------------------------
// Item and unit entry

void TStockVoucher::itemEntered(db::Field& f) {
  if (guard_) return;
  const std::string code = f.AsString();
  // A code equal to the stored one changes nothing, so retyping it keeps the line's unit, prices
  // and batch.
  if (code.empty() || f.OldValue().AsString() == code) return;
  // A barcode of one item names that item; a barcode of several opens the picker on them,
  // and the chosen item fills the line as a typed one does.
  std::string byBarcode;
  auto later = Later(*this);
  FindItemByBarcode(
      [later](const std::string& item) {
        if (item.empty()) return;
        later([item](TDocumentScreen& s) {
          db::Dataset& lines = s.Lines();
          if (!lines.IsEditing()) lines.Edit();
          lines.FieldByName("Item_id").setAsString(item);
        });
      },
      code, true, byBarcode);
  if (!byBarcode.empty() && byBarcode != code) {
    f.setAsString(byBarcode);  // runs this rule again for the item itself
    return;
  }
  const db::Value shared = Lookup("SELECT COUNT(*) FROM Items_Barcode WHERE BarCode = ?", {code});
  // The code stays in the field for now; the item chosen in the picker is written to the same
  // field and runs this rule again.
  if (!shared.isNull() && shared.AsInteger() > 1) return;  // the picker answers later
  std::string item;
  int batch = 0, exp = 0;
  if (ParseBatchCode(code, item, batch, exp)) return;  // applied by Space in the item column
  if (!CheckItemIdField(f, true)) return;
  db::Dataset& l = Lines();
  const db::Value u = Lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {code});
  const int unit = ValueInt(u);
  // Held while the unit is written, since unitEntered would otherwise check it and fetch a factor
  // in the middle of the fill. It is released on the exception path too; left set, it would switch
  // off item and unit entry on this screen.
  guard_ = true;
  try {
    l.FieldByName("Unit_id").setAsInteger(unit);
    l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
    ItemFilled(l, code, unit);
  } catch (...) {
    guard_ = false;
    throw;
  }
  guard_ = false;
  ShowCurrentStock();
}

void TStockVoucher::unitEntered(db::Field& f) {
  if (guard_) return;
  db::Dataset& l = Lines();
  if (!CheckItemUnit(l.FieldByName("Item_id"), f, true)) throw ui::Abort{};
  // Screens whose factor does not follow the unit stop here, keep the factor they have and get no
  // UnitFilled call.
  if (!UnitSetsFactor()) return;
  const db::Value q = Lookup("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?",
                             {l.FieldByName("Item_id").AsString(), FieldInt(f)});
  // A unit with no factor, or one of zero or less, leaves the line's factor as it was, so a bad
  // record cannot turn the base quantity into zero.
  if (!q.isNull() && q.AsCurrency() > Currency{}) l.FieldByName("Unit_qty").setAsCurrency(q.AsCurrency());
  UnitFilled(l);
}

void TStockVoucher::UnitPicked(int unit) {
  db::Dataset& l = Lines();
  if (unit <= 0 || !l.Active()) return;
  if (!l.IsEditing()) l.Edit();
  // Writing the field runs unitEntered, so a picked unit is checked and gets its factor just as a
  // typed one does.
  l.FieldByName("Unit_id").setAsInteger(unit);
}

documents::TSavedLine TStockVoucher::SavedLine(const db::Dataset& l) {
  return documents::SavedLineOf(l, FieldInt(l.FieldByName("Store_id")));
}

void TStockVoucher::CheckStockLine(db::Dataset& l, StockVoucherKind kind) {
  // Has to come first: the kit test below relies on the item facts read here.
  if (!documents::CheckLineItemAndUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), TItemUse::Any, SavedLine(l),
                                       KeptPrices))
    throw ui::Abort{};
  // The item's facts the check above read, kept through the unit of work.
  if (SessionItemFacts(l.FieldByName("Item_id").AsString()).IsKit) RaiseError(Fx.GetItem(37), this);
  const TUniMainModule* m = UniMainModule();
  const bool transfer = kind == StockVoucherKind::Transfer || kind == StockVoucherKind::PostponedTransfer;
  if (transfer) {
    // A transfer names its batch as it is, with expiry dates in use or not.
    if (FieldInt(l.FieldByName("Batch_id")) < 0 || FieldInt(l.FieldByName("Exp_date")) < 0) RaiseError(Fx.GetItem(40), this);
  } else if (m && m->SetupData && m->SetupData->UseExpireDate) {
    if (LineUsesDates(l)) {
      // Stock going out comes from a named batch; one coming in may still be unnamed.
      if (FieldInt(l.FieldByName("Batch_id")) < 0 || FieldInt(l.FieldByName("Exp_date")) < 0 ||
          (kind == StockVoucherKind::Outlay && !LineNamesBatch(l)))
        RaiseError(Fx.GetItem(40), this);
    } else if (kind == StockVoucherKind::Outlay) {
      // An item without expiry dates goes out of batch 0 with expiry 0, whatever was left in the
      // fields, so that its stock is not split over batches.
      l.FieldByName("Batch_id").setAsInteger(0);
      l.FieldByName("Exp_date").setAsInteger(0);
    }
  }
  if (FieldInt(l.FieldByName("Unit_id")) < 1) RaiseError(Fx.GetItem(23), this);
  // The limit is on the count in the line's unit, not on base units: 0.5 of a unit of 12 is
  // refused, while 6 of a unit with factor 1 passes.
  if (FieldMoney(l.FieldByName("Qty")) < Currency::fromInt(1)) RaiseError(Fx.GetItem(39), this);
}

void TStockVoucher::PickExpiry() {
  db::Dataset& l = Lines();
  if (!lineOpen(l) || IsDeleted() || !LineUsesDates(l)) return;
  // A new document is not tested here; changing a saved one takes the edit permission.
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  auto later = Later(*this);
  ShowCalendar(
      [later](TTUniFormCalendar& cal, int result) {
        if (result != ui::mrOk || cal.SelDate <= 0) return;
        // A date chosen in the Hijri calendar is converted before it is stored, so that expiries
        // stay in one calendar and compare as numbers.
        const int date = IsHijriDateInt(cal.SelDate) ? ConvertCalendarInt(cal.SelDate) : cal.SelDate;
        later([date](TDocumentScreen& s) {
          db::Dataset& lines = s.Lines();
          if (!lines.IsEditing()) lines.Edit();
          lines.FieldByName("Exp_date").setAsInteger(date);
        });
      },
      false, 0);
}

void TStockVoucher::FillUnitPrices(db::Dataset& l, const std::string& item, int unit) {
  Currency purch, sales;
  GetUnitPrices(item, unit, purch, sales);
  // Clearing batch and expiry below would otherwise run batchEntered, which would replace the
  // unit's prices just written with those of a batch.
  batchGuard_ = true;
  l.FieldByName("Price").setAsCurrency(sales);
  l.FieldByName("Cost").setAsCurrency(purch);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  batchGuard_ = false;
}

void TStockVoucher::BindBatchPrices() {
  OnLineField("Batch_id", [this](db::Field&) { batchEntered(); });
  OnLineField("Exp_date", [this](db::Field&) { batchEntered(); });
}

void TStockVoucher::batchEntered() {
  // Only the repricing depends on the guard, the setting and the edit state; the stock label is
  // refreshed in every case. When batch and expiry are written one after the other, the second
  // write prices the line with both final values.
  if (!batchGuard_) {
    db::Dataset& l = Lines();
    const TUniMainModule* m = UniMainModule();
    if (m && m->SetupData && m->SetupData->UseExpireDate && l.IsEditing()) {
      batchGuard_ = true;
      Currency purch, sales;
      GetItemPrices(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                    FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")), purch, sales);
      l.FieldByName("Price").setAsCurrency(sales);
      l.FieldByName("Cost").setAsCurrency(purch);
      batchGuard_ = false;
    }
  }
  ShowCurrentStock();
}

void TStockVoucher::PickLineBatch(bool positivePriceOnly, bool saveChosen, bool allowZero) {
  db::Dataset& l = Lines();
  const TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData || !m->SetupData->UseExpireDate || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
  if (IsDeleted() || !LineUsesDates(l)) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  if (!l.IsEditing()) l.Edit();
  Currency price;
  auto later = Later(*this);
  SelectItemStockBatch(
      [later, positivePriceOnly, saveChosen](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        // The choices are copied out here because the answer may run later, when the picker may be
        // gone.
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          // The unit goes first, since its rule may reset batch and prices; then batch and expiry,
          // whose rule may set the price; the chosen price comes last so that nothing overwrites
          // it.
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          // With positivePriceOnly a chosen price of zero leaves the price the line already has.
          if (!positivePriceOnly || chosenPrice > Currency{}) lines.FieldByName("Price").setAsCurrency(chosenPrice);
          // A negative batch is not saved: the line stays open for the user to complete.
          if (saveChosen && batch >= 0) {
            lines.Post();
            lines.Append();
          }
        });
      },
      FieldInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(), allowZero,
      FieldInt(l.FieldByName("Unit_id")), price, l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
}

// ---------------------------------------------------------------------------------------
// Grid keys

void TStockVoucher::ItemColumnSpace() {
  db::Dataset& l = Lines();
  if (!l.Active() || IsDeleted()) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  // Text counts only on a line being edited. On a saved line that is merely selected it is taken
  // as empty, so Space opens the item picker there.
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  std::string item;
  int batch = 0, exp = 0;
  if (!text.empty() && ParseBatchCode(text, item, batch, exp)) {
    // item$batch$yymmdd: the line takes the three, is saved and the next one starts.
    l.FieldByName("Item_id").setAsString(item);
    // Batch and expiry follow the item because filling an item may reset both to 0.
    l.FieldByName("Batch_id").setAsInteger(batch);
    l.FieldByName("Exp_date").setAsInteger(exp);
    l.Post();
    l.Append();
    return;
  }
  if (!text.empty()) {
    ItemNumberSpace();
    return;
  }
  auto later = Later(*this);
  ShowItemPicker(ItemPickerFilter(), {}, [later](const std::string& chosen) {
    if (chosen.empty()) return;
    later([chosen](TDocumentScreen& s) {
      db::Dataset& lines = s.Lines();
      if (!lines.IsEditing()) lines.Edit();
      lines.FieldByName("Item_id").setAsString(chosen);
      // Called only for an item chosen in this picker, after the field's own rule has filled the
      // line; a typed or scanned item does not get this step.
      static_cast<TStockVoucher&>(s).ItemPicked(lines);
    });
  });
}

void TStockVoucher::UnitColumnSpace() {
  db::Dataset& l = Lines();
  if (!lineOpen(l) || IsDeleted()) return;
  if (!IsNewDocument()) CheckEditPermission(Decl().ScreenKey);
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty()) return;
  // An installed picker takes over completely; its answer comes back through UnitPicked, as does
  // the fallback below.
  if (unitPicker()) {
    auto later = Later(*this);
    unitPicker()(item, [later](int unit) {
      later([unit](TDocumentScreen& s) { static_cast<TStockVoucher&>(s).UnitPicked(unit); });
    });
    return;
  }
  // No picker installed: the item's next unit, round to its first.
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  const auto r = conn->Db()->query("SELECT Unit_id FROM Items_units WHERE Item_id = ? ORDER BY Unit_id", {item});
  if (!r || r.empty()) return;
  const int current = FieldInt(l.FieldByName("Unit_id"));
  // Starts at the first unit, which is the answer when none is higher than the current one. With
  // units 1, 3 and 7, unit 3 moves to 7 and 7 goes round to 1; an item with one unit keeps it.
  int next = static_cast<int>(r.rows[0][0].AsInteger());
  for (const auto& row : r.rows)
    if (row[0].AsInteger() > current) {
      next = static_cast<int>(row[0].AsInteger());
      break;
    }
  UnitPicked(next);
}

// ---------------------------------------------------------------------------------------
// Grid columns, current stock, header date, Delete button

void TStockVoucher::AddItemColumns(const ui::BiStr& itemCaption, const ui::BiStr& unitCaption) {
  db::Dataset& l = Lines();
  l.AddCalcField("ItemName", db::FieldType::Text, 100);
  l.AddCalcField("UnitName", db::FieldType::Text, 30);
  l.AddCalcField("TotalPurch", db::FieldType::Currency);
  l.AddCalcField("TotalSales", db::FieldType::Currency);
  l.OnCalcFields = [this](db::Dataset& ds) {
    ds.FieldByName("ItemName").setAsString(nameOf("Items", "Item_id", ds.FieldByName("Item_id").AsValue()));
    // LUnit is searched by its column Item_id, but the value matched there is the line's Unit_id.
    ds.FieldByName("UnitName").setAsString(nameOf("LUnit", "Item_id", ds.FieldByName("Unit_id").AsValue()));
    // Only a line with an item and a unit has totals.
    const bool priced = !ds.FieldByName("Item_id").AsString().empty() && FieldInt(ds.FieldByName("Unit_id")) != 0;
    const Currency qty = FieldMoney(ds.FieldByName("Qty"));
    documents::TLineMoney sales;
    sales.Qty = qty;
    sales.Price = FieldMoney(ds.FieldByName("Price"));
    // Goes through the virtual lineAtCost, so a screen that values its lines differently changes
    // this column by overriding it.
    ds.FieldByName("TotalPurch").setAsCurrency(priced ? lineAtCost(ds) : Currency{});
    ds.FieldByName("TotalSales").setAsCurrency(priced ? documents::LineGross(sales) : Currency{});
  };
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", itemCaption, 110);
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 180).ReadOnly = true;
  g.addColumn("Batch_id", ui::BiStr("رقم التشغيلة", "Batch no."), 70);
  g.addColumn("Exp_date", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90);
  g.addColumn("Unit_id", unitCaption, 60);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
}

Currency TStockVoucher::lineAtCost(const db::Dataset& l) const {
  const Currency qty = FieldMoney(l.FieldByName("Qty")), cost = FieldMoney(l.FieldByName("Cost"));
  const Currency factor = FieldMoney(l.FieldByName("Unit_qty"));
  Tx11AdoConnection* conn = SessionConn();
  // Without a connection the line is valued from its own cost alone, with nothing known of what
  // the batch was bought at.
  if (!conn || !conn->Db()) return LineValueAtCost(qty, factor, cost, {}, {});
  const TBoughtCosts::TBought b = bought_.Of(*conn->Db(), l.FieldByName("Item_id").AsString(),
                                             FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")));
  return LineValueAtCost(qty, factor, cost, b.Cost, b.Factor);
}

std::string TStockVoucher::nameOf(const char* table, const char* key, const db::Value& value) {
  if (value.isNull() || value.AsString().empty()) return {};
  // This runs for each calculated row, so a name is read once per table and value and then kept. A
  // value that is not found is kept as an empty name and not asked again.
  const auto k = std::make_pair(std::string(table), value.AsString());
  if (auto it = names_.find(k); it != names_.end()) return it->second;
  const char* column = SessionIsRTL() ? "Name_a" : "Name_e";
  const db::Value v = Lookup(std::string("SELECT ") + column + " FROM " + table + " WHERE " + key + " = ?", {value});
  // With no connection nothing is kept, so that the name can still be found once there is one.
  if (!SessionConn()) return {};
  return names_[k] = v.isNull() ? std::string() : v.AsString();
}

void TStockVoucher::AddCurrentStockLabel() {
  auto& caption = add<ui::Label>("lblCurItemLedgerCaption", &LineBar());
  caption.Caption = ui::BiStr("رصيد الصنف الحالى", "Current Item Ledger");
  lblStock_ = &add<ui::Label>("lblCurItemLedger", &LineBar());
  // This takes the whole AfterScroll event, unlike the chained AfterPost; a screen with its own
  // scroll handler has to call ShowCurrentStock from it.
  Lines().AfterScroll = [this](db::Dataset&) { ShowCurrentStock(); };
  OnLineField("Batch_id", [this](db::Field&) { ShowCurrentStock(); });
  OnLineField("Exp_date", [this](db::Field&) { ShowCurrentStock(); });
}

std::string TStockVoucher::CurrentStockText() const { return lblStock_ ? lblStock_->Caption.pick(false) : ""; }

void TStockVoucher::ShowCurrentStock() {
  // A screen that never added the label returns here, so the entry rules can call this without
  // asking.
  if (!lblStock_) return;
  const db::Dataset& l = Lines();
  TTStock* stock = SessionStock();
  if (!stock || !lineOpen(l) || l.FieldByName("Item_id").AsString().empty()) {
    lblStock_->Caption = std::string();
    return;
  }
  // The quantity is that of the line's exact batch and expiry in the header's store, not the
  // item's whole stock, and is shown with two decimals.
  const Currency q = stock->GetCurrentQuantity(FieldInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(),
                                               FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")));
  lblStock_->Caption = q.toFixed(2);
}

void TStockVoucher::MoveLinesToHeaderDate(db::Dataset& h) {
  // Only a saved header being changed has lines to move; the old date is still readable here
  // because the header is not yet stored.
  if (h.State() != db::DatasetState::Edit) return;
  const db::Field& date = h.FieldByName("Trans_date");
  const int from = static_cast<int>(date.OldValue().AsInteger()), to = static_cast<int>(date.AsInteger());
  if (from == to || from <= 0) return;
  const TDocumentKey key = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  TTStock* stock = SessionStock();
  if (!conn || !conn->Db() || !stock) return;
  db::Connection& c = *conn->Db();
  // The lines are found where they are stored now: a store change has moved them first.
  const int store = FieldInt(h.FieldByName("Store_id"));
  // Cancelled lines are left out, so no ledger amount is moved for them, although the update below
  // gives them the new date too.
  const auto r = c.query(
      "SELECT Item_id, Trans_date, Qty_in, Qty_out FROM Trans_b WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ? "
      "AND Deleted = 0 ORDER BY Item_id, Row_id",
      {store, key.Trans_type, key.Trans_id});
  if (!r) RaiseDbError(r.error, this);
  const std::string storeText = std::to_string(store);
  for (const auto& row : r.rows) {
    const int lineDate = static_cast<int>(row[1].AsInteger());
    // A line already on the new date is in the right month and must not be posted again.
    if (lineDate == to) continue;
    const Currency in = ValueMoney(row[2]);
    const Currency out = ValueMoney(row[3]);
    const std::string item = row[0].AsString();
    // The line's amounts leave the old month and enter the new one; stock itself is not touched. A
    // line of 10 in, moved from January to February, posts -10 to January and 10 to February;
    // within one month the two cancel out. The second call is not made if the first fails.
    if (!stock->DoUpdateItemLedger(storeText, item, IntDateYear(lineDate), IntDateMonth(lineDate), -in, -out) ||
        !stock->DoUpdateItemLedger(storeText, item, IntDateYear(to), IntDateMonth(to), in, out))
      RaiseError(stock->ErrorMessage(), this);
  }
  const auto u = c.exec("UPDATE Trans_b SET Trans_date = ? WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?",
                        {to, store, key.Trans_type, key.Trans_id});
  if (!u) RaiseDbError(u.error, this);
  // The lines are reread only after the header is saved, by requeryMovedLines.
  linesMoved_ = true;
}

void TStockVoucher::SilentDeleteButton() {
  if (auto* del = dynamic_cast<ui::Button*>(findComponent("btnDel_db1")))
    del->OnClick = [this] {
      // The button's handler is replaced as a whole, so the delete right has to be tested here
      // before the document is deleted.
      if (!HasPermission(Decl().ScreenKey, "Delete")) return;
      DeleteDocument();
    };
}
