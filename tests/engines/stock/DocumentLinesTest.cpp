// What document screens do with their lines: the calls made from line fields (old values
// first on an edit), and the operations on a whole postponed document.
#include <string>
#include <vector>

#include "SessionTestBase.h"
#include "engines/stock/FieldCalls.h"
#include "engines/stock/ItemChecks.h"
#include "engines/stock/StockTransactions.h"
#include "platform/db/Dataset.h"

namespace stocktest {
namespace {

// Runs the field-based calls inside simulated screen events. A refused call ends its event, shows
// an error dialog and rolls back the unit of work, so the tests check three things: whether the
// event finished, the dialog text and the data left behind. Items A and B exist from the start,
// but each test creates the stock and ledger rows it needs.
class DocumentLines : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (IsSkipped()) return;
    s->item("A", "Aspirin");
    s->item("B", "Bandage");
  }
  // Writes only the document line, with no expiry date and a unit quantity of 1. Stock and ledger
  // stay untouched, so a test that treats the line as already posted must seed matching rows
  // itself.
  void line(int store, int type, int id, int row, const std::string& item, int batch, int date, const char* in,
            const char* out) {
    s->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
            "Unit_id, Unit_qty, Qty_in, Qty_out) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, 1, ?, ?)",
            {store, type, id, row, item, batch, date, C(in), C(out)});
  }
  // Dialogs pile up during a test, so the loop keeps the last error; with no error dialog the
  // result is empty.
  std::string lastError() {
    std::string e;
    for (const auto& d : t->dialogs())
      if (d.kind == "error") e = d.text;
    return e;
  }
  // Returns the field itself and not its value, because the calls under test read either its old
  // or its current value.
  db::Field& F(db::Dataset& ds, const char* name) { return ds.FieldByName(name); }
};

StockRow R(const char* in, const char* out) { return {C(in), C(out), C("0")}; }
LedgerRow L(int ym, const char* start, const char* in, const char* out, const char* end) {
  return {ym, C(start), C(in), C(out), C(end)};
}

// Editing a saved sale line: the user changed its item from A to B and the quantity from
// 2 to 3. The screen gives the old quantity back to the old item, then takes the new one.
TEST_P(DocumentLines, EditGivesBackTheOldValuesFirst) {
  line(1, 7, 3, 1, "A", 0, 20240310, "0", "2");
  s->stockRow(1, "A", 0, 0, "10", "2");
  s->stockRow(1, "B", 0, 0, "10", "0");
  // Used only by the last part of the test, where store 5's A must stay unchanged.
  s->stockRow(5, "A", 0, 0, "10", "0");
  s->ledger(1, "A", 202403, "0", "0", "2", "-2");
  db::Dataset ds(&s->conn());
  ds.setCommandText("SELECT * FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 3");
  ds.Open();
  ds.Edit();
  F(ds, "Item_id").setAsString("B");
  F(ds, "Trans_date").setAsInteger(20240402);
  ASSERT_TRUE(event([&] {
    // The final true selects the old field values: the field already says B, yet the -2 goes back
    // to A. The ledger call below likewise posts to A in March and not to B in April.
    OutFromStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                       C("1"), C("-2"), true);
    UpdateItemLedgerFromFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Trans_date"), C("0"), C("-2"), true);
    // With false the current values count, so these two calls take 3 of B and post them in April.
    OutFromStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                       C("1"), C("3"), false);
    UpdateItemLedgerFromFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Trans_date"), C("0"), C("3"), false);
    ds.Post();
  }));
  EXPECT_EQ(s->row(1, "A"), R("10", "0"));
  EXPECT_EQ(s->row(1, "B"), R("10", "3"));
  // The month's row stays with zeros after the give-back; it is not deleted.
  EXPECT_EQ(s->ledgerRows(1, "A"), std::vector{L(202403, "0", "0", "0", "0")});
  EXPECT_EQ(s->ledgerRows(1, "B"), std::vector{L(202404, "0", "0", "3", "-3")});
  // The store-number forms keep the store given and read the other fields' old values.
  ds.Edit();
  // Since the Post above, B is the old value and A the new one. The old-value call must therefore
  // add 4 to B in store 5, where B has no row yet.
  F(ds, "Item_id").setAsString("A");
  ASSERT_TRUE(event([&] {
    EXPECT_TRUE(AddToStockFields(5, F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                                 C("1"), C("4"), C("0"), true));
    ds.Cancel();
  }));
  EXPECT_EQ(s->row(5, "B"), R("4", "0"));
  EXPECT_EQ(s->row(5, "A"), R("10", "0"));
}

// The second half of an edit is refused: the event ends, and its unit of work takes the
// first half back with it.
TEST_P(DocumentLines, RefusedEditLeavesTheLineAsItWas) {
  line(1, 7, 3, 1, "A", 0, 20240310, "0", "2");
  // 2 of A are left. The give-back raises that to 4, still short of the 5 wanted, so the refusal
  // comes only after stock and ledger have already changed.
  s->stockRow(1, "A", 0, 0, "10", "8");
  s->ledger(1, "A", 202403, "0", "0", "8", "-8");
  db::Dataset ds(&s->conn());
  ds.setCommandText("SELECT * FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 3");
  ds.Open();
  const std::string before = s->everything();
  ds.Edit();
  F(ds, "Qty_out").setAsCurrency(C("5"));
  // Stays false only if the refused call really ends the event, so that neither Post nor anything
  // after it runs.
  bool posted = false;
  EXPECT_FALSE(event([&] {
    OutFromStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                       C("1"), C("-2"), true);
    UpdateItemLedgerFromFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Trans_date"), C("0"), C("-2"), true);
    OutFromStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                       C("1"), C("5"), false);  // 4 left after the give-back
    ds.Post();
    posted = true;
  }));
  EXPECT_FALSE(posted);
  EXPECT_EQ(lastError(), "Balance of item (A - Aspirin ) is (4) disallow operation to be completed. ");
  EXPECT_EQ(s->everything(), before);
}

// The same edit through the one call per side that moves the line and posts its month;
// then a second edit whose new side is refused ends the event and leaves everything.
TEST_P(DocumentLines, MovementAndMonthFromFieldsInOneCall) {
  line(1, 7, 3, 1, "A", 0, 20240310, "0", "2");
  s->stockRow(1, "A", 0, 0, "10", "2");
  s->stockRow(1, "B", 0, 0, "10", "0");
  s->ledger(1, "A", 202403, "0", "0", "2", "-2");
  db::Dataset ds(&s->conn());
  ds.setCommandText("SELECT * FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 3");
  ds.Open();
  // Makes one whole edit: was goes back under the old field values with its sign turned, then now
  // is taken under the current ones. The result tells whether the event ran to its end.
  auto edit = [&](const char* item, int date, const char* was, const char* now) {
    ds.Edit();
    F(ds, "Item_id").setAsString(item);
    F(ds, "Trans_date").setAsInteger(date);
    F(ds, "Qty_out").setAsCurrency(C(now));
    return event([&] {
      MoveAndPostLedgerFromFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"),
                                  F(ds, "Unit_id"), F(ds, "Trans_date"), C("1"), C("0"), -C(was), true);
      MoveAndPostLedgerFromFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"),
                                  F(ds, "Unit_id"), F(ds, "Trans_date"), C("1"), C("0"), C(now), false);
      ds.Post();
    });
  };
  ASSERT_TRUE(edit("B", 20240402, "2", "3"));
  EXPECT_EQ(s->row(1, "A"), R("10", "0"));
  EXPECT_EQ(s->row(1, "B"), R("10", "3"));
  EXPECT_EQ(s->ledgerRows(1, "A"), std::vector{L(202403, "0", "0", "0", "0")});
  EXPECT_EQ(s->ledgerRows(1, "B"), std::vector{L(202404, "0", "0", "3", "-3")});
  const std::string before = s->everything();
  // The line now holds 3 of B. Those go back first, then 11 of A are refused against 10, so the
  // give-back to B must be undone too.
  EXPECT_FALSE(edit("A", 20240402, "3", "11"));  // A holds 10
  // The refused event never reached Post, so the dataset may still be in edit mode.
  if (ds.IsEditing()) ds.Cancel();
  EXPECT_EQ(lastError(), "Balance of item (A - Aspirin ) is (10) disallow operation to be completed. ");
  EXPECT_EQ(s->everything(), before);
}

TEST_P(DocumentLines, RefusalsFollowTheSessionLanguage) {
  module->RTL = true;
  // Has no connection: the fields are built in memory, which shows that the calls need only field
  // values and not a row of a saved document.
  db::Dataset ds;
  for (const char* f : {"Store_id", "Batch_id", "Exp_date", "Unit_id"}) ds.AddField(f, db::FieldType::Integer);
  ds.AddField("Item_id", db::FieldType::Text, 35);
  ds.CreateDataSet();
  ds.AppendRecord({1, 0, 0, 1, "A"});
  EXPECT_FALSE(event([&] {
    OutFromStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                       C("1"), C("1"), false);
  }));
  // An item without a stock row gets its own message; the one with a balance, checked further
  // down, needs a row to read it from.
  EXPECT_EQ(lastError(), "لايوجد رصيد للصنف.");
  s->stockRow(1, "A", 0, 0, "3", "0");
  EXPECT_FALSE(event([&] {
    AddToStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"), F(ds, "Unit_id"),
                     C("1"), C("-5"), C("0"), false);
  }));
  EXPECT_EQ(lastError(), "رصيد الصنف (A - صنف A ) الحالى هو (3) لا يسمح باتمام العملية");
  // Reservations answer without a message.
  bool reserved = true;
  // Asking to reserve 4 of 3 returns false but lets the event finish, so the caller has to look at
  // the result. Nothing is reserved.
  EXPECT_TRUE(event([&] {
    reserved = ReserveStockFields(F(ds, "Store_id"), F(ds, "Item_id"), F(ds, "Batch_id"), F(ds, "Exp_date"),
                                  F(ds, "Unit_id"), C("1"), C("4"), false);
  }));
  EXPECT_FALSE(reserved);
  EXPECT_EQ(s->row(1, "A"), R("3", "0"));
}

TEST_P(DocumentLines, StoreFieldChangeMovesTheDocument) {
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 1, 4, 20240310)");
  line(1, 1, 4, 1, "A", 0, 20240310, "6", "0");
  s->stockRow(1, "A", 0, 0, "6", "1");
  db::Dataset head(&s->conn());
  head.setCommandText("SELECT * FROM Trans_a WHERE Trans_type = 1 AND Trans_ID = 4");
  head.Open();
  head.Edit();
  F(head, "Store_id").setAsInteger(2);
  // The move takes all 6 out of store 1, where only 5 are left. The field supplies both stores:
  // its old value 1 and its new value 2.
  EXPECT_FALSE(event([&] { StockTransferFields(F(head, "Store_id"), 1, 4); })) << "one of the six was sold";
  EXPECT_EQ(lastError().rfind("Balance of item (", 0), 0u) << lastError();
  s->exec("UPDATE Items_stock SET Qty_out = 0");
  // The header was never posted, so the field's old value is still store 1 and the same move can
  // be tried again.
  EXPECT_TRUE(event([&] { EXPECT_TRUE(StockTransferFields(F(head, "Store_id"), 1, 4)); }));
  EXPECT_EQ(s->row(2, "A"), R("6", "0"));
  EXPECT_EQ(s->row(1, "A"), R("0", "0"));
}

// The stock-issue screen asks before it lets the store of a saved document change: the
// issued lines are taken from the new store and given back to the old one, or nothing.
TEST_P(DocumentLines, IssueStoreChangeMovesItsLinesOrIsCancelled) {
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 2, 6, 20240310)");
  line(1, 2, 6, 1, "A", 0, 20240310, "0", "4");
  s->stockRow(1, "A", 0, 0, "10", "4");
  s->stockRow(2, "A", 0, 0, "3", "0");
  db::Dataset head(&s->conn());
  head.setCommandText("SELECT * FROM Trans_a WHERE Trans_type = 2 AND Trans_ID = 6");
  head.Open();
  head.Edit();
  F(head, "Store_id").setAsInteger(2);
  const std::string before = s->everything();
  // Only the answer is checked here, not whether the event finished.
  event([&] { EXPECT_FALSE(StubFalse(F(head, "Store_id"), 2, 6)) << "store 2 holds 3 of the 4"; });
  EXPECT_EQ(s->everything(), before);
  s->exec("UPDATE Items_stock SET Qty_in = 4 WHERE Store_id = 2");
  // Store 2 now holds exactly the 4 needed. Its out quantity rises to 4, while store 1's falls
  // from 4 to 0.
  event([&] { EXPECT_TRUE(StubFalse(F(head, "Store_id"), 2, 6)); });
  EXPECT_EQ(s->row(1, "A"), R("10", "0"));
  EXPECT_EQ(s->row(2, "A"), R("4", "4"));
  // The header has not been posted, so its old store is still 1. Setting 1 again makes old and new
  // equal, and the stock moved above stays where it is.
  F(head, "Store_id").setAsInteger(1);
  event([&] { EXPECT_TRUE(StubFalse(F(head, "Store_id"), 2, 6)) << "unchanged store: nothing to move"; });
  EXPECT_EQ(s->row(2, "A"), R("4", "4"));
}

TEST_P(DocumentLines, PurchaseOrderFromFields) {
  s->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered) VALUES "
          "(3, 9, 1, 1, 'A', 10, 0)");
  db::Dataset ds;
  ds.AddField("Store_id", db::FieldType::Integer);
  ds.AddField("Order_id", db::FieldType::Integer);
  ds.AddField("Item_id", db::FieldType::Text, 35);
  ds.CreateDataSet();
  ds.AppendRecord({3, 9, "A"});
  event([&] {
    EXPECT_TRUE(UpdatePurchaseOrderFields(F(ds, "Store_id"), F(ds, "Order_id"), F(ds, "Item_id"), false, C("4")));
    // Store and order are swapped, and there is no order 3 in store 9. The answer is false, and
    // Delivered stays at the 4 from the first call.
    EXPECT_FALSE(UpdatePurchaseOrderFields(F(ds, "Order_id"), F(ds, "Store_id"), F(ds, "Item_id"), false, C("4")));
  });
  EXPECT_EQ(s->conn().query("SELECT Delivered FROM Purchase_b").scalar().AsCurrency(), C("4"));
}

// ---- whole postponed documents ----

TEST_P(DocumentLines, ValidateBeforeOutAddsUpTheDemandOnOneBatch) {
  // Either line of A would fit into the 5 on its own; only their sum of 6 does not.
  line(1, 11, 20, 1, "A", 7, 20240310, "0", "3");
  line(1, 11, 20, 2, "B", 0, 20240310, "0", "1");
  line(1, 11, 20, 3, "A", 7, 20240310, "0", "3");  // 6 of batch 7 in all; it holds 5
  s->stockRow(1, "A", 7, 0, "5", "0");
  s->stockRow(1, "B", 0, 0, "5", "0");
  const std::string before = s->everything();
  // With false as the last argument the caller just gets the answer; with true, as in the next
  // call, a shortage ends the event with a message.
  event([&] { EXPECT_FALSE(ValidateBeforeOut(nullptr, 11, 20, false)); });
  EXPECT_FALSE(event([&] { ValidateBeforeOut(nullptr, 11, 20, true); }));
  EXPECT_EQ(s->everything(), before) << "a check changes nothing";
  EXPECT_EQ(lastError(), "Balance of item (A - Aspirin ) is (5) disallow operation to be completed. ");
  s->exec("UPDATE Items_stock SET Qty_in = 6 WHERE Item_id = 'A'");
  event([&] { EXPECT_TRUE(ValidateBeforeOut(nullptr, 11, 20, true)); });
  // A kit and its own component drawing on one batch are added up too.
  s->item("K", "Kit", true);
  s->part("K", "A", "2");
  // One kit needs 2 of A from the kit line's own batch 7. With the 6 from the plain lines that
  // makes 8, so the 6 in stock fail and 8 pass exactly.
  line(1, 11, 20, 4, "K", 7, 20240310, "0", "1");
  event([&] { EXPECT_FALSE(ValidateBeforeOut(nullptr, 11, 20, false)); });
  s->exec("UPDATE Items_stock SET Qty_in = 8 WHERE Item_id = 'A'");
  event([&] { EXPECT_TRUE(ValidateBeforeOut(nullptr, 11, 20, false)); });
}

TEST_P(DocumentLines, OutBillIsAllOrNothing) {
  line(1, 11, 21, 1, "A", 0, 20240310, "0", "3");
  line(1, 11, 21, 2, "B", 0, 20240412, "0", "4");
  s->stockRow(1, "A", 0, 0, "5", "0");
  s->stockRow(1, "B", 0, 0, "3", "0");
  const std::string before = s->everything();
  EXPECT_FALSE(event([&] { OutBillFromStock(nullptr, 11, 21, true); }));
  EXPECT_EQ(lastError().rfind("Balance of item (B - Bandage ) is (3)", 0), 0u) << lastError();
  EXPECT_EQ(s->everything(), before) << "line 1 must not stay taken";
  // With enough of B the whole document goes, and is renumbered as a sale.
  s->exec("UPDATE Items_stock SET Qty_in = 4 WHERE Item_id = 'B'");
  // Taking the stock and renumbering share one event, so a failure in either would leave the
  // document postponed and its stock untouched.
  EXPECT_TRUE(event([&] {
    EXPECT_TRUE(OutBillFromStock(nullptr, 11, 21, true));
    EXPECT_TRUE(ChangeTransTypeAndId(nullptr, 11, 21, 1, 7, 21, false));
  }));
  EXPECT_EQ(s->row(1, "A"), R("5", "3"));
  EXPECT_EQ(s->row(1, "B"), R("4", "4"));
  EXPECT_EQ(s->ledgerRows(1, "A"), std::vector{L(202403, "0", "0", "3", "-3")});
  EXPECT_EQ(s->ledgerRows(1, "B"), std::vector{L(202404, "0", "0", "4", "-4")});
  EXPECT_EQ(s->conn().query("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 21").scalar().AsInteger(),
            2);
}

// Postponed purchase 7 of store 2, its line of A bought against purchase order 4 of that
// store, beside a postponed purchase 7 of store 3, which is another document.
TEST_P(DocumentLines, AddBillTakesInItsStoresDocumentAndItsOrderDeliveries) {
  line(2, 10, 7, 1, "A", 3, 20240310, "10", "0");
  line(2, 10, 7, 2, "B", 0, 20240310, "2", "0");
  // Serial_id carries the purchase order number of a line. B's line gets none, so it must not
  // count as a delivery.
  s->exec("UPDATE Trans_b SET Serial_id = 4 WHERE Store_id = 2 AND Item_id = 'A'");
  s->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Postponed) VALUES "
          "(2, 10, 7, 20240310, 1), (3, 10, 7, 20240310, 1)");
  line(3, 10, 7, 1, "A", 3, 20240310, "1", "0");
  s->exec("UPDATE Trans_b SET Serial_id = 4 WHERE Store_id = 3");
  // Order 4 of store 2 asked 12 of A and 5 of B; store 3 has an order 4 of its own.
  s->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered) VALUES "
          "(2, 4, 1, 1, 'A', 12, 0), (2, 4, 1, 2, 'B', 5, 0), (3, 4, 1, 1, 'A', 3, 0)");
  const auto delivered = [&](int store, const char* item) {
    return s->conn()
        .query("SELECT Delivered FROM Purchase_b WHERE Store_id = ? AND Trans_id = 4 AND Item_id = ?", {store, item})
        .scalar()
        .AsCurrency();
  };
  // The 2 picks the store and true takes the goods in; false, used later, takes them out again.
  EXPECT_TRUE(event([&] { EXPECT_TRUE(AddBillToStock(nullptr, 10, 7, 2, true)); }));
  EXPECT_EQ(s->row(2, "A", 3), R("10", "0"));
  EXPECT_EQ(s->row(2, "B"), R("2", "0"));
  EXPECT_EQ(s->ledgerRows(2, "A"), std::vector{L(202403, "0", "10", "0", "10")});
  EXPECT_EQ(delivered(2, "A"), C("10"));
  EXPECT_EQ(delivered(2, "B"), C("0")) << "a line bought without an order delivers nothing";
  // No row at all is expected, not even one with zeros.
  EXPECT_EQ(s->row(3, "A", 3), std::nullopt) << "store 3's document 7 is not taken in";
  EXPECT_EQ(delivered(3, "A"), C("0"));

  // Taking it out again gives the delivery back; one of B sold since refuses it all.
  s->exec("UPDATE Items_stock SET Qty_out = 1 WHERE Item_id = 'B'");
  std::string before = s->everything();
  // B has 2 in and 1 out, so taking back 2 meets a balance of 1. A's units and its order delivery
  // must stay as they were too.
  EXPECT_FALSE(event([&] { AddBillToStock(nullptr, 10, 7, 2, false); }));
  EXPECT_EQ(lastError().rfind("Balance of item (B - Bandage ) is (1)", 0), 0u) << lastError();
  EXPECT_EQ(s->everything(), before);
  s->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Item_id = 'B'");
  EXPECT_TRUE(event([&] { EXPECT_TRUE(AddBillToStock(nullptr, 10, 7, 2, false)); }));
  EXPECT_EQ(s->row(2, "A", 3), R("0", "0"));
  EXPECT_EQ(delivered(2, "A"), C("0"));

  // An order that does not hold the line's item refuses the whole document.
  s->exec("UPDATE Trans_b SET Serial_id = 4 WHERE Store_id = 2 AND Item_id = 'B'");
  // B's line now names order 4, which no longer lists B. A's line is still valid, so the
  // comparison below shows that it is not taken in alone.
  s->exec("DELETE FROM Purchase_b WHERE Store_id = 2 AND Item_id = 'B'");
  before = s->everything();
  EXPECT_FALSE(event([&] { AddBillToStock(nullptr, 10, 7, 2, true); }));
  EXPECT_EQ(lastError(), "Either store number, purchase order or item number is incorrect.");
  EXPECT_EQ(s->everything(), before);

  EXPECT_TRUE(event([&] { EXPECT_TRUE(ChangeTransTypeAndId(nullptr, 10, 7, 2, 5, 7, false)); }));
  // Sorting by store puts the renumbered document of store 2 in the first row and store 3's in the
  // second.
  const auto heads = s->conn().query("SELECT Store_id, Trans_type, Postponed FROM Trans_a ORDER BY Store_id");
  ASSERT_EQ(heads.rows.size(), 2u);
  EXPECT_EQ(heads.rows[0][1].AsInteger(), 5);
  EXPECT_EQ(heads.rows[0][2].AsInteger(), 0);
  EXPECT_EQ(heads.rows[1][1].AsInteger(), 10) << "store 3's document 7 is not touched";
  // Just the two lines of store 2; a third would mean that store 3's line had been renumbered with
  // them.
  EXPECT_EQ(s->conn().query("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 5").scalar().AsInteger(), 2);
}

STOCK_ENGINES(DocumentLines);

}  // namespace
}  // namespace stocktest
