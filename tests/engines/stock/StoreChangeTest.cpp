// Moving a saved document's lines to another store, checking movements against batch
// stock, and counting deliveries against purchase orders.
#include <string>
#include <vector>

#include "StockTestBase.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Log.h"

namespace stocktest {
namespace {

// Creates items A and B and leaves stock, ledger and document lines to the tests, because the
// outcomes turn on how those agree. Item C is not created here, and the validation test uses it as
// the item without a stock row.
class StoreChange : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    // A skip inside StockTest::SetUp only returns from that function, so this one has to stop by
    // itself before it touches s.
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
  }
  // A line of document (store, type, number).
  void line(int store, int type, int id, int row, const std::string& item, int batch, int date, const char* in,
            const char* out, int deleted = 0) {
    // Lines are written in unit 1 with factor 1, so the quantities in and out can be compared with
    // the stock rows without conversion.
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
            "Unit_id, Unit_qty, Qty_in, Qty_out, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, 1, ?, ?, ?)",
            {store, type, id, row, item, batch, date, C(in), C(out), deleted});
  }
};

// The third quantity is fixed at zero, so comparing with R also checks that a move leaves that
// quantity alone.
StockRow R(const char* in, const char* out) { return {C(in), C(out), C("0")}; }
// The closing figure is not worked out here, so the caller must pass one that fits start + in -
// out, such as 0 + 0 - 4 = -4.
LedgerRow L(int ym, const char* start, const char* in, const char* out, const char* end) {
  return {ym, C(start), C(in), C(out), C(end)};
}

// A receiving document of store 1 (number 70000, beyond 16 bits) as it was posted.
TEST_P(StoreChange, ReceivingMovesToTheNewStoreWithItsLedger) {
  line(1, 1, 70000, 1, "A", 3, 20240310, "10", "0");
  // Dated in another month than the line of A, so the ledger rows show that the month comes from
  // the line's own date: 202403 for A, 202404 for B.
  line(1, 1, 70000, 2, "B", 0, 20240402, "5", "0");
  line(1, 1, 70000, 3, "B", 0, 20240402, "7", "0", 1);  // cancelled earlier: holds nothing
  s->stockRow(1, "A", 3, 0, "10", "0");
  s->stockRow(1, "B", 0, 0, "5", "0");
  s->ledger(1, "A", 202403, "0", "10", "0", "10");
  s->ledger(1, "B", 202404, "0", "5", "0", "5");
  ASSERT_TRUE(stock().StockTransferTrans(1, 2, 1, 70000)) << stock().ErrorMsg;
  // The move lowers Qty_in (10 - 10 = 0) instead of raising Qty_out, and the emptied row stays in
  // the table.
  EXPECT_EQ(s->row(1, "A", 3), R("0", "0"));
  EXPECT_EQ(s->row(1, "B"), R("0", "0"));
  EXPECT_EQ(s->row(2, "A", 3), R("10", "0"));
  EXPECT_EQ(s->row(2, "B"), R("5", "0"));
  EXPECT_EQ(s->ledgerRows(1, "A"), std::vector{L(202403, "0", "0", "0", "0")});
  EXPECT_EQ(s->ledgerRows(2, "A"), std::vector{L(202403, "0", "10", "0", "10")});
  EXPECT_EQ(s->ledgerRows(2, "B"), std::vector{L(202404, "0", "5", "0", "5")});
}

TEST_P(StoreChange, ReceivingPartlySoldStaysWhereItWas) {
  line(1, 1, 8, 1, "A", 0, 20240310, "10", "0");
  line(1, 1, 8, 2, "B", 0, 20240310, "5", "0");
  s->stockRow(1, "A", 0, 0, "10", "0");
  s->stockRow(1, "B", 0, 0, "5", "3");  // 3 of B sold since
  s->ledger(1, "A", 202403, "0", "10", "0", "10");
  const std::string before = s->everything();
  // A could move, but B has 5 - 3 = 2 left and the line needs 5. The whole document is refused, so
  // any change already made for A must be undone.
  EXPECT_FALSE(stock().StockTransferTrans(1, 2, 1, 8));
  // rfind with position 0 tests for a prefix, so the message may go on after the balance.
  EXPECT_EQ(stock().ErrorMsg.rfind("[AddToStock]\r\nBalance of item (B - Bandage ) is (2)", 0), 0u)
      << stock().ErrorMsg;
  EXPECT_EQ(s->everything(), before) << "A went back to store 1 and nothing reached store 2";
}

TEST_P(StoreChange, IssueDocumentTakesFromTheNewStoreFirst) {
  line(1, 2, 5, 1, "A", 0, 20240310, "0", "4");
  s->stockRow(1, "A", 0, 0, "10", "4");
  s->stockRow(2, "A", 0, 0, "3", "0");
  const std::string before = s->everything();
  EXPECT_FALSE(stock().OStockTransferTrans(1, 2, 2, 5)) << "store 2 holds only 3";
  EXPECT_EQ(s->everything(), before);
  // With 6 in store 2 the same call can take its 4, which leaves 6 - 4 = 2.
  s->exec("UPDATE Items_stock SET Qty_in = 6 WHERE Store_id = 2");
  ASSERT_TRUE(stock().OStockTransferTrans(1, 2, 2, 5)) << stock().ErrorMsg;
  EXPECT_EQ(s->row(1, "A"), R("10", "0"));
  EXPECT_EQ(s->row(2, "A"), R("6", "4"));
  EXPECT_EQ(s->ledgerRows(2, "A"), std::vector{L(202403, "0", "0", "4", "-4")});
  // Store 1 gets its goods back as a negative issue, not as a receipt: 0 + 0 - (-4) = 4. Neither
  // ledger row existed before the move.
  EXPECT_EQ(s->ledgerRows(1, "A"), std::vector{L(202403, "0", "0", "-4", "4")});
}

TEST_P(StoreChange, DocumentWithoutLinesMovesNothing) {
  const std::string before = s->everything();
  // Finding no lines counts as success, so a true result does not prove that something moved.
  EXPECT_TRUE(stock().StockTransferTrans(1, 2, 1, 99));
  EXPECT_TRUE(stock().OStockTransferTrans(1, 2, 2, 99));
  EXPECT_EQ(s->everything(), before);
}

// Catches the error boxes shown while no browser session is current.
struct Boxes {
  // The sink keeps a pointer to this object, so a Boxes must stay where it was built while
  // messages are caught.
  Boxes() { ui::SetLogSink([this](const std::string& l) { lines.push_back(l); }); }
  // Without this the sink would go on pushing into a vector that no longer exists.
  ~Boxes() { ui::SetLogSink({}); }
  std::vector<std::string> lines;
};

TEST_P(StoreChange, ValidateItemStock) {
  // Leaves a balance of 10 - 6 = 4, the figure the cases for A and the messages below rest on.
  s->stockRow(1, "A", 0, 0, "10", "6");
  s->item("K", "Kit", true);
  // One kit takes 3 of A and 1 of B. With 4 of A and 2 of B in stock, one kit fits; a second fails
  // on A, although B would suffice.
  s->part("K", "A", "3");
  s->part("K", "B", "1");
  s->stockRow(1, "B", 0, 0, "2", "0");
  struct Case {
    const char* item;
    int type;
    const char* in;
    const char* out;
    bool ok;
  };
  // The check is on the net quantity: 5 out with 2 in needs 3 of the 4 and passes, while 5 out
  // alone fails. Types 9, 10, 0 and 12 refuse even 1 of A here, where types 7 and 11 accept 4.
  const std::vector<Case> cases = {
      {"A", 7, "0", "4", true},   {"A", 7, "0", "5", false}, {"A", 7, "2", "5", true},  // in offsets out
      {"A", 9, "0", "1", false},  {"A", 10, "0", "1", false}, {"A", 0, "0", "1", false},
      {"A", 12, "0", "1", false}, {"A", 11, "0", "4", true},  {"A", 7, "0", "0", true},
      {"B", 1, "0", "3", false},  {"C", 7, "0", "1", false},  // no stock row
      {"K", 7, "0", "1", true},   {"K", 7, "0", "2", false},  // A needs 6 of its 4
      {"K", 1, "0", "1", true},   {"K", 1, "0", "2", false},  // a kit is its parts in every document
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " type " + std::to_string(c.type) + " out " + c.out);
    // The last argument is false, so a refusal comes back as a plain result; with true, the calls
    // below show a box and throw.
    EXPECT_EQ(stock().ValidateItemStock(c.item, 1, 0, 0, c.type, C(c.in), C(c.out), false), c.ok);
  }
  const std::string before = s->everything();
  Boxes boxes;
  EXPECT_THROW(stock().ValidateItemStock("A", 1, 0, 0, 7, C("0"), C("5"), true), ui::Abort);
  EXPECT_THROW(stock().ValidateItemStock("K", 1, 0, 0, 7, C("0"), C("2"), true), ui::Abort);
  EXPECT_FALSE(stock().ValidateItemStock("C", 1, 0, 0, 7, C("0"), C("1"), true)) << "no row: no message";
  ASSERT_EQ(boxes.lines.size(), 2u);
  EXPECT_EQ(boxes.lines[0],
            "[error] [Validate Stock]\r\nBalance of item (A - Aspirin ) is (4) disallow operation to be completed. ");
  // The message names the kit, but the balance of 4 is that of its part A (10 - 6).
  EXPECT_EQ(boxes.lines[1],
            "[error] [Validate Stock]\r\nBalance of item (K - Kit ) is (4) disallow operation to be completed. ");
  EXPECT_EQ(s->everything(), before);
}

TEST_P(StoreChange, DeliveriesStayBetweenNothingAndTheOrder) {
  // The type 2 line shares store, number, row and item with the first one, so only the type can
  // keep it from being updated.
  s->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered) VALUES "
          "(1, 100000, 1, 1, 'A', 5, 0), (1, 100000, 1, 2, 'B', 10, 4), (1, 100000, 2, 1, 'A', 5, 0)");
  // Filters by row and type but not by store or order number, so the lines inserted above must
  // stay the only ones that match.
  auto delivered = [&](int row, int type = 1) {
    const auto r = s->conn().query("SELECT Delivered FROM Purchase_b WHERE Row_id = ? AND Trans_Type = ?", {row, type});
    return r.scalar().AsCurrency();
  };
  // The quantity is added to what was delivered and held within the order: 0 + 7 is cut to 5.
  // Below, 4 - 9 is raised to 0, and 0 + 2.5 is kept as it is.
  ASSERT_TRUE(stock().DoUpdatePurchaseOrder(1, 100000, "A", C("7")));
  EXPECT_EQ(delivered(1), C("5"));
  ASSERT_TRUE(stock().DoUpdatePurchaseOrder(1, 100000, "B", C("-9")));
  EXPECT_EQ(delivered(2), C("0"));
  ASSERT_TRUE(stock().DoUpdatePurchaseOrder(1, 100000, "B", C("2.5")));
  EXPECT_EQ(delivered(2), C("2.5"));
  EXPECT_EQ(delivered(1, 2), C("0")) << "only order lines count";
  const std::string before = s->everything();
  // The order exists for store 1 only, so store 2 matches no line and gets an error instead of a
  // silent success.
  EXPECT_FALSE(stock().DoUpdatePurchaseOrder(2, 100000, "A", C("1")));
  EXPECT_EQ(stock().ErrorMsg,
            "[UpdatePurchaseOrder]\r\nEither store number, purchase order or item number is incorrect.");
  EXPECT_EQ(s->everything(), before);
}

// TEST_P bodies run only once their suite is instantiated, so the tests above depend on this line.
STOCK_ENGINES(StoreChange);

}  // namespace
}  // namespace stocktest
