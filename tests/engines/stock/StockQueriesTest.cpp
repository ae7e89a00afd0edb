// The read-only questions of the engine, the batch price writes and the stocktaking reads.
#include <iterator>
#include <string>

#include "StockTestBase.h"
#include "engines/stock/BatchCost.h"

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
  EXPECT_EQ(purch, C("2")) << "a row with its sales price alone has no cost of its own: the unit's";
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

// Strip (1 base unit, last cost 0.90, price 1.45) and box of 10 (10.00 / 14.50): a batch
// costs in every unit what it cost in the unit it was bought in, by the factors.
TEST_P(Queries, ABatchCostsInEveryUnitWhatItCostInTheUnitItWasBoughtIn) {
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "0.90", "1.45");
  s->unit("A", 2, "10", "10", "14.50");
  const int exp = 20301231;
  auto row = [&](int unit, int batch, const char* purch, const char* sales) {
    s->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
            "('A', ?, ?, ?, ?, ?)",
            {unit, batch, exp, C(purch), C(sales)});
  };
  row(2, 1, "10", "14.50");  // bought by the box, no strip row yet
  row(2, 2, "12", "14.50");  // bought by the box, a strip row as older databases hold it
  row(1, 2, "0", "1.45");
  row(1, 3, "0", "1.60");    // a strip row alone, nothing bought in any unit
  row(2, 4, "10", "14.50");  // strips bought at a price of their own
  row(1, 4, "1.10", "1.45");
  struct Case {
    int unit, batch;
    const char *purch, *sales;
  } cases[] = {
      {1, 1, "1", "1.45"},      // 10.00 / 10; no strip row: the unit's price
      {1, 2, "1.20", "1.45"},   // 12.00 / 10: the stored 0 is no cost
      {2, 2, "12", "14.50"},
      {1, 3, "0.90", "1.60"},   // the unit's last cost
      {1, 4, "1.10", "1.45"},   // its own
      {1, 5, "0.90", "1.45"},   // an unknown batch: the unit's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + "/" + std::to_string(c.batch));
    Currency purch, sales;
    stock().GetItemPrices("A", c.unit, c.batch, exp, purch, sales);
    EXPECT_EQ(purch, C(c.purch));
    EXPECT_EQ(sales, C(c.sales));
  }
  auto stored = [&](int unit, int batch) {
    return s->conn()
        .query("SELECT Purch_Price FROM Items_prices WHERE Item_id = 'A' AND Unit_id = ? AND Batch_ID = ? AND "
               "Exp_Date = ?",
               {unit, batch, exp})
        .scalar()
        .AsCurrency();
  };
  // The first strip sold of batch 1 writes its sales price: the row starts with the strip's
  // share of the box, a cost a document paid.
  stock().UpdateItemSalesPrice("A", 1, 1, exp, C("1.45"));
  EXPECT_EQ(stored(1, 1), C("1"));
  // A sales price of a batch bought in no unit leaves the cost to the unit's.
  stock().UpdateItemSalesPrice("A", 2, 3, exp, C("16"));
  EXPECT_EQ(stored(2, 3), C("0"));
  // The box's cost of batch 1 fixed at 11.50: the strip row follows (1.15), as it reads.
  stock().UpdateItemCost("A", 2, 1, exp, C("11.50"));
  EXPECT_EQ(stored(1, 1), C("1.15"));
  Currency purch, sales;
  stock().GetItemPrices("A", 1, 1, exp, purch, sales);
  EXPECT_EQ(purch, C("1.15"));
  EXPECT_EQ(sales, C("1.45"));
  EXPECT_EQ(stored(2, 4), C("10")) << "another batch keeps its cost";
  EXPECT_FALSE(s->conn().inUnitOfWork());
}

// What a batch was bought at (the unit and its factor) reads the same row whether a few rows
// read it each by its keys or a whole store's rows read every batch's at once.
TEST_P(Queries, WhatABatchWasBoughtAtReadsAlikeRowByRowAndForAWholeSet) {
  // A: a strip (1), a box of 10 (2) and a carton of 10 too (3: as large as the box, a
  // higher number); B: a tablet (1) and a pack of 28 (2) with no cost; C: nothing priced.
  s->item("A", "Aspirin");
  s->unit("A", 1, "1", "0.90");
  s->unit("A", 2, "10", "9.50");
  s->unit("A", 3, "10", "9.80");
  s->item("B", "Bisoprolol");
  s->unit("B", 1, "1", "0.40");
  s->unit("B", 2, "28", "0");
  s->item("C", "Cotton");
  s->unit("C", 1, "0", "0");
  auto price = [&](const char* item, int unit, int batch, const char* purch) {
    s->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
            "(?, ?, ?, 20301231, ?, 0)",
            {std::string(item), unit, batch, C(purch)});
  };
  price("A", 1, 1, "1.10");   // bought by the strip alone
  price("A", 1, 2, "1.10");   // by the strip and the box: the box, the larger
  price("A", 2, 2, "10.40");
  price("A", 2, 3, "10.20");  // by the box and the carton, as large: the lower number
  price("A", 3, 3, "10.60");
  price("A", 2, 4, "0");      // a price of 0 is none: the largest unit's last cost
  price("B", 2, 1, "18.80");  // a pack bought though its last cost is 0
  s->exec("CREATE TABLE Probe (Item_id VARCHAR(35), Batch_id INTEGER, Exp_date INTEGER, Expected VARCHAR(40))");
  const struct {
    const char* item;
    int batch;
    const char* bought;  // cost and factor, by hand ("" for none)
  } cases[] = {
      {"A", 1, "1.1/1"}, {"A", 2, "10.4/10"}, {"A", 3, "10.2/10"}, {"A", 4, "9.5/-10"}, {"A", 9, "9.5/-10"},
      {"B", 1, "18.8/28"}, {"B", 2, "0.4/-1"}, {"C", 1, ""}, {"Z", 1, ""},
  };
  for (const auto& c : cases)
    s->exec("INSERT INTO Probe (Item_id, Batch_id, Exp_date, Expected) VALUES (?, ?, 20301231, ?)",
            {std::string(c.item), c.batch, std::string(c.bought)});
  const auto text = [](const db::Value& cost, const db::Value& factor) {
    if (cost.isNull() && factor.isNull()) return std::string();
    return cost.AsCurrency().toString() + "/" + factor.AsCurrency().toString();
  };
  const std::string rowByRow = "SELECT Q.Item_id, Q.Batch_id, Q.Expected, " +
                               BoughtCostColumnsOf(s->conn().dialect(), "Q.Item_id", "Q.Batch_id", "Q.Exp_date") +
                               " FROM Probe Q ORDER BY Q.Item_id, Q.Batch_id";
  const std::string joined = "SELECT Q.Item_id, Q.Batch_id, Q.Expected, " + BoughtCostJoinedColumns() + " FROM Probe Q" +
                             BoughtCostJoins("Q.Item_id", "Q.Batch_id", "Q.Exp_date") +
                             " ORDER BY Q.Item_id, Q.Batch_id";
  for (const std::string& sql : {rowByRow, joined}) {
    SCOPED_TRACE(sql);
    const auto r = s->conn().query(sql);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), std::size(cases));
    for (const auto& row : r.rows)
      EXPECT_EQ(text(row[3], row[4]), row[2].AsString()) << row[0].AsString() << " batch " << row[1].AsString();
  }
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
