// The sales invoice's lines: defaults, the pricing rules while a line is typed, the
// pickers of the grid, the checks and the stock posting of a saved line, its locks, and the
// question that fixes the item's stored price after a save.
#include <string>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/ItemColumn.h"
#include "frame/documents/LineBatch.h"
#include "frame/documents/LineMoney.h"
#include "frame/documents/LineNames.h"
#include "frame/documents/LinePriceFields.h"
#include "frame/documents/SavedLine.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "sales/SaleLines.h"
#include "sales/SalesInvoice.h"
#include "stock/BatchPicker.h"

namespace {

// Returns null when there is no main module or its SetupData is not loaded, and each caller picks
// its own fallback: buildGrid still shows the batch columns, applyVat takes a zero rate, pickBatch
// does nothing.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

// The result can be missing as well as empty, so callers test both before they touch rows[0].
db::QueryResult lookup(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// Holds the line guard for one rule's writes: the values it sets start no further rule.
class TLineGuard {
 public:
  // Binds to the screen's own lineGuard_, so the destructor frees it even when a rule throws. It
  // sets the flag to false rather than to its earlier value: two guards must not be nested, or the
  // inner one would release the outer one's hold early.
  explicit TLineGuard(bool& guard) : guard_(guard) { guard_ = true; }
  ~TLineGuard() { guard_ = false; }
  TLineGuard(const TLineGuard&) = delete;
  TLineGuard& operator=(const TLineGuard&) = delete;

 private:
  bool& guard_;
};

// One picker is shared by every sales invoice. The static inside the function is built on first
// use, so it can be registered from another file's start-up code whatever the initialisation
// order.
TSalesUnitPicker& salesUnitPicker() {
  static TSalesUnitPicker picker;
  return picker;
}

}  // namespace

// An empty function takes the picker away again: ShowSalesUnitPicker then returns false and
// pickUnit does nothing.
void SetSalesUnitPicker(TSalesUnitPicker picker) { salesUnitPicker() = std::move(picker); }
// False means no picker is registered and answer will not be called. True says only that the
// picker was started; the chosen unit comes through answer.
bool ShowSalesUnitPicker(const std::string& Item_id, std::function<void(int Unit_id)> answer) {
  if (!salesUnitPicker()) return false;
  salesUnitPicker()(Item_id, std::move(answer));
  return true;
}

void TSalesInvoice::buildGrid() {
  ui::DBGrid& g = Grid();
  db::Dataset& l = Lines();
  // Names in both languages, the expiry as a date and the line's amounts, for every shown line.
  for (const char* f : {"ItemNameA", "ItemnameE"}) l.AddCalcField(f, db::FieldType::Text, 100);
  for (const char* f : {"UnitNameA", "UnitNameE"}) l.AddCalcField(f, db::FieldType::Text, 50);
  l.AddCalcField("Exp_datestr", db::FieldType::Text, 20);
  for (const char* f : {"Gross_A0", "Gross_A", "Gross"}) l.AddCalcField(f, db::FieldType::Currency);
  // The handler works on the dataset it is given and captures nothing from the screen. Without a
  // connection the names stay blank, while the amounts are still worked out from the line's own
  // fields.
  l.OnCalcFields = [](db::Dataset& d) {
    Tx11AdoConnection* conn = SessionConn();
    const documents::TLineNames names =
        conn && conn->Db() ? documents::ShownLineNames(*conn->Db(), d) : documents::TLineNames{};
    d.FieldByName("ItemNameA").setAsString(names.ItemA);
    d.FieldByName("ItemnameE").setAsString(names.ItemE);
    d.FieldByName("UnitNameA").setAsString(names.UnitA);
    d.FieldByName("UnitNameE").setAsString(names.UnitE);
    const int exp = FieldInt(d.FieldByName("Exp_date"));
    // An Exp_date of 0 stands for no expiry and shows as blank instead of being formatted as a
    // date.
    d.FieldByName("Exp_datestr").setAsString(exp == 0 ? std::string() : SessionDateText(exp));
    const Currency qty = FieldMoney(d.FieldByName("Qty")), price = FieldMoney(d.FieldByName("Price"));
    const Currency disc = FieldMoney(d.FieldByName("Disc_a")) + FieldMoney(d.FieldByName("Disc_a_2"));
    const documents::TLineMoney money = documents::LineMoneyOf(d);
    // Price and both discount amounts are per unit, so they are multiplied by Qty here. With Price
    // 10, Qty 3, Disc_a 1 and Disc_a_2 0.50, Gross_A0 is 30 and Gross_A is 4.50. Bonus_Qty takes
    // no part.
    d.FieldByName("Gross_A0").setAsCurrency(price.mul(qty));
    d.FieldByName("Gross_A").setAsCurrency(disc.mul(qty));
    d.FieldByName("Gross").setAsCurrency(documents::LineGoods(money) + documents::LineVat(money));
  };
  const bool ar = SessionIsRTL();
  const TAppSetupDataRec* s = setup();
  // Without loaded setup the batch columns are shown; they are hidden only when the setup says
  // expiry dates are not used.
  const bool batches = !s || s->UseExpireDate;
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 100);
  // One of the two name fields becomes a column, by the session's language. The name pickers below
  // choose by the same flag, so the key works on the column that is really there.
  g.addColumn(ar ? "ItemNameA" : "ItemnameE", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  if (batches) {
    g.addColumn("Batch_id", ui::BiStr("التشغيلة", "Batch"), 70);
    g.addColumn("Exp_datestr", ui::BiStr("الصلاحية", "Expiry"), 90).ReadOnly = true;
  }
  g.addColumn("Unit_id", ui::BiStr("الوحدة", "Unit"), 50);
  g.addColumn(ar ? "UnitNameA" : "UnitNameE", ui::BiStr("اسم الوحدة", "Unit name"), 80).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Bonus_Qty", ui::BiStr("البونص", "Bonus"), 60);
  g.addColumn("Price", ui::BiStr("السعر", "Price"), 70);
  g.addColumn("Gross_A0", ui::BiStr("إجمالي السعر", "Total Price"), 90).ReadOnly = true;
  g.addColumn("Disc_a", ui::BiStr("خصم 1", "Disc 1"), 70);
  g.addColumn("Disc_b", ui::BiStr("خصم 1 %", "Disc 1 %"), 70);
  g.addColumn("Disc_a_2", ui::BiStr("خصم 2", "Disc 2"), 70);
  g.addColumn("Disc_b_2", ui::BiStr("خصم 2 %", "Disc 2 %"), 70);
  g.addColumn("TaxAmount", ui::BiStr("الضريبة", "VAT"), 70).ReadOnly = true;
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Total"), 90).ReadOnly = true;
  SetLinePicker("Item_id", [this] { itemColumnSpace(); });
  SetLinePicker(ar ? "ItemNameA" : "ItemnameE", [this] { itemColumnSpace(); });
  SetLinePicker("Batch_id", [this] { pickBatch(); });
  SetLinePicker("Exp_date", [this] { pickBatch(); });
  SetLinePicker("Exp_datestr", [this] { pickBatch(); });
  SetLinePicker("Unit_id", [this] { pickUnit(); });
  SetLinePicker(ar ? "UnitNameA" : "UnitNameE", [this] { pickUnit(); });
  SetLinePicker("Disc_b", [this] {
    db::Dataset& l = Lines();
    // A line being inserted into an empty invoice leaves IsEmpty true, so the test also looks at
    // IsEditing; without that the first line would be refused.
    if (!l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
    if (!l.IsEditing()) l.Edit();
    // Writing the percent through the field sets off the Disc_b rule, which brings the other price
    // fields in step.
    l.FieldByName("Disc_b").setAsCurrency(sales::NextDiscStep(FieldMoney(l.FieldByName("Disc_b"))));
  });
  SetLinePicker("Bonus_Qty", [this] {
    db::Dataset& l = Lines();
    TTStock* stock = SessionStock();
    if (!stock || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
    if (!l.IsEditing()) l.Edit();
    // Replaces whatever bonus the line had with the one found for the same item, batch and expiry.
    l.FieldByName("Bonus_Qty").setAsInteger(stock->GetLastItemBonus(l.FieldByName("Item_id").AsString(),
                                                                     FieldInt(l.FieldByName("Batch_id")),
                                                                     FieldInt(l.FieldByName("Exp_date"))));
  });
}

// Price, the discounts and Cost have rules of their own, so the guard is held while the zeros go
// in; otherwise each write would start a recalculation on a half-filled line. Qty and Unit_qty
// start at 1, so a fresh line stands for one base unit.
void TSalesInvoice::LineDefaults(db::Dataset& l) {
  lineGuard_ = true;
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Bonus_Qty", "Price", "Cost", "Disc_a", "Disc_b", "Disc_a_2", "Disc_b_2",
                        "Profit"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("TaxAmount").setAsFloat(0);
  l.FieldByName("TaxPercent").setAsFloat(0);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  lineGuard_ = false;
  // The new line names no item yet, so the balance left from the line shown before is wiped.
  if (lblCurItemLedger_) lblCurItemLedger_->Caption = std::string();
}

// ---------------------------------------------------------------------------------------
// Pricing rules

sales::TLinePrice TSalesInvoice::linePrice() const { return documents::ReadLinePrice(Lines()); }

void TSalesInvoice::setLinePrice(const sales::TLinePrice& p) { documents::WriteLinePrice(Lines(), p); }

// Takes VAT from the item's Has_VAT flag and the rate in the setup. An item that is not found
// counts as having no VAT, and missing setup gives a zero rate. Changes p alone; lineRule writes
// it to the line.
void TSalesInvoice::applyVat(sales::TLinePrice& p) const {
  const std::string item = Lines().FieldByName("Item_id").AsString();
  const auto r = lookup("SELECT Has_VAT FROM Items WHERE Item_id = ?", {item});
  const bool hasVat = r && !r.empty() && r.rows[0][0].AsInteger() != 0;
  const TAppSetupDataRec* s = setup();
  sales::ApplyVat(p, hasVat, s ? s->SalesTax : Currency{});
}

// With vat (another item or unit chosen) the line takes today's VAT; otherwise it keeps its
// own percent, and the VAT follows a price the rule changed.
void TSalesInvoice::lineRule(const std::function<void(sales::TLinePrice&)>& rule, bool vat) {
  // The fields that setLinePrice writes have handlers that lead back here. This return stops them
  // from running rule upon rule without end.
  if (lineGuard_) return;
  const TLineGuard hold(lineGuard_);
  // The rule works on a copy of the line's prices, which is written back once at the end. A rule
  // must therefore change a price in p: a value it wrote straight into the Price field would be
  // overwritten by setLinePrice.
  sales::TLinePrice p = linePrice();
  rule(p);
  // The VAT follows the discounted price whatever moved it.
  if (vat)
    applyVat(p);
  else
    sales::VatAtLinePercent(p);
  setLinePrice(p);
}

void TSalesInvoice::bindLineRules() {
  OnLineField("Price", [this](db::Field&) { lineRule(sales::PriceChanged, false); });
  OnLineField("Disc_a", [this](db::Field&) { lineRule(sales::PriceOrDiscAChanged, false); });
  OnLineField("Disc_b", [this](db::Field&) { lineRule(sales::DiscBChanged, false); });
  OnLineField("Disc_a_2", [this](db::Field&) {
    // On a line with no item yet, a change of the second discount moves no other field.
    if (!Lines().FieldByName("Item_id").AsString().empty()) lineRule(sales::DiscA2Changed, false);
  });
  OnLineField("Disc_b_2", [this](db::Field&) { lineRule(sales::DiscB2Changed, false); });
  OnLineField("Cost", [this](db::Field&) { lineRule(sales::CostChanged, false); });
  OnLineField("Item_id", [this](db::Field& f) { itemEntered(f); });
  OnLineField("Unit_id", [this](db::Field& f) { unitEntered(f); });
  // Batch and expiry refresh the label even while the line guard is held, because showCurrentStock
  // does not look at it.
  OnLineField("Batch_id", [this](db::Field&) { showCurrentStock(); });
  OnLineField("Exp_date", [this](db::Field&) { showCurrentStock(); });
}

void TSalesInvoice::unitEntered(db::Field& f) {
  if (lineGuard_) return;
  db::Dataset& l = Lines();
  // Abort ends the change here, so a refused unit never reaches the price lookup.
  if (!CheckItemUnit(l.FieldByName("Item_id"), f, true)) throw ui::Abort{};
  const std::string item = l.FieldByName("Item_id").AsString();
  const int unit = FieldInt(f);
  // A cleared unit, or a unit typed before the item, leaves price and VAT as they were.
  if (unit < 1 || item.empty()) return;
  lineRule(
      [&](sales::TLinePrice& p) {
        // When the item has no row for this unit, the price and Unit_qty stay, but lineRule still
        // works out the VAT afresh.
        const auto r = lookup("SELECT Qty, Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
        if (!r || r.empty()) return;
        // Qty is how many base units the chosen unit holds. For a row with Qty 12 and Price 50,
        // Unit_qty becomes 12 and the price 50, so CheckLine later takes 24 out of stock for 2
        // units. A zero or negative Qty is ignored, keeping the earlier factor.
        if (ValueMoney(r.rows[0][0]) > Currency{}) l.FieldByName("Unit_qty").setAsCurrency(ValueMoney(r.rows[0][0]));
        p.Price = ValueMoney(r.rows[0][1]);
      },
      true);
}

void TSalesInvoice::itemEntered(db::Field& f) {
  if (lineGuard_) return;
  std::string code = f.AsString();
  // Entering the same item again must not reset the quantity, batch and prices already on the
  // line.
  if (code.empty() || f.OldValue().AsString() == code) return;
  db::Dataset& l = Lines();
  // A barcode of one item names that item; a barcode of several opens the picker on them.
  std::string byBarcode;
  auto later = Later(*this);
  // The answer may come after this method has returned, so the callback holds the code by value
  // and reaches the screen through Later. An empty answer leaves the line alone.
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
    // The nested run has already set unit, price and label for the item found; going on would do
    // it again with the barcode as the item number.
    return;
  }
  std::string item;
  int batch = 0, exp = 0;
  // The typed text stays in Item_id for now, with no unit or price set. It must leave before the
  // item check, which expects a plain item number.
  if (ParseBatchCode(code, item, batch, exp)) return;  // applied by Space in the item column
  if (!CheckItemIdField(f, true)) return;
  const auto r = lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {code});
  // An item without a row gives unit 0.
  const int unit = r && !r.empty() ? static_cast<int>(r.rows[0][0].AsInteger()) : 0;
  lineRule(
      [&](sales::TLinePrice& p) {
        // Unit_id is written under the guard, so unitEntered does not run; the price is read here
        // instead.
        l.FieldByName("Unit_id").setAsInteger(unit);
        const auto u = lookup("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {code, unit});
        // No price row means zero, so the previous item's price can't stay on the line.
        p.Price = u && !u.empty() ? ValueMoney(u.rows[0][0]) : Currency{};
        p.Qty = Currency::fromInt(1);
        // The quantity goes into both p and the field, because p was read before this rule began
        // and would otherwise still hold the old one.
        l.FieldByName("Qty").setAsCurrency(p.Qty);
        l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
        // Batch and expiry belonged to the item that was there before, so they are cleared with
        // it.
        l.FieldByName("Batch_id").setAsInteger(0);
        l.FieldByName("Exp_date").setAsInteger(0);
        const auto c = lookup(
            "SELECT Cust_class.Disc FROM Customers JOIN Cust_class ON Cust_class.Class_id = Customers.Class_id "
            "WHERE Customers.Cust_id = ? AND Customers.Class_id > 0",
            {FieldInt(Header().FieldByName("Cust_id"))});
        // A customer's class sets the first discount percent. For a customer with no class the
        // query finds nothing, and the line keeps the percent it had.
        if (c && !c.empty()) p.Disc_b = ValueMoney(c.rows[0][0]);
      },
      true);
  // Called once the rule has cleared batch and expiry, so the balance is asked for the new item
  // without a batch.
  showCurrentStock();
}

void TSalesInvoice::showCurrentStock() {
  if (!lblCurItemLedger_) return;
  db::Dataset& l = Lines();
  TTStock* stock = SessionStock();
  // The label is blanked instead of left alone, since its old figure would belong to another line.
  if (!stock || !l.Active() || (l.IsEmpty() && !l.IsEditing()) || l.FieldByName("Item_id").AsString().empty()) {
    lblCurItemLedger_->Caption = std::string();
    return;
  }
  // The store comes from the invoice header, the rest from the current line.
  const Currency q = stock->GetCurrentQuantity(FieldInt(Header().FieldByName("Store_id")), l.FieldByName("Item_id").AsString(),
                                               FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")));
  lblCurItemLedger_->Caption = q.toFixed(2);
}

// ---------------------------------------------------------------------------------------
// Grid keys

void TSalesInvoice::itemColumnSpace() {
  db::Dataset& l = Lines();
  if (!l.Active() || IsDeleted() || IsPosted() || !InvoiceIsEditable()) return;
  // Typed text counts only while the line is being edited. On a line that is merely selected the
  // text is taken as empty, so Space opens the picker instead of reading the stored item number as
  // a batch code.
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  if (text.empty()) {
    auto later = Later(*this);
    ShowItemPicker("Items.Can_sell <> 0", {}, documents::ItemPicked(later));
    return;
  }
  // This is where a batch code that itemEntered left in the field gets applied.
  documents::TakeBatchCode(l, text);
}

void TSalesInvoice::pickUnit() {
  db::Dataset& l = Lines();
  if (!l.Active() || (l.IsEmpty() && !l.IsEditing()) || IsDeleted() || IsPosted() || !InvoiceIsEditable()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty() || !salesUnitPicker()) return;
  auto later = Later(*this);
  salesUnitPicker()(item, [later, item](int unit) {
    // Zero or less means that nothing was chosen.
    if (unit <= 0) return;
    later([item, unit](TDocumentScreen& f) {
      db::Dataset& lines = f.Lines();
      if (!lines.IsEditing()) lines.Edit();
      // This sets off unitEntered, which fills Unit_qty, the price and today's VAT. The Price
      // write below comes after it, so a unit without a price row ends at zero, where unitEntered
      // alone would have kept the old price.
      lines.FieldByName("Unit_id").setAsInteger(unit);
      const auto r = lookup("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
      lines.FieldByName("Price").setAsCurrency(r && !r.empty() ? ValueMoney(r.rows[0][0]) : Currency{});
    });
  });
}

void TSalesInvoice::pickBatch() {
  db::Dataset& l = Lines();
  const TAppSetupDataRec* s = setup();
  if (!s || !s->UseExpireDate || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  const auto r = lookup("SELECT Use_date FROM Items WHERE Item_id = ?", {item});
  // Items whose Use_date is off have no batches to choose from.
  if (item.empty() || !r || r.empty() || r.rows[0][0].AsInteger() == 0) return;
  // The call below is handed the line's expiry and batch fields themselves, so the line has to be
  // in edit before it.
  if (!l.IsEditing()) l.Edit();
  Currency price;
  auto later = Later(*this);
  const Currency stock = SelectItemStockBatch(
      [later](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        // The choices are copied out of the picker here, because the deferred step below must not
        // depend on the form still being there.
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          // The unit goes first: its rule puts the unit's list price on the line. The batch's own
          // price is written last so that it wins, and a chosen price of zero leaves the list
          // price standing.
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          if (chosenPrice > Currency{}) lines.FieldByName("Price").setAsCurrency(chosenPrice);
        });
      },
      FieldInt(Header().FieldByName("Store_id")), item, false, FieldInt(l.FieldByName("Unit_id")), price,
      l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
  // Applies a price handed back by the call itself, as opposed to one chosen in the form; it needs
  // both stock and a price above zero.
  if (stock > Currency{} && price > Currency{}) l.FieldByName("Price").setAsCurrency(price);
}

// ---------------------------------------------------------------------------------------
// Checks, locks and posting

void TSalesInvoice::checkLineLocks(bool deleting) {
  db::Dataset& l = Lines();
  // A saved line with something in Qty_in can be neither edited nor deleted. A line still being
  // inserted is exempt.
  if (!l.IsEmpty() && l.State() != db::DatasetState::Insert && FieldMoney(l.FieldByName("Qty_in")) > Currency{})
    RaiseError(Fx.GetItem(16), this);
  // For an edit the editable question is put off to the end of the event; a delete has to know the
  // answer now, before the line goes.
  if (!deleting) return askEditableAtEventEnd();
  if (!InvoiceIsEditable()) RaiseError(Fx.GetItem(18), this);
  const db::Dataset& h = Header();
  const Currency amount = FieldMoney(h.FieldByName("Amount"));
  sales::TLinePrice p = linePrice();
  // Net_cost less this line's gross is what the invoice would come to without it, and that may not
  // fall below Amount. With Net_cost 100 and a line of 30, an Amount of 80 refuses the delete (80
  // > 70), while 70 allows it. An Amount of zero skips the check.
  if (amount > Currency{} && amount > FieldMoney(h.FieldByName("Net_cost")) - sales::LineGross(p))
    RaiseError(Fx.GetItem(134), this);
}

// Keeps the handlers already set and calls them from the new ones. It must run after those are in
// place, and once only: a second call would wrap the wrappers and repeat the checks.
void TSalesInvoice::wrapLineEvents() {
  db::Dataset& l = Lines();
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  auto afterPost = l.AfterPost, afterScroll = l.AfterScroll;
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    if (beforeEdit) beforeEdit(ds);
    checkLineLocks(false);
  };
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    if (beforeInsert) beforeInsert(ds);
    if (!InvoiceIsEditable()) RaiseError(Fx.GetItem(18), this);
  };
  // Here the lock comes before the earlier handler, the reverse of edit and insert, so that
  // nothing the handler does for a delete happens when the delete is refused.
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    checkLineLocks(true);
    if (beforeDelete) beforeDelete(ds);
  };
  l.AfterPost = [this, afterPost](db::Dataset& ds) {
    if (afterPost) afterPost(ds);
    afterLineSaved();  // the stock the saved line left and its prices; the totals follow
                       // with the header the line's save posts
  };
  l.AfterScroll = [this, afterScroll](db::Dataset& ds) {
    if (afterScroll) afterScroll(ds);
    showCurrentStock();
  };
}

// Runs before the line is written: it refuses a bad line first, and then fills the derived fields
// Qty_out, Cost, Profit and Trans_date. A refusal throws, so those fields are not touched for a
// line that fails.
void TSalesInvoice::CheckLine(db::Dataset& l) {
  // The customer's credit is read with the item's checks.
  const int cust = FieldInt(Header().FieldByName("Cust_id"));
  TUniMainModule* m = UniMainModule();
  const bool credits = cust >= 0 && m && m->CashAdm;
  // This save asks below, inside its unit, whether the invoice is settled: the question
  // of the line's edit, when it has not gone yet, need not go at all.
  if (editCheck_.Read) editCheck_.Read->withdraw();
  // Only prepares the credit question; the answer is collected with Get further down, after the
  // cheaper checks of the typed values.
  const TCreditsAvailRead credit = credits ? m->CashAdm->CreditsAvailHeldLater(cust) : TCreditsAvailRead();
  sendEditableRead();
  if (!documents::CheckLineItemAndUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), TItemUse::Sell, savedLine(l),
                                       keptPrices_))
    throw ui::Abort{};
  if (!LineNamesBatch(l)) RaiseError(Fx.GetItem(11), this);
  if (FieldInt(l.FieldByName("Unit_id")) <= 0) RaiseError(Fx.GetItem(12), this);
  if (FieldMoney(l.FieldByName("Qty")) <= Currency{}) RaiseError(Fx.GetItem(13), this);
  const Currency price = FieldMoney(l.FieldByName("Price"));
  if (price < Currency{}) RaiseError(Fx.GetItem(14), this);
  const Currency discA = FieldMoney(l.FieldByName("Disc_a")), discB = FieldMoney(l.FieldByName("Disc_b"));
  // Disc_a is an amount per unit and may not exceed the price; Disc_b is a percent from 0 to 100.
  // At a price of 20, a Disc_a of 20 passes and 20.01 is refused. A price of zero allows only a
  // zero Disc_a.
  if (discA < Currency{} || discA > price || discB < Currency{} || discB > Currency::fromInt(100))
    RaiseError(Fx.GetItem(10), this);
  if (credits) {
    const Currency avail = credit.Get();
    // An answer of -1 turns the limit off. Otherwise the line's gross has to fit in the available
    // credit, and an exact fit passes.
    if (avail != Currency::fromInt(-1) && avail < sales::LineGross(linePrice())) RaiseError(Fx.GetItem(15), this);
  }
  // The quantity as typed (whole base units: the frame refuses any other after these
  // checks); the bonus leaves stock with it.
  const Currency qty = FieldMoney(l.FieldByName("Qty"));
  // For Qty 2, Bonus_Qty 1 and Unit_qty 12 this is 12 x (2 + 1) = 36 base units.
  l.FieldByName("Qty_out").setAsCurrency(FieldMoney(l.FieldByName("Unit_qty")).mul(qty + FieldMoney(l.FieldByName("Bonus_Qty"))));
  // The net unit price always takes both discounts off the price. It is derived, not typed:
  // the rule of a typed Cost stays quiet (it would move a second discount into the first).
  const sales::TLinePrice p = linePrice();
  // The bonus is not in qty here, though it is in Qty_out.
  const sales::TSaleLineNet net = sales::SaleLineNetOf(l, qty, p.Price, p.Disc_a, p.Disc_a_2, purchaseCost(l));
  {
    const TLineGuard hold(lineGuard_);
    l.FieldByName("Cost").setAsCurrency(net.Cost);
    l.FieldByName("Profit").setAsCurrency(net.Profit);
  }
  // The line takes the header's date on each save, replacing any date it held before.
  l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
}

TUnitCost TSalesInvoice::purchaseCost(db::Dataset& l) const {
  // The batch's cost in the line's unit (sales::UnitPurchaseCost): as the line's checks read
  // it when it still stands.
  Tx11AdoConnection* conn = SessionConn();
  // keptPrices_ was passed to the item and unit check in CheckLine. It serves only while Current
  // accepts it for this connection and this very line; otherwise the cost is read again below.
  if (conn && conn->Db() && keptPrices_.Current(*conn->Db(), savedLine(l))) return keptPrices_.Stored().LineCost;
  return sales::UnitPurchaseCost(l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Unit_id")),
                                 FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")),
                                 FieldInt(Header().FieldByName("Store_id")), savedLine(l).Leaving);
}

void TSalesInvoice::PostLine(db::Dataset& l, TPosting p) {
  // TakeBack reverses the line's stock movement; Apply books it.
  sales::PostSaleLineStock(l, p == TPosting::TakeBack);
  Tx11AdoConnection* conn = SessionConn();
  // A kit's parts have left: the line's profit is over what they took.
  Currency profit;
  // Must follow the stock posting, because the profit depends on what the parts took. When
  // TakenKitProfit returns false, the Profit set by CheckLine stays. The line has to be in edit,
  // since a field is written.
  if (p == TPosting::Apply && l.IsEditing() && sales::TakenKitProfit(l, savedLine(l).Leaving, profit)) {
    const TLineGuard hold(lineGuard_);
    l.FieldByName("Profit").setAsCurrency(profit);
  }
  // The line's stock is final: the label's balance goes with the line's own write.
  if (p == TPosting::Apply && l.IsEditing() && lblCurItemLedger_ && conn && conn->Db())
    keptStock_.Send(*conn->Db(), savedLine(l));
}

// Describes the line together with the header's store, in the one form that the checks, the cost
// lookup and the kept reads share, so they are all matched against the same description.
documents::TSavedLine TSalesInvoice::savedLine(const db::Dataset& l) const {
  return documents::SavedLineOf(l, FieldInt(Header().FieldByName("Store_id")));
}

void TSalesInvoice::afterLineSaved() {
  const db::Dataset& l = Lines();
  const bool label = lblCurItemLedger_ && SessionStock() && l.Active() && !l.IsEmpty() &&
                     !l.FieldByName("Item_id").AsString().empty();
  // With no line left there is nothing to read back, and showCurrentStock blanks the label.
  if (l.IsEmpty()) {
    showCurrentStock();
    return;
  }
  // Hands over the prices kept since CheckLine and the balance PostLine asked for, so that answers
  // already on their way can be used. The balance is requested only when there is a label and an
  // item to show it for.
  const Currency left =
      documents::AfterLineSaved(savedLine(l), {.Stock = label, .SalesPrice = true, .Names = true}, &keptPrices_,
                                &keptStock_);
  if (lblCurItemLedger_) lblCurItemLedger_->Caption = label ? left.toFixed(2) : std::string();
  // The saved line's names, for its display, while the names just read stand.
  (void)l.FieldByName("ItemNameA").AsString();
}
