// The purchase order screen headless: the vendor and store checks, the line checks (kits,
// quantities, one item once per order), the locks of posted, deleted and delivered
// orders, numbering over orders and lacking-item lists, each header showing only its own
// lines, and the removal of a lineless order on close.
#include <gtest/gtest.h>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "purchasing/PurchaseOrder.h"

namespace docstest {
namespace {

// Drives the purchase order screen through events on a freshly seeded database and reads the saved
// rows back. Two sessions share that database: seed changes rows behind the screen's back, while
// one runs the screen and answers its dialogs. A test first gets a header saved with a vendor
// code, then adds lines under it. When a test changes the order itself through seed, it reopens
// the list so the screen works from the changed rows. The helpers report success or refusal, and
// the tests then compare the last message shown with the expected text.
class PurchaseOrderTest : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    // The skip comes before anything is created. GoogleTest still runs TearDown after it, where
    // resetting the empty pointers does nothing.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    // Vendor 0 is active, so the refusal of code 0 in the first test cannot come from a suspended
    // vendor.
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(0, '0', 'مورد عام', 'General vendor', 1), (1, 'V100', 'مورد أول', 'First vendor', 1), "
               "(2, 'V200', 'مورد ثان', 'Second vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "1");
    seed->unit("A", 2, "12", "10", "10");
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1", "1", "1");
    // 30 and 5 leave the 25 boxes that the first test expects an order line to record.
    seed->stockRow(1, "A", 0, 0, "30", "5");
    one = std::make_unique<DocSession>(*database);
  }
  // Both sessions were built on the database, so they end before it does.
  void TearDown() override {
    one.reset();
    seed.reset();
    database.reset();
  }
  TPurchaseOrder* open() { return one->open<TPurchaseOrder>(true); }
  // Succeeds only if no message was added and the header left edit mode. The message count is
  // compared with the one at entry because messages of earlier refusals stay in the list.
  bool header(TPurchaseOrder& f, const std::string& code) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f.VendorCodeBox().Text = code;
      f.ResolveVendorCode();
      f.Header().Post();
    });
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  // Types a line as the grid would: item first, then unit, then quantity, then the post that saves
  // it. A unit of 0 leaves the unit that choosing the item filled in. The header must already be
  // saved.
  bool line(TPurchaseOrder& f, const char* item, const char* qty, int unit = 0) {
    const std::size_t shown = one->t->messages().size();
    if (!one->t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    // The grid events count rows from 0, RecNo from 1.
    const int row = f.Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(f, "G", "gridedit",
                    "{\"row\":" + std::to_string(row) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    edit("Item_id", item);
    if (unit) edit("Unit_id", std::to_string(unit));
    edit("Qty", qty);
    one->t->event(f, "G", "gridpost");
    const bool ok = one->t->messages().size() == shown && !f.Lines().IsEditing();
    // A refused line is still being edited. Cancelling it lets the next call append a fresh line
    // instead of meeting the rejected one.
    if (!ok)
      one->event([&] {
        if (f.Lines().IsEditing()) f.Lines().Cancel();
      });
    return ok;
  }
  // Returns whatever integer the query yields first, so it also reads single columns such as
  // Deleted or Store_id.
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

using PurchaseOrder = PurchaseOrderTest;

TEST_P(PurchaseOrder, VendorChecksAndLineChecks) {
  TPurchaseOrder* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(header(*f, "0"));
  EXPECT_EQ(one->lastMessage(), "Incorrect vendor number.");
  EXPECT_FALSE(header(*f, "NOPE"));
  EXPECT_EQ(one->lastMessage(), "Incorrect vendor number.");
  ASSERT_TRUE(header(*f, "V100")) << one->lastMessage();
  struct Case {
    const char* item;
    const char* qty;
    int unit;
    const char* message;  // empty: saved
  } cases[] = {
      {"K", "1", 0, "Can't add an assembled Item."},
      {"A", "0", 0, "Invalid quantity value."},
      {"A", "0.5", 0, "A Box cannot be split: 0.5 is not a whole number of Box. Type a whole number."},
      {"A", "0.5", 2, ""},  // half a carton: 6 boxes
      {"A", "2", 2, "This item already exist in order"},
  };
  // The order of the cases matters: refused lines leave nothing behind, and the half carton that
  // is saved is what makes the last case a duplicate, although its quantity differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.qty);
    // An empty message makes the right side true, so line must succeed exactly for the cases that
    // expect no message.
    EXPECT_EQ(line(*f, c.item, c.qty, c.unit), *c.message == 0);
    if (*c.message) {
      EXPECT_EQ(one->lastMessage(), c.message);
    }
  }
  // The line recorded the store's stock when its item was entered.
  const TDocumentKey k = f->CurrentKey();
  // 30 - 5 = 25, counted in boxes even though the saved line is in cartons.
  EXPECT_EQ(one->scalar("SELECT CurrentItemQty FROM Purchase_b WHERE Store_id = 1 AND Trans_Type = 1 AND Trans_id = ?",
                        {k.Trans_id})
                .AsCurrency(),
            C("25"));
  EXPECT_EQ(one->scalar("SELECT Qty FROM Purchase_b WHERE Trans_id = ?", {k.Trans_id}).AsCurrency(), C("0.5"));
  // The item's own unit is a carton of 12: the line counts 12 a carton.
  seed->exec("UPDATE Items SET Unit_id = 2 WHERE Item_id = 'A'");
  // Without this the next line for A would be refused as already in the order.
  seed->exec("DELETE FROM Purchase_b");
  // No unit is passed, so the line takes the item's own unit, now the carton.
  ASSERT_TRUE(line(*f, "A", "3")) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Unit_qty FROM Purchase_b WHERE Trans_id = ?", {k.Trans_id}).AsCurrency(), C("12"));
  // A vendor suspended later refuses the order's next save.
  seed->exec("UPDATE Vendors SET Is_active = 0 WHERE Vendor_id = 1");
  // The vendor was active when the code was typed and only the remarks change here, so the refusal
  // shows that a save checks the vendor's current state.
  one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Remarks").setAsString("again");
    f->Header().Post();
  });
  EXPECT_EQ(one->lastMessage(), "The specified vendor is suspended.");
}

TEST_P(PurchaseOrder, NumbersOverBothTypesAndEachHeaderShowsItsOwnLines) {
  // A lacking-item list of store 1 numbered 7, with a line of its own.
  seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
             "(1, 2, 7, 20240101, 1, 0, 0)");
  seed->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered, Unit_id, "
             "Unit_qty, Posted) VALUES (1, 7, 2, 1, 'K', 3, 0, 1, 1, 0)");
  TPurchaseOrder* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  // The list holds number 7 and no order exists yet, so 8 shows that the two types share one
  // number sequence.
  EXPECT_EQ(f->CurrentKey().Trans_id, 8);
  ASSERT_TRUE(line(*f, "A", "2"));
  // An order numbered 7 beside the list of that number: each shows only its own line.
  seed->exec("UPDATE Purchase_a SET Trans_id = 7 WHERE Trans_Type = 1");
  // The line has to follow its header to number 7 or it would belong to no order.
  seed->exec("UPDATE Purchase_b SET Trans_id = 7 WHERE Trans_Type = 1");
  // The key is store, type, number. Only the type now separates the two documents, so lines chosen
  // by store and number alone would count 2 here.
  one->event([&] { f->ReopenList({1, 2, 7}); });
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "K");
  one->event([&] { f->ReopenList({1, 1, 7}); });
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "A");
}

TEST_P(PurchaseOrder, PostedDeletedAndDeliveredAreLocked) {
  TPurchaseOrder* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  ASSERT_TRUE(line(*f, "A", "2"));
  const TDocumentKey k = f->CurrentKey();
  // A delivered line refuses edit and delete without a message.
  seed->exec("UPDATE Purchase_b SET Delivered = 1");
  // The screen loaded the order before the flag changed; reopening makes it read the new state.
  one->event([&] { f->ReopenList(k); });
  const std::size_t shown = one->t->messages().size();
  EXPECT_FALSE(one->event([&] { f->Lines().Edit(); }));
  EXPECT_FALSE(one->event([&] { f->Lines().Delete(); }));
  EXPECT_EQ(one->t->messages().size(), shown);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b"), 1);
  // Each lock is lifted before the next is set, so a refusal can come only from the state under
  // test.
  seed->exec("UPDATE Purchase_b SET Delivered = 0");
  // Posted: message 10.
  seed->exec("UPDATE Purchase_a SET Posted = 1");
  one->event([&] { f->ReopenList(k); });
  one->event([&] { f->Header().Edit(); });
  EXPECT_EQ(one->lastMessage(), "This Order converted to an invoice and can't be edited or deleted");
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "This Order converted to an invoice and can't be edited or deleted");
  seed->exec("UPDATE Purchase_a SET Posted = 0");
  one->event([&] { f->ReopenList(k); });
  // Deleted with its lines: kept as cancelled; then message 8.
  one->settings->Show_Del_Document = true;
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Attempt to delete purchase order no.(" + std::to_string(k.Trans_id) + ").");
  // The deletion waits for this answer; until then only the question has been shown.
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Purchase_a WHERE Trans_id = ?", {k.Trans_id}), 1);
  one->event([&] { f->ReopenList(k); });
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Editing or deleteing is not allowed because this transaction is already deleted.");
}

TEST_P(PurchaseOrder, ClosingALinelessOrderLeavesAnotherStoresOrderOfThatNumber) {
  TPurchaseOrder* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "V100"));
  const int id = f->CurrentKey().Trans_id;
  seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
             "(2, 1, ?, 20240101, 1, 0, 0)",
             {id});
  // Both stores now have an order with this number, and closing must remove only the lineless one
  // of store 1.
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a WHERE Trans_id = ?", {id}), 1);
  // The count alone would also be 1 if the wrong order had been removed; the store tells which one
  // is left.
  EXPECT_EQ(count("SELECT Store_id FROM Purchase_a WHERE Trans_id = ?", {id}), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, PurchaseOrder, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
}  // namespace docstest
