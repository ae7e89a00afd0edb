/*
 * Keeps the cart in the session module and prepares, merges and removes its lines. FillCartItem
 * completes a line from the item's row, with its store, stock, unit factor and price. AddCartItem
 * relies on those values: it matches on item and store and checks the stored stock before raising
 * a quantity. ParseCartKey and MakeComponentName turn a line's text key into its parts and into a
 * control name.
 */
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"

#include <algorithm>

#include "engines/stock/ItemPrices.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"

namespace {

// The whole text must be a number: "12a" gives 0. Empty or too large text makes stoi throw and
// gives 0 as well, so callers cannot tell these from a real 0.
int toInt(const std::string& text) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    return used == text.size() ? v : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A field the dataset does not have gives an empty string, so optional name columns may be absent
// from the query.
std::string text(db::Dataset& d, const char* field) {
  const db::Field* f = d.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

TCartList* SessionCartList() {
  TUniMainModule* m = UniMainModule();
  if (!m) return nullptr;
  // The module owns the list; callers get a plain pointer that they must not delete.
  if (!m->CartList) m->CartList = std::make_shared<TCartList>();
  return m->CartList.get();
}

void EmptySessionCart() {
  if (TCartList* c = SessionCartList()) c->Cart.clear();
}

int FindCartItem(const TCartList& CartList, const std::string& Item_id, int Store_id) {
  for (std::size_t i = 0; i < CartList.Cart.size(); ++i) {
    const TCart& c = CartList.Cart[i];
    if (c.Item_id == Item_id && c.Store_id == Store_id) return static_cast<int>(i);
  }
  return -1;
}

void FillCartItem(TCart& CartItem, db::Dataset& Data) {
  // Locate leaves Data on the item's row, and the field reads below depend on that position.
  if (!Data.Active() || !Data.Locate("Item_ID", db::Value(CartItem.Item_id))) return;
  TUniMainModule* m = UniMainModule();
  const TzSecUserInfo* user = m && m->UserInfo ? m->UserInfo.get() : nullptr;
  const TAppSetupDataRec* setup = m && m->SetupData ? m->SetupData.get() : nullptr;

  CartItem.Cust_id = user ? user->User_ID : 0;
  CartItem.cmpType.clear();
  CartItem.UnitcmpName.clear();
  CartItem.QtycmpName.clear();
  CartItem.pricecmplbl.clear();
  // A customer buys from the favourite store of the account, anyone else from the web store of the
  // settings. This replaces a Store_id set earlier, for instance by ParseCartKey.
  if (user && user->ISCustomer)
    CartItem.Store_id = user->Favourite_Store_id;
  else
    CartItem.Store_id = setup ? toInt(trim(setup->WebDStoreNo)) : 0;
  CartItem.Trans_type = 9;
  CartItem.Trans_id = 0;
  CartItem.Row_id = 0;
  CartItem.Item_id = Data.FieldByName("Item_id").AsString();
  CartItem.Batch_id = 0;
  CartItem.Trans_date = TodayIntDate();
  CartItem.Exp_date = 0;
  CartItem.Unit_id = static_cast<int>(Data.FieldByName("Unit_id").AsInteger());
  CartItem.MainUnit_id = CartItem.Unit_id;
  CartItem.CurrentQty = m && m->StockAdm
                            ? m->StockAdm->GetCurrentQuantity(CartItem.Store_id, CartItem.Item_id, 0, 0)
                            : Currency{};
  // The factor stays 1 when the unit has no row in Items_units or its Qty is not positive.
  CartItem.Unit_qty = Currency::fromInt(1);
  if (CartItem.Unit_id > 0 && m && m->Conn) {
    const Currency q = m->Conn
                           ->DLookup("Items_units", "Qty", "Item_id = ? And Unit_id = ?",
                                     {db::Value(CartItem.Item_id), db::Value(CartItem.Unit_id)})
                           .AsCurrency();
    if (q > Currency{}) CartItem.Unit_qty = q;
  }
  // An item without stock gets quantity 0, and CartTotals leaves such a line out.
  CartItem.Qty = CartItem.CurrentQty > Currency{} ? Currency::fromInt(1) : Currency{};
  CartItem.Bonus_Qty = CartItem.Qty_in = CartItem.Cost = Currency{};
  CartItem.Qty_out = Currency::fromInt(1);
  CartItem.WebSitePrice = Data.FieldByName("WebSitePrice").AsCurrency();
  Currency unitQty;
  CartItem.Price =
      GetUnitSalesPrice(CartItem.Item_id, CartItem.Unit_id, unitQty, CartItem.MainUnit_id, CartItem.WebSitePrice);
  CartItem.Disc_a = CartItem.Disc_b = CartItem.Disc_a_2 = CartItem.Disc_b_2 = CartItem.Profit = Currency{};
  CartItem.Sales_Offer_Tr_Id = CartItem.Sales_Offer_Store_Id = CartItem.Pur_Off_Store_id = 0;
  CartItem.Pur_Off_Trans_id = CartItem.Pur_Off_Trans_Type = 0;
  CartItem.Deleted = false;
  CartItem.Serial_id = CartItem.Return_id = 0;
  CartItem.TaxPercent = SalesVatPercent(CartItem.Item_id);
  // Needs the Price set above. This is the VAT of one unit, not of the line's quantity.
  CartItem.TaxAmount = ShopUnitVat(CartItem.Item_id, CartItem.Price);
  CartItem.Name_a = trim(text(Data, "Name_a"));
  CartItem.Name_e = trim(text(Data, "Name_e"));
  CartItem.Group_id = static_cast<int>(Data.FieldByName("Group_id").AsInteger());
  CartItem.WebSiteShotDesc = text(Data, "WebSiteShotDesc");
  CartItem.WebSiteDescription = text(Data, "WebSiteDescription");
  CartItem.Group_Name_a = text(Data, "Group_name");
  CartItem.Group_name_E = text(Data, "Group_name_E");
  CartItem.Unit_Name_A = text(Data, "UnitNameA");
  CartItem.Unit_Name_E = text(Data, "UnitNameE");
  CartItem.Vendor_name = text(Data, "Vendor_name");
  CartItem.Vendor_nameE = text(Data, "Vendor_nameE");
  CartItem.CountryName_a = text(Data, "CountryName_a");
  CartItem.CountryName_e = text(Data, "CountryName_e");
}

void AddCartItem(TCartList& CartList, const TCart& CartItem) {
  const TUniMainModule* m = UniMainModule();
  if (!m || !m->UserInfo || !m->UserInfo->ISCustomer) return;
  const int at = FindCartItem(CartList, CartItem.Item_id, CartItem.Store_id);
  if (at >= 0) {
    TCart& line = CartList.Cart[static_cast<std::size_t>(at)];
    // The stock is in base units, the line's quantity in its chosen unit.
    const Currency wanted = line.Qty + Currency::fromInt(1);
    const Currency factor = line.Unit_qty > Currency{} ? line.Unit_qty : Currency::fromInt(1);
    // With a factor of 12, going from 2 to 3 needs a CurrentQty of at least 36; otherwise the line
    // stays as it was, with no signal to the caller. CurrentQty is the figure stored in the line,
    // not a fresh reading.
    if (line.CurrentQty >= wanted.mul(factor)) line.Qty = wanted;
    return;
  }
  TCart line = CartItem;
  line.Deleted = false;
  CartList.Cart.push_back(std::move(line));
}

void RemoveCartItem(TCartList& CartList, const std::string& Item_id) {
  auto& c = CartList.Cart;
  // Erasing shifts the later lines, so an index obtained earlier from FindCartItem must be looked
  // up again.
  c.erase(std::remove_if(c.begin(), c.end(), [&](const TCart& line) { return line.Item_id == Item_id; }), c.end());
}

void ParseCartKey(const std::string& Key, TCart& CartItem, std::string& Item_id) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = Key.find('|', start);
    parts.push_back(Key.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Short keys are padded with empty parts: "5|AB" gives store 5, item AB and an empty cmpType.
  // Without this, parts[1] and parts[2] could lie past the end.
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  CartItem.Store_id = toInt(trim(parts[0]));
  // The item is not trimmed, unlike the store, because FindCartItem compares its exact text.
  CartItem.Item_id = parts[1];
  CartItem.cmpType = parts[2];
  Item_id = CartItem.Item_id;
}

void MakeComponentName(const std::string& Key, std::string& Name) {
  // "3|A 1" becomes "_3_A_1". Blanks and bars both turn into underscores, so the key cannot be
  // recovered from the name.
  Name = "_" + Key;
  for (std::size_t i = 1; i < Name.size(); ++i)
    if (Name[i] == ' ' || Name[i] == '|') Name[i] = '_';
}

std::string MakeComponentName(const std::string& Key) {
  std::string n;
  MakeComponentName(Key, n);
  return n;
}
