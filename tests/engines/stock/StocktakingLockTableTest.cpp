// Long tasks over more items than a PostgreSQL server's lock table holds: on a server of its
// own, started with a small lock table, the posting of a stocktaking of a few thousand items
// and the recalculation of thousands of item ledgers go through, a slice's locks at a time,
// and the books balance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "StockFixture.h"
#include "engines/stock/SmallLockTable.h"
#include "platform/db/LongTask.h"
#include "support/ExpectBooksBalance.h"

namespace stocktest {
namespace {

TEST(StocktakingLockTable, PostsMoreItemsThanTheServerCanLockAtOnce) {
  if (!std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  SmallLockTable server;
  ASSERT_FALSE(server.dsn().empty()) << "the server with a small lock table did not start";
  DsnFor dsn(server.dsn());
  {
    TestDatabase database(db::Kind::Postgres);
    ASSERT_TRUE(database.available());
    StockSession s(database);
    BooksKept books;
    books.Start(s);
    // 3000 items, each with 10 in stock in batch 0 of store 1 (seeded by hand), counted on
    // one sheet: odd items 7 (3 short), even items 12 (2 over).
    s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) SELECT 'I' || LPAD(n::TEXT, 5, '0'), "
           "'صنف ' || n, 'Item ' || n, 1, 0 FROM generate_series(1, 3000) n");
    s.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
           "SELECT 1, Item_id, 0, 0, 10, 0, 0 FROM Items");
    s.exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date) VALUES (1, 1, 20240320)");
    s.exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock) "
           "SELECT 1, 1, Item_id, 0, 0, 1, 1, CASE WHEN CAST(SUBSTR(Item_id, 2) AS INTEGER) % 2 = 1 THEN 7 ELSE 12 END, "
           "10 FROM Items");
    db::SetSliceRows(200);
    const int number = s.stock->AdaptStocktaking(1, 1, 5, 20240320);
    db::SetSliceRows(0);
    EXPECT_EQ(number, 1);
    // 1500 shortages of 3 and 1500 surpluses of 2: out 4500, in 3000.
    const auto moved = s.conn().query("SELECT COUNT(*), SUM(Qty_out), SUM(Qty_in) FROM Trans_b WHERE Trans_type = 3");
    EXPECT_EQ(moved.rows[0][0].AsInteger(), 3000);
    EXPECT_EQ(moved.rows[0][1].AsCurrency(), C("4500"));
    EXPECT_EQ(moved.rows[0][2].AsCurrency(), C("3000"));
    EXPECT_EQ(s.row(1, "I00001"), (StockRow{C("10"), C("3"), C("0")}));
    EXPECT_EQ(s.row(1, "I03000"), (StockRow{C("12"), C("0"), C("0")}));
    EXPECT_EQ(s.conn().query("SELECT Posted FROM Stock_a").scalar().AsInteger(), 1);
    books.Check();
  }
}

// A server of 20 x 100 locks, about two thousand: the recalculation of 1000 items kept in 7
// stores holds 7000 ledgers. It goes through with its slices sized to the stores, and
// rebuilds every batch and ledger month from the lines.
TEST(StocktakingLockTable, RecalculatesMoreLedgersThanTheServerCanLockAtOnce) {
  if (!std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  SmallLockTable server(20, 100);
  ASSERT_FALSE(server.dsn().empty()) << "the server with a small lock table did not start";
  DsnFor dsn(server.dsn());
  {
    TestDatabase database(db::Kind::Postgres);
    ASSERT_TRUE(database.available());
    StockSession s(database);
    // 1000 items bought in each of 7 stores: one purchase per store of 5 of every item
    // (seeded by hand), with stock rows and ledger months that say nothing yet.
    s.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) SELECT n, 'م' || n, 'Store ' || n FROM "
           "generate_series(1, 7) n ON CONFLICT DO NOTHING");
    s.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) SELECT 'I' || LPAD(n::TEXT, 4, '0'), "
           "'صنف ' || n, 'Item ' || n, 1, 0 FROM generate_series(1, 1000) n");
    s.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) SELECT Store_id, 1, 1, 20240310 FROM Stores");
    s.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
           "Unit_id, Unit_qty, Qty, Qty_in, Qty_out) SELECT st.Store_id, 1, 1, ROW_NUMBER() OVER (PARTITION BY "
           "st.Store_id ORDER BY i.Item_id), i.Item_id, 0, 20240310, 0, 1, 1, 5, 5, 0 FROM Stores st CROSS JOIN Items i");
    s.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
           "SELECT st.Store_id, i.Item_id, 0, 0, 0, 0, 0 FROM Stores st CROSS JOIN Items i");
    s.exec("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
           "SELECT st.Store_id, i.Item_id, 2024, 3, 0, 0, 0, 0 FROM Stores st CROSS JOIN Items i");
    ASSERT_EQ(s.conn().query("SELECT COUNT(*) FROM Stores").scalar().AsInteger(), 7);
    ASSERT_TRUE(s.stock->RecalcItemsStock(false)) << s.stock->ErrorMsg;
    // Every one of the 7000 batches and ledger months holds the 5 bought: 35000 in all.
    const auto stock = s.conn().query("SELECT COUNT(*), SUM(Qty_in), SUM(Qty_out) FROM Items_stock");
    EXPECT_EQ(stock.rows[0][0].AsInteger(), 7000);
    EXPECT_EQ(stock.rows[0][1].AsCurrency(), C("35000"));
    EXPECT_EQ(stock.rows[0][2].AsCurrency(), C("0"));
    const auto months = s.conn().query(
        "SELECT COUNT(*), SUM(Qty_in), SUM(Qty_end) FROM Items_ledger WHERE Year_id = 2024 AND Month_id = 3");
    EXPECT_EQ(months.rows[0][0].AsInteger(), 7000);
    EXPECT_EQ(months.rows[0][1].AsCurrency(), C("35000"));
    EXPECT_EQ(months.rows[0][2].AsCurrency(), C("35000"));
    EXPECT_EQ(s.row(7, "I1000"), (StockRow{C("5"), C("0"), C("0")}));
    // Rebuilt from the lines, the books balance outright.
    ExpectBooksBalance(s.conn());
  }
}

}  // namespace
}  // namespace stocktest
