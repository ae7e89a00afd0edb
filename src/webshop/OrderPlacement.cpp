#include "webshop/OrderPlacement.h"

#include <map>

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "frame/dialogs/Cart.h"
#include "platform/db/Connection.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {
std::string EmptyCartText() {
  return LangText("عربة التسوق فارغة. أضف سلع لعربة التسوق واستعرضهم قبل عملية الشراء.",
                  "Shopping cart is currently empty Add items to your cart and view them here before you checkout.");
}
}  // namespace

TPlacedOrder PlaceWebOrder() {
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

  TPlacedOrder placed;
  placed.store = store;
  placed.number = m->StockAdm->InserWebCustBook(*cart, placed.itemsCost, placed.tax, placed.netCost);
  db::Connection& c = *ShopConn().Db();
  // What the store could serve of each line, in base units.
  std::map<std::string, Currency> booked;
  auto rows = c.query("Select Item_id, Sum(Qty_out) From Trans_b Where Store_id = ? And Trans_type = 9 And Trans_id = ? "
                      "Group By Item_id",
                      {store, placed.number});
  for (const auto& r : rows.rows) booked[r[0].AsString()] = r[1].AsCurrency();
  for (const TCart& line : cart->Cart) {
    if (line.Qty <= Currency{}) continue;
    const Currency factor = line.Unit_qty > Currency{} ? line.Unit_qty : Currency::fromInt(1);
    const Currency wanted = line.Qty.mul(factor), got = booked[line.Item_id];
    if (got < wanted)
      placed.shortLines.push_back(LangText(line.Name_a, line.Name_e) + ": " + got.div(factor).toString() + " / " +
                                  line.Qty.toString());
  }
  // The order stands from here on, whatever the page, the mail or the message do next.
  if (!c.commit()) RaiseError(TranslatedErrorText(c.lastError()));
  EmptySessionCart();
  RefreshCart();
  return placed;
}

std::string ShortLinesText(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  std::string text = LangText("لم يتوفر في المخزون كل ما طلبت من هذه الأصناف (المحجوز / المطلوب):",
                              "The stock could not serve all you asked of these items (booked / asked):");
  for (const std::string& l : lines) text += "\r\n" + l;
  return text;
}

}  // namespace webshop
