// The session's link: a connect that does not open makes no proxies and drops earlier
// ones, a reconnect replaces the proxies without keeping the old ones alive, settings
// without a protocol never connect; and the options screen's "Build connection" fills its
// three store lists from the main stock, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "LinkFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/GeneralOptions.h"
#include "frame/security/SecuritySession.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/ServerClasses.h"
#include "mainlink/SetupConnection.h"
#include "platform/ui/controls/ComboBox.h"

namespace {

using linktest::Branch;
using linktest::Engine;
using linktest::MainStock;

// Connects inside the session's run, where UniMainModule() is called throughout these tests, and
// carries the answer out through a captured flag that starts as false.
bool Connect(Branch& b) {
  bool ok = false;
  b.t().run([&] { ok = UniMainModule()->ConnectDataSnap(true); });
  return ok;
}

// Collects the shown texts in list order, so a comparison checks the order as well as the entries.
std::vector<std::string> Entries(const ui::ComboBox& c) {
  std::vector<std::string> out;
  for (const auto& i : c.Items) out.push_back(i.text);
  return out;
}

TEST(ConnectDataSnap, AStoppedMainStockMakesNoProxiesAndDropsTheEarlierOnes) {
  MainStock main;
  Branch b;
  b.storeLink(1, main.port(), 0, "127.0.0.1");
  ASSERT_TRUE(Connect(b));
  // Without a proxy at this point, the null checks at the end would prove nothing about dropping.
  ASSERT_TRUE(b.module().MethodAdminClient);
  main.stop();
  // Empties the messages so far, so that the single one counted below comes from the failed
  // connect.
  b.a.takeMessages();
  EXPECT_FALSE(Connect(b));
  const auto messages = b.a.takeMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Only the beginning is compared, because the reason after it comes from the failed connection.
  // The two blanks before "server" belong to the text.
  EXPECT_EQ(messages[0].rfind("Can't connect to  server due to the following error:\r\n", 0), 0u) << messages[0];
  TUniMainModule& m = b.module();
  // The link and its four proxies go together: after a failed connect none may remain for a caller
  // to use.
  EXPECT_FALSE(m.ConMain || m.UserSecurityClient || m.MethodAdminClient || m.StockClient || m.CashLedgerClient);
}

TEST(ConnectDataSnap, AReconnectReplacesTheProxiesAndFreesTheOldOnes) {
  MainStock main;
  Branch b;
  b.storeLink(1, main.port(), 0, "127.0.0.1");
  ASSERT_TRUE(Connect(b));
  // Weak pointers watch the old objects without keeping them alive. They expire only when the last
  // shared owner lets go, so a forgotten reference anywhere would show here.
  std::weak_ptr<TMethodAdminClient> oldProxy = b.module().MethodAdminClient;
  std::weak_ptr<TLinkConnection> oldLink = b.module().ConMain;
  ASSERT_TRUE(Connect(b));
  EXPECT_TRUE(oldProxy.expired());
  EXPECT_TRUE(oldLink.expired());
  // A real call through the new proxy shows that the replacement works and is not merely set.
  EXPECT_EQ(b.module().MethodAdminClient->GetVersion(), "3.0.23");
}

TEST(ConnectDataSnap, SettingsThatNameNoProtocolNeverConnect) {
  Branch b;
  struct Case {
    const char* what;
    // In the first case the HTTP port 8078 is set and still does not help: type 0, the local
    // machine, needs a TCP port.
    int type, tcp, http;
  } cases[] = {{"local machine without a TCP port", 0, 0, 8078},
               {"network without ports", 1, 0, 0},
               {"unknown kind", 3, 8077, 8078}};
  for (const Case& c : cases) {
    b.storeLink(c.type, c.tcp, c.http, "127.0.0.1");
    EXPECT_FALSE(Connect(b)) << c.what;
    EXPECT_FALSE(b.module().MethodAdminClient) << c.what;
    EXPECT_NE(b.t().lastDialog().text.find("\r\nThe connection settings name no protocol and port."), std::string::npos)
        << c.what << ": " << b.t().lastDialog().text;
  }
  // A stored value that is not a whole number counts as its default (TCP 8077 here).
  b.storeLink(0, 0, 0, "");
  // The third character is the letter O, not a zero, so the text is no number and the port becomes
  // 8077. The empty host stored above turns into LocalHost.
  b.ini().WriteString("MainstockConnection", "TCP", "8O77");
  // The result is ignored, since it depends on whether anything listens on that port of the
  // machine. Only the parameters built for the attempt are checked.
  Connect(b);
  EXPECT_EQ(b.module().ConMainParams, (std::vector<std::string>{"HostName=LocalHost", "CommunicationProtocol=tcp/ip",
                                                                "Port=8077"}));
}

class BuildConnection : public sectest::BothEngines {};

TEST_P(BuildConnection, FillsTheThreeStoreListsFromTheMainStock) {
  MainStock main(GetParam());
  Branch b(GetParam());
  b.t().run([] { ShowGeneralOptions(); });
  TGeneralOptions* options = b.a.form<TGeneralOptions>();
  ASSERT_NE(options, nullptr);
  b.t().change(*options, "cbLinktomainStock", "true");
  b.t().click(*options, "btnLinkmainstock");
  TSetupConnection* setup = b.a.form<TSetupConnection>();
  ASSERT_NE(setup, nullptr);
  b.t().change(*setup, "rrNetwork", "true");
  b.t().setText(*setup, "xTCP2", std::to_string(main.port()));
  b.t().setText(*setup, "xHost2", "127.0.0.1");
  b.t().setText(*setup, "xUserName", linktest::kBranchUser);
  b.t().setText(*setup, "xPassword", linktest::kBranchPassword);
  b.t().click(*setup, "btnOk");
  // Success is silent: no message, and the connection form is gone while the options form stays
  // open with its lists filled.
  EXPECT_TRUE(b.a.takeMessages().empty());
  EXPECT_EQ(b.a.form<TSetupConnection>(), nullptr);
  // Each entry is the store's number and name, and the three lists share no store.
  EXPECT_EQ(Entries(*options->cbServerStock_ID), (std::vector<std::string>{"1: Main store", "7: Old main store"}));
  EXPECT_EQ(Entries(*options->cbExpiryStock_ID), (std::vector<std::string>{"2: Expiry store"}));
  EXPECT_EQ(Entries(*options->cbClientStock_ID), (std::vector<std::string>{"5: North branch", "6: South branch"}));

  // Chosen and saved: the settings keep the numbers.
  b.t().change(*options, "cbServerStock_ID", "0");
  // The value sent is the position in the list, not the store number: position 0 here is "2:
  // Expiry store", so 2 is what gets saved.
  b.t().change(*options, "cbExpiryStock_ID", "0");
  b.t().change(*options, "cbClientStock_ID", "0");
  b.t().click(*options, "btnOk");
  EXPECT_TRUE(b.a.takeMessages().empty());
  EXPECT_EQ(b.module().SetupData->ServerStock_ID, 1);
  EXPECT_EQ(b.module().SetupData->ExpiryStock_ID, 2);
  EXPECT_EQ(b.module().SetupData->ClientStock_ID, 5);

  // Opened again, the screen reads the lists and shows the stored choices; building the
  // connection again keeps a choice whose store is still listed.
  b.t().run([] { ShowGeneralOptions(); });
  // The form is looked up anew, because the earlier pointer belongs to the screen that was
  // finished with btnOk.
  options = b.a.form<TGeneralOptions>();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->cbClientStock_ID->selectedKey(), "5");
  EXPECT_EQ(options->cbServerStock_ID->selectedKey(), "1");
  main.exec("Delete From Stores Where Store_id = 5");
  b.t().click(*options, "btnLinkmainstock");
  setup = b.a.form<TSetupConnection>();
  ASSERT_NE(setup, nullptr);
  // Nothing is typed this time: the connection details entered the first time are enough to
  // connect again.
  b.t().click(*setup, "btnOk");
  EXPECT_TRUE(b.a.takeMessages().empty());
  EXPECT_EQ(options->cbServerStock_ID->selectedKey(), "1");
  // Store 5 was deleted at the main stock, so its choice becomes empty and does not slide to store
  // 6, the only one left.
  EXPECT_EQ(options->cbClientStock_ID->selectedKey(), "");
  EXPECT_EQ(Entries(*options->cbClientStock_ID), (std::vector<std::string>{"6: South branch"}));
}

TEST_P(BuildConnection, AnArabicSessionListsTheArabicNames) {
  MainStock main(GetParam());
  Branch b(GetParam(), /*arabic=*/true);
  b.storeLink(1, main.port(), 0, "127.0.0.1");
  b.t().run([] { ShowGeneralOptions(); });
  TGeneralOptions* options = b.a.form<TGeneralOptions>();
  ASSERT_NE(options, nullptr);
  b.t().change(*options, "cbLinktomainStock", "true");
  std::string error;
  bool ok = false;
  // Loads the lists directly from the link stored above, without going through the connection
  // form.
  b.t().run([&] { ok = options->LoadMainStockLists(error); });
  ASSERT_TRUE(ok) << error;
  // The same store 2 that an English session lists as "Expiry store".
  EXPECT_EQ(Entries(*options->cbExpiryStock_ID), (std::vector<std::string>{"2: مستودع الصلاحية"}));
}

// Runs each BuildConnection test once per engine, with the engine's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, BuildConnection, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
