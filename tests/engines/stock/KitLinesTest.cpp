// A kit's line moves each part from the part's own batches, first to expire first, and keeps
// what it took: its returns bring the parts back where they left, its cancel puts back what
// it took, and the rebuild replays it, whatever the kit's parts are later.
#include <gtest/gtest.h>

#include "DocumentPosting.h"
#include "SessionTestBase.h"
#include "engines/stock/KitLine.h"
#include "support/ExpectBooksBalance.h"

namespace stocktest {
namespace {

StockRow R(const char* in, const char* out, const char* book = "0") { return {C(in), C(out), C(book)}; }

// K, a first-aid kit: 2 rolls R (kept without batches), 1 antiseptic S (batch 8101 expiring
// 2027-01-31 holds 40, batch 8102 expiring 2026-11-30 holds 2) and 4 plasters P (batch
// 5101 expiring 2026-06-30 holds 5, batch 5102 expiring 2026-12-31 holds 100), all received
// on 2024-12-01 in stores 1 and 2.
class KitLines : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (IsSkipped()) return;
    s->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (7, 'لصقة', 'Plaster') ON CONFLICT DO NOTHING");
    s->item("R", "Roll");
    s->item("S", "Antiseptic");
    s->item("P", "Plaster strip", false, "شريط لصق");
    s->exec("UPDATE Items SET Unit_id = 7 WHERE Item_id = 'P'");
    s->item("X", "Scissors");
    s->item("K", "First aid kit", true, "حقيبة إسعافات");
    s->part("K", "R", "2");
    s->part("K", "S", "1");
    s->part("K", "P", "4");
    for (int store : {1, 2})
      ASSERT_TRUE(PostDocument(*s, {store, 1, store, 20241201,
                                    {{"R", 0, C("20"), {}},
                                     {"S", 8101, C("40"), {}, 0, 0, 20270131},
                                     {"S", 8102, C("2"), {}, 0, 0, 20261130},
                                     {"P", 5101, C("5"), {}, 0, 0, 20260630},
                                     {"P", 5102, C("100"), {}, 0, 0, 20261231}}}))
          << stock().ErrorMsg;
  }
  // Each part's batches in the store, as in / out / booked.
  void expectBatches(int store, const StockRow& r, const StockRow& s8101, const StockRow& s8102, const StockRow& p5101,
                     const StockRow& p5102) {
    EXPECT_EQ(s->row(store, "R"), r);
    EXPECT_EQ(s->row(store, "S", 8101, 20270131), s8101);
    EXPECT_EQ(s->row(store, "S", 8102, 20261130), s8102);
    EXPECT_EQ(s->row(store, "P", 5101, 20260630), p5101);
    EXPECT_EQ(s->row(store, "P", 5102, 20261231), p5102);
    EXPECT_EQ(s->row(store, "K"), std::nullopt) << "a kit holds no stock of its own";
    EXPECT_EQ(s->row(store, "X"), std::nullopt) << "a part added to the kit later took nothing";
    ExpectBooksBalance(s->conn());
  }
  bool post(bool till, const Doc& d) { return till ? PostPosDocument(*s, d) : PostDocument(*s, d); }
};

// Sold, its parts changed, returned in two parts, on the sales invoice's lines and the
// till's; then (the invoice's) the second return cancelled and the sale cancelled; the
// rebuild lands on the same figures after each.
TEST_P(KitLines, SoldReturnedCancelledAndRebuiltByWhatItTook) {
  struct Kind {
    const char* name;
    bool till;
    int store;
  };
  for (const Kind& k : {Kind{"sales invoice", false, 1}, Kind{"till", true, 2}}) {
    SCOPED_TRACE(k.name);
    const int st = k.store;
    s->exec("UPDATE Items_asm SET Qty = 4 WHERE Item_id = 'K' AND Asm_id = 'P'");
    s->exec("DELETE FROM Items_asm WHERE Asm_id = 'X'");
    // 3 kits: 6 rolls; 3 antiseptic, the 2 of 8102 (sooner to expire) and 1 of 8101; 12
    // plasters, the 5 of 5101 and 7 of 5102.
    ASSERT_TRUE(post(k.till, {st, 7, 10, 20241210, {{"K", 0, {}, C("3")}}})) << stock().ErrorMsg;
    expectBatches(st, R("20", "6"), R("40", "1"), R("2", "2"), R("5", "5"), R("100", "7"));
    EXPECT_EQ(s->ledgerRows(st, "P"), std::vector<LedgerRow>({{202412, C("0"), C("105"), C("12"), C("93")}}));

    // The kit now holds 10 plasters and scissors: what was sold stays as it was.
    s->exec("UPDATE Items_asm SET Qty = 10 WHERE Item_id = 'K' AND Asm_id = 'P'");
    s->part("K", "X", "1");
    ExpectBooksBalance(s->conn());

    // 1 kit back: a third of each part, into the batches last taken from first.
    ASSERT_TRUE(post(k.till, {st, 8, 11, 20241215, {{"K", 0, C("1"), {}, 10, 1}}})) << stock().ErrorMsg;
    expectBatches(st, R("22", "6"), R("41", "1"), R("2", "2"), R("5", "5"), R("104", "7"));
    // The other 2 in January: what is left of each batch.
    ASSERT_TRUE(post(k.till, {st, 8, 12, 20250105, {{"K", 0, C("2"), {}, 10, 1}}})) << stock().ErrorMsg;
    expectBatches(st, R("26", "6"), R("41", "1"), R("4", "2"), R("10", "5"), R("107", "7"));
    EXPECT_EQ(s->ledgerRows(st, "P"), std::vector<LedgerRow>({{202412, C("0"), C("109"), C("12"), C("97")},
                                                              {202501, C("97"), C("8"), C("0"), C("105")}}));
    const std::string returned = StockAndLedger(*s);
    ASSERT_TRUE(stock().RecalcItemsStock(false)) << stock().ErrorMsg;
    EXPECT_TRUE(stock().RecalcRefusals.empty());
    EXPECT_EQ(StockAndLedger(*s), returned) << "the rebuild replays what the lines took";
    if (k.till) continue;

    // The January return cancelled: its 4 rolls, 2 antiseptic and 8 plasters leave again.
    ASSERT_TRUE(stock().DelTransaction(st, 8, 12)) << stock().ErrorMsg;
    expectBatches(st, R("22", "6"), R("41", "1"), R("2", "2"), R("5", "5"), R("104", "7"));
    // The sale cancelled: everything it took goes back where it came from.
    ASSERT_TRUE(stock().DelTransaction(st, 7, 10)) << stock().ErrorMsg;
    expectBatches(st, R("22", "0"), R("41", "0"), R("2", "0"), R("5", "0"), R("104", "0"));
    EXPECT_EQ(s->ledgerRows(st, "S"), std::vector<LedgerRow>({{202412, C("0"), C("43"), C("0"), C("43")},
                                                              {202501, C("43"), C("0"), C("0"), C("43")}}));
    const std::string cancelled = StockAndLedger(*s);
    s->exec("UPDATE Items_stock SET Qty_in = 0, Qty_out = 0");
    ASSERT_TRUE(stock().RecalcItemsStock(false)) << stock().ErrorMsg;
    EXPECT_EQ(StockAndLedger(*s), cancelled);
    ExpectBooksBalance(s->conn());
  }
}

// A booking reserves each part in its batches, and its cancel releases exactly those.
TEST_P(KitLines, ABookingReservesThePartsBatchesAndItsCancelReleasesThem) {
  ASSERT_TRUE(PostDocument(*s, {1, 9, 20, 20241211, {{"K", 0, {}, C("2")}}})) << stock().ErrorMsg;
  expectBatches(1, R("20", "4", "4"), R("40", "0"), R("2", "2", "2"), R("5", "5", "5"), R("100", "3", "3"));
  ASSERT_TRUE(stock().DelTransaction(1, 9, 20)) << stock().ErrorMsg;
  expectBatches(1, R("20", "0"), R("40", "0"), R("2", "0"), R("5", "0"), R("100", "0"));
}

// A part the store holds too little of refuses the kit by naming the part, its unit and
// what the store holds, in the session's language, and moves nothing.
TEST_P(KitLines, APartShortRefusesTheKitInTheSessionsLanguage) {
  struct Case {
    bool arabic;
    const char* text;
  };
  const Case cases[] = {
      {false, "Not enough of part (P - Plaster strip) of kit (K) in this store: the kit needs 108 Plaster and the "
              "store holds 105 Plaster."},
      {true, "لا يكفي رصيد المكوّن (P - شريط لصق) من الطقم (K) في هذا المستودع: يحتاج الطقم 108 لصقة وفي المستودع "
             "105 لصقة."},
  };
  const std::string before = s->everything();
  for (const Case& c : cases) {
    module->RTL = c.arabic;
    t->session().setRtl(c.arabic);
    // 27 kits: 54 of 60 rolls and 27 of 42 antiseptic are there, 108 of 105 plasters not.
    s->exec("UPDATE Items_stock SET Qty_in = 60 WHERE Store_id = 1 AND Item_id = 'R'");
    const std::string seeded = s->everything();
    bool posted = true;
    event([&] { posted = PostDocument(*s, {1, 7, 30, 20241212, {{"K", 0, {}, C("27")}}}); });
    EXPECT_FALSE(posted);
    EXPECT_EQ(stock().ErrorMsg, c.text);
    EXPECT_EQ(s->everything(), seeded) << "nothing moved";
    s->exec("UPDATE Items_stock SET Qty_in = 20 WHERE Store_id = 1 AND Item_id = 'R'");
  }
  EXPECT_EQ(s->everything(), before);
  ExpectBooksBalance(s->conn());
}

STOCK_ENGINES(KitLines);

}  // namespace
}  // namespace stocktest
