// A main stock that accepts the connection and never answers (a relay gone silent in front
// of a running one): every interactive call of the branch gives up within its limit with a
// message in the session's language and changes nothing; an upload under way is stopped by
// the box's Cancel without waiting for the whole-transfer limit; answered again, the same
// upload is taken once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/LinkError.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/LinkTransferBox.h"
#include "mainlink/MainStockConnect.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/ServerClasses.h"
#include "platform/ui/controls/Label.h"
#include "support/Patience.h"

namespace {

using linktest::Branch;
using linktest::MainStock;
using linktest::Relay;
using std::chrono::seconds;

constexpr const char* kStock =
    "Select Item_id, Batch_id, Qty_in, Qty_out From Items_stock Where Store_id = 5 Order By Item_id, Batch_id";
constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

// New connections give up an interactive call after a few seconds (2 on a quiet machine, as
// many more as this one needs) and a whole transfer after a minute, for the test's length.
struct ShortLimits {
  ShortLimits() {
    TLinkLimits l = saved;
    l.Connect = call;
    l.Call = call;
    l.Transfer = seconds(60);
    SetLinkLimits(l);
  }
  ~ShortLimits() { SetLinkLimits(saved); }
  const TLinkLimits saved = LinkLimits();
  const seconds call = std::chrono::duration_cast<seconds>(testlimits::Patient(seconds(2)));
  // How many seconds the words of a call given up name.
  std::string callSeconds() const { return std::to_string(call.count()); }
};

// A branch linked to the main stock through the relay, its link open. The link opens (a
// login the main stock takes its time to check on a loaded machine) under the usual limits;
// the session then goes on on a twin of it that gives up by the limits new connections take
// now, so only the calls to the silent main stock meet the short ones.
void LinkThrough(Branch& b, MainStock& main, Relay& relay) {
  linktest::LinkTo(b, main);
  b.storeLink(1, relay.port(), 0, "127.0.0.1");
  bool open = false;
  b.t().run([&] { open = UniMainModule()->ConnectDataSnap(true); });
  ASSERT_TRUE(open) << testing::PrintToString(b.a.takeMessages());
}

void GoOnUnderTheLimitsNow(Branch& b) {
  TUniMainModule& m = b.module();
  UseMainStockLink(m, m.ConMain->Twin(LinkLimits()));
}

class SilentMainStock : public sectest::BothEngines {};

TEST_P(SilentMainStock, InteractiveCallsGiveUpWithinTheirLimitAndAnUploadIsCancelled) {
  MainStock main(GetParam());
  Relay relay(main.port());
  Branch b(GetParam());
  ASSERT_NO_FATAL_FAILURE(LinkThrough(b, main, relay));
  ShortLimits limits;
  GoOnUnderTheLimitsNow(b);
  ui::testing::TestSession& t = b.t();
  main.holds({"P1"});
  b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
           "(5, 'P1', 0, 0, 10, 2)");

  // The main stock hangs while the upload is under way; the user presses the box's Cancel.
  std::string boxText;
  relay.silence([&] {
    ui::Form* box = t.session().formOfType(typeid(TLinkTransferBox));
    if (!box || box->closed()) return;
    auto* transfer = static_cast<TLinkTransferBox*>(box);
    boxText = transfer->lblWhat->Caption.en;
    if (transfer->OnCancel) transfer->OnCancel();
  });
  bool done = true;
  t.run([&] { UploadAllItemsStockData(false, [&](bool ok) { done = ok; }); });
  EXPECT_FALSE(done);
  EXPECT_EQ(boxText, "Uploading the store's whole stock to the main stock.\r\nThis may take up to 1 minutes; you may go "
                     "on working on other screens.");
  EXPECT_NE(b.module().LastLinkError.find("Cancelled. Nothing was changed here"), std::string::npos)
      << b.module().LastLinkError;
  EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), kLogRows), "7|0\n");

  // Every interactive call with the silent main stock: given up within its limit.
  struct Call {
    const char* what;
    std::function<bool(std::string&)> run;  // true when it went through; else the reason, or it shows it
  } calls[] = {
      {"the main stock's store lists",
       [](std::string& why) {
         std::vector<TMainStockStore> stores;
         return MainStockStores(stores, why);
       }},
      {"opening the link again", [](std::string&) { return UniMainModule()->ConnectDataSnap(true); }},
  };
  const std::string stores = linktest::RowsText(b.a.s.db.conn(), "Select Count(*) From Stores");
  for (const Call& c : calls) {
    bool went = true;
    std::string why;
    t.run([&] { went = c.run(why); });
    // A call that shows its failure itself; the words name the limit that ended it.
    if (const auto shown = b.a.takeMessages(); why.empty() && !shown.empty()) why = shown.back();
    EXPECT_FALSE(went) << c.what;
    EXPECT_NE(why.find("The main stock did not answer within " + limits.callSeconds() + " seconds. Nothing was changed."),
              std::string::npos)
        << c.what << ": " << why;
  }
  EXPECT_FALSE(b.module().ConMain) << "a link that did not open is not used";
  EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), "Select Count(*) From Stores"), stores);

  // An Arabic session is told in Arabic.
  Branch arabic(GetParam(), true);
  linktest::LinkTo(arabic, main);
  arabic.storeLink(1, relay.port(), 0, "127.0.0.1");
  bool open = true;
  arabic.t().run([&] { open = UniMainModule()->ConnectDataSnap(true); });
  EXPECT_FALSE(open);
  const auto shown = arabic.a.takeMessages();
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(shown.back().find("لم يرد المستودع الرئيسي خلال " + limits.callSeconds() + " ثانية. لم يتغير شيء."),
            std::string::npos)
      << shown.back();

  // A package sent that the main stock never answered may have been taken: the user is not
  // told that nothing changed.
  {
    TLinkLimits quick = LinkLimits();
    quick.Transfer = seconds(1);
    const std::vector<std::string> params = {"CommunicationProtocol=tcp/ip", "Port=" + std::to_string(relay.port()),
                                             "HostName=127.0.0.1"};
    auto link = std::make_shared<TLinkConnection>(params, TLinkLogin{linktest::kBranchUser, linktest::kBranchPassword},
                                                  std::string(), quick);
    try {
      TMethodAdminClient(link).UploadItemStockChanges(linktest::kBranchUser, 5, nullptr, 2, TLinkStream{"PK"});
      ADD_FAILURE() << "a silent main stock answered";
    } catch (const ELinkError& e) {
      EXPECT_EQ(std::string(e.what()), "The main stock did not answer within 1 seconds. Nothing was changed here; the "
                                       "main stock may have taken the package, and sending it again does not take it "
                                       "twice.");
    }
  }

  // Nothing reached the main stock; answered again, the upload is taken once.
  EXPECT_EQ(main.rows(kStock), "");
  EXPECT_EQ(main.rows(kLogRows), "");
  relay.resume();
  // Answered again, the upload runs under the usual limits: the short ones above only tell
  // how long a silent main stock is waited for, and a loaded machine can take longer than
  // them to answer a live one.
  SetLinkLimits(limits.saved);
  t.run([&] { UploadAllItemsStockData(false, [&](bool ok) { done = ok; }); });
  EXPECT_TRUE(done) << testing::PrintToString(b.a.takeMessages());
  EXPECT_EQ(main.rows(kStock), "P1|0|10|2\n");
  EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), kLogRows), "7|0\n7|-1\n");
  EXPECT_EQ(main.rows(kLogRows), "7|-1\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, SilentMainStock, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
