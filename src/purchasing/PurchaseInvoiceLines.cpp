// The purchase invoice's lines: the grid and its computed columns, defaults, the pricing
// rules while a line is typed, item and unit entry, the keys of the grid, the checks and
// the stock posting of a saved line, its locks, and the question that fixes the item's
// stored prices after a save.
#include <string>
#include <unordered_map>
#include <utility>

#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/CalcDiscOnUnit.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/documents/ItemColumn.h"
#include "frame/documents/LinePriceFields.h"
#include "frame/documents/PostingDifference.h"
#include "frame/documents/SavedLine.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "purchasing/PurchaseInvoice.h"

namespace {

// Gives null when there is no main module or its setup data is absent, so callers test the pointer
// and fall back: expiry handling counts as off and the sales tax as 0.
const TAppSetupDataRec* setup() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData.get() : nullptr;
}

bool usesExpiry() {
  const TAppSetupDataRec* s = setup();
  return s && s->UseExpireDate;
}

db::QueryResult lookup(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }


// The picker lives in a function-local static, built on first use, so SetPurchaseUnitPicker may
// run at any point of start-up.
TPurchaseUnitPicker& unitPicker() {
  static TPurchaseUnitPicker picker;
  return picker;
}

}  // namespace

// One picker serves every purchase invoice screen in the process. While none is set, Space in the
// unit columns does nothing.
void SetPurchaseUnitPicker(TPurchaseUnitPicker picker) { unitPicker() = std::move(picker); }

// Batch_id and Exp_date are added here in every case; addCalcFields takes them out again when the
// setup has no expiry dates. The name and total columns are read-only because calcLine fills them,
// and TaxPercent because the tax rule sets it.
void TPurchaseInvoice::buildGrid() {
  ui::DBGrid& g = Grid();
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item no."), 100);
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 180).ReadOnly = true;
  g.addColumn("Batch_id", ui::BiStr("رقم الشحنة", "Batch no."), 70);
  g.addColumn("Exp_date", ui::BiStr("تاريخ الصلاحية", "Exp. date"), 90);
  g.addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit no."), 50);
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).Filter = ui::KeyFilter::Number;
  g.addColumn("Bonus_Qty", ui::BiStr("البونص", "Bonus"), 60);
  g.addColumn("Price", ui::BiStr("سعر البيع", "S. price"), 70);
  g.addColumn("Cost", ui::BiStr("سعر الشراء", "P. Price"), 70);
  g.addColumn("Gross_A0", ui::BiStr("الإجمالي", "Total"), 80).ReadOnly = true;
  g.addColumn("Disc_a", ui::BiStr("خصم 1", "Disc.1 A."), 70);
  g.addColumn("Disc_b", ui::BiStr("خصم 1 %", "Disc.1 %"), 60);
  g.addColumn("Disc_a_2", ui::BiStr("خصم 2", "Disc.2  A"), 70);
  g.addColumn("Disc_b_2", ui::BiStr("خصم 2 %", "Disc. 2 %"), 60);
  g.addColumn("PhCost", ui::BiStr("التكلفة", "Cost"), 70).ReadOnly = true;
  g.addColumn("TaxPercent", ui::BiStr("الضريبة", "Tax "), 50).ReadOnly = true;
  g.addColumn("Gross", ui::BiStr("الصافي بعد خصم 2", "Net Disc2"), 80).ReadOnly = true;
  SetLinePicker("Item_id", [this] { itemColumnSpace(); });
  SetLinePicker("ItemName", [this] { itemColumnSpace(); });
  SetLinePicker("Unit_id", [this] { unitColumnSpace(); });
  SetLinePicker("UnitName", [this] { unitColumnSpace(); });
  SetLinePicker("Exp_date", [this] { expiryColumnSpace(); });
  for (const char* f : {"Disc_a", "Disc_b", "Disc_a_2", "Disc_b_2"}) SetLinePicker(f, [this] { discountColumnSpace(); });
}

void TPurchaseInvoice::addCalcFields() {
  db::Dataset& l = Lines();
  if (!usesExpiry()) {
    Grid().removeColumn("Batch_id");
    Grid().removeColumn("Exp_date");
  }
  // Gross stands for the whole set of computed fields: once it exists, a further call adds nothing
  // and leaves OnCalcFields as it is.
  if (l.FindField("Gross")) return;
  l.AddCalcField("ItemName", db::FieldType::Text, 100);
  l.AddCalcField("UnitName", db::FieldType::Text, 50);
  for (const char* f : {"Gross_A0", "Gross_A", "Gross", "PhCost"}) l.AddCalcField(f, db::FieldType::Currency);
  l.OnCalcFields = [this](db::Dataset& ds) { calcLine(ds); };
}

// The money columns are worked out from the line's price record on each calculation. With Qty 10,
// Price 100, Disc_a 10, Disc_a_2 5 and Cost 85, Gross_A0 is 1000 and Gross_A is (85 + 5) * 10 =
// 900; Gross is the goods value plus the line's VAT. A Bonus_Qty of 2 spreads the cost over 12
// units, so PhCost is 85 * 10 / 12, about 70.83.
void TPurchaseInvoice::calcLine(db::Dataset& l) {
  const documents::TLinePrice p = linePrice();
  l.FieldByName("Gross_A0").setAsCurrency(purchasing::LineTotal(p));
  l.FieldByName("Gross_A").setAsCurrency(purchasing::LineAfterFirstDisc(p));
  l.FieldByName("Gross").setAsCurrency(purchasing::LineGross(p));
  l.FieldByName("PhCost").setAsCurrency(purchasing::UnitCostWithBonus(p, FieldMoney(l.FieldByName("Bonus_Qty"))));
  // Names are shown, never checked: they come when the line is next read in full.
  if (l.CalcChecksOnly()) return;
  // Names are cached by item and by unit number because this handler runs for each line shown. A
  // key without a row is kept as two empty names, so it isn't queried again while the cache holds
  // it.
  TShownItems& names = shownItems_;
  const std::string item = l.FieldByName("Item_id").AsString();
  auto i = names.items.find(item);
  if (i == names.items.end()) {
    const auto r = lookup("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {item});
    i = names.items.emplace(item, r && !r.empty() ? std::make_pair(r.rows[0][0].AsString(), r.rows[0][1].AsString())
                                                  : std::make_pair(std::string(), std::string()))
            .first;
  }
  const int unit = FieldInt(l.FieldByName("Unit_id"));
  auto u = names.units.find(unit);
  if (u == names.units.end()) {
    const auto r = lookup("SELECT Name_a, Name_e FROM LUnit WHERE Item_id = ?", {unit});
    u = names.units.emplace(unit, r && !r.empty() ? std::make_pair(r.rows[0][0].AsString(), r.rows[0][1].AsString())
                                                  : std::make_pair(std::string(), std::string()))
            .first;
  }
  l.FieldByName("ItemName").setAsString(LangText(i->second.first, i->second.second));
  l.FieldByName("UnitName").setAsString(LangText(u->second.first, u->second.second));
}

// The guard is up while the defaults are written, so that none of these assignments starts a
// pricing rule or the unit check on a half-filled line.
void TPurchaseInvoice::LineDefaults(db::Dataset& l) {
  lineGuard_ = true;
  // Quantity starts at 1, not 0, because the pricing rules need a positive one: CostChanged
  // returns at once without it and PriceChanged clears the cost and discounts.
  l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
  l.FieldByName("Unit_qty").setAsCurrency(Currency::fromInt(1));
  for (const char* f : {"Qty_in", "Qty_out", "Bonus_Qty", "Price", "Cost", "Disc_a", "Disc_b", "Disc_a_2", "Disc_b_2"})
    l.FieldByName(f).setAsCurrency(Currency{});
  l.FieldByName("TaxAmount").setAsFloat(0);
  l.FieldByName("TaxPercent").setAsFloat(0);
  l.FieldByName("Batch_id").setAsInteger(0);
  l.FieldByName("Exp_date").setAsInteger(0);
  lineGuard_ = false;
  if (lblItemName_) lblItemName_->Caption = std::string();
}

// ---------------------------------------------------------------------------------------
// Pricing rules

documents::TLinePrice TPurchaseInvoice::linePrice() const { return documents::ReadLinePrice(Lines()); }

void TPurchaseInvoice::setLinePrice(const documents::TLinePrice& p) { documents::WriteLinePrice(Lines(), p); }

// The item's VAT flag is cached with the shown names, so typing in a price column doesn't read the
// item's facts on each change. CheckLine uses the other overload with the facts it has just read.
void TPurchaseInvoice::applyTax(documents::TLinePrice& p) const {
  const std::string item = Lines().FieldByName("Item_id").AsString();
  auto& vat = shownItems_.vat;
  auto v = vat.find(item);
  if (v == vat.end()) v = vat.emplace(item, SessionItemFacts(item).HasVat).first;
  applyTax(p, v->second);
}

void TPurchaseInvoice::applyTax(documents::TLinePrice& p, bool hasVat) const {
  const TAppSetupDataRec* s = setup();
  purchasing::ApplyTax(p, hasVat, s ? s->SalesTax : Currency{});
}

// Runs one pricing rule as read, change, tax, write. The write sets fields whose change handlers
// lead back here, so the guard stops the rule from triggering itself. It is lowered on an
// exception too; otherwise the line's rules would stay off from then on. A line without an item is
// left alone.
void TPurchaseInvoice::lineRule(const std::function<void(documents::TLinePrice&)>& rule) {
  if (lineGuard_ || Lines().FieldByName("Item_id").AsString().empty()) return;
  lineGuard_ = true;
  try {
    documents::TLinePrice p = linePrice();
    rule(p);
    // Tax comes after the rule because its amount is computed from the cost the rule has just set.
    applyTax(p);
    setLinePrice(p);
  } catch (...) {
    lineGuard_ = false;
    throw;
  }
  lineGuard_ = false;
}

// The field the user types in decides which value leads. A typed price, quantity or discount
// amount recomputes the cost and both percentages: Price 100 with discounts 10 and 5 gives Cost
// 85, the first percentage taken on 100 and the second on 90. A typed percentage sets its own
// amount first and then the cost.
void TPurchaseInvoice::bindLineRules() {
  for (const char* f : {"Price", "Qty", "Disc_a", "Disc_a_2"})
    OnLineField(f, [this](db::Field&) { lineRule(purchasing::PriceChanged); });
  OnLineField("Disc_b", [this](db::Field&) { lineRule(purchasing::DiscBChanged); });
  OnLineField("Disc_b_2", [this](db::Field&) { lineRule(purchasing::DiscB2Changed); });
  // A typed cost is absorbed by the first discount when it can be. With Price 100 and no
  // discounts, Cost 80 sets Disc_a to 20; Cost 120 would need a negative discount, so Price rises
  // to 120 instead.
  OnLineField("Cost", [this](db::Field&) { lineRule(purchasing::CostChanged); });
  OnLineField("Item_id", [this](db::Field& f) { itemEntered(f); });
  OnLineField("Unit_id", [this](db::Field& f) { unitEntered(f); });
}

// ---------------------------------------------------------------------------------------
// Item and unit entry

void TPurchaseInvoice::itemEntered(db::Field& f) {
  if (lineGuard_) return;
  const std::string code = f.AsString();
  // An emptied field, or a code equal to the line's old value, leaves the unit, batch and prices
  // as they stand.
  if (code.empty() || f.OldValue().AsString() == code) return;
  std::string item;
  int batch = 0, exp = 0;
  if (ParseBatchCode(code, item, batch, exp)) return;  // applied by Space in the item column
  // An item number first, then a barcode.
  if (CheckItemId(code, false)) {
    fillItem(code);
    return;
  }
  std::string byBarcode;
  // The barcode search can answer in two ways: directly through byBarcode, or through the callback
  // with the item the user chose. Both write the item number into Item_id, which runs itemEntered
  // again and this time reaches fillItem.
  auto later = Later(*this);
  FindItemByBarcode(
      [later](const std::string& chosen) {
        if (chosen.empty()) return;
        // The chosen number is captured by value, since the reference belongs to the callback and
        // the write may run after it has returned.
        later([chosen](TDocumentScreen& s) {
          db::Dataset& lines = s.Lines();
          if (!lines.IsEditing()) lines.Edit();
          lines.FieldByName("Item_id").setAsString(chosen);
        });
      },
      code, true, byBarcode);
  if (!byBarcode.empty()) {
    f.setAsString(byBarcode);  // runs this rule again for the item itself
    return;
  }
  // A barcode that has rows but gave no direct answer is left to the callback above. Only a code
  // with no barcode row, or a failed read, goes on to the item check of the field.
  const auto shared = lookup("SELECT COUNT(*) FROM Items_Barcode WHERE BarCode = ?", {code});
  if (!shared || shared.scalar().AsInteger() == 0) CheckItemIdField(f, true);
}

// Starts the line over for a new item: its own unit comes from Items, and batch and expiry go back
// to 0 because they belonged to the previous item. An item without a row gets unit 0, which then
// goes through the unit check in unitEntered.
void TPurchaseInvoice::fillItem(const std::string& item) {
  db::Dataset& l = Lines();
  const auto r = lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {item});
  const int unit = r && !r.empty() ? static_cast<int>(r.rows[0][0].AsInteger()) : 0;
  lineGuard_ = true;
  try {
    l.FieldByName("Unit_id").setAsInteger(unit);
    l.FieldByName("Batch_id").setAsInteger(0);
    l.FieldByName("Exp_date").setAsInteger(0);
  } catch (...) {
    lineGuard_ = false;
    throw;
  }
  lineGuard_ = false;
  // The write to Unit_id above was made under the guard, so its handler did nothing. The call is
  // made here by hand, after the guard is lowered, because unitEntered returns at once while it is
  // up.
  unitEntered(l.FieldByName("Unit_id"));
  if (lblItemName_) {
    const auto n = lookup("SELECT Name_a, Name_e FROM Items WHERE Item_id = ?", {item});
    lblItemName_->Caption = n && !n.empty() ? LangText(n.rows[0][0].AsString(), n.rows[0][1].AsString()) : std::string();
  }
}

void TPurchaseInvoice::unitEntered(db::Field& f) {
  if (lineGuard_) return;
  db::Dataset& l = Lines();
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty()) return;
  // The abort comes before the factor and prices are touched, so a refused unit leaves them
  // unchanged.
  if (!CheckItemUnit(l.FieldByName("Item_id"), f, true)) throw ui::Abort{};
  const int unit = FieldInt(f);
  // The unit's factor and stored prices; a net price below the list price shows as the
  // first discount.
  const auto r = lookup("SELECT Qty, Cost, Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
  // Runs as a line rule so that the new prices are taxed and written in one guarded pass. A unit
  // with no row in Items_units ends with price and cost 0.
  lineRule([&](documents::TLinePrice& p) {
    const bool found = r && !r.empty();
    const Currency factor = found ? ValueMoney(r.rows[0][0]) : Currency{};
    // A missing, zero or negative factor becomes 1; with 0, CheckLine would compute a Qty_in of 0
    // for any quantity.
    l.FieldByName("Unit_qty").setAsCurrency(factor > Currency{} ? factor : Currency::fromInt(1));
    p.Price = found ? ValueMoney(r.rows[0][2]) : Currency{};
    p.Cost = found ? ValueMoney(r.rows[0][1]) : Currency{};
    // The old discounts must go before CostChanged runs, or they would be counted against the new
    // prices. Stored Price 100 and Cost 80 then give Disc_a 20, while a stored Cost of 120 lifts
    // Price to 120.
    p.Disc_a = p.Disc_a_2 = Currency{};
    purchasing::CostChanged(p);
  });
}

// ---------------------------------------------------------------------------------------
// Grid keys

bool TPurchaseInvoice::linesOpenToKeys() const {
  // The Space handlers write to the line from code, so they ask here first. The Edit permission
  // matters only for a document that was saved before; a new one needs just the state checks.
  if (!Lines().Active() || IsDeleted() || IsPosted() || !HasNoOtherPayments()) return false;
  return IsNewDocument() || HasPermission(Decl().ScreenKey, "Edit");
}

void TPurchaseInvoice::itemColumnSpace() {
  db::Dataset& l = Lines();
  if (!linesOpenToKeys()) return;
  // Only text on a line being edited counts as input. On a line that is merely browsed, Space
  // opens the item picker even though the line has an item.
  const std::string text = l.IsEditing() ? l.FieldByName("Item_id").AsString() : std::string();
  if (text.empty()) {
    auto later = Later(*this);
    ShowItemPicker("Items.Can_buy <> 0", {}, documents::ItemPicked(later));
    return;
  }
  // itemEntered leaves batch codes untouched, so this is where one is taken apart and applied to
  // the line.
  documents::TakeBatchCode(l, text);
}

void TPurchaseInvoice::unitColumnSpace() {
  db::Dataset& l = Lines();
  if (!linesOpenToKeys() || !unitPicker()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty()) return;
  auto later = Later(*this);
  unitPicker()(item, [later](int unit) {
    later([unit](TDocumentScreen& s) {
      db::Dataset& lines = s.Lines();
      if (!lines.IsEditing()) lines.Edit();
      lines.FieldByName("Unit_id").setAsInteger(unit);
    });
  });
}

// Opens the calendar only if both the setup and the item itself use expiry dates.
void TPurchaseInvoice::expiryColumnSpace() {
  db::Dataset& l = Lines();
  if (!usesExpiry() || !linesOpenToKeys() || !SessionItemFacts(l.FieldByName("Item_id").AsString()).UseDate) return;
  auto later = Later(*this);
  const TAppSetupDataRec* s = setup();
  ShowCalendar(
      [later](TTUniFormCalendar& cal, int result) {
        if (result != ui::mrOk) return;
        // A Hijri pick is converted first, so Exp_date doesn't depend on which calendar the user
        // had on screen.
        const int picked = IsHijriDateInt(cal.SelDate) ? ConvertCalendarInt(cal.SelDate) : cal.SelDate;
        later([picked](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          lines.FieldByName("Exp_date").setAsInteger(picked);
        });
      },
      s && s->UseHijri, 0);
}

void TPurchaseInvoice::discountColumnSpace() {
  db::Dataset& l = Lines();
  // An empty dataset is still accepted while a line is being edited, because the first line of an
  // invoice isn't counted until it is posted.
  if (!linesOpenToKeys() || (l.IsEmpty() && !l.IsEditing())) return;
  const documents::TLinePrice p = linePrice();
  TUnitDiscValues v{p.Qty, p.Price, p.Cost, p.Disc_a, p.Disc_b, p.Disc_a_2, p.Disc_b_2};
  auto later = Later(*this);
  CalcDiscOnUnit(
      [later](TUniFormCalcDicsonunit& form, int result) {
        if (result != ui::mrOk) return;
        const TUnitDiscValues back = form.Values();
        later([back](TDocumentScreen& s) {
          // The cast holds because later was made from this very screen.
          auto& f = static_cast<TPurchaseInvoice&>(s);
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          // The calculator's values come back as they are: no price rule runs on them.
          documents::TLinePrice q = f.linePrice();
          // q starts from the line as it is now, so the tax values, which the calculator doesn't
          // carry, stay in place until CheckLine computes them again on saving.
          q.Qty = back.Qty;
          q.Price = back.Price;
          q.Cost = back.Cost;
          q.Disc_a = back.Disc_a;
          q.Disc_b = back.Disc_b;
          q.Disc_a_2 = back.Disc_a_2;
          q.Disc_b_2 = back.Disc_b_2;
          // Without the guard, writing Qty would run PriceChanged and recompute the cost and
          // percentages the calculator returned.
          f.lineGuard_ = true;
          lines.FieldByName("Qty").setAsCurrency(q.Qty);
          f.setLinePrice(q);
          f.lineGuard_ = false;
        });
      },
      l.FieldByName("Item_id").AsString(), FieldInt(l.FieldByName("Batch_id")), FieldInt(l.FieldByName("Exp_date")),
      FieldInt(l.FieldByName("Unit_id")), v);
}

// ---------------------------------------------------------------------------------------
// Checks, locks and posting

void TPurchaseInvoice::checkLineChange(bool deleting) {
  db::Dataset& l = Lines();
  // A line with a positive Qty_out can be neither edited nor deleted. A line still being inserted
  // is exempt.
  if (!l.IsEmpty() && l.State() != db::DatasetState::Insert && FieldMoney(l.FieldByName("Qty_out")) > Currency{})
    RaiseError(Fx.GetItem(12), this);
  if (!HasNoOtherPayments()) RaiseError(Fx.GetItem(16), this);
  // A paid invoice has its payment removed before lines are deleted.
  if (deleting && FieldMoney(Header().FieldByName("Amount")) > Currency{}) RaiseError(Fx.GetItem(16), this);
}

// Each handler already on the dataset is captured and called from the new one, so this must run
// after those handlers are set, and once: a second call would wrap these wrappers and repeat the
// checks and the price question.
void TPurchaseInvoice::wrapLineEvents() {
  db::Dataset& l = Lines();
  auto beforeEdit = l.BeforeEdit, beforeInsert = l.BeforeInsert, beforeDelete = l.BeforeDelete;
  auto afterPost = l.AfterPost, afterDelete = l.AfterDelete, afterScroll = l.AfterScroll;
  l.BeforeEdit = [this, beforeEdit](db::Dataset& ds) {
    if (beforeEdit) beforeEdit(ds);
    checkLineChange(false);
  };
  // Only the payments are checked here, not the full checkLineChange: before an insert the cursor
  // is still on another line, and that line's Qty_out must not block adding a new one.
  l.BeforeInsert = [this, beforeInsert](db::Dataset& ds) {
    if (beforeInsert) beforeInsert(ds);
    if (!HasNoOtherPayments()) RaiseError(Fx.GetItem(16), this);
  };
  // The checks run ahead of the earlier handler, so it never acts on a deletion that is then
  // refused.
  l.BeforeDelete = [this, beforeDelete](db::Dataset& ds) {
    checkLineChange(true);
    if (beforeDelete) beforeDelete(ds);
  };
  // The header follows every line change; its own edit guards stay out of that re-save.
  auto resave = [this](const std::function<void(db::Dataset&)>& then, db::Dataset& ds) {
    // The flag is lowered on an exception as well, or the header's edit guards would stay out of
    // later edits by the user.
    resaving_ = true;
    try {
      if (then) then(ds);
    } catch (...) {
      resaving_ = false;
      throw;
    }
    resaving_ = false;
  };
  // The header's save after the line showed the totals.
  l.AfterPost = [this, afterPost, resave](db::Dataset& ds) {
    // The price question waits until the earlier handler has finished, and is not asked if that
    // handler throws.
    resave(afterPost, ds);
    askPriceFix();
  };
  l.AfterDelete = [this, afterDelete, resave](db::Dataset& ds) {
    resave(afterDelete, ds);
    showTotals();
  };
  l.AfterScroll = [this, afterScroll](db::Dataset& ds) {
    if (afterScroll) afterScroll(ds);
    if (lblItemName_) lblItemName_->Caption = ds.IsEmpty() ? std::string() : ds.FieldByName("ItemName").AsString();
  };
}

namespace {

// A price or discount of the edited line differs from what is stored.
bool pricesTyped(const db::Dataset& l) {
  // Cost is not compared, because CostChanged turns a typed cost into a change of Disc_a or Price,
  // and those are.
  for (const char* f : {"Price", "Disc_a", "Disc_b", "Disc_a_2", "Disc_b_2"}) {
    const db::Field& x = l.FieldByName(f);
    if (ValueMoney(x.OldValue()) != FieldMoney(x)) return true;
  }
  return false;
}

}  // namespace

// Checks and completes a line before it is saved. Each refusal throws, and the fields are written
// only after the last check, so a refused line keeps what the user typed.
void TPurchaseInvoice::CheckLine(db::Dataset& l) {
  if (IsDeleted()) RaiseError(Fx.GetItem(15), this);
  if (!documents::CheckLineItemAndUnit(l.FieldByName("Item_id"), l.FieldByName("Unit_id"), TItemUse::Buy, savedLine(l),
                                       keptPrices_))
    throw ui::Abort{};
  const std::string item = l.FieldByName("Item_id").AsString();
  // The item's facts the check above read, kept through the unit of work.
  const TItemFacts flags = SessionItemFacts(item);
  if (flags.IsKit) RaiseError(Fx.GetItem(7), this);
  // Batch and expiry date are both required, but only when the setup and the item use expiry
  // dates; one of the two is not enough.
  if (usesExpiry() && flags.UseDate &&
      (FieldInt(l.FieldByName("Batch_id")) <= 0 || FieldInt(l.FieldByName("Exp_date")) <= 0))
    RaiseError(Fx.GetItem(8), this);
  if (FieldInt(l.FieldByName("Unit_id")) <= 0) RaiseError(Fx.GetItem(9), this);
  if (FieldMoney(l.FieldByName("Qty")) <= Currency{}) RaiseError(Fx.GetItem(10), this);
  const Currency discB = FieldMoney(l.FieldByName("Disc_b"));
  // Both ends are allowed: 0 and 100 pass. The second percentage has no range check of its own
  // here.
  if (discB < Currency{} || discB > Currency::fromInt(100)) RaiseError(Fx.GetItem(5), this);
  // The net price takes both discounts off the price when one of them was typed; a saved
  // line whose price and discounts stand as they were (one converted from an order, whose
  // batch is typed now) keeps its cost.
  documents::TLinePrice p = linePrice();
  // A line with Price 100, no discounts and a stored Cost of 90 keeps 90 when only its batch is
  // typed. On a new line, or once a price or discount has changed, the cost is computed, which
  // would give 100 for the same values.
  if (!(l.State() == db::DatasetState::Edit && !pricesTyped(l))) p.Cost = p.Price - p.Disc_a - p.Disc_a_2;
  // Discounts can be valid one by one and still exceed the price together: 60 and 50 off 100 give
  // -10, which is refused.
  if (p.Cost < Currency{}) RaiseError(Fx.GetItem(11), this);
  // The tax is computed again because the cost may just have changed, and the line total checked
  // next includes it.
  applyTax(p, flags.HasVat);
  if (purchasing::LineGross(p) < Currency{}) RaiseError(Fx.GetItem(5), this);
  // The guard matters for a kept cost in particular: writing the price fields unguarded could run
  // PriceChanged, which would replace that cost with price less discounts.
  lineGuard_ = true;
  try {
    setLinePrice(p);
    // The quantity as typed (whole base units, checked above); the bonus comes in with it.
    const Currency qty = FieldMoney(l.FieldByName("Qty"));
    // Stock counts in base units and includes the bonus: Qty 10 plus Bonus_Qty 2 at a Unit_qty of
    // 6 gives a Qty_in of 72.
    l.FieldByName("Qty_in")
        .setAsCurrency(FieldMoney(l.FieldByName("Unit_qty")).mul(qty + FieldMoney(l.FieldByName("Bonus_Qty")), db::Rounding::HalfEven));
    // The line carries the header's date because PostLine posts the stock movement with the line's
    // own Trans_date.
    l.FieldByName("Trans_date").setValue(Header().FieldByName("Trans_date").AsValue());
  } catch (...) {
    lineGuard_ = false;
    throw;
  }
  lineGuard_ = false;
}

// Serves both directions: TakeBack reverses what the line posted before, any other value posts it
// as it is now. The direction goes unchanged to the stock movement and to the purchase order, so
// the two move together.
void TPurchaseInvoice::PostLine(db::Dataset& l, TPosting p) {
  if (postsNothing(Header())) return;
  const bool old = p == TPosting::TakeBack;
  // A line that keeps its stock row moves only the difference (in Apply), so an edit from
  // 10 to 6 needs 4 in the batch, not 10.
  const Currency q = documents::PostedChange(l, "Qty_in", old, documents::KeepsStockRow(l));
  // With no change in quantity, neither the stock nor the order is touched.
  if (q.isZero()) return;
  MoveAndPostLedgerFromFields(l.FieldByName("Store_id"), l.FieldByName("Item_id"), l.FieldByName("Batch_id"),
                              l.FieldByName("Exp_date"), l.FieldByName("Unit_id"), l.FieldByName("Trans_date"),
                              AmountFor(l.FieldByName("Unit_qty"), p), q, Currency{}, old);
  const db::Dataset& h = Header();
  // Only an invoice that came from a purchase order updates one, and a failed update raises an
  // error instead of letting the line through with the order out of step.
  if (FieldInt(h.FieldByName("Order_Id")) > 0 &&
      !UpdatePurchaseOrderFields(h.FieldByName("Order_Store_Id"), h.FieldByName("Order_Id"), l.FieldByName("Item_id"),
                                 old, q)) {
    // The reason for the failure is read from the session's stock object; without one, a fixed
    // text stands in.
    TTStock* stock = SessionStock();
    RaiseError(stock ? stock->ErrorMessage() : std::string("UpdatePurchaseOrder"), this);
  }
}

documents::TSavedLine TPurchaseInvoice::savedLine(const db::Dataset& l) const {
  return documents::SavedLineOf(l, FieldInt(l.FieldByName("Store_id")));
}

// Called from AfterPost, when the line's values are those just saved. keptPrices_ is the same
// state CheckLine hands to the item and unit check, so the question and the next check work from
// one record.
void TPurchaseInvoice::askPriceFix() {
  const db::Dataset& l = Lines();
  if (l.IsEmpty()) return;
  documents::AfterLineSaved(savedLine(l), {.PurchPrice = true, .SalesPrice = true}, &keptPrices_);
}
