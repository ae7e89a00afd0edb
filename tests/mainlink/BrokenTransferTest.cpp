// A transfer broken by the network or by a main stock that dies while answering says, in
// the session's language, what happened and what it means for the data, never the network
// library's words: a download cut mid-answer changed nothing; an upload whose answer was cut
// may have been taken, and sending it again is safe; a main stock that cannot be reached
// took nothing. Each leaves a failed row and nothing half applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkFixture.h"
#include "foundation/settings/AppSetupData.h"
#include "mainlink/LinkOperations.h"

namespace {

using linktest::Branch;
using linktest::MainStock;
using linktest::Relay;

constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

struct Case {
  const char* what;
  bool arabic;
  bool upload;
  std::string expected;  // the box's whole text
};

// The library's own words that must never reach the user.
const char* const kLibraryWords[] = {"Empty reply", "transfer closed", "bytes remaining", "Failed to connect",
                                     "Connection refused", "Recv failure", "curl"};

class BrokenTransfer : public sectest::BothEngines {};

TEST_P(BrokenTransfer, ACutAnswerIsToldInTheSessionsLanguageWithWhatItMeansForTheData) {
  MainStock main(GetParam());
  if (!main.available()) GTEST_SKIP();
  main.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
  main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P1', 'بانادول', 'Panadol', 1)");
  Relay relay(main.port());
  const Case cases[] = {
      {"a download cut mid-answer", false, false,
       "The operation with the main stock failed. The main stock stopped answering during the transfer. Nothing was changed."},
      {"an upload whose answer was cut", false, true,
       "The operation with the main stock failed. The main stock stopped answering during the transfer. Nothing was changed here; the main stock "
       "may have taken the package, and sending it again does not take it twice."},
      {"a download cut mid-answer, in Arabic", true, false,
       "تعذرت العملية مع المستودع الرئيسي. توقف المستودع الرئيسي عن الرد أثناء النقل. لم يتغير شيء."},
      {"an upload whose answer was cut, in Arabic", true, true,
       "تعذرت العملية مع المستودع الرئيسي. توقف المستودع الرئيسي عن الرد أثناء النقل. لم يتغير شيء هنا؛ ربما استلم المستودع الرئيسي "
       "الحزمة، وإعادة إرسالها لا تكررها عنده."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Branch b(GetParam(), c.arabic);
    linktest::LinkTo(b, main);
    b.storeLink(1, relay.port(), 0, "127.0.0.1");
    b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) Values "
             "(5, 'P1', 0, 0, 10, 2)");
    relay.wholeAnswers();
    bool open = false;
    b.t().run([&] { open = UniMainModule()->ConnectDataSnap(true); });
    ASSERT_TRUE(open) << testing::PrintToString(b.a.takeMessages());
    b.a.takeMessages();

    relay.cutAnswers(10);
    // Done never hears of a failure the box told: the command ends there.
    bool done = false;
    b.t().run([&] {
      if (c.upload)
        UploadAllItemsStockData(false, [&](bool ok) { done = ok; });
      else
        DownloadAllItemsData(false, [&](bool ok) { done = ok; });
    });
    const auto shown = b.a.takeMessages();
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    EXPECT_EQ(shown[0], c.expected);
    for (const char* words : kLibraryWords) EXPECT_EQ(shown[0].find(words), std::string::npos) << words;
    EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), kLogRows), c.upload ? "7|0\n" : "4|0\n");
    EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), "Select Count(*) From Items"), "0\n") << "nothing half applied";

    // Answered whole again, the same command goes through once.
    relay.wholeAnswers();
    b.t().run([&] {
      if (c.upload)
        UploadAllItemsStockData(false, [&](bool ok) { done = ok; });
      else
        DownloadAllItemsData(false, [&](bool ok) { done = ok; });
    });
    EXPECT_TRUE(done) << testing::PrintToString(b.a.takeMessages());
  }
  EXPECT_EQ(main.rows("Select Item_id, Qty_in, Qty_out From Items_stock Where Store_id = 5"), "P1|10|2\n");
}

TEST_P(BrokenTransfer, AMainStockThatCannotBeReachedTookNothing) {
  for (const bool arabic : {false, true}) {
    MainStock main(GetParam());
    if (!main.available()) GTEST_SKIP();
    Branch b(GetParam(), arabic);
    linktest::LinkTo(b, main);
    bool open = false;
    b.t().run([&] { open = UniMainModule()->ConnectDataSnap(true); });
    ASSERT_TRUE(open);
    b.a.exec("Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in) Values (5, 'P1', 0, 0, 10)");
    const std::string where = "127.0.0.1:" + std::to_string(main.port());
    main.stop();
    b.t().run([&] { UploadAllItemsStockData(false, {}); });
    const auto shown = b.a.takeMessages();
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
    EXPECT_EQ(shown[0], arabic ? "تعذرت العملية مع المستودع الرئيسي. تعذر الوصول إلى المستودع الرئيسي على " + where +
                                     ": لم يرسل شيء ولم يتغير شيء، ويمكن المحاولة مرة أخرى."
                               : "The operation with the main stock failed. The main stock could not be reached at " + where +
                                     ": nothing was sent and nothing was changed; you may try again.");
    EXPECT_EQ(linktest::RowsText(b.a.s.db.conn(), kLogRows), "7|0\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BrokenTransfer, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
