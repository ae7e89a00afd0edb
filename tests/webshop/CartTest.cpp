// The item page and the cart page: prices with or without the tax line, adding the same item
// within its stock, the lines' units, quantity lists and total, removal from every store,
// and photo names that must stay inside the photos folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShopFixture.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/Cart.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "webshop/CartForm.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/ShopLogin.h"

namespace shoptest {
namespace {

// The whole units that the stock can fill, between 0 and 5000. 30 pieces in boxes of 12 make 2.5,
// so 2; 11 pieces make no box; a negative stock gives 0. A factor of 0 counts as 1, so 5 over 0 is
// 5 and nothing is divided by zero.
TEST(AvailableUnits, WholeUnitsOfTheStockCappedAt5000) {
  struct Case {
    const char* stock;
    const char* factor;
    int units;
  };
  for (const Case& c : {Case{"7.5", "1", 7}, Case{"12000", "1", 5000}, Case{"0", "1", 0}, Case{"-3", "1", 0},
                        Case{"30", "12", 2}, Case{"11", "12", 0}, Case{"36", "12", 3}, Case{"5", "0", 5}})
    EXPECT_EQ(AvailableUnits(*Currency::parse(c.stock), *Currency::parse(c.factor)), c.units)
        << c.stock << " / " << c.factor;
}

// A shop with its items and customer 7 in store 1. No stock is seeded, so each test states its
// own. The helpers go through the pages as a customer does, and lines() shows what the session's
// cart then holds.
class Cart : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.items();
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customer(7, 1);
  }
  TItemWebEdit& item(const std::string& id) {
    shop.t().run([&] { ShowItemWebDetails(id); });
    auto* f = shop.s.form<TItemWebEdit>();
    // The helper returns a reference, so a page that did not open ends the test here and not at a
    // null access later.
    if (!f) throw std::runtime_error("no item page");
    return *f;
  }
  void add(const std::string& id, int times) {
    TItemWebEdit& f = item(id);
    // All clicks go to the same open page, as a customer pressing the button again would do.
    for (int i = 0; i < times; ++i) shop.t().click(f, "btnCart");
    shop.t().closeForm(f);
  }
  // CartList may be null, before the first add or after a reset, so a test adds something or
  // checks for null before calling this.
  std::vector<TCart>& lines() { return shop.module().CartList->Cart; }
  TCartForm& cartPage() {
    shop.s.open<TCartForm>("CartListInvoice");
    auto* f = shop.s.form<TCartForm>();
    if (!f) throw std::runtime_error("no cart page");
    return *f;
  }
  static std::vector<std::string> texts(const ui::ComboBox& c) {
    std::vector<std::string> out;
    for (const auto& i : c.Items) out.push_back(i.text);
    return out;
  }
  // The cart page names its controls by store, item and part, as in "1|P1|CombQtyType"; the key
  // goes through the same MakeComponentName to find them.
  ui::ComboBox& combo(TCartForm& f, const std::string& key) {
    return shop.t().comp<ui::ComboBox>(f, MakeComponentName(key));
  }
  Shop shop;
};

TEST_F(Cart, AnEmptyCartSaysSoWithAZeroTotal) {
  TCartForm& f = cartPage();
  EXPECT_EQ(f.Notes->Caption.en,
            "Shopping cart is currently empty Add items to your cart and view them here before you checkout.");
  // The pieces join to "Total :  0  SAR", with two spaces on both sides of the number.
  EXPECT_EQ(f.lblMainNetCost->Caption.en, std::string("Total : ") + " " + "0" + "  " + "SAR");
}

TEST_F(Cart, TheSameItemTwiceWithinItsStock) {
  struct Case {
    const char* stock;
    int qty;
  };
  // Two clicks with 2 in stock give a quantity of 2; with 1 in stock the second click changes
  // nothing. In both cases the cart has one line, not two.
  for (const Case& c : {Case{"2", 2}, Case{"1", 1}}) {
    // The case before left its stock and its cart behind; both go, or the quantities would add up.
    shop.s.exec("Delete From Items_stock");
    shop.stock(1, "P1", c.stock);
    shop.module().CartList.reset();
    add("P1", 2);
    ASSERT_EQ(lines().size(), 1u) << c.stock;
    EXPECT_EQ(lines()[0].Qty, Currency::fromInt(c.qty)) << c.stock;
    EXPECT_EQ(lines()[0].Store_id, 1);
  }
}

TEST_F(Cart, QuantityListsFollowTheStock) {
  shop.stock(1, "P1", "12000");
  add("P1", 1);
  add("P2", 1);  // no stock
  ASSERT_EQ(lines().size(), 2u);
  // An item without stock still gets its line, with quantity 0.
  EXPECT_EQ(lines()[1].Qty, Currency{});
  TCartForm& f = cartPage();
  EXPECT_EQ(f.Notes->Caption.en, "Shopping Cart  (2)");
  const auto many = texts(combo(f, "1|P1|CombQtyType"));
  // The list runs from 0 to the cap of 5000, which makes 5001 entries for a stock of 12000.
  ASSERT_EQ(many.size(), 5001u);
  EXPECT_EQ(many.front(), "0");
  EXPECT_EQ(many.back(), "5000");
  // The list starts at 0, so an entry's index is also its quantity.
  EXPECT_EQ(combo(f, "1|P1|CombQtyType").ItemIndex, 1) << "the line's quantity chosen";
  EXPECT_EQ(texts(combo(f, "1|P2|CombQtyType")), std::vector<std::string>{"0"});
  // 11.5 + 0 (no stock) with 15 % tax.
  EXPECT_EQ(f.lblMainNetCost->Caption.en, "Total :  11.5  SAR");
  // The value chosen is the entry's index, here quantity 3: 3 x 11.5 = 34.5.
  shop.t().change(f, MakeComponentName("1|P1|CombQtyType"), "3");
  EXPECT_EQ(lines()[0].Qty, Currency::fromInt(3));
  EXPECT_EQ(f.lblMainNetCost->Caption.en, "Total :  34.5  SAR");
}

TEST_F(Cart, ABoxOfTwelveWithThirtyPiecesInStock) {
  shop.stock(1, "P1", "30");
  add("P1", 1);
  TCartForm& f = cartPage();
  ui::ComboBox& unit = combo(f, "1|P1|ComboUnitType");
  ASSERT_EQ(texts(unit), (std::vector<std::string>{"Piece", "Box"}));
  // Index 1 is "Box". The line keeps its quantity of 1, which now counts boxes, while price and
  // tax grow twelvefold: 10 to 120 and 1.5 to 18, together 138.
  shop.t().change(f, unit.name(), "1");
  const TCart& line = lines()[0];
  EXPECT_EQ(line.Unit_id, 2);
  EXPECT_EQ(line.Unit_qty, Currency::fromInt(12));
  EXPECT_EQ(line.Qty, Currency::fromInt(1));
  EXPECT_EQ(line.Price, Currency::fromInt(120)) << "12 x the web price";
  EXPECT_EQ(line.TaxAmount, Currency::fromInt(18)) << "the tax follows the price";
  // 30 pieces hold two whole boxes, so the list ends at 2 although 6 pieces are left.
  EXPECT_EQ(texts(combo(f, "1|P1|CombQtyType")), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(shop.t().comp<ui::Label>(f, MakeComponentName("1|P1|lb2")).Caption.en, "138  SAR");
  EXPECT_EQ(f.lblMainNetCost->Caption.en, "Total :  138  SAR");
  // A third box would need 36 pieces.
  shop.t().run([&] {
    TCart again = lines()[0];
    AddCartItem(*SessionCartList(), again);
    AddCartItem(*SessionCartList(), again);
  });
  // The first add makes 2 boxes, 24 of the 30 pieces; the second is not taken.
  EXPECT_EQ(lines()[0].Qty, Currency::fromInt(2));
}

TEST_F(Cart, RemovingAnItemRemovesItsLinesOfEveryStore) {
  shop.stock(1, "P1", "5");
  shop.stock(1, "P2", "5");
  add("P1", 1);
  add("P2", 1);
  shop.t().run([&] {
    // A copy and not a reference, because push_back may move the lines while it grows the vector.
    TCart other = lines()[0];
    other.Store_id = 2;
    lines().push_back(other);
  });
  TCartForm& f = cartPage();
  shop.t().click(f, MakeComponentName("1|P1|btn"));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].Item_id, "P2");
  // Removing an item builds the page anew, so the form is looked up again and f is no longer used.
  TCartForm* rebuilt = shop.s.form<TCartForm>();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->Notes->Caption.en, "Shopping Cart  (1)");
  EXPECT_EQ(rebuilt->findComponent(MakeComponentName("1|P1|pnl")), nullptr);
}

TEST_F(Cart, TheItemPagesPriceWithOrWithoutItsTaxLine) {
  shop.setup().ShowTaxInProductDetails = false;
  // P2 costs 100 with 15 % tax: one figure of 115 without the tax line, 100 and 15 apart with it.
  // The page is closed and opened again after the setting changes, so that it is built under the
  // new value.
  TItemWebEdit& f = item("P2");
  EXPECT_EQ(f.lblPrice->Caption.en, "Piece : 115     SAR");
  shop.t().closeForm(f);
  shop.setup().ShowTaxInProductDetails = true;
  TItemWebEdit& g = item("P2");
  EXPECT_EQ(g.lblPrice->Caption.en, "Piece : Price 100 : Tax 15   SAR");
}

TEST_F(Cart, AVisitorIsAskedToLogInAndNothingIsAdded) {
  shop.stock(1, "P1", "5");
  shop.visitor();
  TItemWebEdit& f = item("P1");
  shop.t().click(f, "btnCart");
  EXPECT_NE(shop.s.form<TShopLogin>(), nullptr);
  // The null check comes first because lines() reads through CartList, which a visitor may not
  // have.
  EXPECT_TRUE(shop.module().CartList == nullptr || lines().empty());
}

TEST_F(Cart, PhotoNamesStayInsideThePhotosFolder) {
  std::string folder;
  shop.t().run([&] { folder = TItemWebEdit::PhotosFolder(); });
  std::filesystem::create_directories(folder);
  // A 1x1 PNG.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                               0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
                               0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The same picture is written inside the folder and one level above it. Both files exist, so an
  // empty address for P2 comes from its name and not from a missing file.
  for (const std::string& path : {folder + "p1.png", folder + "../x"}) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png), sizeof png);
  }
  shop.s.exec("Insert Into Items_Photos (Item_ID, Row_ID, Photo, IMainPhoto) Values ('P1', 1, 'p1.png', 1), "
              "('P2', 1, '../x', 1)");
  TItemWebEdit& f = item("P1");
  EXPECT_FALSE(f.Img->Url.empty()) << "a photo of the folder shows";
  shop.t().closeForm(f);
  TItemWebEdit& g = item("P2");
  EXPECT_TRUE(g.Img->Url.empty()) << "a name leading outside shows nothing";
}

}  // namespace
}  // namespace shoptest
