// The server sends a failed order mail when its retry is due, with nobody working: three
// orders placed while the mail server was down leave three unsent mails; the mail server is
// mended and no session does anything more; the server's mail pump sends each of them once,
// not before its retry was due, and never again. A pump whose pass fails goes on and
// stops cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <ctime>
#include <map>
#include <thread>

#include "ShopFixture.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/ExpectBooksBalance.h"
#include "support/FakeSmtpServer.h"
#include "webshop/CartPayment.h"
#include "webshop/ItemWebEdit.h"
#include "webshop/OrderMailPump.h"
#include "webshop/OrderMailState.h"
#include "support/Patience.h"

namespace shoptest {
namespace {

using namespace std::chrono_literals;

class MailPump : public masterstest::BothEngines {
 protected:
  MailPump() : shop(GetParam()) {}
  void SetUp() override {
    if (!shop.available()) GTEST_SKIP();
    webshop::SetOrderMailFirstRetry(2);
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
    d.MessageOrderE = "Thank you for your order.";
    // The pump reads the mail settings from the database, as the options screen saves them.
    ASSERT_TRUE(SaveSetupData(shop.s.s.db.conn(), d, 2, 0).ok);
  }
  void TearDown() override { webshop::SetOrderMailFirstRetry(0); }
  void order() {
    shop.t().run([] { ShowItemWebDetails("P1"); });
    auto* item = shop.s.form<TItemWebEdit>();
    ASSERT_NE(item, nullptr);
    shop.t().click(*item, "btnCart");
    shop.t().closeForm(*item);
    shop.s.takeMessages();
    shop.t().run([] { ShowCartPayment(); });
    auto* pay = shop.s.form<TCartPayment>();
    ASSERT_NE(pay, nullptr);
    shop.t().click(*pay, "btnCart");
    EXPECT_EQ(shop.s.takeMessages(), std::vector<std::string>{"Thank you for your order."});
    shop.t().closeForm(*pay);
  }
  int unsent() { return shop.s.count("Select Count(*) From Order_Mail Where Sent = 0"); }

  Shop shop;
  mailtest::FakeSmtpServer server{"Mail-Pass-9"};
};

TEST_P(MailPump, EachFailedMailGoesOnceWhenDueWithNobodyWorking) {
  const books::Baseline seeded = books::TakeBaseline(shop.s.s.db.conn());
  server.down();
  for (int i = 0; i < 3; ++i) order();
  ASSERT_EQ(shop.s.count("Select Count(*) From Trans_a Where Trans_type = 9"), 3);
  ASSERT_EQ(unsent(), 3);
  EXPECT_EQ(shop.s.count("Select Count(*) From Order_Mail Where Tries = 1 And Failure <> 0"), 3);
  // When each may be tried again: two seconds after its failure.
  std::map<int, std::int64_t> due;
  auto r = shop.s.s.db.conn().query("Select Trans_id, Next_try From Order_Mail");
  for (const auto& row : r.rows) due[static_cast<int>(row[0].AsInteger())] = row[1].AsInteger();
  ASSERT_EQ(due.size(), 3u);

  server.up();
  // From here no session does anything: only the server's pump.
  webshop::TOrderMailPump pump([this] { return shop.s.s.db.openAnother(); }, 50ms);
  pump.start();
  testlimits::WaitUntil([&] { return unsent() == 0; }, 20s);
  ASSERT_EQ(unsent(), 0) << "the mails went without a click";
  // Several more passes: nothing goes twice.
  std::this_thread::sleep_for(300ms);
  pump.stop();

  const auto got = server.messages();
  ASSERT_EQ(got.size(), 3u) << "each once";
  std::map<std::string, int> subjects;
  for (const auto& m : got) {
    EXPECT_EQ(m.recipients, std::vector<std::string>{"nour@example.test"});
    for (const char* number : {"no :1\r\n", "no :2\r\n", "no :3\r\n"})
      if (m.data.find(number) != std::string::npos) ++subjects[number];
  }
  EXPECT_EQ(subjects, (std::map<std::string, int>{{"no :1\r\n", 1}, {"no :2\r\n", 1}, {"no :3\r\n", 1}}));
  // Each went at its second try, claimed no earlier than its retry was due (a claim sets the
  // next try a lease after the moment it took the mail).
  r = shop.s.s.db.conn().query("Select Trans_id, Tries, Failure, Next_try From Order_Mail Order By Trans_id");
  ASSERT_EQ(r.rows.size(), 3u);
  for (const auto& row : r.rows) {
    const int number = static_cast<int>(row[0].AsInteger());
    SCOPED_TRACE(number);
    EXPECT_EQ(row[1].AsInteger(), 2);
    EXPECT_EQ(row[2].AsInteger(), 0);
    EXPECT_GE(row[3].AsInteger() - webshop::kOrderMailLeaseSeconds, due[number]);
  }
  ExpectBooksBalance(shop.s.s.db.conn(), &seeded);
}

TEST_P(MailPump, APumpWithoutADatabaseOrWhosePassFailsGoesOnAndStops) {
  // No database configured yet, then one whose opening throws: each pass fails alone, the
  // next one looks again, and the process goes on.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "none");
    std::atomic<int> asked{0};
    webshop::TOrderMailPump pump(
        [&asked, throws]() -> std::unique_ptr<db::Connection> {
          ++asked;
          if (throws) throw std::runtime_error("the settings file is locked");
          return nullptr;
        },
        10ms);
    pump.start();
    testlimits::WaitUntil([&] { return asked >= 3; }, 10s);
    pump.stop();
    pump.stop();  // stopping twice is harmless
    EXPECT_GE(asked.load(), 3) << "it keeps looking for the database";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, MailPump, ::testing::Values(settingstest::Engine::Sqlite,
                                                              settingstest::Engine::Postgres),
                         masterstest::EngineName);

}  // namespace
}  // namespace shoptest
