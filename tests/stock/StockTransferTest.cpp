// The transfer voucher and the postponed transfer voucher headless on both engines: what a
// line save, change, delete and a cancel leave in both stores' batch stock and item
// ledger (a refusal leaves both as they were), the header's rules, and the postponed
// voucher that never moves stock.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "platform/ui/MessageBox.h"
#include "stock/StockTransfer.h"
#include "stock/StockTransferPostponed.h"

namespace docstest {
namespace {

// Dates travel as yyyymmdd integers and the ledger keys its months as yyyymm, so postings of this
// day land in month 202601, the one ledger() looks up.
constexpr int kJan = 20260115;

// Each test works on a database of its own through two sessions: seed writes rows by SQL and reads
// stock and ledger back, while one drives the form as a user would. SetUp puts the goods in store
// 1 alone, so whatever enters store 2 came through a voucher. The steps within a test build on one
// another, which makes the expected balances running totals: a step added in the middle shifts the
// figures after it.
class TransferTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    // A skip ends SetUp here, yet gtest still calls TearDown, which then meets a check that was
    // not started and three null pointers; reset() on a null unique_ptr does nothing.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch'), (3, 'المخزن', 'Depot')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    // After the unit number come its factor in pieces, its cost and its price. A box is thus 12
    // pieces at cost 20, which gives the 24 pieces of a two box line and the 100.00 of five boxes
    // in the postponed test.
    seed->unit("A", 2, "12", "20", "30");
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1");
    // An UPDATE reaches just the rows already present, so this has to follow the creation of both
    // items.
    seed->exec("UPDATE Items SET Use_date = 1");
    seed->stockRow(1, "A", 5, 0, "100", "0");
    // Batch 6 is kept down to 3 pieces beside the 100 of batch 5, so that moving a larger line
    // onto it runs into the balance check.
    seed->stockRow(1, "A", 6, 0, "3", "0");
    one = std::make_unique<DocSession>(*database);
    one->settings->UseExpireDate = true;
    // Started after the seeding, so that the opening goods, which no voucher brought in, are
    // already there when the check begins.
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    // Has to run before seed is released, as Start was handed that session. The two sessions then
    // go before the database they were opened on.
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  std::size_t errors() {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }
  template <class F>
  F* open(bool fresh = true) {
    return one->open<F>(fresh);
  }
  // Types the header's destination and date (and source when given) and saves it.
  template <class F>
  bool header(F& f, const db::Value& to, int date = kJan, int from = 0) {
    // The error count and the editing state are both needed to call a save good. A header refused
    // once the voucher has lines is discarded and ends up out of edit, so there the additional
    // error box is the one sign of the refusal.
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& h = f.Header();
      // Edit is called from browse alone, so a header still being typed, as on a new voucher,
      // carries on from where it stands.
      if (!h.IsEditing()) h.Edit();
      if (from) h.FieldByName("Store_id").setAsInteger(from);
      // Taken as a db::Value and not as an int so that a null can be typed, which the "no
      // destination" case relies on.
      h.FieldByName("TStore_id").setValue(to);
      h.FieldByName("Trans_date").setAsInteger(date);
      h.Post();
    });
    return errors() == shown && !f.Header().IsEditing();
  }
  template <class F>
  bool line(F& f, int unit, const char* qty, int batch, const std::string& item = "A") {
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsString(qty);
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  template <class F>
  bool change(F& f, const std::function<void(db::Dataset&)>& set) {
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      // A line that a refusal left in edit is continued here with the rejected values still in it.
      // A test that wants to start from the stored line has to call Cancel first.
      if (!l.IsEditing()) l.Edit();
      set(l);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  // Balance (in - out) of A's batch in the store.
  Currency balance(int store, int batch) {
    // A store that has never held the batch has no row for it and reads as zero, the same as one
    // whose batch has been emptied.
    auto r = seed->row(store, "A", batch);
    return r ? r->in - r->out : Currency{};
  }
  // Qty_in or Qty_out of A's January 2026 in the store's ledger.
  Currency ledger(int store, bool in) {
    for (const auto& r : seed->ledgerRows(store, "A"))
      if (r.ym == 202601) return in ? r.in : r.out;
    return Currency{};
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  // Every batch stock and item-ledger row, as text.
  std::string stockAndLedger() {
    // The text comes in sections closed by "--\n". The second search starts at first + 3, just
    // past the first separator, so the cut falls before the second one and two sections remain.
    const std::string all = seed->everything();
    const auto first = all.find("--\n");
    return all.substr(0, all.find("--\n", first + 3));
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

using Transfer = TransferTest;

TEST_P(Transfer, LinePostingsInBothStores) {
  TStockTransfer* f = open<TStockTransfer>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 2)) << one->lastMessage();
  // A new line: 2 boxes of 12 leave the source batch and enter the destination's.
  ASSERT_TRUE(line(*f, 2, "2", 5)) << one->lastMessage();
  // 2 boxes x 12 = 24 pieces, so the source keeps 100 - 24 = 76.
  EXPECT_EQ(balance(1, 5), C("76"));
  EXPECT_EQ(balance(2, 5), C("24"));
  EXPECT_EQ(ledger(1, false), C("24"));
  EXPECT_EQ(ledger(2, true), C("24"));
  // The stored line keeps the typed 2 in Qty and the 24 pieces in Qty_out. It is a single row
  // under the source store: the destination's gain shows in its stock and ledger, and no second
  // line is written there.
  EXPECT_EQ(one->scalar("SELECT Qty FROM Trans_b WHERE Store_id = 1 AND Trans_type = 4").AsCurrency(), C("2"));
  EXPECT_EQ(one->scalar("SELECT Qty_out FROM Trans_b WHERE Store_id = 1 AND Trans_type = 4").AsCurrency(), C("24"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Store_id = 2"), 0);

  // Saved again unchanged: nothing moves.
  const std::string before = seed->everything();
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(2); })) << one->lastMessage();
  EXPECT_EQ(seed->everything(), before);

  // Lowered to 10 pieces while the destination has issued 20 of its 24: refused, nothing moves.
  seed->exec("UPDATE Items_stock SET Qty_out = 20 WHERE Store_id = 2");
  const std::string issued = seed->everything();
  // Going from 24 pieces to 10 must fetch 14 back from the destination, which has 24 - 20 = 4
  // left. The message therefore names the destination's balance and not the source's.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) {
    l.FieldByName("Unit_id").setAsInteger(1);
    l.FieldByName("Qty").setAsInteger(10);
  }));
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (4) disallow operation to be completed. ");
  EXPECT_EQ(seed->everything(), issued);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Edit) << "the line keeps the user's edit";
  // Without this the next change() would go on with the rejected edit, as it does not reopen a
  // line that is still in edit.
  one->event([&] { f->Lines().Cancel(); });
  // Takes back the issue of 20, which was written by SQL with no voucher behind it.
  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Store_id = 2");

  // Lowered with the goods still there: 14 go back to the source.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) {
    l.FieldByName("Unit_id").setAsInteger(1);
    l.FieldByName("Qty").setAsInteger(10);
  })) << one->lastMessage();
  // The 14 pieces come home: 76 + 14 = 90 here, and 24 - 14 = 10 in the destination.
  EXPECT_EQ(balance(1, 5), C("90"));
  EXPECT_EQ(balance(2, 5), C("10"));
  EXPECT_EQ(ledger(1, false), C("10"));
  EXPECT_EQ(ledger(2, true), C("10"));

  // Raised beyond the source batch: the balance refusal, nothing moves.
  const std::string lowered = seed->everything();
  // 150 pieces are 140 more than the line already holds, against 90 left in the source batch, and
  // 90 is the balance the message gives.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(150); }));
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (90) disallow operation to be completed. ");
  EXPECT_EQ(seed->everything(), lowered);
  one->event([&] { f->Lines().Cancel(); });

  // Another batch that cannot cover the quantity: both stores as before.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Batch_id").setAsInteger(6); }));
  // The line still stands at 10 pieces and batch 6 has 3. The comparison shows that batch 5 was
  // not left half returned either.
  EXPECT_EQ(seed->everything(), lowered);
  one->event([&] { f->Lines().Cancel(); });
  // One that can: the old batch returns home, the new one moves.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) {
    l.FieldByName("Batch_id").setAsInteger(6);
    // Exactly the whole of batch 6, which shows that drawing a batch down to zero is allowed.
    l.FieldByName("Qty").setAsInteger(3);
  })) << one->lastMessage();
  EXPECT_EQ(balance(1, 5), C("100"));
  EXPECT_EQ(balance(2, 5), C("0"));
  EXPECT_EQ(balance(1, 6), C("0"));
  EXPECT_EQ(balance(2, 6), C("3"));
  // The ledger is kept by item and month with no regard to batch, so the 10 of the old batch are
  // gone and the 3 of the new one remain, not 13.
  EXPECT_EQ(ledger(1, false), C("3"));
  EXPECT_EQ(ledger(2, true), C("3"));

  // A deleted line gives everything back.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(balance(1, 6), C("3"));
  EXPECT_EQ(balance(2, 6), C("0"));
  EXPECT_EQ(ledger(1, false), C("0"));
  EXPECT_EQ(ledger(2, true), C("0"));
}

TEST_P(Transfer, HeaderRules) {
  TStockTransfer* f = open<TStockTransfer>();
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* what;
    db::Value to;
    int date;
    const char* message;
  } cases[] = {
      {"same store", 1, kJan, "Incorrect Store IN or Store Out. "},
      {"no destination", db::Value(), kJan, "Please, Enter a valid no. for the destination store."},
      {"unknown destination", 9, kJan, "Please, Enter a valid no. for the destination store."},
      {"month 13", 2, 20261315, "Invalid Trans. date."},
      {"date 0", 2, 0, "Invalid Trans. date."},
  };
  // The same unsaved header is used for all the cases; each one types its destination and date
  // afresh over what the refused one left.
  for (const auto& c : cases) {
    EXPECT_FALSE(header(*f, c.to, c.date)) << c.what;
    EXPECT_EQ(one->lastMessage(), c.message) << c.what;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0);
  ASSERT_TRUE(header(*f, 2)) << one->lastMessage();
  const int number = f->CurrentKey().Trans_id;

  // Add on a voucher without lines stays on it.
  one->t->click(*f, "btnAdd_db1");
  // Browse, and not Insert, is what shows that no second header was begun.
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->CurrentKey().Trans_id, number);

  ASSERT_TRUE(line(*f, 1, "4", 5)) << one->lastMessage();
  // With lines the date and both stores stay; the edit is discarded with its message.
  EXPECT_FALSE(header(*f, 2, 20260201));
  EXPECT_EQ(one->lastMessage(), "Can't change the transaction date after adding the items.");
  // The edit is already gone at this point, so header() returned false because of the error box
  // alone.
  EXPECT_FALSE(f->Header().IsEditing());
  EXPECT_EQ(f->Header().FieldByName("Trans_date").AsInteger(), kJan);
  // The date is passed as kJan again, so the destination is the one thing that differs and the
  // store message is the one to expect.
  EXPECT_FALSE(header(*f, 3));
  EXPECT_EQ(one->lastMessage(), "Can't change the source Store no. or the destination Store no. after adding the items.");
  EXPECT_EQ(f->Header().FieldByName("TStore_id").AsInteger(), 2);
  EXPECT_EQ(count("SELECT TStore_id FROM Trans_a WHERE Trans_id = ?", {number}), 2);
  EXPECT_EQ(balance(2, 5), C("4"));
  // A header edit that leaves date and stores alone is still accepted on a voucher with lines.
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Remarks").setAsString("By van");
    f->Header().Post();
  }));
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Trans_a WHERE Trans_id = ?", {number}).AsString(), "By van");

  // The voucher is listed in its source store only.
  DocSession branch(*database, 2);
  TStockTransfer* g = branch.open<TStockTransfer>(false);
  // Store 2 may open with no form at all or on some other voucher; both mean that this one is not
  // listed there.
  EXPECT_TRUE(g == nullptr || g->CurrentKey().Trans_id != number);

  // A voucher left without lines is removed when the screen closes.
  one->t->click(*f, "btnAdd_db1");
  ASSERT_TRUE(header(*f, 3)) << one->lastMessage();
  const int empty = f->CurrentKey().Trans_id;
  // The first voucher has a line by now, so Add really starts another, and it takes the next
  // number.
  EXPECT_EQ(empty, number + 1);
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_id = ?", {empty}), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_id = ?", {number}), 1);
}

TEST_P(Transfer, CancelGivesEveryLineBackOrNothing) {
  TStockTransfer* f = open<TStockTransfer>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 2));
  ASSERT_TRUE(line(*f, 2, "2", 5)) << one->lastMessage();
  ASSERT_TRUE(line(*f, 1, "3", 6)) << one->lastMessage();
  const int number = f->CurrentKey().Trans_id;

  // The destination has issued part of batch 6: the cancel is refused, with its reason.
  seed->exec("UPDATE Items_stock SET Qty_out = 1 WHERE Store_id = 2 AND Batch_id = 6");
  const std::string issued = seed->everything();
  // The click just puts the question; the cancel itself runs when answerLast gives Yes.
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->t->lastDialog().text, "Attempt to delete transaction number (" + std::to_string(number) + ").");
  // Cleared before the answer, so that the message read next can come from nothing but the cancel.
  one->t->clearMessages();
  one->t->answerLast(ui::mrYes);
  // Batch 6 came in as 3 and 1 has been issued, which leaves 2 where the cancel needs all 3.
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (2) disallow operation to be completed. ");
  // The batch 5 line could have gone back by itself, but the unchanged text proves that a failure
  // on one line undoes the others as well.
  EXPECT_EQ(seed->everything(), issued);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Deleted <> 0"), 0);
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_id = ?", {number}), 0);

  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Store_id = 2");
  one->t->click(*f, "btnDel_db1");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(balance(1, 5), C("100"));
  EXPECT_EQ(balance(1, 6), C("3"));
  EXPECT_EQ(balance(2, 5), C("0"));
  EXPECT_EQ(balance(2, 6), C("0"));
  EXPECT_EQ(ledger(1, false), C("0"));
  EXPECT_EQ(ledger(2, true), C("0"));
  // A cancelled voucher with lines stays in both tables with Deleted set, unlike a voucher without
  // lines, whose row is removed.
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_id = ?", {number}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Deleted = 0"), 0);
}

TEST_P(Transfer, LineChecks) {
  // With expiry dates switched off the transfer still refuses batch -1, so the check on the batch
  // number does not hang on this setting.
  one->settings->UseExpireDate = false;
  TStockTransfer* f = open<TStockTransfer>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 2));
  struct Case {
    const char* what;
    std::string item;
    int unit;
    const char* qty;
    int batch;
    const char* message;
  } cases[] = {
      {"kit", "K", 1, "1", 0, "Can't add an assembled Item."},
      {"negative batch without expiry dates", "A", 1, "1", -1, "Either batch number or expire date incorrect."},
      {"half a piece", "A", 1, "0.5", 5, "Invalid quantity value."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(line(*f, c.unit, c.qty, c.batch, c.item)) << c.what;
    EXPECT_EQ(one->lastMessage(), c.message) << c.what;
    // Drops the refused line, so that the next case appends to a voucher with nothing pending.
    one->event([&] { f->Lines().Cancel(); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b"), 0);
}

// ---------------------------------------------------------------------------------------
// The postponed transfer

using PostponedTransfer = TransferTest;

TEST_P(PostponedTransfer, NeverMovesStock) {
  TStockTransferPostponed* f = open<TStockTransferPostponed>(false);
  ASSERT_NE(f, nullptr) << "an empty list keeps the screen open for a first voucher";
  one->t->click(*f, "btnAdd_db1");
  EXPECT_FALSE(header(*f, 1));
  EXPECT_EQ(one->lastMessage(), "Incorrect Store IN or Store Out. ");
  ASSERT_TRUE(header(*f, 2)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Trans_type").AsInteger(), 12);
  const std::string before = stockAndLedger();
  EXPECT_FALSE(line(*f, 1, "0.5", 5));
  EXPECT_EQ(one->lastMessage(), "Invalid quantity value.");
  one->event([&] { f->Lines().Cancel(); });
  EXPECT_FALSE(line(*f, 1, "1", -1));
  EXPECT_EQ(one->lastMessage(), "Either batch number or expire date incorrect.");
  one->event([&] { f->Lines().Cancel(); });
  ASSERT_TRUE(line(*f, 2, "2", 5)) << one->lastMessage();
  // The line records the 24 pieces just as a real transfer does, although no stock row changes.
  EXPECT_EQ(one->scalar("SELECT Qty_out FROM Trans_b WHERE Trans_type = 12").AsCurrency(), C("24"));
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(5); })) << one->lastMessage();
  // Batch 6 holds 3 pieces and 7 are accepted, so this voucher does not ask the balance either.
  ASSERT_TRUE(line(*f, 1, "7", 6)) << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(stockAndLedger(), before);
  // Deleting the batch 6 line leaves the first one: 5 boxes at cost 20 make 100.00.
  EXPECT_EQ(f->TotalPurchText(), "100.00");

  EXPECT_FALSE(header(*f, 2, 20260301));
  EXPECT_EQ(one->lastMessage(), "Can't change the transaction date after adding the items.");
  EXPECT_EQ(f->Header().FieldByName("Trans_date").AsInteger(), kJan);

  // A voucher with lines is only marked cancelled, its lines with it.
  const int number = f->CurrentKey().Trans_id;
  // Keeps the cancelled voucher on the screen, so that IsDeleted can be asked about it afterwards.
  one->settings->Show_Del_Document = true;
  one->t->click(*f, "btnDel_db1");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 12 AND Trans_id = ?", {number}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 12 AND Deleted = 0"), 0);
  EXPECT_TRUE(f->IsDeleted());
  EXPECT_EQ(stockAndLedger(), before);
}

TEST_P(PostponedTransfer, ConvertedVoucherIsLocked) {
  // Written before the form opens, so that opening without a new voucher lands on number 4. Posted
  // = 1 on type 12 is what marks it as converted.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, TStore_id, Deleted, Posted) "
             "VALUES (1, 12, 4, 20260110, 2, 0, 1)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
             "Unit_id, Unit_qty, Qty, Qty_out, Deleted) VALUES (1, 12, 4, 1, 'A', 5, 20260110, 0, 1, 1, 2, 2, 0)");
  TStockTransferPostponed* f = open<TStockTransferPostponed>(false);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CurrentKey().Trans_id, 4);
  const std::string text = "You can't delete or change this voucher because it is converted to another voucher.";
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(3); }));
  EXPECT_EQ(one->lastMessage(), text);
  // Works whether the refusal kept the line in edit or not, and leaves nothing pending before the
  // delete is tried.
  one->event([&] {
    if (f->Lines().IsEditing()) f->Lines().Cancel();
  });
  // The refusal comes from the click itself, with no question to answer first.
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->lastMessage(), text);
  EXPECT_EQ(count("SELECT Qty FROM Trans_b WHERE Trans_type = 12"), 2);
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 12"), 0);
}

// gtest names a suite after the word given to TEST_P, so the two aliases of one fixture are
// separate suites and each needs its own instantiation, or its tests would not run.
DOCUMENT_ENGINES(Transfer);
DOCUMENT_ENGINES(PostponedTransfer);

}  // namespace
}  // namespace docstest
