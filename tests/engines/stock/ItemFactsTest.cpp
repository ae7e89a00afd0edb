// The item's facts are read once and kept only while they cannot have changed: a write to
// Items on the same connection, or another session's commit, is seen by the next question.
#include "StockTestBase.h"

namespace stocktest {
namespace {

using ItemFacts = StockTest;

TEST_P(ItemFacts, AUnitAsksOnceAndSeesItsOwnWrites) {
  s->item("A", "Aspirin");
  s->exec("UPDATE Items SET Can_sell = 1, Can_buy = 1 WHERE Item_id = 'A'");
  ASSERT_TRUE(s->conn().beginUnit());
  const auto before = s->conn().statementsRun();
  EXPECT_TRUE(stock().ItemExists("A"));
  EXPECT_TRUE(stock().CanSellItem("A"));
  EXPECT_TRUE(stock().CanBuyItem("A"));
  EXPECT_EQ(stock().GetCurrentItemAmount("A", 1, 0, 0), Currency{}) << "no batch row";
  EXPECT_FALSE(stock().ItemExists("Z"));
  EXPECT_FALSE(stock().CanSellItem("Z"));
  // One read per item; the balance's own read of its batch row.
  EXPECT_EQ(s->conn().statementsRun() - before, 3u);
  ASSERT_TRUE(s->conn().exec("UPDATE Items SET Can_sell = 0 WHERE Item_id = 'A'").ok);
  EXPECT_FALSE(stock().CanSellItem("A")) << "the unit's own write";
  EXPECT_TRUE(stock().CanBuyItem("A"));
  ASSERT_TRUE(s->conn().rollback());
  EXPECT_TRUE(stock().CanSellItem("A")) << "the write was rolled back";
}

TEST_P(ItemFacts, AnotherSessionsCommitIsSeen) {
  s->item("A", "Aspirin");
  s->exec("UPDATE Items SET Can_sell = 1 WHERE Item_id = 'A'");
  StockSession other(*database);
  EXPECT_TRUE(stock().CanSellItem("A"));
  other.exec("UPDATE Items SET Can_sell = 0 WHERE Item_id = 'A'");
  EXPECT_FALSE(stock().CanSellItem("A"));
  other.exec("UPDATE Items SET Is_asm = 1 WHERE Item_id = 'A'");
  other.exec("INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('A', 'B', 1)");
  s->stockRow(1, "B", 0, 0, "3", "0");
  EXPECT_EQ(stock().GetCurrentItemAmount("A", 1, 0, 0), C("3")) << "now a kit of B";
}

STOCK_ENGINES(ItemFacts);

}  // namespace
}  // namespace stocktest
