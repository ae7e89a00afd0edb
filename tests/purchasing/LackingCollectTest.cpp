// The collection of lacking lists headless on both engines: each source line taken once,
// the price request summed per item and unit for the buying store, all or nothing, and a
// posted or empty collection left alone.
#include <gtest/gtest.h>

#include "BuyingChainFixture.h"
#include "support/ExpectBooksBalance.h"
#include "platform/ui/controls/Button.h"
#include "purchasing/LackingCollect.h"

namespace docstest {
namespace {

class LackingCollect : public BuyingChainTest {
 protected:
  void SetUp() override {
    BuyingChainTest::SetUp();
    if (IsSkipped()) return;
    // List 4 of store 1 and list 5 of store 2 both lack A per box; list 5 also per carton.
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, User_id, Deleted, Posted) VALUES "
               "(1, 2, 4, 20240101, 7, 0, 0), (2, 2, 5, 20240101, 8, 0, 0)");
    seed->exec("INSERT INTO Purchase_b (Store_id, Trans_Type, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, "
               "CurrentItemQty, LastMonthSoldItemQty, Delivered, Posted) VALUES "
               "(1, 2, 4, 1, 'A', 3, 1, 1, 25, 4, 0, 0), (2, 2, 5, 1, 'A', 2.5, 1, 1, 10, 1, 0, 0), "
               "(2, 2, 5, 2, 'A', 1, 2, 12, 10, 1, 0, 0)");
  }
  void TearDown() override {
    ReceivedLackingPicker() = nullptr;
    BuyingChainTest::TearDown();
  }
  TCollectImportPurchase* openCollection() {
    TCollectImportPurchase* f = one->open<TCollectImportPurchase>(true);
    if (f) one->event([&] { f->Header().Post(); });
    return f;
  }
  std::string requestLines() {
    std::string out;
    const auto r = seed->conn().query("SELECT Store_id, Item_id, Unit_id, Qty, CurrentItemQty FROM Purchase_b_REQ "
                                      "ORDER BY Row_id");
    for (const auto& row : r.rows)
      out += row[0].AsString() + ":" + row[1].AsString() + ":" + row[2].AsString() + ":" +
             row[3].AsCurrency().toString() + ":" + row[4].AsCurrency().toString() + " ";
    return out;
  }
};

TEST_P(LackingCollect, ListsOfTwoStoresMakeOneRequestSummedPerItemAndUnit) {
  TCollectImportPurchase* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  for (int pass = 0; pass < 2; ++pass) {
    one->event([&] { f->ImportLackingList(4, 1); });
    one->event([&] { f->ImportLackingList(5, 2); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Imported_Data_b WHERE Trans_id = ?", {coll}), 3);
  EXPECT_EQ(count("SELECT Source_UserID FROM Imported_Data_b WHERE Trans_id = ? AND Store_id = 2 AND Unit_id = 2",
                  {coll}),
            8);
  // Store 0 makes nothing.
  one->event([&] { f->MakePriceRequest(0); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a_REQ"), 0);
  seed->exec("INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Deleted, Posted) VALUES (2, 6, 20240101, 1, 0)");
  one->event([&] { f->MakePriceRequest(1); });
  EXPECT_EQ(one->lastMessage(), "Collection completed at Purchase price offer request number : 7");
  EXPECT_EQ(requestLines(), "1:A:1:5.5:35 1:A:2:1:10 ");
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Purchase_a_REQ WHERE Trans_id = 7").AsString(),
            "محول من تجميعة رقم(" + std::to_string(coll) + ")");
  EXPECT_EQ(count("SELECT Invoice_id FROM Imported_Data_a WHERE Trans_id = ?", {coll}), 7);
  EXPECT_EQ(count("SELECT Posted FROM Imported_Data_a WHERE Trans_id = ?", {coll}), 1);
  // Posted: Collect and Import do nothing more.
  const std::string after = tables({"Purchase_a_REQ", "Purchase_b_REQ", "Imported_Data_a", "Imported_Data_b"});
  one->event([&] {
    f->MakePriceRequest(1);
    f->ImportLackingList(4, 1);
  });
  EXPECT_EQ(tables({"Purchase_a_REQ", "Purchase_b_REQ", "Imported_Data_a", "Imported_Data_b"}), after);
}

TEST_P(LackingCollect, AFailingRequestLeavesNothingAndTheCollectionOpen) {
  TCollectImportPurchase* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  // An empty collection collects nothing.
  one->event([&] { f->CollectPurchaseOrders(); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a_REQ"), 0);
  one->event([&] { f->ImportLackingList(5, 2); });
  refuseInserts("Purchase_b_REQ", "NEW.Row_id = 2");
  const std::string before = tables({"Purchase_a_REQ", "Purchase_b_REQ", "Imported_Data_a"});
  one->event([&] { f->MakePriceRequest(1); });
  EXPECT_EQ(one->lastMessage(), "Invalid file, please choose correct file.");
  EXPECT_EQ(tables({"Purchase_a_REQ", "Purchase_b_REQ", "Imported_Data_a"}), before);
  EXPECT_EQ(count("SELECT Posted FROM Imported_Data_a WHERE Trans_id = ?", {coll}), 0);
}

TEST_P(LackingCollect, ALineWithoutAnItemIsRefusedByTheScreen) {
  const books::Baseline baseline = books::TakeBaseline(seed->conn());
  TCollectImportPurchase* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  one->event([&] {
    f->Lines().Append();
    f->Lines().Post();
  });
  EXPECT_EQ(one->lastMessage(), "Choose the line's item first.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Imported_Data_b WHERE Trans_id = ?", {coll}), 0);
  ExpectBooksBalance(seed->conn(), &baseline);
}

TEST_P(LackingCollect, ARequestReceivedFromABranchIsTakenFromTheImportMenuOnce) {
  // Request 5 of branch store 2 as the main stock received it: two lines, one of them of an
  // item code sent with blanks; list 5 of store 2 kept locally has the same number.
  seed->exec("INSERT INTO Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id) VALUES (2, 5, 20240102, 1)");
  seed->exec("INSERT INTO Rec_Lack_item_B (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, "
             "LastMonthSoldItemQty) VALUES (2, 5, 1, 'B  ', 4.25, 1, 1, 3.9, 7), (2, 5, 2, 'A', 2, 2, 12, 0, 1)");
  int asked = 0;
  ReceivedLackingPicker() = [&](TTakeReceivedRequest take) {
    ++asked;
    take(5, 2);
  };
  TCollectImportPurchase* f = openCollection();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(one->t->comp<ui::Button>(*f, "btnImportMenu").Visible);
  const int coll = f->CurrentKey().Trans_id;
  for (int run = 0; run < 2; ++run) one->event([&] { f->ImportLackingTransfer(); });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(one->lastMessage(), "Process Done ");
  const auto r = seed->conn().query("SELECT Store_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, Source_UserID, "
                                    "Source_Trans_Id, Source_Row_ID FROM Imported_Data_b WHERE Trans_id = ? ORDER BY Row_id",
                                    {coll});
  std::string got;
  for (const auto& row : r.rows)
    got += row[0].AsString() + "|" + row[1].AsString() + "|" + row[2].AsCurrency().toString() + "|" + row[3].AsString() +
           "|" + row[4].AsCurrency().toString() + "|" + row[5].AsCurrency().toString() + "|" + row[6].AsString() + "|" +
           row[7].AsString() + "|" + row[8].AsString() + "\n";
  // Quantities exactly, the unit factor and stock as whole numbers, the item trimmed.
  EXPECT_EQ(got, "2|B|4.25|1|1|3|1|5|1\n2|A|2|2|12|0|1|5|2\n");
  // The local list of the same number is still taken in full beside it.
  one->event([&] { f->ImportLackingList(5, 2); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM Imported_Data_b WHERE Trans_id = ?", {coll}), 4);
  // Posted: the menu says so and asks nothing.
  one->event([&] { f->MakePriceRequest(1); });
  one->event([&] { f->ImportLackingTransfer(); });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(one->lastMessage(), "This record posted");
}

DOCUMENT_ENGINES(LackingCollect);

}  // namespace
}  // namespace docstest
