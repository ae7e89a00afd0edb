// Calls between two running installations, on SQLite and on PostgreSQL: the version and
// the store list are served; every other method is refused as not served and changes
// nothing; var and out values come back by ordinal; a call without the right user is
// refused; a login's token stands for it only while the user's password and account stay.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "LinkFixture.h"
#include "frame/login/LoginThrottle.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/SecuritySession.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/LinkError.h"
#include "mainlink/MainStockService.h"
#include "mainlink/ServedCall.h"
#include "mainlink/ServerClasses.h"
#include "support/Patience.h"

namespace {

using linktest::Branch;
using linktest::Engine;
using linktest::MainStock;

class LinkCalls : public sectest::BothEngines {};

// The branch's session connected to the main stock over the local network.
bool Connect(Branch& b, MainStock& m) {
  b.storeLink(1, m.port(), 0, "127.0.0.1");
  bool ok = false;
  b.t().run([&] { ok = UniMainModule()->ConnectDataSnap(true); });
  return ok;
}

TEST_P(LinkCalls, TheVersionAndTheStoresAnswer) {
  MainStock main(GetParam());
  Branch branch(GetParam());
  ASSERT_TRUE(Connect(branch, main)) << branch.t().lastDialog().text;
  TUniMainModule& m = branch.module();
  ASSERT_TRUE(m.UserSecurityClient && m.MethodAdminClient && m.StockClient && m.CashLedgerClient);
  EXPECT_EQ(m.ConMain->ServerVersion(), "3.0.23");

  main.exec("Update Settings Set Setting_value = '3.0.22' Where Setting_id = 1");
  EXPECT_EQ(m.MethodAdminClient->GetVersion(), "3.0.22");
  const std::vector<TMainStockStore> stores = m.MethodAdminClient->GetStoresList();
  ASSERT_EQ(stores.size(), 5u);
  EXPECT_EQ(stores[0].Store_id, 1);
  EXPECT_EQ(stores[0].Store_name, "المستودع الرئيسي");
  EXPECT_EQ(stores[0].Store_nameE, "Main store");
  EXPECT_TRUE(stores[0].Is_Main_store);
  EXPECT_FALSE(stores[0].Is_Expiry_store);
  EXPECT_TRUE(stores[1].Is_Expiry_store);
  EXPECT_FALSE(stores[2].Is_Main_store || stores[2].Is_Expiry_store);
  EXPECT_TRUE(stores[4].Is_Main_store) << "an older -1 flag is on";
}

TEST_P(LinkCalls, EveryOtherMethodIsRefusedAsNotServedAndChangesNothing) {
  MainStock main(GetParam());
  Branch branch(GetParam());
  ASSERT_TRUE(Connect(branch, main));
  TUniMainModule& m = branch.module();
  const std::string destroy = "Delete From Stores";
  struct Case {
    const char* method;
    std::function<void()> call;
  } cases[] = {
      {"TMethodAdmin.Exec", [&] { m.MethodAdminClient->Exec(destroy); }},
      {"TMethodAdmin.SetProviderSQLEncr", [&] { m.MethodAdminClient->SetProviderSQLEncr("AnvmJupoW44ce", destroy, ""); }},
      {"TMethodAdmin.DLookup", [&] { m.MethodAdminClient->DLookup("secUsers", "User_pass", "User_id=3"); }},
      {"TMethodAdmin.Get_Next_ID", [&] { m.MethodAdminClient->Get_Next_ID("Stores", "Store_id", ""); }},
      {"TMethodAdmin.DeleteRecord", [&] { m.MethodAdminClient->DeleteRecord("Stores", "1=1"); }},
      {"TMethodAdmin.RefreshProvider", [&] { m.MethodAdminClient->RefreshProvider("AnvmJupoW44ce"); }},
      {"TTStock.DoAddToStock",
       [&] { m.StockClient->DoAddToStock("5", "A1", 1, 20301231, 1, Currency::fromInt(1), Currency::fromInt(50), {}); }},
      {"TCashLedger.UpdateCustLedger",
       [&] {
         m.CashLedgerClient->UpdateCustLedger(Currency::fromInt(1), {}, 20240101, 0, Currency::fromInt(9), {}, false);
       }},
      {"TUserSecurity.UpdateAccountInfo", [&] { m.UserSecurityClient->UpdateAccountInfo(3, "x", "y"); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.method << " was answered";
    } catch (const ELinkError& e) {
      EXPECT_EQ(e.kind(), ELinkError::Kind::NotServed) << c.method;
      EXPECT_EQ(std::string(e.what()), std::string("The main stock does not serve this method: ") + c.method);
    }
  }
  EXPECT_EQ(main.count("Select Count(*) From Stores"), 5);
  EXPECT_EQ(main.count("Select Count(*) From Items_stock"), 0);
  EXPECT_EQ(main.count("Select Count(*) From Cust_ledger"), 0);
  EXPECT_EQ(main.count("Select Count(*) From secUsers Where User_name = 'x'"), 0);
  // The link still answers after the refusals.
  EXPECT_EQ(m.MethodAdminClient->GetStoresList().size(), 5u);
}

TEST_P(LinkCalls, VarAndOutValuesComeBackByOrdinal) {
  MainStock main(GetParam());
  // Methods a later part of the program will serve, answered here by the test.
  bool outsArrivedEmpty = true;
  main.service().Serve("TMethodAdmin.ItemTransfer_Import_Rec", [](TServedCall& c) {
    c.SetParam(1, c.String(1) + ",17");
    c.SetResult(c.String(0) == "<x/>" && c.String(2) == "4");
  });
  main.service().Serve("TTStock.GetItemData", [](TServedCall& c) {
    // Store, number, item, batch, expiry; then the three amounts, sent and sent back.
    c.SetParam(5, TServedCall::MoneyValue(c.Money(5) + Currency::parse("0.0001").value()));
    c.SetParam(6, TServedCall::MoneyValue(Currency::fromInt(c.SmallInt(0))));
    c.SetParam(7, TServedCall::MoneyValue(Currency::parse("-12.3456").value()));
  });
  main.service().Serve("TUserSecurity.GetAccountInfo", [&](TServedCall& c) {
    outsArrivedEmpty = c.IsNull(1) && c.IsNull(2);
    c.SetParam(1, "group of " + c.String(0));
  });
  main.service().Serve("TMethodAdmin.GetServerDateAndTime", [](TServedCall& c) {
    c.SetParam(0, 20240229);
    c.SetParam(1, 235959);
  });
  Branch branch(GetParam());
  ASSERT_TRUE(Connect(branch, main));
  TUniMainModule& m = branch.module();
  TLinkConnection& link = *m.ConMain;

  std::string ids = "3,9";
  EXPECT_TRUE(m.MethodAdminClient->ItemTransfer_Import_Rec("<x/>", ids, "4"));
  EXPECT_EQ(ids, "3,9,17");

  Currency stock = Currency::parse("7.5").value(), qty = Currency::fromInt(1), difference = Currency::fromInt(2);
  m.StockClient->GetItemData(42, 1, "A1", 0, 0, stock, qty, difference);
  EXPECT_EQ(stock, Currency::parse("7.5001").value());
  EXPECT_EQ(qty, Currency::fromInt(42));
  EXPECT_EQ(difference, Currency::parse("-12.3456").value());

  std::string group = "stale", screens = "stale";
  m.UserSecurityClient->GetAccountInfo("North", group, screens);
  EXPECT_TRUE(outsArrivedEmpty);
  EXPECT_EQ(group, "group of North");
  EXPECT_EQ(screens, "") << "an out text the server did not send back is empty";

  // The first call of a method makes and prepares its command; later calls reuse it.
  const int made = link.CommandsCreated();
  int date = 0, time = 0;
  m.MethodAdminClient->GetServerDateAndTime(date, time);
  EXPECT_EQ(link.CommandsCreated(), made + 1);
  date = time = 0;
  m.MethodAdminClient->GetServerDateAndTime(date, time);
  EXPECT_EQ(link.CommandsCreated(), made + 1);
  EXPECT_EQ(date, 20240229);
  EXPECT_EQ(time, 235959);
}

TEST_P(LinkCalls, ACallWithoutTheRightUserIsRefused) {
  MainStock main(GetParam());
  Branch branch(GetParam());
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    const char* reason;
  } cases[] = {
      {"wrong password", linktest::kBranchUser, "guess", "Incorrect user name or password."},
      {"unknown user", "Nobody", linktest::kBranchPassword, "Incorrect user name or password."},
      {"no user name", "", "", "Incorrect user name or password."},
      {"a group's name", "Admins", "", "Incorrect user name or password."},
      {"expired account", linktest::kExpiredUser, linktest::kExpiredPassword, "This account has expired."},
  };
  for (const Case& c : cases) {
    branch.storeLink(1, main.port(), 0, "127.0.0.1", "", c.user, c.password);
    bool ok = true;
    branch.t().run([&] { ok = UniMainModule()->ConnectDataSnap(true); });
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(branch.t().lastDialog().text,
              std::string("Can't connect to  server due to the following error:\r\n") + c.reason)
        << c.what;
    EXPECT_FALSE(branch.module().MethodAdminClient) << c.what;
  }
  // A call with no Authorization at all, and one with a token the main stock never gave.
  for (const std::string& authorization : {std::string(), std::string("Bearer 00ff")}) {
    web::RpcResponse r = main.service().Answer({"TMethodAdmin.GetStoresList", "{}", authorization, "127.0.0.1"});
    EXPECT_EQ(r.status, 401u) << authorization;
    EXPECT_EQ(r.body.find("Main store"), std::string::npos);
  }
}

TEST_P(LinkCalls, RepeatedFailuresFromOneAddressMakeItWait) {
  MainStock main(GetParam());
  Branch branch(GetParam());
  branch.storeLink(1, main.port(), 0, "127.0.0.1", "", linktest::kBranchUser, "guess");
  for (int i = 0; i < 5; ++i) branch.t().run([] { UniMainModule()->ConnectDataSnap(true); });
  // The link's wrong logins are the throttle's failures of that name from that address.
  EXPECT_EQ(LoginThrottle().Failures("127.0.0.1", linktest::kBranchUser), TLoginThrottle::kFreeFailures);
  // The wait after the fifth is one second, which a busy machine may spend before the next
  // call: three further failures, each after the wait before it, make it long enough to meet.
  const auto now = TLoginThrottle::Clock::now();
  for (int s : {2, 5, 10}) ASSERT_EQ(LoginThrottle().Begin("127.0.0.1", linktest::kBranchUser, now + std::chrono::seconds(s)), 0);
  // Even the right password now waits.
  EXPECT_FALSE(Connect(branch, main));
  EXPECT_NE(branch.t().lastDialog().text.find("Too many failed logins. Try again"), std::string::npos)
      << branch.t().lastDialog().text;
}

TEST_P(LinkCalls, ATokenStandsForTheLoginOnlyWhileTheUserStaysAsItWas) {
  MainStock main(GetParam());
  Branch branch(GetParam());
  ASSERT_TRUE(Connect(branch, main));
  TUniMainModule& m = branch.module();
  EXPECT_TRUE(m.ConMain->HasToken());
  EXPECT_EQ(m.MethodAdminClient->GetStoresList().size(), 5u);

  // A token that ran out: the link logs in again by itself.
  main.service().SetTokenLifetime(std::chrono::seconds(0));
  EXPECT_EQ(m.MethodAdminClient->GetVersion(), "3.0.23");
  main.service().SetTokenLifetime(std::chrono::minutes(10));
  EXPECT_EQ(m.MethodAdminClient->GetVersion(), "3.0.23");

  // The password changed at the main stock: the token dies, and so does the old password.
  main.exec("Update secUsers Set User_pass = ? Where User_id = 3", {HashPassword("changed-Pass-2")});
  try {
    m.MethodAdminClient->GetStoresList();
    ADD_FAILURE() << "the old login still answered";
  } catch (const ELinkError& e) {
    EXPECT_EQ(e.kind(), ELinkError::Kind::Refused);
    EXPECT_STREQ(e.what(), "Incorrect user name or password.");
  }
  // The account expired meanwhile: refused as expired.
  branch.storeLink(1, main.port(), 0, "127.0.0.1", "", linktest::kBranchUser, "changed-Pass-2");
  bool ok = false;
  branch.t().run([&] { ok = UniMainModule()->ConnectDataSnap(true); });
  ASSERT_TRUE(ok) << branch.t().lastDialog().text;
  main.exec("Update secUsers Set Expires = 1, Expire_date = 20200101 Where User_id = 3");
  try {
    m.MethodAdminClient->GetVersion();
    ADD_FAILURE() << "an expired account still answered";
  } catch (const ELinkError& e) {
    EXPECT_STREQ(e.what(), "This account has expired.");
  }
}

TEST_P(LinkCalls, RefusalsFollowTheBranchSessionsLanguage) {
  MainStock main(GetParam());
  Branch branch(GetParam(), /*arabic=*/true);
  ASSERT_TRUE(Connect(branch, main));
  std::string text;
  branch.t().run([&] {
    try {
      UniMainModule()->MethodAdminClient->Exec("Delete From Stores");
    } catch (const ELinkError& e) {
      text = e.what();
    }
  });
  EXPECT_EQ(text, "المستودع الرئيسي لا يقدم هذه العملية: TMethodAdmin.Exec");
}

// The limits of one connection: the whole call, the size of a reply, the size of a file.
TEST(LinkLimits, WhatGoesBeyondALimitIsCutOffWithTheReason) {
  // The slow call is answered only once the test is done with it: only its limit ends it.
  std::atomic<bool> answerSlowCall{false};
  MainStock main;
  main.service().Serve("TMethodAdmin.FreeFileList", [&](TServedCall& c) {
    testlimits::WaitUntil([&] { return answerSlowCall.load(); });
    c.SetResult(true);
  });
  const std::vector<std::string> params = {"CommunicationProtocol=tcp/ip", "Port=" + std::to_string(main.port()),
                                           "HostName=127.0.0.1"};
  TLinkLimits limits;
  limits.Call = std::chrono::milliseconds(300);
  limits.MaxReplyBytes = 200;
  limits.MaxStreamBytes = 10;
  auto link = std::make_shared<TLinkConnection>(params, TLinkLogin{linktest::kBranchUser, linktest::kBranchPassword},
                                                std::string(), limits);
  // The other cases on a link with room for its calls.
  limits.Call = testlimits::Patient(std::chrono::seconds(20));
  auto roomy = std::make_shared<TLinkConnection>(params, TLinkLogin{linktest::kBranchUser, linktest::kBranchPassword},
                                                 std::string(), limits);
  roomy->Open();
  TMethodAdminClient proxy(roomy);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* reason;
  } cases[] = {
      {"a reply larger than allowed", [&] { proxy.GetStoresList(); }, "The server's reply is larger than 200 bytes."},
      {"a file larger than the link carries",
       [&] { proxy.UploadAllItemStock("North", 5, nullptr, 3, TLinkStream{std::string(11, 'x')}); },
       "The file is larger than the 10 bytes the link carries."},
      {"a call that takes too long", [&] { TMethodAdminClient(link).FreeFileList(1); },
       "The main stock did not answer within 1 seconds. Nothing was changed."},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " went through";
    } catch (const ELinkError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
  }
  answerSlowCall = true;
}

TEST(LinkLimits, AMainStockThatAcceptsButNeverAnswersIsGivenUpWithinSeconds) {
  // A port whose connections the system accepts and nobody ever reads or answers.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(silent, 8), 0);
  socklen_t len = sizeof addr;
  getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::vector<std::string> params = {"CommunicationProtocol=tcp/ip", "Port=" + std::to_string(ntohs(addr.sin_port)),
                                           "HostName=127.0.0.1"};
  TLinkLimits limits;
  EXPECT_LE(limits.Call, std::chrono::seconds(15)) << "an interactive call waits seconds, not minutes";
  EXPECT_GE(limits.Transfer, std::chrono::minutes(1)) << "a whole package has minutes";
  EXPECT_TRUE(IsTransferMethod("TMethodAdmin.Download_Items_Data"));
  EXPECT_FALSE(IsTransferMethod("TMethodAdmin.GetVersion"));
  limits.Call = std::chrono::seconds(2);
  TLinkConnection link(params, TLinkLogin{linktest::kBranchUser, linktest::kBranchPassword}, std::string(), limits);
  // Given up by the call's own limit, which its words name.
  try {
    link.Open();
    ADD_FAILURE() << "a silent main stock connected";
  } catch (const ELinkError& e) {
    EXPECT_EQ(std::string(e.what()), "The main stock did not answer within 2 seconds. Nothing was changed.");
  }
  EXPECT_FALSE(link.Connected());
  close(silent);
}

INSTANTIATE_TEST_SUITE_P(Engines, LinkCalls, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
