/*
 * Checks the cart, combo-key, distance, date and branch helpers against fixed examples. Helpers
 * that depend on who is logged in or on the settings run inside a DialogsSession's run(), which
 * makes that session the current one; their results are captured by reference and checked
 * afterwards. Pure helpers such as key parsing and distances are called directly. Only the fill
 * test opens a database: its rows and settings must be in place before FillCartItem reads them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DialogsSession.h"
#include "engines/stock/Stock.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/ComboKeys.h"
#include "frame/dialogs/SharedHelpers.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/ComboBox.h"

namespace {

using dialogstest::DialogsSession;

// currentQty is the stock that caps the line, and qty is the amount being added. Deleted starts
// true so that a test can see AddCartItem clear it.
TCart lineOf(const std::string& item, int store, int currentQty, int qty = 1) {
  TCart c;
  c.Item_id = item;
  c.Store_id = store;
  c.CurrentQty = Currency::fromInt(currentQty);
  c.Qty = Currency::fromInt(qty);
  c.Qty_out = Currency::fromInt(1);
  c.Deleted = true;  // the cart always keeps a fresh line
  return c;
}

TEST(CartMerge, SameItemAndStoreGrowsWhileStockAllows) {
  DialogsSession s({.webCustomer = true});
  TCartList cart;
  s.t->run([&] {
    // A has stock 1, so its second add leaves Qty at 1; B in store 1 has stock 5, so 1 + 1 gives
    // 2. C has neither stock nor quantity, yet still gets a line with Qty 0. Six adds end as four
    // lines.
    AddCartItem(cart, lineOf("A", 1, 1));
    AddCartItem(cart, lineOf("A", 1, 1));  // only one in stock
    AddCartItem(cart, lineOf("B", 1, 5));
    AddCartItem(cart, lineOf("B", 1, 5));
    AddCartItem(cart, lineOf("B", 2, 5));  // another store: a line of its own
    AddCartItem(cart, lineOf("C", 1, 0, 0));
  });
  ASSERT_EQ(cart.Cart.size(), 4u);
  EXPECT_EQ(cart.Cart[0].Qty, Currency::fromInt(1));
  EXPECT_EQ(cart.Cart[1].Qty, Currency::fromInt(2));
  EXPECT_EQ(cart.Cart[2].Store_id, 2);
  EXPECT_EQ(cart.Cart[3].Qty, Currency{});
  EXPECT_EQ(cart.Cart[3].Qty_out, Currency::fromInt(1));
  for (const TCart& c : cart.Cart) EXPECT_FALSE(c.Deleted);
  // The result is a position in the list, or -1; item ids match case-sensitively and the store
  // must match too.
  EXPECT_EQ(FindCartItem(cart, "B", 2), 2);
  EXPECT_EQ(FindCartItem(cart, "b", 2), -1);
  EXPECT_EQ(FindCartItem(cart, "B", 3), -1);

  // Removal takes no store, so both B lines go and the rest keep their order.
  RemoveCartItem(cart, "B");
  ASSERT_EQ(cart.Cart.size(), 2u);
  EXPECT_EQ(cart.Cart[0].Item_id, "A");
  EXPECT_EQ(cart.Cart[1].Item_id, "C");
}

TEST(CartMerge, StaffSessionsCannotAdd) {
  // The default options log a user in but leave ISCustomer false, and that alone keeps the cart
  // empty.
  DialogsSession s;
  TCartList cart;
  s.t->run([&] { AddCartItem(cart, lineOf("A", 1, 3)); });
  EXPECT_TRUE(cart.Cart.empty());
}

TEST(CartMerge, TheSessionKeepsItsCartUntilEmptied) {
  DialogsSession s({.webCustomer = true});
  s.t->run([&] {
    // A failed ASSERT here leaves only the lambda, so the pointer is checked again outside before
    // it is used.
    ASSERT_NE(SessionCartList(), nullptr);
    AddCartItem(*SessionCartList(), lineOf("A", 1, 3));
  });
  ASSERT_NE(s.module->CartList, nullptr);
  EXPECT_EQ(s.module->CartList->Cart.size(), 1u);
  // Emptying clears the lines but keeps the list object, which the next check dereferences.
  s.t->run([&] { EmptySessionCart(); });
  EXPECT_TRUE(s.module->CartList->Cart.empty());
}

TEST(CartKeys, ParseAndComponentNames) {
  TCart c;
  std::string item;
  // The parts are store, item and cmpType; a fourth is ignored.
  ParseCartKey("3|AB 12|U|extra", c, item);
  EXPECT_EQ(c.Store_id, 3);
  EXPECT_EQ(c.Item_id, "AB 12");
  EXPECT_EQ(c.cmpType, "U");
  EXPECT_EQ(item, "AB 12");
  // The same c is reused: a store that is no number becomes 0, and the missing third part must
  // clear the "U" left from before.
  ParseCartKey("x|Z", c, item);
  EXPECT_EQ(c.Store_id, 0);
  EXPECT_EQ(item, "Z");
  EXPECT_EQ(c.cmpType, "");
  EXPECT_EQ(MakeComponentName("3|AB 12|U"), "_3_AB_12_U");
}

TEST(ComboKeys, KeyListOfTheHint) {
  ui::ComboBox combo;
  combo.addItem("10: Box");
  combo.addItem("20: Strip");
  // The keys follow the last bar, and the leading -1 belongs to no item, so a key's item index is
  // its list position less one: 20 is at position 2, hence item 1.
  combo.Hint = ui::BiStr("3|A|U|-1,10,20");
  EXPECT_EQ(ComboKeyIndex(combo, 20), 1);
  EXPECT_EQ(ComboKeyIndex(combo, 10), 0);
  EXPECT_EQ(ComboKeyIndex(combo, -1), -1);
  EXPECT_EQ(ComboKeyIndex(combo, 30), -1);
  EXPECT_EQ(ComboSelectedKey(combo), -1);
  combo.ItemIndex = 1;
  EXPECT_EQ(ComboSelectedKey(combo), 20);
  combo.Hint = ui::BiStr("3|A|U|-1,10");  // list shorter than the items
  EXPECT_EQ(ComboSelectedKey(combo), -1);

  std::string text;
  // The text comes from the item's caption before the colon, so "20: Strip" gives "20" even though
  // the Hint no longer lists that key.
  ComboSelectedText(combo, text);
  EXPECT_EQ(text, "20");
  // The lookup also selects: ItemIndex moves from 1 to 0.
  EXPECT_EQ(ComboIndexOfText(combo, "10"), 0);
  EXPECT_EQ(combo.ItemIndex, 0);
  EXPECT_EQ(ComboIndexOfText(combo, "99"), 0);
  EXPECT_EQ(combo.ItemIndex, 0);
  combo.ItemIndex = -1;
  ComboSelectedText(combo, text);
  EXPECT_EQ(text, "0");

  std::string first;
  // A leading separator is skipped and the text up to the next one is taken; the second argument
  // is a set of characters, not a string to match.
  StripLeadingChars("|12|34", "|", first);
  EXPECT_EQ(first, "12");
  StripLeadingChars("12,34", ",|", first);
  EXPECT_EQ(first, "12");
}

TEST(GeoDistance, MissingPointsAreMissingNotTheEquator) {
  EXPECT_FALSE(GeoDistance(std::nullopt, TGeoPoint{24.7, 46.7}).has_value());
  EXPECT_FALSE(GeoDistance(TGeoPoint{24.7, 46.7}, std::nullopt).has_value());
  // Two points on the equator, 90 degrees apart: a quarter of the circumference.
  const auto quarter = GeoDistance(TGeoPoint{0, 0}, TGeoPoint{0, 90});
  // An empty optional must not be dereferenced, so the test stops here if there is no distance.
  // The expected value is radius times angle, 6371 × π/2, about 10007.5 km.
  ASSERT_TRUE(quarter.has_value());
  EXPECT_NEAR(*quarter, 6371.0 * 3.14159265358979 / 2, 0.01);
  // Riyadh to Jeddah, about 845 km.
  const auto rj = GeoDistance(TGeoPoint{24.7136, 46.6753}, TGeoPoint{21.4858, 39.1925});
  ASSERT_TRUE(rj.has_value());
  EXPECT_NEAR(*rj, 845, 10);
  EXPECT_NEAR(*GeoDistance(TGeoPoint{10, 10}, TGeoPoint{10, 10}), 0, 1e-9);
}

TEST(SharedHelpers, DatesTypedInTheSessionsOrder) {
  DialogsSession en;
  DialogsSession ar({.arabic = true});
  TDateTime fromEn = 0, fromAr = 0;
  // The English session reads day first and the Arabic one year first, so both texts mean 5 March
  // 2024.
  en.t->run([&] { fromEn = StrToDateLang("5-3-2024"); });
  ar.t->run([&] { fromAr = StrToDateLang("2024-3-5"); });
  EXPECT_EQ(DateToInt(fromEn), 20240305);
  EXPECT_EQ(fromEn, fromAr);
  std::string error;
  en.t->run([&] {
    try {
      StrToDateLang("31-2-2024");
    } catch (const std::invalid_argument& e) {
      error = e.what();
    }
  });
  EXPECT_EQ(error, "'31-2-2024' is not a valid date");
  std::string text;
  en.t->run([&] { text = DateToIntDateStr(fromEn); });
  EXPECT_EQ(text, "05-03-2024");
}

TEST(SharedHelpers, BranchCheckAndCacheFiles) {
  DialogsSession s;
  bool ok = true;
  std::string url;
  s.t->run([&] {
    ok = CheckBranchSelected();
    url = MakeFileURL("Pack", "xml");
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.t->lastDialog().text, "Please Select Branch");
  EXPECT_EQ(url, (s.t->session().filesDir() / "Pack.xml").string());
  s.module->CurStore_id = 2;
  // Counted before the second call, so an equal count afterwards shows that a chosen branch raises
  // no dialog.
  const std::size_t shown = s.t->messages().size();
  s.t->run([&] { ok = CheckBranchSelected(); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(s.t->messages().size(), shown);
}

TEST(CartFill, LineFromAnItemRowWithStockAndTax) {
  DialogsSession s({.database = true, .webCustomer = true});
  // exec commits on the fixture's connection while the module reads through another, so the rows
  // must be committed before the dataset opens. The spaces around P1's names are there to be
  // trimmed.
  s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Group_id, WebSitePrice)"
         " VALUES ('P1', ' باندول ', ' Panadol ', 2, 4, 12.5), ('P2', 'ب', 'B', 2, 4, 3)");
  s.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Price) VALUES ('P1', 2, 10, 12.5), ('P2', 2, 1, 3)");
  // Only P1 gets stock, 4 in and 0 out, in the store set below as the user's favourite.
  s.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (3, 'P1', 0, 0, 4, 0)");
  s.module->UserInfo->Favourite_Store_id = 3;
  s.module->SetupData->SalesTax = Currency::fromInt(10);
  s.module->StockAdm = std::make_shared<TTStock>(*s.module->Conn);
  db::Dataset items(s.module->Conn->Db());
  items.setCommandText("SELECT Item_id, Unit_id, WebSitePrice, Name_a, Name_e, Group_id FROM Items");
  TCart p1, p2, none;
  s.t->run([&] {
    items.Open();
    p1.Item_id = "P1";
    FillCartItem(p1, items);
    p2.Item_id = "P2";
    FillCartItem(p2, items);
    none.Item_id = "X";
    none.Qty = Currency::fromInt(9);
    FillCartItem(none, items);
  });
  EXPECT_EQ(p1.Store_id, 3);
  // 7 is the User_ID the fixture logs in with.
  EXPECT_EQ(p1.Cust_id, 7);
  EXPECT_EQ(p1.Trans_type, 9);
  EXPECT_EQ(p1.CurrentQty, Currency::fromInt(4));
  EXPECT_EQ(p1.Qty, Currency::fromInt(1));
  EXPECT_EQ(p1.Unit_qty, Currency::fromInt(10));
  EXPECT_EQ(p1.MainUnit_id, 2);
  EXPECT_EQ(p1.Price, *Currency::parse("12.5"));
  // 10 percent of 12.5 is 1.25.
  EXPECT_EQ(p1.TaxAmount, *Currency::parse("1.25"));
  EXPECT_EQ(p1.TaxPercent, Currency::fromInt(10));
  EXPECT_EQ(p1.Name_e, "Panadol");
  EXPECT_EQ(p1.Name_a, "باندول");
  EXPECT_EQ(p2.Qty, Currency{});  // no stock
  EXPECT_EQ(p2.Qty_out, Currency::fromInt(1));
  EXPECT_EQ(none.Qty, Currency::fromInt(9));  // not in the rows: unchanged
  // The stock object was built on the module's connection, so it is released while that connection
  // still exists.
  s.module->StockAdm.reset();
}

}  // namespace
