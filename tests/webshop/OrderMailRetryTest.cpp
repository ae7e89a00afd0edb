// An order mail that did not go is kept with the order and tried again: with the mail
// server down the order stands and its mail is recorded unsent with the reason; the delivery
// board lists it; a pass before it is due tries nothing; once the server is back the mail
// goes exactly once, also when two sessions run the pass at the same moment; and a server
// that never comes back is tried a bounded number of times.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "ShopFixture.h"
#include "foundation/session/UniMainModule.h"
#include "platform/db/Dataset.h"
#include "support/FakeSmtpServer.h"
#include "webshop/CartPayment.h"
#include "webshop/DeliveryBoard.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/OrderMailState.h"

namespace shoptest {
namespace {

class MailRetry : public masterstest::BothEngines {
 protected:
  MailRetry() : shop(GetParam()) {}
  void SetUp() override {
    if (!shop.available()) GTEST_SKIP();
    shop.items();
    shop.stock(1, "P1", "5");
    shop.customerRow(7, "Nour", "nour", true, true, true);
    shop.customer(7, 1);
    shop.module().CurStore_id = 1;
    TAppSetupDataRec& d = shop.setup();
    d.AllowMailSender = true;
    d.MailHost = "127.0.0.1";
    d.MailPort = server.port();
    d.MailSenderAdress = "shop@example.test";
    d.MailSenderPassword = "Mail-Pass-9";
    d.MailCC = "copy@example.test";
    d.MessageOrderE = "Thank you for your order.";
  }
  std::vector<std::string> order() {
    shop.t().run([] { ShowItemWebDetails("P1"); });
    auto* item = shop.s.form<TItemWebEdit>();
    EXPECT_NE(item, nullptr);
    if (!item) return {};
    shop.t().click(*item, "btnCart");
    shop.t().closeForm(*item);
    shop.s.takeMessages();
    shop.t().run([] { ShowCartPayment(); });
    auto* pay = shop.s.form<TCartPayment>();
    EXPECT_NE(pay, nullptr);
    if (!pay) return {};
    shop.t().click(*pay, "btnCart");
    return shop.s.takeMessages();
  }
  // "Sent|Tries|Failure" of booking 1's mail.
  std::string state() {
    auto r = shop.s.s.db.conn().query(
        "Select Sent, Tries, Failure From Order_Mail Where Store_id = 1 And Trans_type = 9 And Trans_id = 1");
    if (!r.ok || r.rows.empty()) return "none";
    return r.rows[0][0].AsString() + "|" + r.rows[0][1].AsString() + "|" + r.rows[0][2].AsString();
  }
  void pass() { shop.t().run([] { webshop::RetryOrderMails(); }); }
  // Time passes: every mail not sent is due.
  void due() { shop.s.exec("Update Order_Mail Set Next_try = 0"); }
  static std::string unreachable() { return std::to_string(static_cast<int>(sys::MailFailure::Unreachable)); }

  Shop shop;
  mailtest::FakeSmtpServer server{"Mail-Pass-9"};
};

TEST_P(MailRetry, AMailThatDidNotGoGoesExactlyOnceWhenTheServerIsBack) {
  server.down();
  const std::int64_t before = std::time(nullptr);
  EXPECT_EQ(order(), std::vector<std::string>{"Thank you for your order."}) << "the order stands as usual";
  EXPECT_EQ(shop.s.count("Select Count(*) From Trans_a Where Trans_type = 9"), 1);
  EXPECT_EQ(state(), "0|1|" + unreachable());
  EXPECT_GE(shop.s.scalar("Select Next_try From Order_Mail").AsInteger(), before + 120) << "tried again in 2 minutes";

  // The board lists it with the reason.
  shop.staff();
  auto* board = shop.s.open<TBookCustomersDeliveryList>("BookCustomersDeliveryList");
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->UnsentMail && board->UnsentMail->Active());
  EXPECT_EQ(masterstest::Column(*board->UnsentMail, "Trans_id"), std::vector<std::string>{"1"});
  EXPECT_EQ(masterstest::Column(*board->UnsentMail, "Mail_to"), std::vector<std::string>{"nour@example.test"});
  EXPECT_EQ(masterstest::Column(*board->UnsentMail, "MailState"),
            std::vector<std::string>{
                "Not sent after 1 tries; it will be tried again: The mail server could not be reached."});

  // Not due yet: nothing is tried.
  pass();
  EXPECT_EQ(state(), "0|1|" + unreachable());
  // Due while the server is still down: tried, still not sent.
  due();
  pass();
  EXPECT_EQ(state(), "0|2|" + unreachable());

  server.up();
  due();
  pass();
  pass();
  EXPECT_EQ(state(), "1|3|0");
  due();
  pass();
  ASSERT_EQ(server.messages().size(), 1u) << "once";
  const auto got = server.messages()[0];
  EXPECT_EQ(got.recipients, (std::vector<std::string>{"nour@example.test", "copy@example.test"}));
  EXPECT_NE(got.data.find("Purchase order released no :1\r\nPanadol: 1 Piece\r\nThanks"), std::string::npos)
      << got.data;

  // The board's minute: the list is empty now.
  shop.t().event(*board, "MailTimer", "timer");
  EXPECT_TRUE(masterstest::Column(*board->UnsentMail, "Trans_id").empty());
  EXPECT_EQ(server.messages().size(), 1u);
}

TEST_P(MailRetry, TwoSessionsRunningThePassAtOnceSendItOnce) {
  server.down();
  order();
  server.up();
  due();
  auto other = shop.s.anotherBrowser();
  other->run([&] {
    TUniMainModule* m = UniMainModule();
    m->SetupData = std::make_shared<TAppSetupDataRec>(shop.setup());
  });
  std::thread second([&] { other->run([] { webshop::RetryOrderMails(); }); });
  pass();
  second.join();
  EXPECT_EQ(server.messages().size(), 1u);
  EXPECT_EQ(state().substr(0, 1), "1");
}

TEST_P(MailRetry, AServerThatNeverComesBackIsTriedABoundedNumberOfTimes) {
  server.down();
  order();
  for (int i = 0; i < webshop::kOrderMailTries + 3; ++i) {
    due();
    pass();
  }
  EXPECT_EQ(state(), "0|" + std::to_string(webshop::kOrderMailTries) + "|" + unreachable());
  shop.staff();
  auto* board = shop.s.open<TBookCustomersDeliveryList>("BookCustomersDeliveryList");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(masterstest::Column(*board->UnsentMail, "MailState"),
            std::vector<std::string>{"Given up after 6 tries: The mail server could not be reached."});
  server.up();
  due();
  pass();
  EXPECT_TRUE(server.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, MailRetry,
                         ::testing::Values(settingstest::Engine::Sqlite, settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
