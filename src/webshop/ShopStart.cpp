/*
 * Builds the shop's start page: the constructor makes the button bar, and OnCreate loads the
 * settings, fills the item grid and shows the buttons that fit the user. The grid is filled once
 * per form, with the store and prices of that moment, so a login or logout closes the page and
 * opens a new one, while a changed cart needs only RefreshButtons.
 */
#include "webshop/ShopStart.h"

#include "engines/stock/ItemPrices.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionSettings.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/ShopLogin.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {
// Bounds the buttons on one page. The query has no limit of its own, so the loop stops here,
// keeping the first items in Item_id order.
constexpr int kMaxItemsShown = 500;
}

TShopStart::TShopStart() {
  setName("ShopStart");
  Caption = ui::BiStr("المتجر", "Shop");
  FormPosition = ui::Position::Fill;
  Border = ui::BorderStyle::None;
  auto& bar = webshop::ButtonBar(*this, ui::Align::Top, "pnlBar");
  auto button = [&](const char* n, const char* ar, const char* en, std::function<void()> click) {
    return &webshop::BarButton(*this, bar, n, ar, en, std::move(click));
  };
  // Registration and profile run the same action; RefreshButtons shows just one of the two buttons
  // at a time.
  btnRegister = button("btnRegister", "تسجيل عميل جديد", "Register", [] { CallProc("CusTReguniEdit"); });
  btnLogin = button("btnLogin", "دخول", "Login", [] { ShowShopLogin(); });
  btnCart = button("btnCart", "عربة التسوق", "Cart", [] { CallProc("CartListInvoice"); });
  btnProfile = button("btnProfile", "بياناتي", "My profile", [] { CallProc("CusTReguniEdit"); });
  btnOrders = button("btnOrders", "قائمة الطلبات", "Orders List", [] { CallProc("OrderListsEditC"); });
  btnLogout = button("btnLogout", "خروج", "Logout", [] {
    // The user and the cart are cleared before ShowShopStart, because the new page picks its
    // store, buttons and cart count from them. That call also closes the page this button is on,
    // so it stays last.
    if (TUniMainModule* m = UniMainModule()) m->UserInfo.reset();
    if (ui::Session* s = ui::Session::current()) s->setLoggedIn(false);
    EmptySessionCart();
    ShowShopStart();
  });
  OnCreate = [this] {
    InitForm(*this, 0, 0, 0);
    // Must precede buildItems, which reads the column count, the stock switch and a visitor's
    // store from SetupData.
    LoadSetupData(0, 0);
    buildItems();
    RefreshButtons();
  };
}

void TShopStart::buildItems() {
  const TUniMainModule* m = UniMainModule();
  const TAppSetupDataRec* setup = m && m->SetupData ? m->SetupData.get() : nullptr;
  const int columns = setup && setup->NoOfColumnMainPage > 0 ? setup->NoOfColumnMainPage : 3;
  auto& grid = webshop::BoxGrid(*this, "pnlItems", ui::Align::Client, columns);

  // Only items in stock in the customer's store when the settings ask for it. A kit holds
  // no stock of its own: it is in stock when every part it takes holds, over its batches in
  // the store, what one kit takes of it.
  const char* sql =
      "Select Item_id, Name_a, Name_e, Unit_id, WebSitePrice From Items Where Visible_inWebPage <> 0 "
      "And (? = 0 Or (Items.Is_asm = 0 And Exists (Select 1 From Items_stock Where Items_stock.Item_id = Items.Item_id "
      "And Items_stock.Store_id = ? And Items_stock.Qty_in > Items_stock.Qty_out)) "
      "Or (Items.Is_asm <> 0 And Exists (Select 1 From Items_asm a Where a.Item_id = Items.Item_id And a.Qty > 0) "
      "And Not Exists (Select 1 From Items_asm a Where a.Item_id = Items.Item_id And a.Qty > 0 And a.Qty > "
      "(Select Coalesce(Sum(s.Qty_in - s.Qty_out), 0) From Items_stock s Where s.Item_id = a.Asm_id "
      "And s.Store_id = ? And s.Qty_in > s.Qty_out)))) Order By Item_id";
  const int store = webshop::ShopStoreId();
  // In the order of the question marks: the stock switch, the store for a plain item, the store
  // for a kit's parts. A switch of 0 lets every web item through. With 1, a kit taking 2 of a part
  // is shown when batches with 3 in, 2 out and 5 in, 4 out leave 1 + 1 = 2, since 2 > 2 fails; a
  // kit without a part of positive quantity is not shown.
  const db::Params params{setup && setup->ShowonlyItemshasStock ? 1 : 0, store, store};
  auto rows = webshop::ShopConn().Db()->query(sql, params);
  for (const auto& r : rows.rows) {
    if (static_cast<int>(ItemIds.size()) >= kMaxItemsShown) break;
    const std::string id = r[0].AsString();
    Currency unitQty;
    const Currency price = GetUnitSalesPrice(id, static_cast<int>(r[3].AsInteger()), unitQty, 0, r[4].AsCurrency());
    const std::string priceText = webshop::MoneyText(ShopPriceWithVat(id, price));
    // The name carries the index the item is about to get in ItemIds, item_0 for the first, so the
    // push_back must stay after this line.
    auto& b = add<ui::Button>("item_" + std::to_string(ItemIds.size()), &grid);
    b.Caption = ui::BiStr(r[1].AsString() + "\n" + priceText + " ريال", r[2].AsString() + "\n" + priceText + " SAR");
    b.Height = 80;
    // The id is captured by value, as the loop's string ends with its pass while the button lives
    // on.
    b.OnClick = [id] { ShowItemWebDetails(id); };
    ItemIds.push_back(id);
  }
}

void TShopStart::RefreshButtons() {
  const bool customer = webshop::ShopCustomer() != nullptr;
  // A staff user counts as a visitor here, since ShopCustomer is null for one.
  btnRegister->Visible = btnLogin->Visible = !customer;
  btnCart->Visible = btnProfile->Visible = btnOrders->Visible = btnLogout->Visible = customer;
  const TCartList* cart = SessionCartList();
  const std::string count = std::to_string(cart ? cart->Cart.size() : 0);
  btnCart->Caption = ui::BiStr("عربة التسوق (" + count + ")", "Cart (" + count + ")");
}

void ShowShopStart() {
  ui::Session* s = ui::Session::current();
  if (!s) return;
  // An open page is closed rather than refreshed, because its grid is filled only when the form is
  // created.
  if (ui::Form* old = s->formOfType(typeid(TShopStart)); old && !old->closed()) old->Close();
  ui::FormInstance<TShopStart>().Show();
}

void ReopenShopStart() {
  ui::Session* s = ui::Session::current();
  ui::Form* open = s ? s->formOfType(typeid(TShopStart)) : nullptr;
  if (open && !open->closed()) ShowShopStart();
}
