// Placing an order: what an empty or two-store cart leaves (nothing), what a booking holds
// (header, lines by batch, history, reservation, totals), short stock named to the customer,
// the order mail against a local SMTP server, and two customers taking the last units at once.
#include <gtest/gtest.h>

#include <thread>

#include "ShopFixture.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/Cart.h"
#include "masters/FakeSmtpServer.h"
#include "platform/ui/controls/Edit.h"
#include "webshop/CartPayment.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/OrderMail.h"
#include "webshop/OrderPlacement.h"

namespace shoptest {
namespace {

class Order : public ::testing::Test {
 protected:
  explicit Order(settingstest::Engine engine = settingstest::Engine::Sqlite) : shop(engine) {}
  void SetUp() override {
    if (!shop.available()) GTEST_SKIP();
    shop.items();
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customer(7, 1);
    shop.module().UserInfo->User_name = "OGPGFHCH";
    shop.setup().MessageOrderE = "Thank you for your order.";
  }
  void add(const std::string& id, int times) {
    shop.t().run([&] { ShowItemWebDetails(id); });
    auto* f = shop.s.form<TItemWebEdit>();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < times; ++i) shop.t().click(*f, "btnCart");
    shop.t().closeForm(*f);
  }
  // Opens the order page and presses "Make Order"; the messages shown.
  std::vector<std::string> order() {
    shop.s.takeMessages();
    shop.t().run([] { ShowCartPayment(); });
    page = shop.s.form<TCartPayment>();
    EXPECT_NE(page, nullptr);
    if (!page) return {};
    shop.t().click(*page, "btnCart");
    return shop.s.takeMessages();
  }
  int count(const std::string& sql) { return shop.s.count(sql); }
  size_t cartLines() { return shop.module().CartList ? shop.module().CartList->Cart.size() : 0; }
  Shop shop;
  TCartPayment* page = nullptr;
};

const char* kEmptyCart =
    "Shopping cart is currently empty Add items to your cart and view them here before you checkout.";

TEST_F(Order, AnEmptyCartBooksNothing) {
  EXPECT_EQ(order(), std::vector<std::string>{kEmptyCart});
  add("P2", 1);  // no stock: quantity 0
  EXPECT_EQ(order(), std::vector<std::string>{kEmptyCart});
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(count("Select Count(*) From Trans_A_Action_Log"), 0);
}

TEST_F(Order, ACartOfTwoStoresBooksNothing) {
  shop.stock(1, "P1", "5");
  shop.stock(2, "P1", "5");
  add("P1", 1);
  shop.t().run([&] {
    TCart other = shop.module().CartList->Cart[0];
    other.Store_id = 2;
    shop.module().CartList->Cart.push_back(other);
  });
  const auto shown = order();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("more than one store"), std::string::npos) << shown[0];
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 0);
  EXPECT_EQ(count("Select Count(*) From Trans_b"), 0);
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency{});
  EXPECT_EQ(cartLines(), 2u) << "the cart stays";
}

TEST_F(Order, TheCartBecomesABookingReservedByBatch) {
  shop.stock(1, "P1", "2", 2);
  shop.stock(1, "P1", "3", 1);
  add("P1", 4);
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  EXPECT_EQ(page->edCustomer->Text, "nour");
  EXPECT_EQ(page->edGross->Text, "40");
  EXPECT_EQ(page->edTaxAmount->Text, "6");
  EXPECT_EQ(page->edNetCost->Text, "46");
  auto h = shop.s.s.db.conn().query(
      "Select Store_id, Cust_id, User_id, DeliveryStatus_id, ISWebSite, Items_cost, Net_cost From Trans_a "
      "Where Trans_type = 9 And Trans_ID = 1");
  ASSERT_EQ(h.rows.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(h.rows[0][1].AsInteger(), 7);
  EXPECT_EQ(h.rows[0][2].AsInteger(), 0);
  EXPECT_EQ(h.rows[0][3].AsInteger(), 3);
  EXPECT_NE(h.rows[0][4].AsInteger(), 0);
  EXPECT_EQ(h.rows[0][5].AsCurrency(), Currency::fromInt(40));
  EXPECT_EQ(h.rows[0][6].AsCurrency(), Currency::fromInt(46));
  auto lines = shop.s.s.db.conn().query("Select Batch_id, Qty From Trans_b Where Trans_type = 9 Order By Row_id");
  ASSERT_EQ(lines.rows.size(), 2u);
  EXPECT_EQ(lines.rows[0][0].AsInteger(), 1) << "lowest batch first";
  EXPECT_EQ(lines.rows[0][1].AsCurrency(), Currency::fromInt(3));
  EXPECT_EQ(lines.rows[1][0].AsInteger(), 2);
  EXPECT_EQ(lines.rows[1][1].AsCurrency(), Currency::fromInt(1));
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(4));
  auto log = shop.s.s.db.conn().query("Select Row_id, BeforeSate_ID, NextSate_ID From Trans_A_Action_Log");
  ASSERT_EQ(log.rows.size(), 1u);
  EXPECT_EQ(log.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(log.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(log.rows[0][2].AsInteger(), 3);
  EXPECT_EQ(cartLines(), 0u);
  EXPECT_EQ(page->Lines->RecordCount(), 2);
}

TEST_F(Order, ShortStockIsBookedAsStoredAndNamed) {
  shop.stock(1, "P1", "2");
  add("P1", 2);
  shop.s.exec("Update Items_stock Set Qty_out = 1");  // sold meanwhile
  const auto shown = order();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Panadol: 1 / 2"), std::string::npos) << shown[0];
  EXPECT_EQ(page->edNetCost->Text, "11.5") << "charged for what was reserved";
  EXPECT_EQ(shop.s.scalar("Select Net_cost From Trans_a").AsCurrency(), *Currency::parse("11.5"));
}

// The same order page on either engine.
class OrderOn : public Order, public ::testing::WithParamInterface<settingstest::Engine> {
 protected:
  OrderOn() : Order(GetParam()) {}
};

TEST_P(OrderOn, ABoxLineIsBookedInTheBoxAtTheBoxPrice) {
  shop.stock(1, "P1", "30");
  add("P1", 1);
  // One box of 12 chosen on the cart page: 12 x the web price of 10, and its tax.
  shop.t().run([&] {
    TCart& line = shop.module().CartList->Cart[0];
    line.Unit_id = 2;
    line.Unit_qty = Currency::fromInt(12);
    line.Price = Currency::fromInt(120);
    line.TaxAmount = Currency::fromInt(18);
  });
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."}) << "nothing was booked short";
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->edGross->Text, "120");
  EXPECT_EQ(page->edTaxAmount->Text, "18");
  EXPECT_EQ(page->edNetCost->Text, "138");
  auto line = shop.s.s.db.conn().query("Select Unit_id, Unit_qty, Qty, Qty_out, Price, TaxAmount From Trans_b "
                                       "Where Trans_type = 9 And Trans_id = 1");
  ASSERT_EQ(line.rows.size(), 1u);
  EXPECT_EQ(line.rows[0][0].AsInteger(), 2);
  EXPECT_EQ(line.rows[0][1].AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(line.rows[0][2].AsCurrency(), Currency::fromInt(1));
  EXPECT_EQ(line.rows[0][3].AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(line.rows[0][4].AsCurrency(), Currency::fromInt(120));
  EXPECT_EQ(line.rows[0][5].AsCurrency(), Currency::fromInt(18));
  // The page's lines show the box with its net and tax.
  ASSERT_EQ(page->Lines->RecordCount(), 1);
  EXPECT_EQ(page->Lines->FieldByName("UnitNameE").AsString(), "Box");
  EXPECT_EQ(page->Lines->FieldByName("Qty").AsCurrency(), Currency::fromInt(1));
  EXPECT_EQ(page->Lines->FieldByName("Gross").AsCurrency(), Currency::fromInt(138));
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(12));
  EXPECT_EQ(shop.s.scalar("Select Net_cost From Trans_a").AsCurrency(), Currency::fromInt(138));
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderOn,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

class OrderMailTest : public Order {
 protected:
  void SetUp() override {
    Order::SetUp();
    TAppSetupDataRec& d = shop.setup();
    d.AllowMailSender = true;
    d.MailHost = "127.0.0.1";
    d.MailPort = server.port();
    d.MailSenderAdress = "shop@example.test";
    d.MailSenderPassword = "Mail-Pass-9";
    d.MailCC = "copy@example.test";
    d.MailBCC = "hidden@example.test";
    shop.stock(1, "P1", "5");
    add("P1", 1);
  }
  masterstest::FakeSmtpServer server{"Mail-Pass-9"};
};

TEST_F(OrderMailTest, TheCustomerGetsTheOrderNotice) {
  order();
  const auto got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].recipients,
            (std::vector<std::string>{"nour@example.test", "copy@example.test", "hidden@example.test"}));
  EXPECT_NE(got[0].data.find("Subject: Purchase Order\r\n"), std::string::npos);
  EXPECT_NE(got[0].data.find("Dear :\r\nThanks for choosing our website\r\nPurchase order released no :1\r\nThanks"),
            std::string::npos)
      << got[0].data;
  for (const std::string& m : shop.t().sent()) EXPECT_EQ(m.find("Mail-Pass-9"), std::string::npos);
}

TEST_F(OrderMailTest, NoMailWithoutAnAddressOrWithMailOff) {
  shop.s.exec("Update Customers Set EMail = '  ' Where Cust_id = 7");
  order();
  EXPECT_TRUE(server.messages().empty());
  shop.s.exec("Update Customers Set EMail = 'nour@example.test' Where Cust_id = 7");
  shop.setup().AllowMailSender = false;
  add("P1", 1);
  order();
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(count("Select Count(*) From Trans_a"), 2) << "both orders stand";
}

TEST_F(OrderMailTest, ARefusingServerLeavesTheOrderAndItsMessage) {
  shop.setup().MailSenderPassword = "wrong";
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."});
  EXPECT_TRUE(server.messages().empty());
  EXPECT_EQ(page->edInvoiceNo->Text, "1");
  EXPECT_EQ(count("Select Count(*) From Trans_a Where DeliveryStatus_id = 3"), 1);
}

TEST(OrderMailArabic, SubjectAndBodyInArabic) {
  Shop shop(settingstest::Engine::Sqlite, true);
  std::string subject, body;
  shop.t().run([&] {
    subject = webshop::OrderMailSubject();
    body = webshop::OrderMailBody(57);
  });
  EXPECT_EQ(subject, "طلب شراء");
  EXPECT_EQ(body, "عزيزى :\r\nشكرا لاختياركم موقعنا \r\nتم اصدار فاتورة شراء رقم :57\r\nوشكرا");
}

class ConcurrentOrders : public masterstest::BothEngines {};

TEST_P(ConcurrentOrders, TwoCustomersTakingTheLastUnitsNeverMakeStockNegative) {
  Shop shop(GetParam());
  if (!shop.available()) GTEST_SKIP();
  shop.items();
  shop.stock(1, "P1", "3");
  shop.customerRow(7, "Nour", "nour", true, true, true);
  shop.customerRow(8, "Sara", "sara", true, true, true);
  shop.customer(7, 1);
  auto other = shop.s.anotherBrowser();
  other->run([&] {
    TUniMainModule* m = UniMainModule();
    m->StockAdm = std::make_shared<TTStock>(*m->Conn);
    m->SetupData = std::make_shared<TAppSetupDataRec>();
    auto u = std::make_shared<TzSecUserInfo>();
    u->ISCustomer = true;
    u->User_ID = 8;
    u->Favourite_Store_id = 1;
    m->UserInfo = u;
  });
  auto cartOf3 = [] {
    TCart line;
    line.Store_id = 1;
    line.Item_id = "P1";
    line.Unit_id = line.MainUnit_id = 1;
    line.Unit_qty = Currency::fromInt(1);
    line.Qty = Currency::fromInt(3);
    line.Price = Currency::fromInt(10);
    SessionCartList()->Cart = {line};
  };
  shop.t().run(cartOf3);
  other->run(cartOf3);
  webshop::TPlacedOrder a, b;
  std::thread second([&] { other->run([&] { b = webshop::PlaceWebOrder(); }); });
  shop.t().run([&] { a = webshop::PlaceWebOrder(); });
  second.join();
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty_book) From Items_stock").AsCurrency(), Currency::fromInt(3))
      << "never more reserved than held";
  EXPECT_EQ(shop.s.scalar("Select Sum(Qty) From Trans_b Where Trans_type = 9").AsCurrency(), Currency::fromInt(3));
  EXPECT_EQ(a.netCost + b.netCost, Currency::fromInt(30));
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentOrders,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
