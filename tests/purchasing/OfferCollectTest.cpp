// The offer collection headless on both engines: collecting offers, removing the dearer
// quotations per item and unit, and turning the collection into one order per vendor
// (all or nothing, numbers drawn under the lock); a posted collection does nothing more.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BuyingChainFixture.h"
#include "foundation/routines/Dates.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/OfferCollect.h"
#include "purchasing/OfferToOrder.h"

namespace docstest {
namespace {

class OfferCollect : public BuyingChainTest {
 protected:
  void SetUp() override {
    BuyingChainTest::SetUp();
    if (IsSkipped()) return;
    // Offers 1 and 2 of vendor 1, 3 of vendor 2: A per box at 5, 5 and 6; A per carton
    // at 50 (offer 2); B at 0 (offer 3, never priced) and at 4 (offer 1).
    seed->exec("INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted) VALUES "
               "(1, 20240101, 1, 0, 0), (2, 20240101, 1, 0, 0), (3, 20240101, 2, 0, 0)");
    seed->exec("INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, Cost, Item_Cost, "
               "Deleted, Posted) VALUES (1, 1, 'A', 1, 1, 3, 5, 5, 0, 0), (1, 2, 'B', 1, 1, 2, 4, 4, 0, 0), "
               "(2, 1, 'A', 1, 1, 4, 5, 5, 0, 0), (2, 2, 'A', 2, 12, 1, 50, 50, 0, 0), "
               "(3, 1, 'A', 1, 1, 6, 6, 6, 0, 0), (3, 2, 'B', 1, 1, 0, 0, 0, 0, 0)");
  }
  TOfferPurchaseCollect* openCollection() {
    TOfferPurchaseCollect* f = one->open<TOfferPurchaseCollect>(true);
    if (f) one->event([&] { f->Header().Post(); });
    return f;
  }
  // The collected rows as "offer/line" in row order.
  std::string rows(int coll) {
    std::string out;
    const auto r = seed->conn().query("SELECT Source_Trans_ID, SourceRow_ID FROM Purchase_Offer_Collect_b WHERE "
                                      "Trans_id = ? ORDER BY Source_Trans_ID, SourceRow_ID",
                                      {coll});
    for (const auto& row : r.rows) out += std::to_string(row[0].AsInteger()) + "/" + std::to_string(row[1].AsInteger()) + " ";
    return out;
  }
  const std::vector<const char*> written = {"Purchase_a", "Purchase_b", "Purchase_Offer_Collect_a",
                                                      "Purchase_Offer_Collect_b", "Purchase_Offers_a",
                                                      "Purchase_Offers_b"};
};

TEST_P(OfferCollect, OnlyTheDearerPricedQuotationsOfAnItemAndUnitGo) {
  TOfferPurchaseCollect* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  for (int offer : {1, 2, 3}) one->event([&] { f->AddOffer(offer); });
  EXPECT_EQ(rows(coll), "1/1 1/2 2/1 2/2 3/1 3/2 ");
  // The same offer again is refused and adds nothing.
  one->event([&] { f->AddOffer(2); });
  EXPECT_EQ(one->lastMessage(), "This offer alreay added");
  EXPECT_EQ(rows(coll), "1/1 1/2 2/1 2/2 3/1 3/2 ");
  // A per box: 5, 5 and 6, only the 6 goes; A per carton stands alone; B's unpriced row
  // stays and takes nothing away from the priced one.
  one->event([&] { f->DeleteHigherCostOffers(); });
  EXPECT_EQ(rows(coll), "1/1 1/2 2/1 2/2 3/2 ");
  EXPECT_EQ(f->Lines().RecordCount(), 5);
}

TEST_P(OfferCollect, CreateOrderMakesOneOrderPerVendorForTheChosenStore) {
  seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
             "(1, 2, 9, 20240101, 1, 0, 0)");
  TOfferPurchaseCollect* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  for (int offer : {1, 3}) one->event([&] { f->AddOffer(offer); });
  // Cancelling the store picker, or No, writes nothing.
  const std::string before = tables(written);
  auto storePicker = [&]() -> TUniFormSelectStore* {
    for (ui::Form* x : one->t->session().forms())
      if (auto* s = dynamic_cast<TUniFormSelectStore*>(x); s && !s->closed()) return s;
    return nullptr;
  };
  one->event([&] { f->GeneratePurchaseOrder(); });
  ASSERT_NE(storePicker(), nullptr);
  ASSERT_TRUE(one->t->click(*storePicker(), "btnCancel").ok());
  one->event([&] { f->GeneratePurchaseOrder(); });
  one->t->event(*storePicker(), "GridStores", "gridrow", R"({"row":1})");
  ASSERT_TRUE(one->t->click(*storePicker(), "btnOk").ok());
  EXPECT_EQ(one->lastMessage(), "It will be converted to purchase order");
  one->t->answerLast(ui::mrNo);
  EXPECT_EQ(tables(written), before);
  // Store 2, Yes: orders 10 (vendor 1) and 11 (vendor 2), dated today.
  one->event([&] { f->GeneratePurchaseOrder(); });
  one->t->event(*storePicker(), "GridStores", "gridrow", R"({"row":1})");
  ASSERT_TRUE(one->t->click(*storePicker(), "btnOk").ok());
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(), "Convert completed to purchase orders number :\r\n(10 )(11 )");
  const auto h = seed->conn().query("SELECT Trans_id, Store_id, Vendor_id, Trans_date, P_Offer_Coll_ID FROM Purchase_a "
                                    "WHERE Trans_Type = 1 ORDER BY Trans_id");
  ASSERT_TRUE(h.ok && h.rows.size() == 2) << h.error;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(h.rows[i][0].AsInteger(), 10 + i);
    EXPECT_EQ(h.rows[i][1].AsInteger(), 2);
    EXPECT_EQ(h.rows[i][2].AsInteger(), 1 + i);
    EXPECT_EQ(h.rows[i][3].AsInteger(), TodayIntDate());
    EXPECT_EQ(h.rows[i][4].AsInteger(), coll);
  }
  // Every collected row became a line with its offer line's quantity and unit, the
  // unpriced one included.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b WHERE Trans_id = 10 AND Store_id = 2"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b WHERE Trans_id = 11 AND Store_id = 2"), 2);
  EXPECT_EQ(money("SELECT Qty FROM Purchase_b WHERE Trans_id = 10 AND Item_id = 'A'"), C("3"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_Offer_Collect_b WHERE Trans_id = ? AND Invoice_id = 10 AND "
                  "Inv_Store_Id = 2 AND Inv_Trans_type = 1",
                  {coll}),
            2);
  EXPECT_EQ(count("SELECT Posted FROM Purchase_Offer_Collect_a WHERE Trans_id = ?", {coll}), 1);
  // Posted: every button does nothing.
  const std::string after = tables(written);
  const std::size_t asked = one->t->dialogs().size();
  one->event([&] {
    f->AddPurchaseOffer();
    f->AddOffer(2);
    f->DeleteHigherCostOffers();
    f->GeneratePurchaseOrder();
    f->CreateOrders(1);
    f->DeleteRow();
  });
  EXPECT_EQ(one->t->dialogs().size(), asked);
  EXPECT_EQ(tables(written), after);
}

// Each order line carries the chosen offer line's unit price after its discount; the
// offers whose lines were ordered are closed with their vendor's order and are not
// converted again, and a collection holding an offer converted on its own orders nothing.
TEST_P(OfferCollect, OrdersCarryTheChosenPricesAndTheOrderedOffersClose) {
  seed->exec("UPDATE Purchase_Offers_b SET Disc_a = 0.2 WHERE Trans_id = 1 AND Row_id = 1");
  TOfferPurchaseCollect* f = openCollection();
  ASSERT_NE(f, nullptr);
  const int coll = f->CurrentKey().Trans_id;
  for (int offer : {1, 2, 3}) one->event([&] { f->AddOffer(offer); });
  // Offer 2 converted on its own meanwhile: the collection orders nothing.
  one->event([&] { ConvertOfferToOrder(2, 1, "already converted"); });
  const std::string before = tables(written);
  one->event([&] { f->CreateOrders(1); });
  EXPECT_EQ(one->lastMessage(), "Offer no. (2) is already converted to an order: no order was made.");
  EXPECT_EQ(tables(written), before);
  // Without it, orders 2 (vendor 1) and 3 (vendor 2).
  seed->exec("DELETE FROM Purchase_Offer_Collect_b WHERE Trans_id = ? AND Source_Trans_ID = 2", {coll});
  one->event([&] { f->CreateOrders(1); });
  ASSERT_EQ(one->lastMessage(), "Convert completed to purchase orders number :\r\n(2 )(3 )");
  std::string lines;
  for (const auto& r : seed->conn().query("SELECT Trans_id, Item_id, Cost FROM Purchase_b ORDER BY Trans_id, Row_id").rows)
    lines += r[0].AsString() + r[1].AsString() + "=" + r[2].AsCurrency().toString() + " ";
  EXPECT_EQ(lines, "1A=5 1A=50 2A=4.8 2B=4 3A=6 3B=0 ");
  std::string offers;
  for (const auto& r : seed->conn()
                           .query("SELECT Trans_id, Posted, COALESCE(Invoice_id, 0), COALESCE(Inv_trans_type, 0) FROM "
                                  "Purchase_Offers_a ORDER BY Trans_id")
                           .rows)
    offers += r[0].AsString() + ":" + r[1].AsString() + "," + r[2].AsString() + "," + r[3].AsString() + " ";
  EXPECT_EQ(offers, "1:1,2,1 2:1,1,1 3:1,3,1 ");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_Offers_b WHERE Trans_id <> 2 AND Posted <> 0"), 4);
  // Offer 1 again on its own: refused, nothing written.
  const std::string ordered = tables(written);
  one->event([&] { ConvertOfferToOrder(1, 1, "already converted"); });
  EXPECT_EQ(one->lastMessage(), "already converted");
  EXPECT_EQ(tables(written), ordered);
}

TEST_P(OfferCollect, AVanishedOfferLineWritesNoOrder) {
  TOfferPurchaseCollect* f = openCollection();
  ASSERT_NE(f, nullptr);
  for (int offer : {1, 3}) one->event([&] { f->AddOffer(offer); });
  seed->exec("DELETE FROM Purchase_Offers_b WHERE Trans_id = 3 AND Row_id = 2");
  const std::string before = tables(written);
  one->event([&] { f->CreateOrders(1); });
  EXPECT_EQ(one->lastMessage(), "A collected offer line no longer exists: no order was made.");
  EXPECT_EQ(tables(written), before);
}

TEST_P(OfferCollect, TwoSessionsDrawDistinctOrderNumbers) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "the server's row locks";
  TOfferPurchaseCollect* f = openCollection();
  ASSERT_NE(f, nullptr);
  one->event([&] { f->AddOffer(1); });
  DocSession two(*database);
  TOfferPurchaseCollect* g = two.open<TOfferPurchaseCollect>(false);
  ASSERT_NE(g, nullptr);
  two.event([&] {
    g->Header().Append();
    g->Header().Post();
  });
  two.event([&] { g->AddOffer(3); });
  // Session two draws while session one's unit is still open: it waits for the lock
  // rather than taking the same number.
  std::thread later;
  one->t->run([&] {
    f->CreateOrders(1);
    later = std::thread([&] { two.event([&] { g->CreateOrders(1); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });
  later.join();
  EXPECT_EQ(count("SELECT COUNT(DISTINCT Trans_id) FROM Purchase_a WHERE Trans_Type = 1"), 2);
}

DOCUMENT_ENGINES(OfferCollect);

}  // namespace
}  // namespace docstest
