#include "webshop/OrderPlacement.h"

#include <map>

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"
#include "platform/db/Connection.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {
std::string EmptyCartText() {
  return LangText("عربة التسوق فارغة. أضف سلع لعربة التسوق واستعرضهم قبل عملية الشراء.",
                  "Shopping cart is currently empty Add items to your cart and view them here before you checkout.");
}

std::string UnavailableText(const std::vector<TBookedLine>& lines) {
  std::string text = LangText("لم يعد في المخزون شيء مما طلبت، فلم يسجل الطلب. هذه الأصناف لم تعد متوفرة:",
                              "Nothing of your order is in stock any more, so no order was placed. These items are no "
                              "longer available:");
  for (const TBookedLine& l : lines) text += "\r\n" + l.name;
  return text;
}
}  // namespace

bool TPlacedOrder::Short() const {
  for (const TBookedLine& l : lines)
    if (l.booked < l.asked) return true;
  return false;
}

TPlacedOrder PlaceWebOrder(const std::vector<TBookedLine>* agreed) {
  if (!ShopCustomer()) RaiseError(LangText("سجل دخولك أولا.", "Please log in first."));
  TCartList* cart = SessionCartList();
  bool anything = false;
  int store = 0;
  if (cart) {
    for (const TCart& line : cart->Cart) {
      if (store != 0 && line.Store_id != store)
        RaiseError(LangText("لا يمكن أن يشمل الطلب الواحد أكثر من فرع: اطلب أصناف كل فرع على حدة.",
                            "One order cannot take items from more than one store: order each store's items "
                            "separately."));
      store = line.Store_id;
      anything = anything || line.Qty > Currency{};
    }
  }
  if (!anything) RaiseError(EmptyCartText());
  TUniMainModule* m = UniMainModule();
  if (!m || !m->StockAdm) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "The database is not connected."));

  // The booking runs in this event's unit of work, so that it can still be undone when the
  // store holds none or only part of what the cart asks.
  db::Connection& c = *ShopConn().Db();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseError(DatabaseFailureText(c.lastError()));
  TPlacedOrder placed;
  placed.store = store;
  // The booking charges what the invoice it becomes charges: each line's VAT rounded once,
  // the totals rounding on its total, written with its header once.
  placed.number =
      m->StockAdm->InserWebCustBook(*cart, placed.itemsCost, placed.tax, placed.netCost, WebBookingMoneyOf());
  // What the store could serve of each line, in base units.
  std::map<std::string, Currency> booked;
  auto rows = c.query("Select Item_id, Sum(Qty_out) From Trans_b Where Store_id = ? And Trans_type = 9 And Trans_id = ? "
                      "Group By Item_id",
                      {store, placed.number});
  ReadOrFail(rows, "Trans_b of a web booking");
  for (const auto& r : rows.rows) booked[r[0].AsString()] = r[1].AsCurrency();
  bool any = false;
  for (const TCart& line : cart->Cart) {
    if (line.Qty <= Currency{}) continue;
    const Currency factor = line.Unit_qty > Currency{} ? line.Unit_qty : Currency::fromInt(1);
    const Currency got = booked[line.Item_id].div(factor);
    placed.lines.push_back({LangText(line.Name_a, line.Name_e), line.Qty, got});
    any = any || got > Currency{};
  }
  // Nothing booked: no header without lines, no mail, and the cart stays as it is.
  if (!any) RaiseError(UnavailableText(placed.lines));
  if (placed.Short() && (!agreed || *agreed != placed.lines)) {
    // The customer sees what the store can book before it is kept.
    c.rollback();
    placed.number = 0;
    return placed;
  }
  // The order stands from here on, whatever the page, the mail or the message do next.
  if (!c.commit()) RaiseError(DatabaseFailureText(c.lastError()));
  placed.kept = true;
  EmptySessionCart();
  RefreshCart();
  return placed;
}

std::string ShortLinesText(const std::vector<TBookedLine>& lines) {
  std::string text;
  for (const TBookedLine& l : lines)
    if (l.booked < l.asked) text += "\r\n" + l.name + ": " + l.booked.toString() + " / " + l.asked.toString();
  if (text.empty()) return {};
  return LangText("لم يتوفر في المخزون كل ما طلبت من هذه الأصناف (المحجوز / المطلوب):",
                  "The stock could not serve all you asked of these items (booked / asked):") +
         text;
}

}  // namespace webshop
