// The purchase invoice's export to the stores of its lacking-items collection, headless on
// both engines: the sharing table, each line's own price, the refusals that write nothing,
// the stock moved once, and no second export.
#include <gtest/gtest.h>

#include "BuyingChainFixture.h"
#include "foundation/routines/Dates.h"
#include "purchasing/PurchaseExport.h"

namespace docstest {
namespace {

// Checks how a purchase invoice is split among the stores that asked for its items, first through
// ShareInvoice on plain values, then through ExportInvoice on a seeded database. The fixture
// prepares one invoice of store 1, its stock and two collections; run() exports the invoice as
// outlays or transfers. Each database test then reads back documents, stock and the last message.
// Refusals are proved by comparing a text snapshot of the written tables before and after, so a
// snapshot has to be taken after the test's own changes and before the export.
TEST(ShareInvoice, EachStoreGetsWhatItAskedOrItsPart) {
  struct Case {
    const char* bought;
    const char* asked2;
    const char* asked3;
    const char* got2;
    const char* got3;
  } cases[] = {
      {"40", "30", "10", "30", "10"},  // enough bought
      {"20", "30", "10", "15", "5"},   // 75% and 25%
      {"2", "30", "1", "2", "0"},      // the last takes what is left: nothing
      {"5", "1", "1", "1", "1"},
      {"3", "2", "2", "2", "1"},       // 1.5 rounds to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bought) + " " + c.asked2 + " " + c.asked3);
    // Store 3's request is passed first, yet the last case expects store 2 to get the rounded 2
    // and store 3 the 1 left over, so the order of the requests must not decide who is served
    // first.
    const auto lines = ShareInvoice({{"A", 0, 0, C(c.bought), C("1"), C("1")}},
                                    {{3, "A", C(c.asked3)}, {2, "A", C(c.asked2)}});
    Currency got2, got3, total;
    for (const TExportLine& l : lines) {
      (l.Store_id == 2 ? got2 : got3) += l.Qty;
      total += l.Qty;
    }
    EXPECT_EQ(got2, C(c.got2));
    EXPECT_EQ(got3, C(c.got3));
    // Rounding a share up must not hand out more than was bought: 3 shared over 2 and 2 gives 2 +
    // 1, not 2 + 2.
    EXPECT_LE(total, C(c.bought));
  }
}

TEST(ShareInvoice, SharesAreTakenFromTheBatchesInOrder) {
  // 20 bought against 40 asked gives store 2 15 and store 3 5. Store 2 empties batch 1 (12) and
  // takes 3 of batch 2; store 3 gets the 5 left there. Each line carries its own batch's price.
  const auto lines = ShareInvoice({{"A", 1, 0, C("12"), C("3"), C("2")}, {"A", 2, 0, C("8"), C("4"), C("3")}},
                                  {{2, "A", C("30")}, {3, "A", C("10")}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Store_id, 2);
  EXPECT_EQ(lines[0].Batch_id, 1);
  EXPECT_EQ(lines[0].Qty, C("12"));
  EXPECT_EQ(lines[0].Price, C("3"));
  EXPECT_EQ(lines[1].Batch_id, 2);
  EXPECT_EQ(lines[1].Qty, C("3"));
  EXPECT_EQ(lines[1].Price, C("4"));
  EXPECT_EQ(lines[2].Store_id, 3);
  EXPECT_EQ(lines[2].Batch_id, 2);
  EXPECT_EQ(lines[2].Qty, C("5"));
}

class PurchaseExport : public BuyingChainTest {
 protected:
  void SetUp() override {
    BuyingChainTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the seeding
    // below would still run.
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (3, 'الثالث', 'Third')");
    // Invoice 9 of store 1: A in batches 1 (12 at 3) and 2 (8 at 4); outlays up to 40.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, Deleted, "
               "Remarks) VALUES (1, 5, 9, 20240301, 1, 0, 0, 0, 'bought'), (1, 2, 40, 20240301, NULL, 0, 0, 0, '')");
    // Row 1 is 10 bought plus 2 free, 12 in; the tests expect all 12 to be shared out, bonus
    // included.
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, "
               "Unit_id, Unit_qty, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Cost) VALUES "
               "(1, 5, 9, 1, 20240301, 'A', 1, 0, 1, 1, 10, 2, 12, 0, 3, 2), "
               "(1, 5, 9, 2, 20240301, 'A', 2, 0, 1, 1, 8, 0, 8, 0, 4, 3)");
    seed->stockRow(1, "A", 1, 0, "12", "0");
    seed->stockRow(1, "A", 2, 0, "8", "0");
    // Collection 12: store 2 asked 30, store 3 asked 10.
    seed->exec("INSERT INTO Imported_Data_a (Trans_id, Trans_date, Posted, Deleted) VALUES (12, 20240101, 1, 0), "
               "(13, 20240101, 0, 0)");
    seed->exec("INSERT INTO Imported_Data_b (Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Store_id) VALUES "
               "(12, 1, 'A', 30, 1, 1, 2), (12, 2, 'A', 10, 1, 1, 3)");
    seed->conn().commit();
  }
  std::string run(int collection, bool transfer) {
    std::string numbers;
    one->event([&] { numbers = ExportInvoice(1, 9, collection, transfer); });
    return numbers;
  }
  // What store holds of A over all its batches. SUM over no rows is NULL, which is read as 0.
  Currency stock(int store) {
    const db::Value v = one->scalar("SELECT SUM(Qty_in - Qty_out) FROM Items_stock WHERE Store_id = ? AND Item_id = 'A'",
                                    {store});
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  const std::vector<const char*> written = {"Trans_a", "Trans_b", "Items_stock", "Items_ledger"};
};

TEST_P(PurchaseExport, OutlaysShareTheInvoiceAndMoveItsStockOnce) {
  // Numbers continue after the seeded outlay 40, one document per store: 41 for store 2, 42 for
  // store 3.
  EXPECT_EQ(run(12, false), "(41)(42)");
  const auto r = seed->conn().query("SELECT Trans_id, Batch_id, Qty, Qty_out, Unit_qty, Price, Cost, Trans_date FROM "
                                    "Trans_b WHERE Trans_type = 2 ORDER BY Trans_id, Row_id");
  ASSERT_TRUE(r.ok && r.rows.size() == 3) << r.error;
  const char* expected[][4] = {{"41", "1", "12", "3"}, {"41", "2", "3", "4"}, {"42", "2", "5", "4"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.rows[i][0].AsInteger(), std::stoi(expected[i][0]));
    EXPECT_EQ(r.rows[i][1].AsInteger(), std::stoi(expected[i][1]));
    EXPECT_EQ(r.rows[i][2].AsCurrency(), C(expected[i][2]));
    EXPECT_EQ(r.rows[i][3].AsCurrency(), C(expected[i][2]));
    EXPECT_EQ(r.rows[i][4].AsCurrency(), C("1"));
    EXPECT_EQ(r.rows[i][5].AsCurrency(), C(expected[i][3]));
    // The outlays are dated today, not with the invoice's 20240301.
    EXPECT_EQ(r.rows[i][7].AsInteger(), TodayIntDate());
  }
  // The seeded remark 'bought' is replaced by the numbers of the new documents.
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 9").AsString(),
            "محول الى سندات الاخراج ارقام((41)(42))");
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Trans_a WHERE Trans_type = 2 AND Trans_ID = 42").AsString(),
            "سند اخراج لمستودع  الثالث");
  EXPECT_EQ(stock(1), C("25"));  // batch 0, never invoiced, stays
  // A second export is refused and moves nothing.
  const std::string before = tables(written);
  run(12, false);
  EXPECT_EQ(one->lastMessage(), "This invoice was exported already.");
  EXPECT_EQ(tables(written), before);
}

TEST_P(PurchaseExport, TransfersMoveTheStockIntoTheRequestingStores) {
  // Transfers are numbered apart from outlays: they start at 1 although outlay 40 exists.
  EXPECT_EQ(run(12, true), "(1)(2)");
  EXPECT_EQ(stock(1), C("25"));
  EXPECT_EQ(stock(2), C("15"));
  EXPECT_EQ(stock(3), C("5"));
  EXPECT_EQ(count("SELECT TStore_id FROM Trans_a WHERE Trans_type = 4 AND Trans_ID = 1"), 2);
}

TEST_P(PurchaseExport, RefusalsWriteNothing) {
  const std::string before = tables(written);
  // Collection 13 exists, but its Posted is 0 and it has no lines.
  run(13, false);
  EXPECT_EQ(one->lastMessage(), "Invalid collection Id.");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Cost) VALUES (1, 5, 9, 3, 20240301, 'B', 0, 0, 1, 1, 1, "
             "1, 0, 1, 1)");
  const std::string withB = tables(written);
  run(12, false);
  EXPECT_EQ(one->lastMessage(), "There is some items not into collection.");
  EXPECT_EQ(tables(written), withB);
  seed->exec("DELETE FROM Trans_b WHERE Item_id = 'B'");
  // Batch 2 now holds 8 - 5 = 3, while the shares need 3 + 5 = 8 of it. The store still has 40 of
  // A in all, so the refusal shows that stock is checked by batch.
  seed->exec("UPDATE Items_stock SET Qty_out = 5 WHERE Store_id = 1 AND Batch_id = 2");
  const std::string short_ = tables(written);
  run(12, false);
  EXPECT_EQ(one->lastMessage(),
            "Item ledger will be negative" + one->scalar("SELECT Name_a FROM Items WHERE Item_id = 'A'").AsString());
  EXPECT_EQ(tables(written), short_);
  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Store_id = 1 AND Batch_id = 2");
  // The second store's document fails: the first one and its stock move go too.
  refuseInserts("Trans_a", "NEW.Trans_ID = 42");
  const std::string whole = tables(written);
  run(12, false);
  // rfind from position 0 tests only how the message starts; what follows it is left open.
  EXPECT_EQ(one->lastMessage().rfind("process of stock out failed.", 0), 0u) << one->lastMessage();
  EXPECT_EQ(tables(written), whole);
  // Item B's row is deleted and Qty_out is back at 0, so the tables must also equal the very first
  // snapshot.
  EXPECT_EQ(tables(written), before);
}

DOCUMENT_ENGINES(PurchaseExport);

}  // namespace
}  // namespace docstest
