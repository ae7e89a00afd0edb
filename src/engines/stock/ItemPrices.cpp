/*
 * Works out rounded totals, the VAT rate and unit sales prices for the current session, and passes
 * other price and cost operations to its stock engine. Rounding and VAT rest on the settings
 * record, unit sales prices on direct queries. The two writes made here run inside a TStockCall
 * that is committed only after the change has succeeded. Settings, engine and connection are
 * looked up again when needed, so no state is kept between calls.
 */
#include "engines/stock/ItemPrices.h"

#include "engines/stock/BatchCost.h"
#include "engines/stock/ItemFacts.h"
#include "engines/stock/SessionStock.h"
#include "engines/stock/StockInternal.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/ReadFailure.h"

namespace {

const TAppSetupDataRec* Settings() {
  const TUniMainModule* m = UniMainModule();
  return m ? m->SetupData.get() : nullptr;
}

Currency Whole(Currency a) { return a.rounded(0, db::Rounding::HalfAwayFromZero); }

Currency ReadMoney(db::Connection* c, const std::string& sql, const db::Params& p) {
  if (!c) return Currency{};
  const auto r = c->query(sql, p);
  return db::Answered(r, sql).scalar().AsCurrency();
}

// The column name becomes part of the statement text because a name cannot be bound as a
// parameter, so pass only a literal from the code. This is an update without an insert: a unit
// that has no row yet does not gain one.
void SetUnitColumn(const char* column, const std::string& item, int unit, Currency value) {
  TTStock* e = SessionStock();
  if (!e) return;
  TStockCall call(*e);
  if (call.begun() &&
      e->Db().exec(std::string("UPDATE Items_units SET ") + column + " = ? WHERE Item_id = ? AND Unit_id = ?",
                   {value, item, unit}))
    call.commit();
}

}  // namespace

Currency RoundTotal(Currency Amount, bool NearestInt, bool UpToHalf) {
  const Currency zero;
  if (NearestInt && Amount > zero) Amount = Whole(Amount);
  if (UpToHalf && Amount > zero) {
    // With only UpToHalf set, 3.2 rounds to 3 and lies above it, so it becomes 3.5; 3.5 rounds to
    // 4 and equals 4 less a half, so it stays; 3.7 becomes 4. After NearestInt the amount is
    // already whole and this step leaves it alone.
    const Currency r = Whole(Amount);
    const Currency half = Currency::fromRaw(Currency::kScale / 2);
    if (Amount > r)
      Amount = r + half;
    else if (Amount != r - half)
      Amount = r;
  }
  return Amount;
}

Currency RoundTotal(Currency Amount) {
  const TAppSetupDataRec* s = Settings();
  return s ? RoundTotal(Amount, s->UseTotalsAproxNearstInt, s->UseTotalsAproxHieghtHalf) : Amount;
}

Currency SalesVatPercent(const std::string& Item_id) {
  const TAppSetupDataRec* s = Settings();
  if (!s || !SessionItemFacts(Item_id).HasVat) return Currency{};
  return s->SalesTax;
}

Currency GetUnitSalesPrice(const std::string& Item_id, int Unit_id, Currency& UnitQty, int MainUnit_id,
                           Currency Price) {
  db::Connection* c = SessionDb();
  auto unitPrice = [&] {
    return ReadMoney(c, "SELECT Price FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {Item_id, Unit_id});
  };
  auto highestSold = [&] {
    return ReadMoney(c, "SELECT MAX(Price) FROM Trans_b WHERE Item_id = ? AND Unit_id = ? AND Trans_type = 7",
                     {Item_id, Unit_id});
  };
  if (MainUnit_id == 0 || MainUnit_id == Unit_id) {
    UnitQty = Currency::fromInt(1);
  } else {
    UnitQty = ReadMoney(c, "SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {Item_id, Unit_id});
    // The main unit's price is scaled by the factor: a price of 2.5 and a factor of 12 give 30. A
    // zero factor gives a zero price, which sends the call on to the fallbacks below.
    Price = UnitQty.mul(Price);
  }
  if (Price.isZero()) Price = unitPrice();
  if (Price.isZero()) Price = highestSold();
  return Price;
}

// Without an engine both outputs keep the values they came in with, so the caller should set them
// beforehand.
void GetItemPrices(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency& PurchPrice,
                   Currency& SalesPrice) {
  if (TTStock* e = SessionStock()) e->GetItemPrices(Item_id, Unit_id, Batch_id, Exp_date, PurchPrice, SalesPrice);
}

void GetUnitPrices(const std::string& Item_id, int Unit_id, Currency& PurchPrice, Currency& SalesPrice) {
  if (TTStock* e = SessionStock()) e->GetUnitPrices(Item_id, Unit_id, PurchPrice, SalesPrice);
}

void UpdateItemSalesPrice(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Price) {
  if (TTStock* e = SessionStock()) e->UpdateItemSalesPrice(Item_id, Unit_id, Batch_id, Exp_date, Price);
}

void UpdateItemCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, Currency Cost) {
  if (TTStock* e = SessionStock()) e->UpdateItemCost(Item_id, Unit_id, Batch_id, Exp_date, Cost);
}

void SetUnitPrice(const std::string& Item_id, int Unit_id, Currency Price) {
  SetUnitColumn("Price", Item_id, Unit_id, Price);
}

void SetUnitCost(const std::string& Item_id, int Unit_id, Currency Cost) {
  // The unit's cost is the item's last cost: every unit of the item takes its share.
  TTStock* e = SessionStock();
  if (!e) return;
  TStockCall call(*e);
  if (call.begun() && SetLastCost(e->Db(), Item_id, Unit_id, Cost)) call.commit();
}
