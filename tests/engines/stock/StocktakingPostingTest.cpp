// Posting a stocktaking sheet as an adjustment document.
#include "DocumentPosting.h"
#include "StockTestBase.h"
#include "platform/ui/Abort.h"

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
  }
  // A counted line: qty units of factor, of a batch whose book quantity was book. The
  // stored Difference is left stale on purpose: the posting works from the counts.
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

STOCK_ENGINES(StocktakingPosting);

}  // namespace
}  // namespace stocktest
