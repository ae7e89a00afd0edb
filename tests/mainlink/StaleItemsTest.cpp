// An items data package that reaches the branch late (an old package file, an answer of the
// main stock that arrives after a newer one) never sets newer prices and names back: it says
// where the main stock's items stood, and the branch refuses one older than what it holds, in
// the session's language, with nothing changed and its item position kept; the next update
// then brings the newest figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "LinkFixture.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockService.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/ServedCall.h"

namespace {

namespace fs = std::filesystem;
using linktest::Branch;
using linktest::MainStock;

constexpr const char* kItem =
    "Select i.Name_e, u.Price From Items i Join Items_units u On u.Item_id = i.Item_id Where i.Item_id = 'P1'";
constexpr const char* kPosition =
    "Select Option_data From Options Where Option_name = 'Items_Log_P_ID' And User_id = -1";
constexpr const char* kLogRows = "Select Operation_Id, Operation_Status From Operation_Log Order By P_Id";

struct Linked {
  Linked(sectest::Engine e, bool arabic) : main(e), b(e, arabic) { linktest::LinkTo(b, main); }
  bool command(void (*cmd)(bool, TLinkDone)) { return linktest::RunLinkCommand(b, cmd); }
  // "Download all items data" from a package file the user uploads.
  std::optional<bool> fromFile(const fs::path& file) { return linktest::ItemsDataFromFile(b, file.string()); }
  std::string rows(const std::string& sql) { return linktest::RowsText(b.a.s.db.conn(), sql); }
  long long mainPosition() { return main.scalar("Select Max(Seq_Id) From Items_Log").AsInteger(); }
  MainStock main;
  Branch b;
};

class StaleItems : public sectest::BothEngines {};

TEST_P(StaleItems, AnOlderItemsPackageFromAFileOrTheMainStockIsRefusedAndTheNextUpdateBringsTheNewest) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    Linked l(GetParam(), arabic);
    if (!l.main.available()) GTEST_SKIP();
    l.main.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (1, 'علبة', 'Box')");
    l.main.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('P1', 'بانادول', 'Panadol', 1)");
    l.main.exec("Insert Into Items_units (Item_id, Unit_id, Qty, Price) Values ('P1', 1, 1, 12)");

    // The package file of today, and the main stock's answer of today, kept for later.
    bool done = false;
    l.b.t().run([&] { ExportAllItemsDataFile([&](bool ok) { done = ok; }); });
    l.b.a.takeMessages();
    fs::path oldFile;
    for (const auto& e : fs::directory_iterator(l.b.t().session().filesDir()))
      if (e.path().extension() == ".Zip") oldFile = e.path();
    ASSERT_FALSE(oldFile.empty());
    const long long made = l.mainPosition();
    ASSERT_GT(made, 0);
    std::string oldAnswer;
    l.b.t().run([&] {
      int index = 0;
      oldAnswer = l.b.module().MethodAdminClient->Download_Items_Data(linktest::kBranchUser, 5, 2, index).Data;
    });
    ASSERT_FALSE(oldAnswer.empty());

    // The main stock renames P1 and raises its price; the branch takes the new figures.
    l.main.exec("Update Items Set Name_e = 'Panadol Extra' Where Item_id = 'P1'");
    l.main.exec("Update Items_units Set Price = 13 Where Item_id = 'P1'");
    ASSERT_TRUE(l.command(DownloadAllItemsData));
    ASSERT_EQ(l.rows(kItem), "Panadol Extra|13\n");
    const long long held = l.mainPosition();
    ASSERT_GT(held, made);
    ASSERT_EQ(l.rows(kPosition), std::to_string(held) + "\n");

    const std::string m = std::to_string(made), h = std::to_string(held);
    const std::string refusal =
        arabic ? "حزمة بيانات الأصناف هذه أقدم من بيانات الأصناف الموجودة هنا (أعدت عند التغيير " + m +
                     "، والموجود حتى التغيير " + h +
                     ")، فرفضت ولم يتغير شيء. نزل بيانات الأصناف من المستودع الرئيسي من جديد إن لزم."
               : "This items data package is older than the items data held here (made at change " + m +
                     ", held up to change " + h +
                     "), so it was refused and nothing was changed. Download the items data from the main stock "
                     "again if needed.";

    // The old file.
    EXPECT_EQ(l.fromFile(oldFile), std::optional<bool>(false));
    EXPECT_EQ(l.b.module().LastLinkError, refusal);
    EXPECT_EQ(l.rows(kItem), "Panadol Extra|13\n");
    EXPECT_EQ(l.rows(kPosition), h + "\n");

    // The main stock's old answer arriving late.
    l.main.service().Serve("TMethodAdmin.Download_Items_Data", [oldAnswer, made](TServedCall& call) {
      call.SetParam(3, made);
      call.SetResult(TServedCall::StreamValue(oldAnswer));
    });
    EXPECT_FALSE(l.command(DownloadAllItemsData));
    EXPECT_EQ(l.b.module().LastLinkError, refusal);
    EXPECT_EQ(l.rows(kItem), "Panadol Extra|13\n");
    EXPECT_EQ(l.rows(kPosition), h + "\n");

    // The next change at the main stock arrives with the next update, on top of the newest.
    l.main.exec("Update Items_units Set Price = 14 Where Item_id = 'P1'");
    ASSERT_TRUE(l.command(DownloadItemsDataChanges)) << l.b.module().LastLinkError;
    EXPECT_EQ(l.rows(kItem), "Panadol Extra|14\n");
    EXPECT_EQ(l.rows(kPosition), std::to_string(l.mainPosition()) + "\n");
    // Taken, refused twice, then the update taken.
    EXPECT_EQ(l.rows(kLogRows), "4|-1\n4|0\n4|0\n5|-1\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, StaleItems, testing::Values(sectest::Engine::Sqlite, sectest::Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
