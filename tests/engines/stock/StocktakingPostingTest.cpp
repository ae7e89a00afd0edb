// Posting a stocktaking sheet as an adjustment document, a slice of items at a time.
#include <chrono>

#include "DocumentPosting.h"
#include "StockTestBase.h"
#include "platform/db/LongTask.h"
#include "platform/ui/Abort.h"
#include "support/ExpectBooksBalance.h"
#include "support/SaveBesideTask.h"

namespace stocktest {
namespace {

class StocktakingPosting : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
    s->item("C", "Cotton");
    ASSERT_TRUE(PostDocument(*s, {1, 1, 1, 20240202, {{"A", 4, C("10"), {}}, {"C", 0, C("5"), {}}}}));
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (2, 3, 40, 20240101)");
    s->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 8, 20240320)");
    books.Start(*s);
  }
  void TearDown() override {
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
    books.Check();
  }
  // A counted line: qty units of factor, of a batch whose book quantity was book. The
  // stored Difference is left stale on purpose: the posting works from the counts.
  BooksKept books;
  // The adjustment's lines as "row item in out|...".
  std::string adjustmentLines() {
    std::string out;
    const auto r = s->conn().query(
        "SELECT Row_id, Item_id, Qty_in, Qty_out FROM Trans_b WHERE Trans_type = 3 AND Trans_id = 41 ORDER BY Row_id");
    for (const auto& l : r.rows)
      out += l[0].AsString() + " " + l[1].AsString() + " " + l[2].AsCurrency().toString() + " " +
             l[3].AsCurrency().toString() + "|";
    return out;
  }
  std::pair<int, int> sheetState() {
    const auto r = s->conn().query("SELECT Posted, V_Serial_id FROM Stock_a WHERE Store_id = 1 AND Trans_id = 8");
    return {static_cast<int>(r.rows[0][0].AsInteger()), static_cast<int>(r.rows[0][1].AsInteger())};
  }
  void count(const char* item, int batch, int unit, const char* factor, const char* qty, const char* book) {
    s->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
            "Difference, cost, Price) VALUES (1, 8, ?, ?, 0, ?, ?, ?, ?, 99, 2, 3)",
            {std::string(item), batch, unit, C(factor), C(qty), C(book)});
  }
};

TEST_P(StocktakingPosting, ShortageSurplusAndNothing) {
  count("A", 4, 1, "1", "1", "10");
  count("A", 4, 2, "2", "3", "10");  // the same batch counted in a second unit: 7 in all, posted once
  count("B", 7, 1, "1", "2", "0");   // surplus of a batch that has no row yet
  count("C", 0, 1, "1", "5", "5");
  const int number = stock().AdaptStocktaking(1, 8, 5, 20240320);
  EXPECT_EQ(number, 41) << "adjustment numbers run over all stores";
  EXPECT_EQ(s->row(1, "A", 4), (StockRow{C("10"), C("3"), C("0")}));
  EXPECT_EQ(s->row(1, "B", 7), (StockRow{C("2"), C("0"), C("0")}));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202402, C("0"), C("10"), C("0"), C("10")},
                                                           {202403, C("10"), C("0"), C("3"), C("7")}}));
  const auto lines = s->conn().query(
      "SELECT Row_id, Item_id, Trans_date, Unit_qty, Qty_in, Qty_out FROM Trans_b WHERE Trans_type = 3 ORDER BY Row_id");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.rows[0][1].AsString(), "A");
  EXPECT_EQ(lines.rows[0][5].AsCurrency(), C("3"));
  EXPECT_EQ(lines.rows[1][1].AsString(), "B");
  EXPECT_EQ(lines.rows[1][4].AsCurrency(), C("2"));
  EXPECT_EQ(lines.rows[0][2].AsInteger(), 20240320) << "the document is dated like its ledger month";
  const auto sheet = s->conn().query("SELECT Posted, V_Serial_id, V_Trans_type, V_Store_id FROM Stock_a");
  EXPECT_EQ(sheet.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(sheet.rows[0][1].AsInteger(), 41);
  EXPECT_EQ(s->conn().query("SELECT Trans_date FROM Trans_a WHERE Trans_id = 41").scalar().AsInteger(), 20240320);
  // A rebuild from the lines finds the same stock and ledger.
  const std::string after = StockAndLedger(*s);
  ASSERT_TRUE(stock().RecalcItemsStock(false)) << stock().ErrorMsg;
  EXPECT_EQ(StockAndLedger(*s), after);
  // Posting it again would count it twice.
  EXPECT_THROW(stock().AdaptStocktaking(1, 8, 5, 20240320), ui::Abort);
  EXPECT_NE(stock().ErrorMsg.find("already posted"), std::string::npos);
  EXPECT_EQ(StockAndLedger(*s), after);
}

TEST_P(StocktakingPosting, ShortageLargerThanTheBatchPostsNothing) {
  count("B", 7, 1, "1", "2", "0");
  count("A", 4, 1, "1", "0", "11");
  const std::string before = s->everything();
  EXPECT_THROW(stock().AdaptStocktaking(1, 8, 5, 20240320), ui::Abort);
  EXPECT_EQ(stock().ErrorMsg.rfind("[OuTfrxomStock]\r\nBalance of item (A - Aspirin ) is (10)", 0), 0u)
      << stock().ErrorMsg;
  EXPECT_EQ(s->everything(), before);
  EXPECT_EQ(s->conn().query("SELECT Posted FROM Stock_a").scalar().AsInteger(), 0);
  EXPECT_EQ(s->conn().query("SELECT 1 FROM Trans_a WHERE Trans_type = 3 AND Store_id = 1").size(), 0u);
}

TEST_P(StocktakingPosting, SheetWithoutDifferencesStillPosts) {
  count("C", 0, 1, "1", "5", "5");
  EXPECT_EQ(stock().AdaptStocktaking(1, 8, 5, 20240320), 41);
  EXPECT_EQ(s->conn().query("SELECT 1 FROM Trans_b WHERE Trans_type = 3").size(), 0u);
  EXPECT_EQ(s->conn().query("SELECT Posted FROM Stock_a").scalar().AsInteger(), 1);
}

TEST_P(StocktakingPosting, SlicesPostEachItemOnceWhileAnotherSessionSaves) {
  count("A", 4, 1, "1", "1", "10");
  count("A", 4, 2, "2", "3", "10");  // A: 10 - (1 + 3 x 2) = 3 short, both lines in one slice
  count("B", 7, 1, "1", "2", "0");   // B: 0 - 2 = 2 over
  count("C", 0, 1, "1", "5", "5");   // C: 5 - 5, nothing
  StockSession other(*database);
  db::SetSliceRows(1);  // a slice per item: A, B, C, then the end
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    ++between;
    EXPECT_FALSE(s->conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    // Another session's purchase goes through here at once: had the posting kept its
    // unit (SQLite: the write lock), it would wait out this limit and fail.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    EXPECT_TRUE(PostDocument(other, {2, 1, 100 + between, 20240301, {{"C", 0, C("1"), {}}}}));
  });
  EXPECT_EQ(stock().AdaptStocktaking(1, 8, 5, 20240320), 41);
  EXPECT_EQ(between, 3);
  EXPECT_EQ(adjustmentLines(), "1 A 0 3|2 B 2 0|");
  EXPECT_EQ(s->row(1, "A", 4), (StockRow{C("10"), C("3"), C("0")}));
  EXPECT_EQ(s->row(1, "B", 7), (StockRow{C("2"), C("0"), C("0")}));
  EXPECT_EQ(s->row(2, "C", 0), (StockRow{C("3"), C("0"), C("0")})) << "three purchases of 1 between the slices";
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202402, C("0"), C("10"), C("0"), C("10")},
                                                           {202403, C("10"), C("0"), C("3"), C("7")}}));
  EXPECT_EQ(sheetState(), std::make_pair(1, 41));
}

TEST_P(StocktakingPosting, StoppedMidwayBalancesAndGoesOnWhereItStopped) {
  count("A", 4, 1, "1", "7", "10");  // A: 10 - 7 = 3 short
  count("B", 7, 1, "1", "2", "0");   // B: 2 over
  count("C", 0, 1, "1", "1", "5");   // C: 5 - 1 = 4 short
  StockSession other(*database);
  db::SetSliceRows(1);
  bool sold = false;
  db::SetBetweenSlicesHook([&] {
    if (std::exchange(sold, true)) return;
    // After A's slice a till sells 3 of C: 5 - 3 = 2 left, fewer than the 4 to take out.
    EXPECT_TRUE(PostDocument(other, {1, 2, 60, 20240305, {{"C", 0, {}, C("3")}}}));
  });
  EXPECT_THROW(stock().AdaptStocktaking(1, 8, 5, 20240320), ui::Abort);
  EXPECT_NE(stock().ErrorMsg.find("[OuTfrxomStock]"), std::string::npos) << stock().ErrorMsg;
  EXPECT_NE(stock().ErrorMsg.find("Adjustment no. 41 holds the items posted so far"), std::string::npos);
  books.Expect();
  EXPECT_EQ(sheetState(), std::make_pair(TTStock::kSheetPosting, 41)) << "marked as stopped midway";
  EXPECT_EQ(adjustmentLines(), "1 A 0 3|2 B 2 0|");
  EXPECT_EQ(s->row(1, "A", 4), (StockRow{C("10"), C("3"), C("0")}));
  EXPECT_EQ(s->row(1, "B", 7), (StockRow{C("2"), C("0"), C("0")}));
  EXPECT_EQ(s->row(1, "C", 0), (StockRow{C("5"), C("3"), C("0")})) << "only the till's sale";

  // 5 more of C arrive (2 + 5 = 7 in stock); posting again goes on with C alone.
  ASSERT_TRUE(PostDocument(other, {1, 1, 61, 20240306, {{"C", 0, C("5"), {}}}}));
  EXPECT_EQ(stock().AdaptStocktaking(1, 8, 5, 20240320), 41);
  EXPECT_EQ(adjustmentLines(), "1 A 0 3|2 B 2 0|3 C 0 4|");
  EXPECT_EQ(s->row(1, "A", 4), (StockRow{C("10"), C("3"), C("0")})) << "A taken out once";
  EXPECT_EQ(s->row(1, "C", 0), (StockRow{C("10"), C("7"), C("0")})) << "in 5 + 5, out 3 + 4";
  // C in March: opens at 5, in 5, out 3 + 4 = 7, ends at 3.
  EXPECT_EQ(s->ledgerRows(1, "C"), (std::vector<LedgerRow>{{202402, C("0"), C("5"), C("0"), C("5")},
                                                           {202403, C("5"), C("5"), C("7"), C("3")}}));
  EXPECT_EQ(sheetState(), std::make_pair(1, 41));
  EXPECT_THROW(stock().AdaptStocktaking(1, 8, 5, 20240320), ui::Abort);
  EXPECT_NE(stock().ErrorMsg.find("already posted"), std::string::npos);
}

STOCK_ENGINES(StocktakingPosting);

}  // namespace
}  // namespace stocktest
