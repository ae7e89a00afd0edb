// A big data-collector file read into a stocktaking: the browser hears of the import a few
// times a second, never once per line, and the import ends with its counts on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "DocumentSession.h"
#include "platform/ui/controls/Label.h"
#include "stock/StockTaking.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class CollectorImportProgress : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    seed->item("B", "Bandage");
    seed->unit("B", 1, "1", "1", "2");
    seed->stockRow(1, "A", 0, 0, "30", "0");
    seed->stockRow(1, "B", 0, 0, "40", "0");
    one = std::make_unique<DocSession>(*database);
    logDir = std::filesystem::temp_directory_path() /
             ("kestrum-collector-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(logDir);
    TStockTaking::SetCollectorLogFolder(logDir.string());
    books.Start(*seed);
  }
  void TearDown() override {
    books.Check();
    one.reset();
    seed.reset();
    database.reset();
    std::filesystem::remove_all(logDir);
  }

  BooksKept books;
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  std::filesystem::path logDir;
};

TEST_P(CollectorImportProgress, ABigFileEndsWithItsCountsShownAndFewProgressUpdates) {
  TStockTaking* f = one->open<TStockTaking>(true);
  ASSERT_NE(f, nullptr);
  one->event([&] {
    db::Dataset& h = f->Header();
    if (!h.IsEditing()) h.Edit();
    h.FieldByName("Trans_date").setAsInteger(20260115);
    h.Post();
  });
  const int id = f->CurrentKey().Trans_id;
  ASSERT_GT(id, 0);
  // 20,000 lines in fours: A counted 1, B counted 2, B without a quantity (rejected, not
  // logged), an unknown code (rejected and logged).
  const int lines = 20000;
  std::string text;
  for (int i = 0; i < lines; ++i) text += i % 4 == 0 ? "A,1\n" : i % 4 == 1 ? "B,2\n" : i % 4 == 2 ? "B,\n" : "ZZZ,1\n";
  const std::size_t progressBefore = one->t->ops("progress").size();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(one->event([&] { f->ImportText(text); })) << one->lastMessage();
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count() + 1;

  // Read 20,000 lines; rejected 5,000 without a quantity + 5,000 unknown = 10,000.
  EXPECT_EQ(f->ImportRead(), 20000);
  EXPECT_EQ(f->ImportRejected(), 10000);
  auto& counts = one->t->comp<ui::Label>(*f, "lblImport");
  EXPECT_EQ(counts.Caption.en, "Read 20000, rejected 10000");
  EXPECT_EQ(counts.Caption.ar, "تمت قراءة 20000، مرفوض 10000");
  // The reply of the import's event carries them to the browser.
  ASSERT_FALSE(one->t->sent().empty());
  EXPECT_NE(one->t->sent().back().find("Read 20000, rejected 10000"), std::string::npos);

  // A few updates a second while it ran (4 a second at most, with the first, the last and
  // the closing), however many lines there were.
  const auto progress = one->t->ops("progress");
  const std::size_t sent = progress.size() - progressBefore;
  EXPECT_LE(sent, static_cast<std::size_t>(4 * seconds + 3)) << seconds << " s";
  ASSERT_GE(sent, 2u);
  // Each line read, then written: the bar's end is twice the lines.
  EXPECT_NE(progress[progress.size() - 2].find("\"pos\":40000"), std::string::npos) << progress[progress.size() - 2];
  EXPECT_NE(progress.back().find("\"done\":true"), std::string::npos);

  // 5,000 lines of A counted 1 = 5,000; 5,000 lines of B counted 2 = 10,000.
  EXPECT_EQ(one->scalar("SELECT SUM(Qty) FROM Stock_b WHERE Trans_id = ? AND Item_id = 'A'", {id}).AsCurrency(),
            C("5000"));
  EXPECT_EQ(one->scalar("SELECT SUM(Qty) FROM Stock_b WHERE Trans_id = ? AND Item_id = 'B'", {id}).AsCurrency(),
            C("10000"));
  std::ifstream log(logDir / ("1_" + std::to_string(id) + ".Tx11t"));
  int logged = 0;
  for (std::string line; std::getline(log, line);) logged += line == "Barcode:ZZZ,StrLine:ZZZ,1\r";
  EXPECT_EQ(logged, 5000);
}

INSTANTIATE_TEST_SUITE_P(Engines, CollectorImportProgress, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace docstest
