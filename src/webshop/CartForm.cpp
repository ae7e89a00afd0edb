/*
 * Shows the session's cart as a page of controls and writes the user's changes straight back into
 * that cart. The controls carry a key of store and item in their hints; a change handler parses it
 * to find its cart line again, edits the line, and has the total worked out anew. In the other
 * direction, the cart line keeps the names of its controls, so a unit change can refresh the price
 * and the quantity list beside it. Stock is held in base units and turned into whole sale units
 * before it reaches a list.
 */
#include "webshop/CartForm.h"

#include <cstdlib>

#include "engines/stock/ItemPrices.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionSettings.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"
#include "frame/dialogs/ListImage.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/Registries.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

constexpr int kMaxQtyEntries = 5000;

// Store and item together identify a line on this page, for example "2|A100". The suffixes added
// for hints and control names come after this pair, and LineOf relies on that order when it parses
// a hint.
std::string LineKey(const TCart& line) { return std::to_string(line.Store_id) + "|" + line.Item_id; }

// Returns a pointer into the session's cart, so edits through it change the cart itself. It is
// null when there is no cart or the line has gone, and it must not be kept across an addition to
// or removal from the list.
TCart* LineOf(const std::string& hint) {
  TCart key;
  std::string item;
  ParseCartKey(hint, key, item);
  TCartList* cart = SessionCartList();
  if (!cart) return nullptr;
  const int at = FindCartItem(*cart, item, key.Store_id);
  return at < 0 ? nullptr : &cart->Cart[static_cast<std::size_t>(at)];
}

// The quantity is that of the line's own batch and expiry date, in base units. Without a stock
// engine it is zero, which leaves "0" as the sole entry of the quantity list.
Currency StockOf(const TCart& line) {
  TUniMainModule* m = UniMainModule();
  return m && m->StockAdm ? m->StockAdm->GetCurrentQuantity(line.Store_id, line.Item_id, line.Batch_id, line.Exp_date)
                          : Currency{};
}

std::string PriceText(const TCart& line) {
  return webshop::MoneyText(ShopPriceWithVat(line.Item_id, line.Price)) + "  " + webshop::CurrencyName();
}

// Entry "0" comes first, so an entry's index equals its quantity and the choice can be set by
// number. With 5 available, quantity 3 selects index 3, 2.5 is cut to 2, and 7 falls back to index
// 0.
void FillQty(ui::ComboBox& combo, int available, Currency qty) {
  combo.clear();
  combo.addItem("0", "0");
  for (int i = 1; i <= available; ++i) combo.addItem(std::to_string(i), std::to_string(i));
  const int chosen = static_cast<int>(qty.truncated());
  combo.ItemIndex = chosen >= 0 && chosen <= available ? chosen : 0;
}

// The first photo of the item: its main photo, else any.
std::string PhotoOf(const std::string& item) {
  db::Connection& c = *webshop::ShopConn().Db();
  auto r = c.query("Select Photo From Items_Photos Where Item_ID = ? Order By IMainPhoto Desc, Row_ID", {item});
  // An empty photo or "0" is passed over, so a main photo without a usable value gives way to the
  // next one. An empty result makes buildLine leave the picture unloaded.
  for (const auto& row : r.rows)
    if (!row[0].AsString().empty() && row[0].AsString() != "0") return row[0].AsString();
  return {};
}

}  // namespace

// A unit quantity of zero or less counts as 1, which also keeps the division from failing.
int AvailableUnits(Currency baseStock, Currency unitQty) {
  const Currency factor = unitQty > Currency{} ? unitQty : Currency::fromInt(1);
  if (baseStock <= Currency{}) return 0;
  // Both raw values have the same scale, so it cancels out: a stock of 25 with 12 to the unit
  // gives 2.
  const std::int64_t whole = baseStock.raw() / factor.raw();  // whole units, never rounded up
  // The cap is applied to the 64-bit value before the cast, so a huge stock cannot overflow the
  // int.
  return static_cast<int>(whole > kMaxQtyEntries ? kMaxQtyEntries : whole);
}

TCartForm::TCartForm() {
  setName("CartForm");
  Caption = ui::BiStr("عــربــة التســـوق", "Shopping Cart");
  Width = 720;
  Height = 640;
  auto& header = add<ui::Panel>("pnlHeader");
  header.Alignment = ui::Align::Top;
  header.ChildLayout = ui::Layout::Row;
  header.Color = "rgb(240, 255, 255)";
  header.Padding = 6;
  Notes = &add<ui::Label>("Notes", &header);
  Notes->TextFont.size = 14;
  Notes->Flex = 1;
  Notes->WordWrap = true;
  lblMainNetCost = &add<ui::Label>("lblMainNetCost", &header);
  lblMainNetCost->TextFont.size = 14;
  lblMainNetCost->TextAlignment = ui::TextAlign::Right;

  auto& buttons = webshop::ButtonBar(*this);
  webshop::BarButton(*this, buttons, "btnCart", "إتمام الطلب", "Make Order", [this] { btnCartClick(); });
  webshop::BarButton(*this, buttons, "btnClose", "إغلاق", "Close", [this] { Close(); }).Cancel = true;
  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    buildCart();
  };
}

void TCartForm::buildCart() {
  LoadSetupData(0, 0);
  // While this is set, the unit and quantity handlers return at once, so filling the lists cannot
  // be taken for a user's change and written to the cart.
  loading_ = true;
  TCartList* cart = SessionCartList();
  const std::size_t count = cart ? cart->Cart.size() : 0;
  if (count == 0) {
    Notes->Caption = ui::BiStr(
        "عربة التسوق فارغة. أضف سلع لعربة التسوق واستعرضهم قبل عملية الشراء.",
        "Shopping cart is currently empty Add items to your cart and view them here before you checkout.");
    findComponent("pnlHeader")->Height = 200;
  } else {
    Notes->Caption = ui::BiStr("عــربــة التســـوق (" + std::to_string(count) + ")",
                               "Shopping Cart  (" + std::to_string(count) + ")");
  }
  auto& scroll = add<ui::Panel>("pnlLines");
  scroll.Alignment = ui::Align::Client;
  scroll.ChildLayout = ui::Layout::Column;
  scroll.Gap = 15;
  scroll.Padding = 10;
  for (std::size_t i = 0; i < count; ++i) buildLine(scroll, cart->Cart[i], i);
  UpdateTotal();
  loading_ = false;
}

void TCartForm::buildLine(ui::Panel& scroll, const TCart& line, std::size_t index) {
  (void)index;
  const std::string key = LineKey(line);
  auto name = [&](const char* suffix) { return MakeComponentName(key + suffix); };
  auto& pnl = add<ui::Panel>(name("|pnl"), &scroll);
  pnl.Hint = key;
  pnl.Color = "white";
  pnl.Border = true;
  pnl.ChildLayout = ui::Layout::Row;
  pnl.Gap = 10;
  pnl.Padding = 10;
  pnl.Height = 190;

  auto& img = add<ui::Image>(name("|img"), &pnl);
  img.Hint = key + "|IMG";
  img.Width = 150;
  img.Height = 170;
  img.Stretch = true;
  if (const std::string photo = PhotoOf(line.Item_id); !photo.empty())
    TList_Image().LoadImagesNonTable(img, photo, TItemWebEdit::PhotosFolder());
  // The click handlers run long after this method returns, so they hold their own copy of the item
  // code and not a reference to the cart line.
  const std::string itemId = line.Item_id;
  img.OnClick = [itemId] { ShowItemWebDetails(itemId); };

  auto& right = add<ui::Panel>(name("|col"), &pnl);
  right.Flex = 1;
  right.ChildLayout = ui::Layout::Column;
  right.Gap = 4;
  auto& title = add<ui::Label>(name("|lbl1"), &right);
  title.Hint = key + "|ProdNamelbl";
  title.Caption = ui::BiStr(line.Name_a, line.Name_e);
  title.TextFont.bold = true;
  title.OnClick = [itemId] { ShowItemWebDetails(itemId); };

  auto& row = add<ui::Panel>(name("|row"), &right);
  row.ChildLayout = ui::Layout::Row;
  row.Gap = 8;
  auto& unit = add<ui::ComboBox>(name("|ComboUnitType"), &row);
  unit.Hint = key + "|ComboUnitType";
  unit.Width = 100;
  // The list is limited to units that Items_units records for this item. UnitChange tests the
  // chosen unit against the same table before it accepts it.
  auto units = webshop::ShopConn().Db()->query(
      "Select LUnit.Item_id, LUnit.Name_a, LUnit.Name_e From LUnit Where LUnit.Item_id In "
      "(Select Items_units.Unit_Id From Items_units Where Items_units.Item_id = ?) Order By LUnit.Item_id",
      {line.Item_id});
  for (const auto& u : units.rows) unit.addItem(LangText(u[1].AsString(), u[2].AsString()), u[0].AsString());
  unit.selectKey(std::to_string(line.Unit_id));
  unit.OnChange = [this, &unit] { UnitChange(unit); };
  auto& price = add<ui::Label>(name("|lb2"), &row);
  price.Hint = key + "|Price";
  price.Width = 100;
  price.Caption = PriceText(line);
  auto& qtyCaption = add<ui::Label>(name("|lbl3"), &row);
  qtyCaption.Hint = key + "|QtyLbl";
  qtyCaption.setCaption("الكمية", "Qty");
  auto& qty = add<ui::ComboBox>(name("|CombQtyType"), &row);
  qty.Hint = key + "|ComboQty";
  qty.Width = 70;
  FillQty(qty, AvailableUnits(StockOf(line), line.Unit_qty), line.Qty);
  qty.OnChange = [this, &qty] { QtyChange(qty); };

  auto& desc = add<ui::Label>(name("|lbl4"), &right);
  desc.Hint = key + "|desc";
  desc.Caption = line.WebSiteShotDesc;
  auto& remove = add<ui::Button>(name("|btn"), &right);
  remove.Hint = key + "|Button";
  remove.setCaption("حذف", "Remove");
  remove.Width = 180;
  remove.OnClick = [this, key] { RemoveItemClick(key); };

  if (TCartList* cart = SessionCartList()) {
    // The line parameter is const, so the names go in through the session's cart at the same
    // index. That works because buildCart walks this very list without changing it. UnitChange
    // needs these names to find the controls it refreshes.
    TCart& stored = cart->Cart[index];
    stored.UnitcmpName = unit.name();
    stored.QtycmpName = qty.name();
    stored.pricecmplbl = price.name();
  }
}

void TCartForm::UpdateTotal() {
  // The cart's total is the booking's: each line's VAT rounded once, the totals rounding on
  // the total.
  const TCartList* cart = SessionCartList();
  Total = cart ? CartTotals(*cart).Net : Currency{};
  lblMainNetCost->Caption = LangText("التكلفة :", "Total : ") + " " + webshop::MoneyText(Total) + "  " +
                            webshop::CurrencyName();
}

// Price, unit quantity, tax and quantity depend on the unit and are replaced together. The order
// counts: the tax is taken from the new price, and the available number from the new unit
// quantity.
void TCartForm::UnitChange(ui::ComboBox& combo) {
  if (loading_) return;
  TCart* line = LineOf(combo.Hint.en);
  if (!line) return;
  const int unitId = static_cast<int>(std::strtol(combo.selectedKey().c_str(), nullptr, 10));
  // Only a unit of the item: a key the list does not hold changes nothing.
  if (unitId <= 0 ||
      webshop::ShopConn().DCount("Items_units", "Item_id = ? And Unit_id = ?", {line->Item_id, unitId}) < 1)
    return;
  line->Unit_id = unitId;
  Currency unitQty;
  line->Price = GetUnitSalesPrice(line->Item_id, unitId, unitQty, line->MainUnit_id, line->WebSitePrice);
  // A unit quantity that comes back as zero or less is stored as 1, in line with the rule in
  // AvailableUnits.
  line->Unit_qty = unitQty > Currency{} ? unitQty : Currency::fromInt(1);
  line->TaxPercent = SalesVatPercent(line->Item_id);
  line->TaxAmount = ShopUnitVat(line->Item_id, line->Price);
  const int available = AvailableUnits(StockOf(*line), line->Unit_qty);
  // The old quantity was counted in the old unit, so it starts again at 1, or at 0 when the stock
  // holds no whole unit. With 10 base units in stock, a change to a unit of 12 gives 0.
  line->Qty = available > 0 ? Currency::fromInt(1) : Currency{};
  if (auto* price = dynamic_cast<ui::Label*>(findComponent(line->pricecmplbl))) price->Caption = PriceText(*line);
  if (auto* qty = dynamic_cast<ui::ComboBox*>(findComponent(line->QtycmpName))) FillQty(*qty, available, line->Qty);
  UpdateTotal();
}

void TCartForm::QtyChange(ui::ComboBox& combo) {
  if (loading_) return;
  TCart* line = LineOf(combo.Hint.en);
  if (!line || combo.ItemIndex < 0 || combo.ItemIndex >= static_cast<int>(combo.Items.size())) return;
  // The entry's text is read as the quantity, and text that does not parse counts as zero. Stock
  // is not read again here; the upper limit is the one in force when the list was filled.
  const auto qty = Currency::parse(combo.Items[static_cast<std::size_t>(combo.ItemIndex)].text);
  line->Qty = qty ? *qty : Currency{};
  UpdateTotal();
}

void TCartForm::RemoveItemClick(const std::string& key) {
  TCart parsed;
  std::string item;
  ParseCartKey(key, parsed, item);
  if (TCartList* cart = SessionCartList()) RemoveCartItem(*cart, item);
  // This comes after the line has left the cart, so the refresh works from the shortened list.
  webshop::RefreshCart();
  // The page is built afresh from the cart.
  Close();
  ShowCartForm();
}

void TCartForm::btnCartClick() {
  // Without a customer the method returns before Close, so the cart page is not closed by this
  // click.
  if (!webshop::ShopCustomer()) {
    webshop::AskCustomerLogin();
    return;
  }
  Close();
  CallProc("CartPayMentList");
}

void ShowCartForm() {
  auto& f = ui::FormInstance<TCartForm>();
  f.ShowModal([](int) {});
}
