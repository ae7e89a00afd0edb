// A web order reserves stock batch by batch as a booking.
#include "StockTestBase.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"
#include "platform/ui/Abort.h"

namespace stocktest {
namespace {

class WebBooking : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
    s->stockRow(1, "A", 8, 0, "40", "0");
    s->stockRow(1, "A", 5, 0, "12", "0");
    s->stockRow(1, "A", 2, 0, "3", "3");  // empty batch
    s->stockRow(1, "B", 0, 0, "4", "0");
    s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) VALUES (3, 9, 20, 20240101)");
  }
  TCart row(const std::string& item, const char* qty, const char* factor, const char* price, int store = 1) {
    TCart c;
    c.Store_id = store;
    c.Item_id = item;
    c.Qty = C(qty);
    c.Unit_qty = C(factor);
    c.MainUnit_id = 1;
    c.Unit_id = std::string(factor) == "1" ? 1 : 2;
    c.Trans_date = 20240315;
    c.Price = C(price);
    c.Disc_a = C("1");
    c.TaxAmount = C("0.5");
    c.Cust_id = 6;
    return c;
  }
  // Row:item/batch/base quantity reserved, then the line as its net is read from it:
  // quantity x unit (of factor) at price - discount, tax per unit.
  std::string lines() {
    std::string out;
    for (const auto& r : s->conn()
                             .query("SELECT Row_id, Item_id, Batch_id, Qty_out, Qty, Unit_id, Unit_qty, Price, Disc_a, "
                                    "TaxAmount FROM Trans_b WHERE Trans_id = 21 AND Trans_type = 9 ORDER BY Row_id")
                             .rows)
      out += r[0].AsString() + ":" + r[1].AsString() + "/" + r[2].AsString() + "/" + r[3].AsCurrency().toString() + " " +
             r[4].AsCurrency().toString() + "xU" + r[5].AsString() + "(" + r[6].AsCurrency().toString() + ")@" +
             r[7].AsCurrency().toString() + "-" + r[8].AsCurrency().toString() + "+" + r[9].AsCurrency().toString() + " ";
    return out;
  }
};

TEST_P(WebBooking, ReservesBatchesInOrderAndChargesWhatWasReserved) {
  TCartList cart;
  cart.Cart = {row("A", "0", "1", "9", 7),  // ignored, and its store is not the order's
               row("A", "3", "10", "11"),   // 30 base units: 12 from batch 5, 18 from batch 8
               row("B", "6", "1", "2")};    // only 4 in stock
  Currency cost, tax, net;
  const int number = stock().InserWebCustBook(cart, cost, tax, net, WebBookingMoneyOf());
  EXPECT_EQ(number, 21) << "booking numbers run over all stores";
  // A batch part that breaks a box is booked in pieces at the price of a piece.
  EXPECT_EQ(lines(), "1:A/5/12 12xU1(1)@1.1-0.1+0.05 2:A/8/18 18xU1(1)@1.1-0.1+0.05 3:B/0/4 4xU1(1)@2-1+0.5 ");
  EXPECT_EQ(s->row(1, "A", 5), (StockRow{C("12"), C("12"), C("12")}));
  EXPECT_EQ(s->row(1, "A", 8), (StockRow{C("40"), C("18"), C("18")}));
  EXPECT_EQ(s->row(1, "B"), (StockRow{C("4"), C("4"), C("4")}));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("0"), C("30"), C("-30")}}));
  // 3 boxes at 11 - 1, and the 4 of B reserved (not the 6 ordered) at 2 - 1.
  EXPECT_EQ(cost, C("34"));
  EXPECT_EQ(tax, C("3.5"));
  EXPECT_EQ(net, C("37.5"));
  const auto h = s->conn().query(
      "SELECT Store_id, Cust_id, Net_cost, Items_cost, ISWebSite, DeliveryStatus_id FROM Trans_a WHERE Trans_id = 21");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(h.rows[0][1].AsInteger(), 6);
  EXPECT_EQ(h.rows[0][2].AsCurrency(), C("37.5"));
  EXPECT_EQ(h.rows[0][4].AsInteger(), 1);
  EXPECT_EQ(h.rows[0][5].AsInteger(), 3);
  EXPECT_EQ(s->conn().query("SELECT NextSate_ID FROM Trans_A_Action_Log WHERE Trans_id = 21").scalar().AsInteger(), 3);
  // Cancelling the booking gives it all back.
  ASSERT_TRUE(stock().DelTransaction(1, 9, 21)) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "A", 8), (StockRow{C("40"), C("0"), C("0")}));
  EXPECT_EQ(s->row(1, "B"), (StockRow{C("4"), C("0"), C("0")}));
}

TEST_P(WebBooking, WholeBoxesAreBookedInTheBoxAtTheBoxPrice) {
  TCartList cart;
  cart.Cart = {row("A", "3", "12", "24")};  // 36 pieces: 12 from batch 5, 24 from batch 8
  Currency cost, tax, net;
  ASSERT_EQ(stock().InserWebCustBook(cart, cost, tax, net, WebBookingMoneyOf()), 21);
  EXPECT_EQ(lines(), "1:A/5/12 1xU2(12)@24-1+0.5 2:A/8/24 2xU2(12)@24-1+0.5 ");
  EXPECT_EQ(s->row(1, "A", 5), (StockRow{C("12"), C("12"), C("12")}));
  EXPECT_EQ(s->row(1, "A", 8), (StockRow{C("40"), C("24"), C("24")}));
  // The lines' nets add up to the header: 3 boxes at 24 - 1, tax 0.5 a box.
  EXPECT_EQ(s->conn().query("SELECT SUM((Price - Disc_a) * Qty) FROM Trans_b WHERE Trans_id = 21").scalar().AsCurrency(),
            C("69"));
  EXPECT_EQ(cost, C("69"));
  EXPECT_EQ(tax, C("1.5"));
  EXPECT_EQ(net, C("70.5"));
  const auto h = s->conn().query("SELECT Items_cost, Net_cost FROM Trans_a WHERE Trans_id = 21");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h.rows[0][0].AsCurrency(), C("69"));
  EXPECT_EQ(h.rows[0][1].AsCurrency(), C("70.5"));
}

TEST_P(WebBooking, ItemWithoutStockWritesNoLineAndCostsNothing) {
  TCartList cart;
  cart.Cart = {row("C", "2", "1", "5")};
  Currency cost = C("99"), tax, net;
  EXPECT_EQ(stock().InserWebCustBook(cart, cost, tax, net, WebBookingMoneyOf()), 21);
  EXPECT_EQ(lines(), "");
  EXPECT_EQ(cost, C("0"));
  EXPECT_EQ(net, C("0"));
}

TEST_P(WebBooking, EmptyCartAndMixedStores) {
  TCartList cart;
  Currency cost = C("1"), tax, net;
  EXPECT_EQ(stock().InserWebCustBook(cart, cost, tax, net, WebBookingMoneyOf()), 0);
  EXPECT_EQ(cost, C("1"));
  const std::string before = s->everything();
  cart.Cart = {row("A", "1", "1", "5"), row("B", "1", "1", "5", 2)};
  EXPECT_THROW(stock().InserWebCustBook(cart, cost, tax, net, WebBookingMoneyOf()), ui::Abort);
  EXPECT_EQ(s->everything(), before);
  EXPECT_EQ(s->conn().query("SELECT 1 FROM Trans_a WHERE Trans_id = 21").size(), 0u);
}

STOCK_ENGINES(WebBooking);

}  // namespace
}  // namespace stocktest
