// The lacking items list headless on both engines: the fill from reorder levels (going on
// with the items a list lacks, also after a fill cut short), its stop at the first refused
// line, the header's store and vendor rules, the upload through the
// branch link (a stub here) and the delete and close rules.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "BuyingChainFixture.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/LackingItems.h"
#include "support/SaveBesideTask.h"

namespace docstest {
namespace {

class LackingItems : public BuyingChainTest {
 protected:
  void SetUp() override {
    BuyingChainTest::SetUp();
    if (IsSkipped()) return;
    // Reorder levels in store 1: A holds 25 (30 in, 5 out) against 25, B 11 against 10
    // (just above), C 0 in two batches against 5, D no stock row at all, E no level.
    seed->item("C", "Cotton");
    seed->unit("C", 1, "1", "1", "1");
    seed->item("D", "Dressing");
    seed->unit("D", 1, "1", "1", "1");
    seed->item("E", "Elastic");
    seed->unit("E", 1, "1", "1", "1");
    seed->stockRow(1, "B", 0, 0, "11", "0");
    seed->stockRow(1, "C", 1, 0, "2", "2");
    seed->stockRow(1, "C", 2, 0, "0", "0");
    seed->stockRow(1, "E", 0, 0, "0", "0");
    seed->exec("UPDATE Items SET Qty_ask = 25, Qty_order = 40 WHERE Item_id = 'A'");
    seed->exec("UPDATE Items SET Qty_ask = 10, Qty_order = 7 WHERE Item_id = 'B'");
    seed->exec("UPDATE Items SET Qty_ask = 5, Qty_order = 12 WHERE Item_id = 'C'");
    seed->exec("UPDATE Items SET Qty_ask = 5, Qty_order = 9 WHERE Item_id = 'D'");
    seed->exec("UPDATE Items SET Qty_ask = 0, Qty_order = 9 WHERE Item_id = 'E'");
    LackingLinkHooks() = {};
  }
  void TearDown() override {
    LackingLinkHooks() = {};
    db::SetSliceRows(0);
    db::SetBetweenSlicesHook(nullptr);
    BuyingChainTest::TearDown();
  }
  TPurchaseItemsLacking* openList() {
    TPurchaseItemsLacking* f = one->open<TPurchaseItemsLacking>(true);
    if (f) one->event([&] { f->Header().Post(); });
    return f;
  }
  std::string lines(int id) {
    std::string out;
    const auto r = seed->conn().query(
        "SELECT Item_id, Qty FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ? ORDER BY Row_id", {id});
    for (const auto& row : r.rows) out += row[0].AsString() + ":" + row[1].AsCurrency().toString() + " ";
    return out;
  }
};

TEST_P(LackingItems, FillTakesItemsAtOrBelowTheirLevelThatTheListDoesNotHold) {
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(lines(id), "A:40 C:12 ");
  EXPECT_EQ(one->lastMessage(), "The lacking list is filled: 2 lines added.");
  EXPECT_EQ(money("SELECT CurrentItemQty FROM Purchase_b WHERE Trans_Type = 2 AND Item_id = 'A'"), C("25"));

  // A second list already holding C (in another unit than its own): the fill adds A and B
  // and leaves C as typed.
  seed->exec("UPDATE Items SET Qty_ask = 11 WHERE Item_id = 'B'");
  seed->unit("C", 2, "10", "1", "1");
  one->event([&] { f->Header().Append(); });
  one->event([&] { f->Header().Post(); });
  const int second = f->CurrentKey().Trans_id;
  ASSERT_TRUE(line(*f, {{"Item_id", "C"}, {"Unit_id", "2"}, {"Qty", "1"}}));
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(one->lastMessage(), "The lacking list is filled: 2 lines added.");
  EXPECT_EQ(lines(second), "C:1 A:40 B:7 ");
  // Filled once more, nothing is missing: nothing is added.
  one->module->RTL = true;
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(one->lastMessage(), "تمت تعبئة النواقص: أضيف 0 سطر.");
  EXPECT_EQ(lines(second), "C:1 A:40 B:7 ");
}

// An item under its level whose card has no order quantity cannot be asked for: the fill
// names it and fills the others, every time (it never stops a fill at that item).
TEST_P(LackingItems, AnItemWithoutAnOrderQuantityIsNamedAndTheOthersAreFilled) {
  seed->exec("UPDATE Items SET Qty_ask = 11, Qty_order = 0 WHERE Item_id = 'B'");
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(lines(id), "A:40 C:12 ");
  EXPECT_EQ(one->lastMessage(),
            "The lacking list is filled: 2 lines added. 1 items at or below their reorder level have no order quantity "
            "and were not added: B. Set their order quantity on the item card.");
  one->module->RTL = true;
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(lines(id), "A:40 C:12 ");
  EXPECT_EQ(one->lastMessage(),
            "تمت تعبئة النواقص: أضيف 0 سطر. 1 صنف بلغ حد الطلب وليس له كمية طلب فلم يُضف: B. حدد كمية الطلب في بطاقة "
            "الصنف.");
  // Its order quantity set, the next fill asks for it.
  seed->exec("UPDATE Items SET Qty_order = 6 WHERE Item_id = 'B'");
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(one->lastMessage(), "تمت تعبئة النواقص: أضيف 1 سطر.");
  EXPECT_EQ(lines(id), "A:40 C:12 B:6 ");
}

TEST_P(LackingItems, FillCutShortIsSaidAtTheNextOpeningAndFillingAgainCompletesIt) {
  RegisterLackingItems();
  seed->exec("UPDATE Items SET Qty_ask = 11 WHERE Item_id = 'B'");  // A, B and C are short
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  // The server stops after the first line's slice: the run never sees its end.
  db::SetSliceRows(1);
  db::SetBetweenSlicesHook([] { throw std::runtime_error("the server stopped"); });
  one->event([&] { f->FillItemLacking(); });
  db::SetBetweenSlicesHook(nullptr);
  EXPECT_EQ(lines(id), "A:40 ");

  // The screen opened again in a new session says which list stopped and how to go on.
  DocSession two(*database);
  two.t->run([] { CallProc("ItemsLacking"); });
  const std::string said = "The fill of lacking list no. " + std::to_string(id) +
                           " stopped before its end: the lines added so far are kept. Open the list and press Fill "
                           "again to add the rest.";
  EXPECT_EQ(two.lastMessage(), said);
  TPurchaseItemsLacking* g = nullptr;
  two.t->run([&] { g = OpenDocumentScreen<TPurchaseItemsLacking>(); });
  ASSERT_NE(g, nullptr);
  two.event([&] {
    if (g->Header().IsEditing()) g->Header().Cancel();
    ASSERT_TRUE(g->GotoKey({1, 2, id}));
  });
  two.event([&] { g->FillItemLacking(); });
  EXPECT_EQ(two.lastMessage(), "The lacking list is filled: 2 lines added.");
  EXPECT_EQ(lines(id), "A:40 B:7 C:12 ") << "every lacking item once";

  // Completed, the list is no longer said to be cut short.
  DocSession three(*database);
  three.t->run([] { CallProc("ItemsLacking"); });
  EXPECT_EQ(three.lastMessage(), "");
}

// A sale of `out` (with `in` taken back) of item A, `days_ago` days before today.
void Sale(stocktest::StockSession& seed, const char* table, int store, int id, int days_ago, const char* out,
          const char* in = "0", int deleted = 0) {
  const std::string till = std::string(table) == "Trans_pos_b" ? "Cashier_id, " : "";
  seed.exec(std::string("INSERT INTO ") + table + " (Store_id, Trans_type, Trans_id, " + till +
                "Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (?, 7, ?, " +
                (till.empty() ? "" : "1, ") + "1, 'A', ?, 1, 1, 1, ?, ?, ?)",
            {store, id, IncDayInt(TodayIntDate(), -days_ago), *Currency::parse(in), *Currency::parse(out), deleted});
}

TEST_P(LackingItems, FillLinesCarryTheStoresStockAndLastMonthsSales) {
  // A's sales: in store 1 within the last 30 days an invoice of 4, a till sale of 3 with 1
  // back; not counted: 100 forty days ago, 50 in store 2, 9 on a cancelled invoice.
  Sale(*seed, "Trans_b", 1, 1, 3, "4");
  Sale(*seed, "Trans_pos_b", 1, 1, 1, "3", "1");
  Sale(*seed, "Trans_b", 1, 2, 40, "100");
  Sale(*seed, "Trans_b", 2, 3, 2, "50");
  Sale(*seed, "Trans_b", 1, 4, 5, "9", "0", 1);
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->FillItemLacking(); });
  // A: 30 in - 5 out = 25 in stock, sold 4 + (3 - 1) = 6 in the month; C: 2 - 2 + 0 = 0,
  // no sales. Each in its own unit, of factor 1, for Qty_order.
  const auto r = seed->conn().query("SELECT Item_id, Unit_id, Unit_qty, Qty, CurrentItemQty, LastMonthSoldItemQty "
                                    "FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ? ORDER BY Row_id",
                                    {id});
  std::string got;
  for (const auto& row : r.rows) {
    got += row[0].AsString();
    for (std::size_t i = 1; i < row.size(); ++i) got += " " + row[i].AsCurrency().toString();
    got += "|";
  }
  EXPECT_EQ(got, "A 1 1 40 25 6|C 1 1 12 0 0|");
  // The screen shows the list as stored, the names with it.
  ASSERT_EQ(f->Lines().RecordCount(), 2);
  one->event([&] { f->Lines().First(); });
  EXPECT_EQ(f->Lines().FieldByName("ItemName").AsString(), "Aspirin");
  EXPECT_EQ(f->Lines().FieldByName("UnitName").AsString(), "Box");
}

TEST_P(LackingItems, FillSavesSliceBySliceLettingOthersSaveAndKeepsWhatCameBeforeARefusal) {
  // The kit K is under its level too and comes after A and C: its line is refused.
  seed->stockRow(1, "K", 0, 0, "0", "0");
  seed->exec("UPDATE Items SET Qty_ask = 5, Qty_order = 3 WHERE Item_id = 'K'");
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  stocktest::StockSession other(*database);
  db::SetSliceRows(1);  // a unit per line: A, C, then K refused
  int between = 0;
  db::SetBetweenSlicesHook([&] {
    ++between;
    EXPECT_FALSE(one->s.conn().inUnitOfWork()) << "a slice's unit ends before the next begins";
    // Another session's save goes through at once: had the fill kept its unit (SQLite: the
    // write lock), it would wait out this limit and fail.
    db::ScopedAnswerLimit beside(testlimits::SaveBesideTask());
    const auto w = other.conn().exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) "
                                     "VALUES (?, ?, 'م', 'Other', 1)",
                                     {10 + between, "W" + std::to_string(between)});
    EXPECT_TRUE(w.ok && other.conn().commit()) << w.error;
  });
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(one->lastMessage(), "Can't add an assembled Item.");
  EXPECT_EQ(between, 2);
  EXPECT_EQ(lines(id), "A:40 C:12 ");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vendors WHERE Vendor_id > 10"), 2);

  // A failure of the database half-way through a slice: the line it met is undone alone.
  db::SetSliceRows(0);
  db::SetBetweenSlicesHook(nullptr);
  seed->exec("UPDATE Items SET Qty_ask = 0 WHERE Item_id = 'K'");
  one->event([&] { f->Header().Append(); });
  one->event([&] { f->Header().Post(); });
  const int second = f->CurrentKey().Trans_id;
  refuseInserts("Purchase_b", "NEW.Item_id = 'C'");
  const std::size_t shown = one->t->messages().size();
  one->event([&] { f->FillItemLacking(); });
  EXPECT_GT(one->t->messages().size(), shown);
  allowInserts("Purchase_b");
  EXPECT_EQ(lines(second), "A:40 ");
  // A was kept whole: filled again, the list goes on with C.
  one->event([&] { f->FillItemLacking(); });
  EXPECT_EQ(one->lastMessage(), "The lacking list is filled: 1 lines added.");
  EXPECT_EQ(lines(second), "A:40 C:12 ");
}

TEST_P(LackingItems, HeaderRules) {
  seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
             "(5, 'V500', 'مورد', 'Fifth', 1)");
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  auto setVendor = [&](int vendor) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f->Header().Edit();
      f->Header().FieldByName("Vendor_id").setAsInteger(vendor);
      f->Header().Post();
    });
    const bool ok = one->t->messages().size() == shown;
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
    });
    return ok;
  };
  EXPECT_TRUE(setVendor(0));
  EXPECT_TRUE(one->scalar("SELECT Vendor_id FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {id}).isNull());
  EXPECT_FALSE(setVendor(3));
  EXPECT_EQ(one->lastMessage(), "The specified vendor is suspended.");
  EXPECT_FALSE(setVendor(77));
  EXPECT_EQ(one->lastMessage(), "Incorrect vendor number.");
  EXPECT_TRUE(setVendor(5));
  // The store of a list with lines stays.
  ASSERT_TRUE(line(*f, {{"Item_id", "A"}, {"Qty", "2"}}));
  one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(2);
    f->Header().Post();
  });
  EXPECT_EQ(one->lastMessage(), "You can't change store as there are items.");
  EXPECT_EQ(count("SELECT Store_id FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {id}), 1);
}

TEST_P(LackingItems, UploadSendsOnceThenLocks) {
  one->module->SetupData->LinktoMainStock = true;
  int sent = 0;
  bool answer = false;
  LackingLinkHooks().Upload = [&](int store, int type, int, int, int, bool, std::function<void(bool)> done) {
    ++sent;
    done(store == 1 && type == 2 && answer);
  };
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const TDocumentKey k = f->CurrentKey();
  // Without lines nothing is sent.
  one->event([&] { f->UploadList(); });
  EXPECT_EQ(sent, 0);
  ASSERT_TRUE(line(*f, {{"Item_id", "A"}, {"Qty", "2"}}));
  one->event([&] { f->UploadList(); });
  EXPECT_EQ(one->lastMessage(), "Export Operation Failed");
  EXPECT_EQ(count("SELECT Posted FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {k.Trans_id}), 0);
  answer = true;
  one->event([&] { f->UploadList(); });
  EXPECT_EQ(one->lastMessage(), "The lacking list was sent to the main stock.");
  EXPECT_EQ(count("SELECT Posted FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {k.Trans_id}), 1);
  one->event([&] { f->UploadList(); });
  EXPECT_EQ(one->lastMessage(), "Export operation already done to this file at this path.\r\nFile name : ");
  EXPECT_EQ(sent, 2);
  // Uploaded: locked.
  EXPECT_FALSE(line(*f, {{"Item_id", "B"}, {"Qty", "1"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ?", {k.Trans_id}), 1);
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "This Order converted to an invoice and can't be edited or deleted");
}

TEST_P(LackingItems, DeleteMarksAListWithLinesAndCloseRemovesALinelessOne) {
  one->settings->Show_Del_Document = true;
  TPurchaseItemsLacking* f = openList();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  ASSERT_TRUE(line(*f, {{"Item_id", "A"}, {"Qty", "2"}}));
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {id}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ?", {id}), 1);
  one->event([&] { f->Header().Append(); });
  one->event([&] { f->Header().Post(); });
  const int empty = f->CurrentKey().Trans_id;
  ASSERT_GT(empty, id);
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {empty}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Purchase_a WHERE Trans_Type = 2 AND Trans_id = ?", {id}), 1);
}

DOCUMENT_ENGINES(LackingItems);

}  // namespace
}  // namespace docstest
