// A web customer's order: the cart becomes a booking document (type 9) whose lines hold
// stock reserved batch by batch.
#include <algorithm>
#include <vector>

#include "engines/stock/ItemFacts.h"
#include "engines/stock/KitBalance.h"
#include "engines/stock/KitLine.h"
#include "engines/stock/StockInternal.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/TimeOfDay.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/CartData.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"

namespace {

constexpr const char* kBookingPrefix = "[InserWebCustBook]\r\n";
constexpr int kWaitingForProcessing = 3;

// What one booking line holds for the base quantity taken from one batch, held as the
// booking screen holds its lines: Qty in the line's unit, Qty_out = Qty x Unit_qty, and
// the price, discount and tax of one line unit, so that (Price - Disc_a) x Qty is its net.
struct TBookedPart {
  int Unit_id = 0;
  Currency Unit_qty, Qty, Price, Disc_a, TaxAmount;
};

TBookedPart BookedPart(const TCart& r, Currency factor, Currency take) {
  // Whole units of the customer's unit stay in that unit at its price. A batch that holds
  // part of a unit only (a box split over two batches) gives main units at the price of
  // one main unit, so the quantities stay exact whatever the split.
  const Currency units = take.div(factor);
  if (units.rounded(0) == units && units.mul(factor) == take)
    return {r.Unit_id > 0 ? r.Unit_id : r.MainUnit_id, factor, units, r.Price, r.Disc_a, r.TaxAmount};
  return {r.MainUnit_id, Currency::fromInt(1), take, r.Price.div(factor), r.Disc_a.div(factor), r.TaxAmount.div(factor)};
}

}  // namespace

bool TTStock::bookingImpl(const TCartList& cart, const TBookingMoneyOf& moneyOf, TBookingMoney& money, int& number) {
  db::Connection& c = Db();
  auto fail = [&] {
    ErrorMsg = TStockText::DbFailure(kBookingPrefix, c);
    return false;
  };

  // The booking is one document of one store: its lines, its reservations and the header
  // that a cancel starts from must all be in that store.
  int store = 0;
  bool anyRow = false;
  for (const TCart& r : cart.Cart) {
    if (r.Qty.isZero()) continue;
    if (anyRow && r.Store_id != store) {
      ErrorMsg = kBookingPrefix + TStockText::Pick("لا يمكن أن يشمل الطلب الواحد أكثر من مستودع.",
                                                   "One order cannot take items from more than one store.");
      return false;
    }
    store = r.Store_id;
    anyRow = true;
  }
  if (!anyRow && !cart.Cart.empty()) store = cart.Cart.front().Store_id;

  const TUniMainModule* module = UniMainModule();
  int customer = module && module->UserInfo ? module->UserInfo->User_ID : 0;
  for (const TCart& r : cart.Cart)
    if (customer == 0 && r.Cust_id != 0) customer = r.Cust_id;
  const Currency taxPercent = module && module->SetupData ? module->SetupData->SalesTax : Currency{};
  const int today = TodayIntDate();

  TStockCall call(*this);
  if (!call.begun()) return false;
  // Booking numbers run over all stores.
  // Keyed as the booking screen draws its numbers, so the two never take the same one.
  if (!c.lockNextKey("Trans_a", "Trans_id#9")) return fail();
  const auto next = c.query("SELECT COALESCE(MAX(Trans_id), 0) + 1 FROM Trans_a WHERE Trans_type = 9");
  if (!next) return fail();
  number = static_cast<int>(next.scalar().AsInteger());

  int row = 0;
  // One line of the booking: base quantity take of the cart row from a batch.
  const auto writeLine = [&](const TCart& r, Currency factor, int date, int batch, int exp, Currency take) {
    ++row;
    const TBookedPart part = BookedPart(r, factor, take);
    return static_cast<bool>(
        c.exec("INSERT INTO Trans_b (Trans_type, Store_id, Trans_id, Trans_date, Row_id, Item_id, Unit_id, Unit_qty, "
               "Qty, Qty_out, Batch_id, Exp_date, Cost, Price, Disc_a, TaxAmount, TaxPercent, ISWebSite) "
               "VALUES (9, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1)",
               {store, number, date, row, r.Item_id, part.Unit_id, part.Unit_qty, part.Qty, take, batch, exp,
                part.Price, part.Disc_a, part.TaxAmount, r.TaxPercent}));
  };
  for (const TCart& r : cart.Cart) {
    if (r.Qty.isZero()) continue;
    const Currency factor = r.Unit_qty > Currency{} ? r.Unit_qty : Currency::fromInt(1);
    Currency need = r.Qty.mul(factor);
    const int date = r.Trans_date > 0 ? r.Trans_date : today;
    if (ItemFactsRead(c, r.Item_id).IsKit) {
      // A kit is one line of the kit, as the booking screen holds it; its parts are
      // reserved from their own batches and their months moved under that line.
      Currency kits;
      if (!bookKit(store, {false, store, 9, 0, number, row + 1}, r.Item_id, need, date, kits)) return false;
      if (kits > Currency{} && !writeLine(r, factor, date, 0, 0, kits)) return fail();
      continue;
    }
    const auto batches = c.query(
        "SELECT Batch_id, Exp_date, Qty_in - Qty_out FROM Items_stock WHERE Item_id = ? AND Store_id = ? "
        "AND Qty_in > Qty_out ORDER BY Batch_id, Exp_date",
        {r.Item_id, store});
    if (!batches) return fail();
    for (const auto& b : batches.rows) {
      if (need <= Currency{}) break;
      const int batch = static_cast<int>(b[0].AsInteger()), exp = static_cast<int>(b[1].AsInteger());
      const Currency stock = b[2].AsCurrency();
      const Currency take = stock < need ? stock : need;
      // The batch may have gone to another order since it was read: then nothing is
      // reserved from it, no line is written, and the next batch is tried.
      if (!outImpl(Out::Reserve, store, r.Item_id, batch, exp, take, Wording::Full, 0)) continue;
      if (!ledgerImpl(store, r.Item_id, IntDateYear(date), IntDateMonth(date), Currency{}, take)) return false;
      if (!writeLine(r, factor, date, batch, exp, take)) return fail();
      need -= take;
    }
  }

  // The customer is charged for what the booking holds: its header is written once, with
  // the money its lines make.
  money = {};
  std::string error;
  if (row > 0 && (!moneyOf || !moneyOf(c, store, number, money, error))) {
    ErrorMsg = kBookingPrefix + (error.empty() ? c.lastError() : error);
    return false;
  }
  if (!c.exec("INSERT INTO Trans_a (Trans_type, Store_id, Trans_id, Cust_id, Trans_date, User_id, TaxAmount, TaxPercent, "
              "Net_cost, Items_cost, ISWebSite, DeliveryStatus_id) VALUES (9, ?, ?, ?, ?, 0, ?, ?, ?, ?, 1, ?)",
              {store, number, customer, today, money.Tax_Amount.toDouble(), taxPercent, money.Net_cost,
               money.Items_cost, kWaitingForProcessing}))
    return fail();
  if (!c.exec("INSERT INTO Trans_A_Action_Log (Store_id, Trans_type, Trans_id, Row_id, User_ID, Trans_date, Trans_Time, "
              "BeforeSate_ID, NextSate_ID, ISWebSite) VALUES (?, 9, ?, 1, 0, ?, ?, 0, ?, 1)",
              {store, number, today, NowHhmm(), kWaitingForProcessing}))
    return fail();
  return call.commit();
}

bool TTStock::bookKit(int store, const TStockLine& line, const std::string& kit, Currency need, int date,
                      Currency& kits) {
  db::Connection& c = Db();
  Currency held;
  if (!ReadKitsHeld(c, store, kit, held)) {
    ErrorMsg = TStockText::DbFailure(kBookingPrefix, c);
    return false;
  }
  kits = std::min(need, held);
  while (kits > Currency{}) {
    {
      // Reserved whole or not at all: a part another order took since it was counted
      // leaves nothing of the kit reserved.
      TStockCall level(*this);
      if (!level.begun()) return false;
      const TKitLineScope scope(line, date);
      if (outImpl(Out::Reserve, store, kit, 0, 0, kits, Wording::Full, 0) && level.commit()) return true;
    }
    // The parts now make fewer kits: as many as they make are booked. Otherwise the
    // refusal was not for want of parts, and it says why.
    if (!ReadKitsHeld(c, store, kit, held)) {
      ErrorMsg = TStockText::DbFailure(kBookingPrefix, c);
      return false;
    }
    if (held >= kits) return false;
    kits = std::min(need, held);
  }
  return true;
}

int TTStock::InserWebCustBook(const TCartList& CartList, Currency& Items_cost, Currency& Tax_Amount,
                              Currency& Net_cost, const TBookingMoneyOf& MoneyOf) {
  if (CartList.Cart.empty()) return 0;
  TBookingMoney money;
  int number = 0;
  if (!bookingImpl(CartList, MoneyOf, money, number)) RaiseError(ErrorMsg);
  Items_cost = money.Items_cost;
  Tax_Amount = money.Tax_Amount;
  Net_cost = money.Net_cost;
  return number;
}
