// The read-only questions of the engine, the batch price writes and the stocktaking reads.
#include <string>

#include "StockTestBase.h"

namespace stocktest {
namespace {

using Queries = StockTest;

TEST_P(Queries, SubGroupsListsDescendantsDepthFirst) {
  s->exec("INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES "
          "(1, 'a', 'a', 0), (4, 'b', 'b', 1), (5, 'c', 'c', 1), (9, 'd', 'd', 4), (12, 'e', 'e', 5)");
  EXPECT_EQ(stock().SubGroups(1), "4, 9, 5, 12");
  EXPECT_EQ(stock().SubGroups(4), "9");
  EXPECT_EQ(stock().SubGroups(9), "");
  s->exec("UPDATE IGroups SET Parent_id = 9 WHERE Group_id = 1");  // a loop: 1 -> 4 -> 9 -> 1
  EXPECT_EQ(stock().SubGroups(1), "4, 9, 5, 12");
}

TEST_P(Queries, ItemFlagsAndUnits) {
  s->item("A", "Aspirin");
  s->item("N", "Not for sale");
  s->exec("UPDATE Items SET Can_sell = 0, Can_buy = 0 WHERE Item_id = 'N'");
  s->unit("A", 2, "12");
  EXPECT_TRUE(stock().ItemExists("A"));
  EXPECT_FALSE(stock().ItemExists("Z"));
  EXPECT_FALSE(stock().ItemExists("A' OR '1'='1"));
  EXPECT_TRUE(stock().IsItemUnit("A", 2));
  EXPECT_FALSE(stock().IsItemUnit("A", 3));
  EXPECT_TRUE(stock().CanBuyItem("A"));
  EXPECT_TRUE(stock().CanSellItem("A"));
  EXPECT_FALSE(stock().CanBuyItem("N"));
  EXPECT_FALSE(stock().CanSellItem("N"));
  EXPECT_FALSE(stock().CanSellItem("Z"));
}

TEST_P(Queries, QuantitiesInStock) {
  s->item("A", "Aspirin");
  s->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'A'");
  s->stockRow(1, "A", 12, 20250101, "10", "4");
  s->stockRow(1, "A", 12, 20260101, "3", "0");
  s->stockRow(1, "A", 13, 20260101, "7", "7");
  s->stockRow(2, "A", 12, 20250101, "50", "0");
  s->item("B", "Bandage");  // no batches of its own
  s->stockRow(1, "B", 12, 20250101, "6", "1");
  s->stockRow(1, "B", 12, 20260101, "2", "0");
  s->stockRow(1, "Z", 12, 20250101, "8", "0");  // rows of an item that no longer exists
  EXPECT_EQ(stock().GetCurItemQty("A", 1), C("9"));
  EXPECT_EQ(stock().GetCurItemQty(" ", 1), C("0"));
  EXPECT_EQ(stock().GetCurItemQty("Z", 1), C("0"));
  bool dates = true;
  stock().UseExpireDate = [&] { return dates; };
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 0, 0), C("9"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 12, 0), C("9"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 12, 20260101), C("3"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 0, 20260101), C("3"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 13, 0), C("0"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "B", 12, 20260101), C("7")) << "an item without batches: its balance";
  EXPECT_EQ(stock().GetCurrentQuantity(1, "Z", 12, 20250101), C("0"));
  EXPECT_EQ(stock().GetCurrentQuantity(1, "Z", 0, 0), C("0"));
  dates = false;
  EXPECT_EQ(stock().GetCurrentQuantity(1, "A", 12, 20260101), C("9")) << "without dates: the store's balance";
  EXPECT_EQ(stock().GetCurrentQuantity(1, "", 0, 0), C("0"));
}

TEST_P(Queries, SoldLastMonthCountsInvoicesAndPointOfSale) {
  s->item("A", "Aspirin");
  s->item("P", "Sold at the till only");
  auto sale = [&](const char* table, int row, const std::string& item, int date, const char* out, int deleted = 0,
                  int type = 7, int store = 1) {
    const std::string cashier = std::string(table) == "Trans_pos_b" ? "Cashier_id, " : "";
    s->exec("INSERT INTO " + std::string(table) + " (Store_id, Trans_type, Trans_id, " + cashier +
                "Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty_out, Deleted) VALUES (?, ?, 1, " +
                (cashier.empty() ? "" : "1, ") + "?, ?, ?, 1, 1, ?, ?)",
            {store, type, row, item, date, C(out), deleted});
  };
  sale("Trans_b", 1, "A", 20240510, "3");
  sale("Trans_b", 2, "A", 20240601, "2");
  sale("Trans_b", 3, "A", 20240415, "100");          // before the window
  sale("Trans_b", 4, "A", 20240520, "100", 1);       // cancelled
  sale("Trans_b", 5, "A", 20240520, "100", 0, 8);    // a return document
  sale("Trans_b", 6, "A", 20240520, "100", 0, 7, 2);  // another store
  sale("Trans_pos_b", 1, "A", 20240520, "4");
  sale("Trans_pos_b", 2, "P", 20240520, "6");
  EXPECT_EQ(stock().GetLastMonthItemConsumedQty("A", 1, 20240601), C("9"));
  EXPECT_EQ(stock().GetLastMonthItemConsumedQty("P", 1, 20240601), C("6"));
  EXPECT_EQ(stock().GetLastMonthItemConsumedQty("Z", 1, 20240601), C("0"));
}

TEST_P(Queries, BonusLeftOfABatch) {
  s->item("A", "Aspirin");
  int row = 0;
  auto line = [&](int type, const char* bonus, int batch = 3) {
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
            "Unit_id, Unit_qty, Bonus_Qty) VALUES (?, ?, 1, ?, 'A', ?, 20240101, 20260101, 1, 1, ?)",
            {1 + row % 2, type, ++row, batch, C(bonus)});
  };
  line(5, "10");
  line(7, "3");
  line(8, "1");
  line(6, "0");
  line(5, "50", 4);  // another batch
  EXPECT_EQ(stock().GetLastItemBonus("A", 3, 20260101), 8);
}

TEST_P(Queries, PricesFallBackToTheUnitAndWritesCreateTheBatchRow) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "2", "3");
  Currency purch = C("99"), sales = C("99");
  stock().GetItemPrices("A", 1, 5, 20260101, purch, sales);
  EXPECT_EQ(purch, C("2"));
  EXPECT_EQ(sales, C("3"));
  stock().UpdateItemCost("A", 1, 5, 20260101, C("2.25"));
  stock().GetItemPrices("A", 1, 5, 20260101, purch, sales);
  EXPECT_EQ(purch, C("2.25"));
  EXPECT_EQ(sales, C("0")) << "a batch row has its own prices once it exists";
  stock().UpdateItemSalesPrice("A", 1, 5, 20260101, C("4"));
  stock().GetItemPrices("A", 1, 5, 20260101, purch, sales);
  EXPECT_EQ(purch, C("2.25"));
  EXPECT_EQ(sales, C("4"));
  stock().UpdateItemPrices("A", 1, 6, 0, C("1"), C("1.5"));
  stock().GetItemPrices("A", 1, 6, 0, purch, sales);
  EXPECT_EQ(purch, C("1"));
  EXPECT_EQ(sales, C("1.5"));
  stock().UpdateItemSalesPrice("A", 1, 7, 0, C("8"));
  stock().GetItemPrices("A", 1, 7, 0, purch, sales);
  EXPECT_EQ(purch, C("0"));
  EXPECT_EQ(sales, C("8"));
  stock().UpdateItemPrices("A", 1, 8, 0, C("0"), C("0"));
  stock().GetItemPrices("A", 1, 8, 0, purch, sales);
  EXPECT_EQ(purch, C("2")) << "a batch row without prices gives the unit's";
  EXPECT_EQ(sales, C("3"));
  stock().GetItemPrices("A", 9, 5, 20260101, purch, sales);
  EXPECT_EQ(purch, C("0")) << "neither the batch nor the unit has prices";
  EXPECT_EQ(sales, C("0"));
  EXPECT_FALSE(s->conn().inUnitOfWork());
  stock().GetUnitPrices("A", 9, purch, sales);
  EXPECT_EQ(purch, C("0"));
  EXPECT_EQ(sales, C("0"));
}

TEST_P(Queries, StocktakingReads) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 2, 20260101, "10.5", "2.5");  // halves to even: 10 - 2
  s->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty) VALUES "
          "(1, 40, 'A', 2, 20260101, 3, 1, 1), (1, 40, 'A', 2, 20260101, 1, 2, 2), (1, 41, 'A', 2, 20260101, 9, 1, 1)");
  stock().UseExpireDate = [] { return true; };
  EXPECT_EQ(stock().Get_Item_Data(1, 0, "A", 2, 20260101), C("8"));
  EXPECT_EQ(stock().ClacItemQty(40, 1, "A", 2, 20260101), C("5"));
  Currency stockQty, qty, diff = C("7");
  stock().GetItemData(1, 40, "A", 2, 20260101, stockQty, qty, diff);
  EXPECT_EQ(stockQty, C("8"));
  EXPECT_EQ(qty, C("3"));
  EXPECT_EQ(diff, C("0"));
  EXPECT_EQ(stock().Get_Item_Data(1, 0, "A", 3, 20260101), C("0"));
}

STOCK_ENGINES(Queries);

}  // namespace
}  // namespace stocktest
