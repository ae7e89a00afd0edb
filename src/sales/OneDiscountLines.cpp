/*
 * Keeps a sale's dependent fields in step while the user types, and writes the answers of the
 * item, unit and batch pickers into the current line. The two Bind functions attach handlers to
 * the screen's fields; those of one call share a flag, so a value set by one rule does not start
 * another. The pickers run outside that flag, so what they write sets off the bound rules as
 * typing does. Answers that come later go through the caller's runner, which supplies the screen
 * to write to.
 */
#include "sales/OneDiscountLines.h"

#include <functional>
#include <string>

#include "engines/stock/ItemChecks.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentAmounts.h"
#include "frame/documents/DocumentScreen.h"
#include "frame/documents/ItemColumn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "sales/SalesInvoice.h"
#include "stock/BatchPicker.h"

namespace sales {

namespace {

// A failed read is not raised here: callers test the result and treat it as they treat a missing
// row.
db::QueryResult lookup(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// Runs fn with the flag raised, lowering it again whatever happens.
void guarded(bool& flag, const std::function<void()>& fn) {
  // A rule reached while another is writing does nothing. Without this, Disc_a and Disc_b would
  // keep recomputing each other, and rounding could alter the figure the user typed.
  if (flag) return;
  flag = true;
  try {
    fn();
  } catch (...) {
    flag = false;
    throw;
  }
  flag = false;
}

void setMoney(db::Field& f, Currency v) {
  // An equal value is not written again, but null counts as different even from 0, so an empty
  // field does receive its 0.
  if (f.IsNull() || f.AsCurrency() != v) f.setAsCurrency(v);
}

}  // namespace

std::shared_ptr<bool> BindOneDiscountLines(TDocumentScreen& s, TOneDiscountOptions options) {
  auto guard = std::make_shared<bool>(false);
  TDocumentScreen* screen = &s;
  // With price 200 and amount 50 the percent becomes 25. A price of 0 or less leaves the percent
  // alone, as there is nothing to divide by.
  auto percentFromAmount = [screen] {
    db::Dataset& l = screen->Lines();
    const Currency price = FieldMoney(l.FieldByName("Price"));
    if (price > Currency{}) setMoney(l.FieldByName("Disc_b"), documents::PercentOf(FieldMoney(l.FieldByName("Disc_a")), price));
  };
  auto amountFromPercent = [screen] {
    db::Dataset& l = screen->Lines();
    const Currency price = FieldMoney(l.FieldByName("Price"));
    if (price > Currency{}) setMoney(l.FieldByName("Disc_a"), documents::AmountOf(FieldMoney(l.FieldByName("Disc_b")), price));
  };
  s.OnLineField("Disc_a", [guard, percentFromAmount](db::Field&) { guarded(*guard, percentFromAmount); });
  s.OnLineField("Disc_b", [guard, amountFromPercent](db::Field&) { guarded(*guard, amountFromPercent); });
  if (options.PriceMovesPercent)
    s.OnLineField("Price", [guard, percentFromAmount](db::Field& f) {
      // Only a real change to a positive price counts: from 200 to 100 with amount 50, the percent
      // goes from 25 to 50.
      if (f.AsValue() == f.OldValue() || FieldMoney(f) <= Currency{}) return;
      guarded(*guard, percentFromAmount);
    });
  // Brings only the factor, not the price. An unknown unit, or a factor of 0 or less, leaves
  // Unit_qty as it was.
  s.OnLineField("Unit_id", [guard, screen](db::Field& f) {
    guarded(*guard, [&] {
      db::Dataset& l = screen->Lines();
      const std::string item = l.FieldByName("Item_id").AsString();
      if (FieldInt(f) < 1 || item.empty()) return;
      const auto r = lookup("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, FieldInt(f)});
      if (r && !r.empty() && ValueMoney(r.rows[0][0]) > Currency{}) setMoney(l.FieldByName("Unit_qty"), ValueMoney(r.rows[0][0]));
    });
  });
  s.OnLineField("Item_id", [guard, screen, options, amountFromPercent](db::Field& f) {
    const std::string code = f.AsString();
    if (code.empty() || f.OldValue().AsString() == code) return;
    std::string item;
    int batch = 0, exp = 0;
    // This must come before the item check, which would otherwise be given the whole batch text as
    // an item code.
    if (options.BatchCodes && ParseBatchCode(code, item, batch, exp)) return;
    if (!CheckItemIdField(f, true)) return;
    // The raised flag silences the unit, price and discount rules during these writes, so the
    // block sets Unit_qty itself and calls amountFromPercent directly. Price has to be written
    // before that call, which computes from it.
    guarded(*guard, [&] {
      db::Dataset& l = screen->Lines();
      const auto u = lookup("SELECT Unit_id FROM Items WHERE Item_id = ?", {code});
      const int unit = u && !u.empty() && !u.rows[0][0].isNull() ? static_cast<int>(u.rows[0][0].AsInteger()) : 0;
      l.FieldByName("Unit_id").setAsInteger(unit);
      const auto p = lookup("SELECT Price, Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {code, unit});
      const bool has = p && !p.empty();
      l.FieldByName("Price").setAsCurrency(has ? ValueMoney(p.rows[0][0]) : Currency{});
      l.FieldByName("Qty").setAsCurrency(Currency::fromInt(1));
      const Currency factor = has ? ValueMoney(p.rows[0][1]) : Currency{};
      // A missing factor becomes 1, so that quantity times factor still gives a base quantity.
      l.FieldByName("Unit_qty").setAsCurrency(factor > Currency{} ? factor : Currency::fromInt(1));
      const auto c = lookup(
          "SELECT Cust_class.Disc FROM Customers JOIN Cust_class ON Cust_class.Class_id = Customers.Class_id "
          "WHERE Customers.Cust_id = ? AND Customers.Class_id > 0",
          {FieldInt(screen->Header().FieldByName("Cust_id"))});
      // A class discount of 10 on price 50 writes percent 10 and amount 5. Without a class row
      // both discounts stay as they stand.
      if (c && !c.empty()) {
        l.FieldByName("Disc_b").setAsCurrency(ValueMoney(c.rows[0][0]));
        amountFromPercent();
      }
    });
  });
  return guard;
}

// Then runs with the flag raised, so header fields it sets do not re-enter these rules. While a
// screen holds the flag itself, Then is skipped too, and the screen has to bring its net up to
// date on its own.
std::shared_ptr<bool> BindHeaderDiscount(TDocumentScreen& s, bool AmountFollowsItems, std::function<void()> Then) {
  auto guard = std::make_shared<bool>(false);
  TDocumentScreen* screen = &s;
  auto then = [Then] {
    if (Then) Then();
  };
  auto percentFromAmount = [screen, then] {
    db::Dataset& h = screen->Header();
    const Currency items = FieldMoney(h.FieldByName("Items_cost"));
    if (items > Currency{}) setMoney(h.FieldByName("Disc_b"), documents::PercentOf(FieldMoney(h.FieldByName("Disc_a")), items));
    then();
  };
  auto amountFromPercent = [screen, then] {
    db::Dataset& h = screen->Header();
    const Currency items = FieldMoney(h.FieldByName("Items_cost"));
    if (items > Currency{}) setMoney(h.FieldByName("Disc_a"), documents::AmountOf(FieldMoney(h.FieldByName("Disc_b")), items));
    then();
  };
  s.OnHeaderField("Disc_a", [guard, percentFromAmount](db::Field&) { guarded(*guard, percentFromAmount); });
  s.OnHeaderField("Disc_b", [guard, amountFromPercent](db::Field&) { guarded(*guard, amountFromPercent); });
  // With percent 5 and items going from 1000 to 2000, the amount moves from 50 to 100 when it
  // follows; otherwise both discounts stay and only Then runs.
  if (AmountFollowsItems)
    s.OnHeaderField("Items_cost", [guard, amountFromPercent](db::Field&) { guarded(*guard, amountFromPercent); });
  else
    s.OnHeaderField("Items_cost", [guard, then](db::Field&) { guarded(*guard, then); });
  s.OnHeaderField("Extra_cost", [guard, then](db::Field&) { guarded(*guard, then); });
  return guard;
}

void PickLineItem(TDocumentScreen& s, TLater later) {
  db::Dataset& l = s.Lines();
  if (!l.Active() || s.IsDeleted() || s.IsPosted()) return;
  // A line being edited that already has an item keeps it; the picker does not open over it.
  if (l.IsEditing() && !l.FieldByName("Item_id").AsString().empty()) return;
  ShowItemPicker("Items.Can_buy <> 0 AND Items.Is_Asm = 0", {}, documents::ItemPicked(std::move(later)));
}

void PickLineUnit(TDocumentScreen& s, TLater later) {
  db::Dataset& l = s.Lines();
  if (!l.Active() || (l.IsEmpty() && !l.IsEditing()) || s.IsDeleted() || s.IsPosted()) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  if (item.empty()) return;
  ShowSalesUnitPicker(item, [later, item](int unit) {
    if (unit <= 0) return;
    later([item, unit](TDocumentScreen& f) {
      db::Dataset& lines = f.Lines();
      // The line may have left editing by the time the answer arrives.
      if (!lines.IsEditing()) lines.Edit();
      // Where the line rules are bound, this write brings the unit's factor. They do not bring a
      // price, so it is read and written below, as 0 when none is found.
      lines.FieldByName("Unit_id").setAsInteger(unit);
      const auto r = lookup("SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, unit});
      lines.FieldByName("Price").setAsCurrency(r && !r.empty() ? ValueMoney(r.rows[0][0]) : Currency{});
    });
  });
}

void PickLineBatch(TDocumentScreen& s, TLater later, bool TakePrice) {
  db::Dataset& l = s.Lines();
  const TUniMainModule* m = UniMainModule();
  // Batches need both the setup's expiry setting and, below, the item's own Use_date.
  if (!m || !m->SetupData || !m->SetupData->UseExpireDate || !l.Active() || (l.IsEmpty() && !l.IsEditing())) return;
  const std::string item = l.FieldByName("Item_id").AsString();
  const auto dated = lookup("SELECT 1 FROM Items WHERE Item_id = ? AND Use_date <> 0", {item});
  if (item.empty() || !dated || dated.empty()) return;
  if (!l.IsEditing()) l.Edit();
  // Remembered before the selection, so the line's price can be put back if it differs afterwards.
  const Currency price = FieldMoney(l.FieldByName("Price"));
  Currency batchPrice;
  SelectItemStockBatchD(
      [later, TakePrice](TUniFormSelectItemStock& picker, int result) {
        if (result != ui::mrOk) return;
        const int batch = picker.SelBatch_id, exp = picker.SelExp_date, unit = picker.SelUnit_id;
        const Currency chosenPrice = picker.SelPrice;
        later([=](TDocumentScreen& f) {
          db::Dataset& lines = f.Lines();
          if (!lines.IsEditing()) lines.Edit();
          if (unit > 0) lines.FieldByName("Unit_id").setAsInteger(unit);
          lines.FieldByName("Batch_id").setAsInteger(batch);
          lines.FieldByName("Exp_date").setAsInteger(exp);
          if (TakePrice && chosenPrice > Currency{}) lines.FieldByName("Price").setAsCurrency(chosenPrice);
        });
      },
      FieldInt(s.Header().FieldByName("Store_id")), item, false, FieldInt(l.FieldByName("Unit_id")), batchPrice,
      l.FieldByName("Exp_date"), l.FieldByName("Batch_id"));
  // With price 100 and a batch price of 90, the line ends at 90 under TakePrice and at 100 without
  // it. A batchPrice still 0 after the call also keeps 100.
  const Currency kept = TakePrice && batchPrice > Currency{} ? batchPrice : price;
  if (FieldMoney(l.FieldByName("Price")) != kept) l.FieldByName("Price").setAsCurrency(kept);
}

}  // namespace sales
