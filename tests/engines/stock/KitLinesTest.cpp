// A kit's line moves each part from the part's own batches, first to expire first, and keeps
// what it took: its returns bring the parts back where they left, its cancel puts back what
// it took, and the rebuild replays it, whatever the kit's parts are later.
#include <gtest/gtest.h>

#include <functional>

#include "DocumentPosting.h"
#include "SessionTestBase.h"
#include "engines/stock/KitCost.h"
#include "engines/stock/KitLine.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/CartMoney.h"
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
  // A web order's row of store 1 for customer 6, dated 2024-12-11: Qty of the item's base
  // unit at Price, 1 off a unit, tax 0.5 a unit.
  static TCart cartRow(const std::string& item, const char* qty, const char* price) {
    TCart c;
    c.Store_id = 1;
    c.Item_id = item;
    c.Qty = C(qty);
    c.Unit_qty = C("1");
    c.MainUnit_id = c.Unit_id = 1;
    c.Trans_date = 20241211;
    c.Price = C(price);
    c.Disc_a = C("1");
    c.TaxAmount = C("0.5");
    c.Cust_id = 6;
    return c;
  }
  // The booking a web order of the rows makes (its number), its totals kept.
  int webOrder(std::vector<TCart> rows) {
    TCartList cart;
    cart.Cart = std::move(rows);
    return stock().InserWebCustBook(cart, goods, tax, net, WebBookingMoneyOf());
  }
  Currency goods, tax, net;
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

// A kit line's cost is what its parts cost as they left, read from what the line recorded
// even where the save asking for it moved nothing (a line repriced) and what the session kept
// of the kit no longer holds (the items written since, another session's commit): 3 kits took
// 6 rolls at 1.50, the antiseptic's 2 of 8102 at 5.00 and 1 of 8101 at 4.00, the plasters' 5
// of 5101 at 0.20 and 7 of 5102 at 0.30: 9.00 + 14.00 + 3.10 = 26.10. A plain line has none.
TEST_P(KitLines, AKitLinesCostIsWhatItRecordedWhenNothingOfItsItemIsKept) {
  ASSERT_TRUE(PostDocument(*s, {1, 7, 10, 20241210, {{"K", 0, {}, C("3")}, {"R", 0, {}, C("1")}}}))
      << stock().ErrorMsg;
  s->exec("UPDATE Trans_kit_parts SET Cost = CASE WHEN Item_id = 'R' THEN 1.5 WHEN Batch_id = 8102 THEN 5 WHEN "
          "Batch_id = 8101 THEN 4 WHEN Batch_id = 5101 THEN 0.2 ELSE 0.3 END WHERE Trans_id = 10");
  // Another kit's line moved last, and the items were written since.
  ASSERT_TRUE(PostDocument(*s, {1, 7, 11, 20241210, {{"K", 0, {}, C("1")}}})) << stock().ErrorMsg;
  s->exec("UPDATE Items SET Name_e = 'First aid kit' WHERE Item_id = 'K'");
  TUnitCost cost;
  EXPECT_TRUE(TakenKitCost(s->conn(), {false, 1, 7, 0, 10, 1}, "K", C("3"), cost));
  EXPECT_EQ(cost.Of(C("3")), C("26.1"));
  s->exec("UPDATE Items SET Name_e = 'Roll' WHERE Item_id = 'R'");
  TUnitCost plain = TUnitCost::Only(C("7"));
  EXPECT_FALSE(TakenKitCost(s->conn(), {false, 1, 7, 0, 10, 2}, "R", C("1"), plain));
  EXPECT_EQ(plain.Of(C("1")), C("7")) << "a plain line's cost is left as it was";
  expectBatches(1, R("20", "9"), R("40", "2"), R("2", "2"), R("5", "5"), R("100", "11"));
}

// A booking reserves each part in its batches, and its cancel releases exactly those, made
// on the booking screen or by a web order: 2 kits hold 4 rolls, the 2 antiseptic of 8102
// (sooner to expire) and 8 plasters, the 5 of 5101 and 3 of 5102.
TEST_P(KitLines, ABookingReservesThePartsBatchesAndItsCancelReleasesThem) {
  struct Path {
    const char* name;
    std::function<int()> book;  // the booking's number
  };
  const Path paths[] = {
      {"booking screen",
       [&] { return PostDocument(*s, {1, 9, 20, 20241211, {{"K", 0, {}, C("2")}}}) ? 20 : 0; }},
      {"web order", [&] { return webOrder({cartRow("K", "2", "50")}); }},
  };
  const std::string start = StockAndLedger(*s);
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    const int id = p.book();
    ASSERT_GT(id, 0) << stock().ErrorMsg;
    expectBatches(1, R("20", "4", "4"), R("40", "0"), R("2", "2", "2"), R("5", "5", "5"), R("100", "3", "3"));
    EXPECT_EQ(s->ledgerRows(1, "P"), std::vector<LedgerRow>({{202412, C("0"), C("105"), C("8"), C("97")}}));
    ASSERT_TRUE(stock().DelTransaction(1, 9, id)) << stock().ErrorMsg;
    expectBatches(1, R("20", "0"), R("40", "0"), R("2", "0"), R("5", "0"), R("100", "0"));
    EXPECT_EQ(StockAndLedger(*s), start);
    EXPECT_EQ(s->conn().query("SELECT COUNT(*) FROM Trans_kit_parts WHERE Trans_type = 9").scalar().AsInteger(), 0);
  }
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

// A kit's balance is the whole kits its parts make in the store, each part counted over all
// its batches holding stock, whatever batch is asked about; every question that asks it
// answers the same. N, a kit of one K and 2 rolls, needs 4 rolls, 1 antiseptic and 4
// plasters.
TEST_P(KitLines, AKitsBalanceIsTheWholeKitsItsPartsMakeOverTheirBatches) {
  s->item("N", "Big kit", true);
  s->part("N", "K", "1");
  s->part("N", "R", "2");
  settings->UseExpireDate = true;
  // A plain item's balance stays one statement.
  const auto before = s->conn().statementsRun();
  EXPECT_EQ(stock().GetCurrentQuantity(1, "P", 0, 0), C("105"));
  EXPECT_EQ(s->conn().statementsRun() - before, 1u);

  struct Case {
    const char* name;
    std::function<bool()> change;  // of store 1, on top of the cases before
    const char* k;
    const char* n;
  };
  const Case cases[] = {
      {"as received: 20 rolls make 10 K and 5 N (antiseptic 42, plasters 5 + 100)", [] { return true; }, "10", "5"},
      {"80 rolls more: the plasters' two batches make 26 K (alone 1 and 25), 25 N",
       [&] { return PostDocument(*s, {1, 1, 2, 20241202, {{"R", 0, C("80"), {}}}}); }, "26", "25"},
      {"3 antiseptic left, 1 of them booked: 2 kits",
       [&] {
         return PostDocument(*s, {1, 7, 3, 20241203, {{"S", 8102, {}, C("2"), 0, 0, 20261130}, {"S", 8101, {}, C("37"), 0, 0, 20270131}}}) &&
                PostDocument(*s, {1, 9, 4, 20241203, {{"S", 8101, {}, C("1"), 0, 0, 20270131}}});
       },
       "2", "2"},
      {"no antiseptic: no kit, whatever the rest holds",
       [&] { return PostDocument(*s, {1, 7, 5, 20241204, {{"S", 8101, {}, C("2"), 0, 0, 20270131}}}); }, "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.change()) << stock().ErrorMsg;
    for (const auto& [kit, kits] : {std::pair<std::string, const char*>{"K", c.k}, {"N", c.n}}) {
      SCOPED_TRACE(kit);
      // The refusals' balance, with no batch and with a part's batch named on the kit's line.
      EXPECT_EQ(stock().GetCurrentItemAmount(kit, 1, 0, 0), C(kits));
      EXPECT_EQ(stock().GetCurrentItemAmount(kit, 1, 8101, 20270131), C(kits));
      EXPECT_EQ(stock().GetCurrentItemAmount_(kit, 1, 0, 0), C(kits));
      // The current stock of the sales invoice, the till, the vouchers and the shop's cart.
      EXPECT_EQ(stock().GetCurrentQuantity(1, kit, 0, 0), C(kits));
      EXPECT_EQ(stock().GetCurrentQuantity(1, kit, 5102, 20261231), C(kits));
    }
    EXPECT_EQ(stock().GetCurrentItemAmount("K", 2, 0, 0), C("10")) << "the other store's own parts";
  }
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 3, 0, 0), C("0")) << "a store without the parts";
  EXPECT_EQ(stock().GetCurrentQuantity(3, "K", 0, 0), C("0"));
  ExpectBooksBalance(s->conn());
  // A batch sold past what it held takes nothing from the part's other batches: store 2's
  // plasters still make 26 kits of their 105 (its rolls 20: raised to 100 there too).
  ASSERT_TRUE(PostDocument(*s, {2, 1, 6, 20241202, {{"R", 0, C("80"), {}}}})) << stock().ErrorMsg;
  s->stockRow(2, "P", 5103, 20270331, "0", "3");
  EXPECT_EQ(stock().GetCurrentItemAmount("K", 2, 0, 0), C("26"));
  EXPECT_EQ(stock().GetCurrentQuantity(2, "K", 0, 0), C("26"));
}

// A web order of 12 kits, 6 plasters and a kit of scissors (none in stock), worked by hand.
// The rolls make 10 kits: one line of K, batch 0, of 10 kits at 50 - 1, reserving 20 rolls,
// the 2 antiseptic of 8102 and 8 of 8101 (8102 expires first), and 40 plasters, the 5 of
// 5101 and 35 of 5102, each part's month moved by what it reserved and the kit's by nothing.
// The plasters' own row then takes its 6 from 5102 (5101 is empty), by batch number. The
// scissors' kit is skipped. Goods 10 x 49 + 6 x 1 = 496, tax 16 x 0.5 = 8, net 504. Its
// cancel puts back everything.
TEST_P(KitLines, AWebOrderBooksTheWholeKitsItsPartsMakeAsOneLineOfTheKit) {
  s->item("J", "Scissors kit", true);
  s->part("J", "X", "1");
  const std::string start = StockAndLedger(*s);
  const int id = webOrder({cartRow("K", "12", "50"), cartRow("P", "6", "2"), cartRow("J", "1", "9")});
  ASSERT_EQ(id, 1) << stock().ErrorMsg;
  std::string lines;
  for (const auto& r : s->conn()
                           .query("SELECT Row_id, Item_id, Batch_id, Exp_date, Qty, Qty_out, Price, Disc_a, Trans_date "
                                  "FROM Trans_b WHERE Trans_type = 9 AND Trans_id = 1 ORDER BY Row_id")
                           .rows)
    lines += r[0].AsString() + ":" + r[1].AsString() + "/" + r[2].AsString() + "/" + r[3].AsString() + " " +
             r[4].AsCurrency().toString() + "/" + r[5].AsCurrency().toString() + "@" + r[6].AsCurrency().toString() +
             "-" + r[7].AsCurrency().toString() + " " + r[8].AsString() + " | ";
  EXPECT_EQ(lines, "1:K/0/0 10/10@50-1 20241211 | 2:P/5102/20261231 6/6@2-1 20241211 | ");
  expectBatches(1, R("20", "20", "20"), R("40", "8", "8"), R("2", "2", "2"), R("5", "5", "5"), R("100", "41", "41"));
  std::string parts;
  for (const auto& r : s->conn()
                           .query("SELECT Row_id, Item_id, Batch_id, Qty_out, Kit_qty FROM Trans_kit_parts WHERE "
                                  "Trans_type = 9 AND Trans_id = 1 ORDER BY Row_id, Item_id, Batch_id")
                           .rows)
    parts += r[0].AsString() + ":" + r[1].AsString() + "/" + r[2].AsString() + " " + r[3].AsCurrency().toString() +
             " of " + r[4].AsCurrency().toString() + " | ";
  EXPECT_EQ(parts, "1:P/5101 5 of 10 | 1:P/5102 35 of 10 | 1:R/0 20 of 10 | 1:S/8101 8 of 10 | 1:S/8102 2 of 10 | ");
  EXPECT_EQ(s->ledgerRows(1, "R"), std::vector<LedgerRow>({{202412, C("0"), C("20"), C("20"), C("0")}}));
  EXPECT_EQ(s->ledgerRows(1, "S"), std::vector<LedgerRow>({{202412, C("0"), C("42"), C("10"), C("32")}}));
  EXPECT_EQ(s->ledgerRows(1, "P"), std::vector<LedgerRow>({{202412, C("0"), C("105"), C("46"), C("59")}}));
  EXPECT_TRUE(s->ledgerRows(1, "K").empty()) << "a kit has no month of its own";
  EXPECT_TRUE(s->ledgerRows(1, "J").empty());
  EXPECT_EQ(goods, C("496"));
  EXPECT_EQ(tax, C("8"));
  EXPECT_EQ(net, C("504"));
  const auto h = s->conn().query("SELECT Items_cost, TaxAmount, Net_cost, ISWebSite, DeliveryStatus_id FROM Trans_a "
                                 "WHERE Trans_type = 9 AND Trans_id = 1");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsCurrency(), C("496"));
  EXPECT_EQ(h.rows[0][1].AsCurrency(), C("8"));
  EXPECT_EQ(h.rows[0][2].AsCurrency(), C("504"));
  EXPECT_EQ(h.rows[0][3].AsInteger(), 1);
  EXPECT_EQ(h.rows[0][4].AsInteger(), 3);
  ExpectBooksBalance(s->conn());

  ASSERT_TRUE(stock().DelTransaction(1, 9, 1)) << stock().ErrorMsg;
  expectBatches(1, R("20", "0"), R("40", "0"), R("2", "0"), R("5", "0"), R("100", "0"));
  EXPECT_EQ(StockAndLedger(*s), start);
  EXPECT_EQ(s->conn().query("SELECT COUNT(*) FROM Trans_kit_parts").scalar().AsInteger(), 0);
}

STOCK_ENGINES(KitLines);

}  // namespace
}  // namespace stocktest
