// The receiving and outlay vouchers headless on both engines: what each line save, change
// and delete leaves in the batch stock and the item ledger (refusals leave nothing), the
// header's date and store changes, cancel, lineless vouchers, numbers, item entry and
// rights.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/ReportTestSupport.h"
#include "reports/prints/DocumentPrints.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "stock/StockIn.h"
#include "stock/StockOut.h"
#include "stock/StockTransfer.h"
#include "stock/StockVoucher.h"

namespace docstest {
namespace {

// Two days in different ledger months, 202601 and 202602, so that a change of date shows up as a
// move between months.
constexpr int kJan = 20260115, kFeb = 20260210;

// The fixture shared by the receiving, outlay and money suites through aliases. Unlike the items
// and units, stock is not seeded here: a receiving test starts from empty batches, and the others
// put in the rows they need. The helpers type through the form and report whether the save went
// through; the readers take stock and ledger from the seed session, so the figures come from the
// database and not from the form.
class StockVoucherTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box'), "
               "(3, 'شريط', 'Strip')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("A", 2, "12", "20", "30");
    // A third unit of 10 pieces beside the box of 12, with which a balance can come out as a
    // fraction: 15 pieces are 1.5 strips.
    seed->unit("A", 3, "10", "15", "25");
    seed->item("K", "Kit", true);
    seed->unit("K", 1, "1");
    // Covers the items that exist at this moment; an item that a test adds later has to have its
    // Use_date set by that test if it matters.
    seed->exec("UPDATE Items SET Use_date = 1");
    one = std::make_unique<DocSession>(*database);
    one->settings->UseExpireDate = true;
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  // Error boxes shown so far; the price questions after a receiving save are answered No.
  std::size_t errors() {
    // Reading the count therefore has a side effect: it closes the open questions. line() and
    // change() call it after the save, so a test that wants to see a price question has to post
    // through event() directly.
    for (const auto& d : one->t->openDialogs())
      if (d.kind == "confirm") one->t->answer(d.id, ui::mrNo);
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  }
  // The first error box shown since `from` errors.
  std::string errorSince(std::size_t from) {
    // `from` is the error count taken earlier and works as a zero-based index: with 2 errors
    // before, the boxes numbered 0 and 1 are passed over and the third is returned. The && lets n
    // advance on error boxes alone.
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs())
      if (d.kind == "error" && n++ == from) return d.text;
    return "";
  }
  template <class F>
  F* open() {
    return one->open<F>(true);
  }
  // Saves the header being typed (with the date given).
  template <class F>
  bool saveHeader(F& f, int date = kJan) {
    const std::size_t shown = errors();
    one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName("Trans_date").setAsInteger(date);
      f.Header().Post();
    });
    // The save is good if no new error box came up and the header has left edit; either sign by
    // itself could miss a refusal.
    return errors() == shown && !f.Header().IsEditing();
  }
  // One line typed and saved: unit, quantity, batch and expiry (item A unless given).
  template <class F>
  bool line(F& f, int unit, const char* qty, int batch = 0, int exp = 0, const std::string& item = "A") {
    // The count is also kept in lastShown, so that a failing test can ask errorSince for the first
    // message of this very line and not for the last one.
    const std::size_t shown = lastShown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      // The item goes in first because entering it fills in other fields: the barcode test below
      // sees a typed quantity of 7 replaced by 1. Set in the other order, the values given here
      // would be overwritten.
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsString(qty);
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.FieldByName("Exp_date").setAsInteger(exp);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  // Changes the current line and saves it.
  template <class F>
  bool change(F& f, const std::function<void(db::Dataset&)>& set) {
    const std::size_t shown = errors();
    one->event([&] {
      db::Dataset& l = f.Lines();
      // Edit is called without a look at the state, so after a refused change the tests cancel the
      // line before they change it again.
      l.Edit();
      set(l);
      l.Post();
    });
    return errors() == shown && !f.Lines().IsEditing();
  }
  // Gives the total received or the total issued, not the balance. An issue from a batch leaves
  // its `in` figure alone, so outlay tests pass in = false. A missing row counts as zero.
  Currency stock(int batch, int store = 1, bool in = true) {
    auto r = seed->row(store, "A", batch);
    return r ? (in ? r->in : r->out) : Currency{};
  }
  // Qty_in (or Qty_out) of A's ledger month yyyymm in the store.
  Currency ledger(int ym, bool in = true, int store = 1) {
    for (const auto& r : seed->ledgerRows(store, "A"))
      if (r.ym == ym) return in ? r.in : r.out;
    return Currency{};
  }
  int count(const std::string& sql, const db::Params& p = {}) { return static_cast<int>(one->scalar(sql, p).AsInteger()); }
  Currency money(const std::string& sql) {
    const db::Value v = one->scalar(sql);
    // SUM over no rows gives NULL in SQL, and that is read as zero here.
    return v.isNull() ? Currency{} : v.AsCurrency();
  }

  // The PDFs the session has shown, in order.
  std::vector<std::string> printed() {
    std::vector<std::string> out;
    for (ui::Form* f : one->t->session().forms())
      if (auto* v = dynamic_cast<TFormUrlView*>(f)) {
        // The address ends in the file's name, which is cut off after the last slash and looked up
        // in the session's folder. With no slash, rfind gives npos, npos + 1 wraps to 0, and the
        // whole text serves as the name.
        const std::string url = v->URLFrame->Url;
        out.push_back((one->t->session().filesDir() / url.substr(url.rfind('/') + 1)).string());
      }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  std::size_t lastShown = 0;  // errors before the last line()
};

// ---------------------------------------------------------------------------------------
// Receiving postings

using Receiving = StockVoucherTest;

TEST_P(Receiving, LinePostingsByCase) {
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  // A: 3 boxes of 12 add 36 to the batch and the month.
  ASSERT_TRUE(line(*f, 2, "3", 5, 20271231)) << one->lastMessage();
  // 3 boxes x 12 = 36 pieces. The row is looked up by its expiry date as well as its batch.
  EXPECT_EQ(seed->row(1, "A", 5, 20271231)->in, C("36"));
  EXPECT_EQ(ledger(202601), C("36"));
  EXPECT_EQ(one->scalar("SELECT Qty_in FROM Trans_b WHERE Trans_type = 1").AsCurrency(), C("36"));
  // Saved again with a new price only: nothing moves.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Price").setAsInteger(40); })) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A", 5, 20271231)->in, C("36"));
  EXPECT_EQ(ledger(202601), C("36"));

  // B1: a second line of 5 pieces in batch 6 lowered to 3 takes back 2.
  ASSERT_TRUE(line(*f, 1, "5", 6)) << one->lastMessage();
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(3); })) << one->lastMessage();
  EXPECT_EQ(stock(6), C("3"));
  // The box line's 36 and the 3 pieces left on this line share one item and month, hence 39.
  EXPECT_EQ(ledger(202601), C("39"));
  // Back to 5; then 4 of them issued elsewhere: lowering to 3 is refused, nothing moves.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(5); }));
  seed->exec("UPDATE Items_stock SET Qty_out = 4 WHERE Item_id = 'A' AND Batch_id = 6");
  // The batch has 5 in and 4 out, a balance of 1, while lowering the line from 5 to 3 has to take
  // 2 away.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(3); }));
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (1) disallow operation to be completed. ");
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Edit);
  EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("3")) << "the user's value stays in edit";
  EXPECT_EQ(stock(6), C("5"));
  // 36 + 5 = 41: the ledger still counts the line at the 5 it was saved with.
  EXPECT_EQ(ledger(202601), C("41"));
  EXPECT_EQ(one->scalar("SELECT Qty FROM Trans_b WHERE Batch_id = 6").AsCurrency(), C("5"));
  one->event([&] { f->Lines().Cancel(); });

  // C: another batch moves the whole quantity; refused when the old batch gave some away.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Batch_id").setAsInteger(8); }));
  // Changing the batch means taking all 5 out of batch 6, which has 1 left.
  EXPECT_EQ(stock(6), C("5"));
  // Batch 8 may have no row at all or a row with nothing received; either one passes, as neither
  // holds goods.
  EXPECT_FALSE(seed->row(1, "A", 8).has_value() && !seed->row(1, "A", 8)->in.isZero());
  one->event([&] { f->Lines().Cancel(); });
  seed->exec("UPDATE Items_stock SET Qty_out = 0 WHERE Item_id = 'A' AND Batch_id = 6");
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Batch_id").setAsInteger(8); })) << one->lastMessage();
  EXPECT_EQ(stock(6), C("0"));
  EXPECT_EQ(stock(8), C("5"));
  // Unchanged at 41, because the 5 pieces leave and come back within the same item and month.
  EXPECT_EQ(ledger(202601), C("41"));

  // Delete gives the line's quantity back.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(stock(8), C("0"));
  // The line in batch 8 was the current one, so 41 - 5 = 36 remains from the boxes.
  EXPECT_EQ(ledger(202601), C("36"));
}

// A line received in boxes takes the box's prices; the new batch takes the line's prices,
// and the box's stored price changes only when its question is answered Yes.
TEST_P(Receiving, AUnitChangeTakesThatUnitsPricesAndStoredPricesAskFirst) {
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  // The item is entered in an event of its own and not through line(), so that the values the form
  // fills in can be read before the line is posted.
  ASSERT_TRUE(one->event([&] {
    db::Dataset& l = f->Lines();
    l.Append();
    l.FieldByName("Item_id").setAsString("A");
  }));
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), C("3"));
  // Moving from piece to box replaces price 3 by 30 and brings in the box's cost 20 and factor 12.
  ASSERT_TRUE(one->event([&] { f->Lines().FieldByName("Unit_id").setAsInteger(2); }));
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), C("30"));
  EXPECT_EQ(f->Lines().FieldByName("Cost").AsCurrency(), C("20"));
  EXPECT_EQ(f->Lines().FieldByName("Unit_qty").AsCurrency(), C("12"));
  ASSERT_TRUE(one->event([&] {
    db::Dataset& l = f->Lines();
    l.FieldByName("Batch_id").setAsInteger(900);
    l.FieldByName("Exp_date").setAsInteger(20301231);
    // Differs from the stored 30 on purpose, as it is this difference that the question asks
    // about.
    l.FieldByName("Price").setAsString("28");
    l.Post();
  }));
  EXPECT_EQ(money("SELECT Sales_Price FROM Items_prices WHERE Item_id = 'A' AND Unit_id = 2 AND Batch_ID = 900"),
            C("28"));
  // The batch's own price is already 28 while the unit's price still waits at 30 for the answer.
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 2"), C("30"));
  const auto d = one->t->openDialogs();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d.front().text, "Fix sales price(A)");
  one->t->answer(d.front().id, ui::mrYes);
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 2"), C("28"));
  // The answer touches the box alone; the piece keeps its 3.
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 1"), C("3"));
}

TEST_P(Receiving, LineChecksRefuseInOrderWithTheirMessages) {
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  struct Case {
    const char* what;
    std::string item;
    int unit;
    const char* qty;
    int batch, exp;
    const char* message;
  } cases[] = {
      {"unknown item", "ZZ", 1, "1", 0, 0, "Incorrect item number."},
      {"unit not of the item", "A", 9, "1", 0, 0, "Incorrect unit no."},
      {"kit", "K", 1, "1", 0, 0, "Can't add an assembled Item."},
      {"negative batch", "A", 1, "1", -1, 0, "Either batch number or expire date incorrect."},
      {"half a unit", "A", 1, "0.5", 0, 0, "Invalid quantity value."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(line(*f, c.unit, c.qty, c.batch, c.exp, c.item)) << c.what;
    // Takes the first error that this line raised, so a further box shown after it would not hide
    // which check came first.
    EXPECT_EQ(errorSince(lastShown), c.message) << c.what;
    one->event([&] { f->Lines().Cancel(); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b"), 0);
  // A refused line must leave no goods behind. Rows with zero received are let through, since they
  // hold nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_stock WHERE Qty_in <> 0"), 0);
  // Without expiry dates in use a negative batch is not looked at.
  one->settings->UseExpireDate = false;
  // The transfer voucher differs: it refuses batch -1 even with this setting off.
  EXPECT_TRUE(line(*f, 1, "1", -1, 0)) << one->lastMessage();
}

TEST_P(Receiving, HeaderDateMovesEveryLineAndStoreMovesStockAndLines) {
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  ASSERT_TRUE(line(*f, 1, "4", 1));
  ASSERT_TRUE(line(*f, 2, "1", 2));
  // 4 pieces and 1 box of 12 make 16.
  EXPECT_EQ(ledger(202601), C("16"));
  ASSERT_TRUE(saveHeader(*f, kFeb)) << one->lastMessage();
  EXPECT_EQ(ledger(202601), C("0"));
  EXPECT_EQ(ledger(202602), C("16"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_date = ?", {kFeb}), 2);
  // A new date moves the ledger figures from one month to the other; batch stock is not kept by
  // month and stays as it was.
  EXPECT_EQ(stock(1), C("4"));
  // A line changed after the move posts from its new month.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(2); })) << one->lastMessage();
  // The current line is the box line, so going from 1 box to 2 adds 12: 16 + 12 = 28. The zero in
  // January shows that the difference was not posted to the month the line was first saved in.
  EXPECT_EQ(ledger(202602), C("28"));
  EXPECT_EQ(ledger(202601), C("0"));

  // The store: stock, ledger and the lines go to store 2.
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(2);
    f->Header().Post();
  })) << one->lastMessage();
  // The receipt itself moves: the 4 are taken out of store 1's received total and not issued from
  // it.
  EXPECT_EQ(stock(1, 1), C("0"));
  EXPECT_EQ(stock(1, 2), C("4"));
  EXPECT_EQ(ledger(202602, true, 2), C("28"));
  EXPECT_EQ(ledger(202602, true, 1), C("0"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Store_id = 2"), 2);
  // Line numbers and the cancel find the lines in the new store.
  ASSERT_TRUE(line(*f, 1, "1", 3)) << one->lastMessage();
  // The two moved lines keep their numbers and the new one becomes 3. Had the numbering looked in
  // store 1, which has no lines left, it would have begun again.
  EXPECT_EQ(count("SELECT MAX(Row_id) FROM Trans_b WHERE Store_id = 2"), 3);
  // A store change refused by the engine (goods of the store sold since) changes nothing.
  seed->exec("UPDATE Items_stock SET Qty_out = 1 WHERE Store_id = 2 AND Batch_id = 3");
  // Batch 3 took in 1 piece and has now issued it, so it cannot be withdrawn from store 2, and
  // that holds back the other two lines as well.
  EXPECT_FALSE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(1);
    f->Header().Post();
  }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Store_id = 2"), 3);
  EXPECT_EQ(stock(1, 2), C("4"));
}

TEST_P(Receiving, CancelAndLinelessVouchers) {
  for (bool showDeleted : {false, true}) {
    SCOPED_TRACE(showDeleted);
    // The setting decides what the screen shows after a cancel and not what is stored: in both
    // passes the voucher is marked and its stock taken back.
    one->settings->Show_Del_Document = showDeleted;
    TStockIn* f = open<TStockIn>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(saveHeader(*f));
    ASSERT_TRUE(line(*f, 1, "4", 1));
    const int number = f->CurrentKey().Trans_id;
    // Clears what the earlier steps showed, so that the dialog and message read next belong to the
    // delete.
    one->t->clearMessages();
    one->t->click(*f, "btnDel_db1");
    EXPECT_EQ(one->t->lastDialog().text, "Attempt to delete transaction number (" + std::to_string(number) + ").");
    ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
    EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_ID = ?", {number}), 1);
    EXPECT_EQ(stock(1), C("0"));
    if (showDeleted) {
      ASSERT_TRUE(f->IsDeleted());
      one->t->click(*f, "btnDel_db1");
      EXPECT_EQ(one->lastMessage(), "Editing or deleteing is not allowed because this transaction is already deleted.");
    } else {
      // Once the cancelled voucher is hidden, the screen may have a closed header, an empty one or
      // another voucher; all that is ruled out is still standing on this number.
      EXPECT_FALSE(f->Header().Active() && !f->Header().IsEmpty() && f->CurrentKey().Trans_id == number);
    }
    one->event([&] {
      // The form may have closed itself when its last voucher was hidden, so it is asked before it
      // is closed.
      if (!f->closed()) f->Close();
    });
    // Clears the ledger rows of this pass before the next one posts the same item to the same
    // month.
    seed->exec("DELETE FROM Items_ledger");
  }
  // A voucher without lines: removed by Delete, and by closing the screen on it.
  one->settings->Show_Del_Document = false;
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  int number = f->CurrentKey().Trans_id;
  one->t->click(*f, "btnDel_db1");
  one->t->answerLast(ui::mrYes);
  // The row is gone altogether, where a voucher with lines would have stayed with Deleted = 1.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_ID = ? AND Trans_type = 1", {number}), 0);
  f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  number = f->CurrentKey().Trans_id;
  one->t->closeForm(*f);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_ID = ? AND Trans_type = 1", {number}), 0);
}

TEST_P(Receiving, NumbersContinueOverAllStores) {
  // Store 2 has receiving number 11, and store 1 has number 30 of another type. Getting 12 proves
  // that the numbering looks across stores but within one type.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (2, 1, 11, 20260101, 0), "
             "(1, 2, 30, 20260101, 0)");
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  EXPECT_EQ(f->CurrentKey().Trans_id, 12);
  DocSession two(*database, 2);
  TStockIn* g = two.open<TStockIn>(true);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(two.event([&] { g->Header().Post(); })) << two.lastMessage();
  // The second session works in store 2 and still continues after the 12 just given out in store
  // 1.
  EXPECT_EQ(g->CurrentKey().Trans_id, 13);
}

TEST_P(Receiving, ItemEntryByNumberBarcodeAndBatchLabel) {
  seed->item("B", "Bandage");
  seed->unit("B", 1, "1", "1", "4");
  seed->exec("INSERT INTO Items_Barcode (Item_id, BarCode) VALUES ('A', '111'), ('B', '222')");
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  db::Dataset& l = f->Lines();
  // A barcode of one item: the item with its unit, price, quantity 1 and factor 1.
  ASSERT_TRUE(one->event([&] {
    l.Append();
    // Typed before the item on purpose: the barcode has to overwrite it with 1.
    l.FieldByName("Qty").setAsInteger(7);
    l.FieldByName("Item_id").setAsString("111");
  }));
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(l.FieldByName("Unit_id").AsInteger(), 1);
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("3"));
  EXPECT_EQ(l.FieldByName("Qty").AsCurrency(), C("1"));
  EXPECT_EQ(l.FieldByName("Unit_qty").AsCurrency(), C("1"));
  // A unit typed takes its factor.
  ASSERT_TRUE(one->event([&] { l.FieldByName("Unit_id").setAsInteger(2); }));
  EXPECT_EQ(l.FieldByName("Unit_qty").AsCurrency(), C("12"));
  one->event([&] { l.Cancel(); });
  // item$batch$yymmdd and Space: item, batch and expiry, the line saved, the next started.
  ASSERT_TRUE(one->event([&] {
    l.Append();
    // The label splits at the $ signs into item A, batch 9 and the date 271130, which is stored
    // with its century as 20271130.
    l.FieldByName("Item_id").setAsString("A$9$271130");
  }));
  // The key is handled according to the selected column, so the grid is put on the item before
  // Space is sent.
  f->Grid().SelectedField = "Item_id";
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  EXPECT_EQ(one->lastMessage(), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'A' AND Batch_id = 9 AND Exp_date = 20271130"), 1);
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
}

TEST_P(Receiving, RightsAreAskedByTheDataEventsOnly) {
  one->rights(false, false, false, false, "Stock_In");
  // Entered by SQL because the session under test has no right to add, and a voucher with a line
  // is needed to try delete and edit on.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 1, 4, 20260101, 0)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
             "Qty_in) VALUES (1, 1, 4, 1, 'A', 20260101, 1, 1, 2, 2)");
  TStockIn* f = open<TStockIn>();
  ASSERT_NE(f, nullptr) << "opens without the Open right";
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to add.") << "no new voucher without Add";
  // Closes the refusal to add, so that the later check for open dialogs sees just what Delete
  // brings up.
  for (const auto& d : one->t->openDialogs()) one->t->answer(d.id, ui::mrOk);
  one->t->clearMessages();
  bool found = false;
  one->event([&] { found = f->GotoNumber(4); });
  ASSERT_TRUE(found) << one->lastMessage();
  one->t->click(*f, "btnDel_db1");
  EXPECT_TRUE(one->t->messages().empty()) << "Delete without the right does nothing: " << one->lastMessage();
  EXPECT_TRUE(one->t->openDialogs().empty());
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_ID = 4"), 0);
  // The refusal comes as soon as the line is put into edit, before any value is typed.
  EXPECT_FALSE(one->event([&] { f->Lines().Edit(); }));
}

DOCUMENT_ENGINES(Receiving);

// ---------------------------------------------------------------------------------------
// Outlay

using Outlay = StockVoucherTest;

TEST_P(Outlay, LinePostingsByCase) {
  seed->stockRow(1, "A", 1, 0, "15", "0");
  seed->stockRow(1, "A", 2, 0, "2", "0");
  TStockOut* f = open<TStockOut>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  // 2 strips of 10 from 15: refused with the balance; 1 strip leaves 5.
  EXPECT_FALSE(line(*f, 3, "2", 1));
  // The balance is given in the line's own unit and then in pieces: 15 / 10 = 1.5 strips, against
  // the 20 pieces asked for.
  EXPECT_EQ(one->lastMessage(), "Balance of item (A - Aspirin ) is (1.5 Strip = 15 Piece) disallow operation to be completed. ");
  EXPECT_EQ(stock(1, 1, false), C("0"));
  EXPECT_EQ(ledger(202601, false), C("0"));
  one->event([&] { f->Lines().Cancel(); });
  ASSERT_TRUE(line(*f, 3, "1", 1)) << one->lastMessage();
  EXPECT_EQ(stock(1, 1, false), C("10"));
  EXPECT_EQ(ledger(202601, false), C("10"));
  // Lowered to pieces: 3 then 1 puts 2 back; raised takes only the difference.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) {
    l.FieldByName("Unit_id").setAsInteger(1);
    l.FieldByName("Qty").setAsInteger(3);
  }));
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(1); }));
  EXPECT_EQ(stock(1, 1, false), C("1"));
  // The ledger follows each difference: 10 for the strip, then 3, and now 1.
  EXPECT_EQ(ledger(202601, false), C("1"));
  ASSERT_TRUE(change(*f, [](db::Dataset& l) { l.FieldByName("Qty").setAsInteger(3); }));
  EXPECT_EQ(stock(1, 1, false), C("3"));
  // Another batch that cannot supply 3: both batches as they were.
  EXPECT_FALSE(change(*f, [](db::Dataset& l) { l.FieldByName("Batch_id").setAsInteger(2); }));
  // The line needs 3 and batch 2 has 2. Batch 1 still shows its 3 issued, so nothing was returned
  // before the refusal.
  EXPECT_EQ(stock(1, 1, false), C("3"));
  EXPECT_EQ(stock(2, 1, false), C("0"));
  EXPECT_EQ(ledger(202601, false), C("3"));
  one->event([&] { f->Lines().Cancel(); });
  // 2 from batch 2 is taken there, and batch 1 gets its 3 back.
  ASSERT_TRUE(change(*f, [](db::Dataset& l) {
    l.FieldByName("Batch_id").setAsInteger(2);
    l.FieldByName("Qty").setAsInteger(2);
  })) << one->lastMessage();
  EXPECT_EQ(stock(1, 1, false), C("0"));
  EXPECT_EQ(stock(2, 1, false), C("2"));
  // Both batches belong to one item and month, so the ledger goes from 3 to 2.
  EXPECT_EQ(ledger(202601, false), C("2"));
  // Delete puts it back.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(stock(2, 1, false), C("0"));
  EXPECT_EQ(ledger(202601, false), C("0"));
}

TEST_P(Outlay, HeaderDateMovesEveryLineStoreIsRefusedWithMessage8) {
  seed->stockRow(1, "A", 1, 0, "50", "0");
  TStockOut* f = open<TStockOut>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  ASSERT_TRUE(line(*f, 1, "4", 1));
  ASSERT_TRUE(line(*f, 2, "1", 1));
  ASSERT_TRUE(saveHeader(*f, kFeb)) << one->lastMessage();
  EXPECT_EQ(ledger(202601, false), C("0"));
  // 4 pieces and a box of 12 make the 16 that move to February, while the batch's issued total
  // stays at 16.
  EXPECT_EQ(ledger(202602, false), C("16"));
  EXPECT_EQ(stock(1, 1, false), C("16"));
  // Where a receiving voucher carries its lines over to the new store, an outlay with lines
  // refuses the change.
  EXPECT_FALSE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Store_id").setAsInteger(2);
    f->Header().Post();
  }));
  EXPECT_EQ(one->lastMessage(), "Editing is not allowed because relating with another Transaction.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 2 AND Store_id = 1"), 1);
}

TEST_P(Outlay, LineOfAnItemWithoutDatesKeepsNoBatchAndSpaceTakesTheSingleBatch) {
  seed->item("N", "No dates");
  seed->unit("N", 1, "1");
  seed->exec("UPDATE Items SET Use_date = 0 WHERE Item_id = 'N'");
  // Goods of an item without dates lie in batch 0 with expiry 0, and that is the row the line has
  // to draw from.
  seed->stockRow(1, "N", 0, 0, "5", "0");
  seed->stockRow(1, "A", 4, 20271231, "24", "0");
  TStockOut* f = open<TStockOut>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  ASSERT_TRUE(line(*f, 1, "1", 7, 20270101, "N")) << one->lastMessage();
  // Batch 7 and the date typed on the line were put back to zero on saving; kept as typed, they
  // would match no stock row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'N' AND Batch_id = 0 AND Exp_date = 0"), 1);
  db::Dataset& l = f->Lines();
  ASSERT_TRUE(one->event([&] {
    l.Append();
    l.FieldByName("Item_id").setAsString("A");
  }));
  // Space on the expiry column looks up the batch. It can fill it in without asking because item A
  // has just this one in stock.
  f->Grid().SelectedField = "Exp_date";
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  EXPECT_EQ(l.FieldByName("Batch_id").AsInteger(), 4);
  EXPECT_EQ(l.FieldByName("Exp_date").AsInteger(), 20271231);
  EXPECT_EQ(f->CurrentStockText(), "24.00");
  ASSERT_TRUE(one->event([&] {
    l.FieldByName("Unit_id").setAsInteger(2);
    l.Post();
  })) << one->lastMessage();
  // One box has been issued by the saved line: 24 - 12 = 12.
  EXPECT_EQ(f->CurrentStockText(), "12.00");
}

TEST_P(Outlay, SpaceOnATypedItemGoesToItsBatchOrSavesTheLine) {
  seed->item("N", "No dates");
  seed->unit("N", 1, "1");
  seed->exec("UPDATE Items SET Use_date = 0 WHERE Item_id = 'N'");
  seed->stockRow(1, "N", 0, 0, "5", "0");
  seed->stockRow(1, "A", 4, 20271231, "24", "0");
  TStockOut* f = open<TStockOut>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(saveHeader(*f));
  db::Dataset& l = f->Lines();
  f->Grid().SelectedField = "Item_id";
  ASSERT_TRUE(one->event([&] {
    l.Append();
    l.FieldByName("Item_id").setAsString("N");
  }));
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  // An item without dates has no batch to choose, so Space saves the line at once with the
  // quantity 1 that entering the item gave it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'N' AND Qty_out = 1"), 1) << one->lastMessage();
  EXPECT_EQ(l.State(), db::DatasetState::Insert);
  // Typed into the line that the previous Space started, so there is no Append here.
  ASSERT_TRUE(one->event([&] { l.FieldByName("Item_id").setAsString("A"); }));
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  EXPECT_EQ(l.FieldByName("Batch_id").AsInteger(), 4);
  EXPECT_EQ(l.FieldByName("Exp_date").AsInteger(), 20271231);
}

TEST_P(Outlay, WithoutTheOpenRightTheScreenRefusesAndOpensNothing) {
  // The first flag is the right to open. The outlay honours it even though the other three are
  // granted, whereas the receiving screen above opens without it.
  one->rights(false, true, true, true, "Stock_Out");
  EXPECT_EQ(open<TStockOut>(), nullptr);
  EXPECT_EQ(one->lastMessage(), "You do not have permission to do this task");
}

DOCUMENT_ENGINES(Outlay);

// ---------------------------------------------------------------------------------------
// The money of the vouchers (receiving, outlay, a transfer out of the current store and one
// into it): the totals under the grid, the stored lines through the document arithmetic,
// the stock moved and the print are the same figures. The lines carry more than the shown
// decimals (3 x 2.335 = 7.005 and 7 x 1.111 = 7.777, 14.782 in all): the print shows each
// price as it is held and lines that add up to its total as printed.

using VoucherMoney = StockVoucherTest;

// The amounts with two decimals on the print's line that begins with `row` (its Row_id).
std::vector<std::string> PrintedAmounts(const std::string& text, const std::string& row) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::istringstream words(l);
    std::string first;
    // Row_id is the first word of a printed line, so lines that begin with anything else, headings
    // and totals among them, are passed over.
    if (!(words >> first) || first != row) continue;
    // A word counts as an amount if its third character from the end is a point and the rest is
    // digits, points or commas. So 7.00 and 1,234.50 are taken, while a price held as 2.335 is
    // not.
    for (std::string w; words >> w;)
      if (w.size() > 3 && w[w.size() - 3] == '.' && w.find_first_not_of("0123456789.,") == std::string::npos)
        out.push_back(w);
  }
  return out;
}

TEST_P(VoucherMoney, ScreenStoredStockAndPrintAgree) {
  // A static local is initialised once per process, so the prints are registered a single time
  // although the test runs for each engine.
  static const bool registered = [] {
    RegisterStockVoucherPrints();
    return true;
  }();
  (void)registered;
  one->event([&] {
    const char* root = std::getenv("KESTRUM_SOURCE_DIR");
    one->module->AppPath = std::string(root ? root : ".") + "/files/";
  });
  // Both stores start with 100 of the same batch and expiry, so each can act as the source of a
  // transfer.
  seed->stockRow(1, "A", 4, 20301231, "100", "0");
  seed->stockRow(2, "A", 4, 20301231, "100", "0");
  using Stock = std::function<void()>;
  struct Case {
    const char* what;
    std::function<TStockVoucher*()> open;
    std::function<bool(TStockVoucher&)> header;
    int type;
    const char* column;  // the money column the screen totals
    std::function<void(TStockVoucher&)> print;
    std::function<std::string(TStockVoucher&)> shown;  // the total under the grid
    Stock moved;                                       // the batch stock the lines moved
  };
  auto transferHeader = [&](int from, int to) {
    // The stores are captured by value because this inner function outlives the call that made it,
    // and references to the parameters would dangle.
    return [&, from, to](TStockVoucher& f) {
      one->event([&] {
        db::Dataset& h = f.Header();
        if (!h.IsEditing()) h.Edit();
        h.FieldByName("Store_id").setAsInteger(from);
        h.FieldByName("TStore_id").setAsInteger(to);
        h.FieldByName("Trans_date").setAsInteger(kJan);
        h.Post();
      });
      return !f.Header().IsEditing();
    };
  };
  auto voucherPrint = [&](const char* name) {
    return [&, name](TStockVoucher& f) {
      const TDocumentKey k = f.CurrentKey();
      CallPrint(name, {k.Store_id, k.Trans_id});
    };
  };
  auto transferPrint = [&](bool withPurchase) {
    return [&, withPurchase](TStockVoucher& f) {
      // The box has to agree with the money column of the case: ticked for Cost, unticked for
      // Price, as the prices typed there are looked for in the print.
      dynamic_cast<TStockTransfer&>(f).PrintPurchasePrice().Checked = withPurchase;
      dynamic_cast<TStockTransfer&>(f).Print();
    };
  };
  auto batch = [&](int store, const char* in, const char* out) {
    return [&, store, in, out] {
      const auto row = seed->row(store, "A", 4, 20301231);
      // ASSERT_TRUE leaves just this lambda, which is allowed because it returns void; the test
      // body goes on.
      ASSERT_TRUE(row);
      EXPECT_EQ(row->in, C(in)) << "store " << store;
      EXPECT_EQ(row->out, C(out)) << "store " << store;
    };
  };
  // The cases share one database and run in this order, so their stock figures add up. Each moves
  // 3 + 7 = 10 pieces: receiving brings store 1 to 110 in, the outlay to 10 out, the transfer out
  // to 20 out, and the transfer in to 120 in. Moving or adding a case changes the figures of those
  // after it.
  const Case cases[] = {
      {"receiving", [&] { return static_cast<TStockVoucher*>(open<TStockIn>()); },
       [&](TStockVoucher& f) { return saveHeader(f); }, 1, "Cost", voucherPrint("PrintReceivingVoucher"),
       [](TStockVoucher& f) { return dynamic_cast<TStockIn&>(f).TotalPurchText(); }, batch(1, "110", "0")},
      {"outlay", [&] { return static_cast<TStockVoucher*>(open<TStockOut>()); },
       [&](TStockVoucher& f) { return saveHeader(f); }, 2, "Price", voucherPrint("PrintOutlayVoucher"),
       [](TStockVoucher& f) { return dynamic_cast<TStockOut&>(f).TotalSalesText(); }, batch(1, "110", "10")},
      {"transfer out", [&] { return static_cast<TStockVoucher*>(open<TStockTransfer>()); }, transferHeader(1, 2), 4,
       "Cost", transferPrint(true),
       [](TStockVoucher& f) { return dynamic_cast<TTransferScreen&>(f).TotalPurchText(); },
       [&] {
         batch(1, "110", "20")();
         batch(2, "110", "0")();
       }},
      {"transfer in", [&] { return static_cast<TStockVoucher*>(open<TStockTransfer>()); }, transferHeader(2, 1), 4,
       "Price", transferPrint(false),
       [](TStockVoucher& f) { return dynamic_cast<TTransferScreen&>(f).TotalSalesText(); },
       [&] {
         batch(2, "110", "10")();
         batch(1, "120", "20")();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStockVoucher* f = c.open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(c.header(*f)) << errorSince(lastShown) << one->lastMessage();
    for (const auto& [qty, money] : {std::pair{"3", "2.335"}, std::pair{"7", "1.111"}}) {
      ASSERT_TRUE(line(*f, 1, qty, 4, 20301231)) << errorSince(lastShown) << one->lastMessage();
      // line() does not type any price, so the amount goes in by a second save of the same line.
      // That save leaves the quantity alone and must not move stock.
      ASSERT_TRUE(change(*f, [&](db::Dataset& l) { l.FieldByName(c.column).setAsString(money); }));
    }
    const TDocumentKey k = f->CurrentKey();
    // The total is rounded once, from 14.782 to 14.78. Adding lines that were rounded first would
    // give 14.79.
    EXPECT_EQ(c.shown(*f), "14.78");
    // The store is part of the condition, since the two transfers are of one type but belong to
    // different source stores.
    EXPECT_EQ(money("SELECT SUM(Qty * " + std::string(c.column) + ") FROM Trans_b WHERE Trans_type = " +
                    std::to_string(c.type) + " AND Trans_id = " + std::to_string(k.Trans_id) +
                    " AND Store_id = " + std::to_string(k.Store_id)),
              C("14.782"));
    c.moved();
    // Counted before printing, so that exactly one new PDF is required and the last in the list is
    // sure to be the one from this case.
    const std::size_t pdfs = printed().size();
    ASSERT_TRUE(one->event([&] { c.print(*f); })) << one->lastMessage();
    ASSERT_EQ(printed().size(), pdfs + 1) << one->lastMessage();
    const std::string text = report_test::PdfText(printed().back());
    // The prices as held, not rounded to 2.34 and 1.11.
    EXPECT_NE(text.find("2.335"), std::string::npos) << text;
    EXPECT_NE(text.find("1.111"), std::string::npos) << text;
    // The line amounts add up to the total as printed: 7.005 and 7.777 print as 7.00 and
    // 7.78 under 14.78 (each rounded alone they would print 7.01 + 7.78 = 14.79).
    const auto first = PrintedAmounts(text, "1"), second = PrintedAmounts(text, "2");
    EXPECT_NE(std::find(first.begin(), first.end(), "7.00"), first.end()) << text;
    EXPECT_EQ(std::find(first.begin(), first.end(), "7.01"), first.end()) << text;
    EXPECT_NE(std::find(second.begin(), second.end(), "7.78"), second.end()) << text;
    // The total below the lines (the last "Total" of the page).
    const size_t at = text.rfind("Total");
    ASSERT_NE(at, std::string::npos) << text;
    // Looks at the rest of that one line. If no line break follows, the length comes out very
    // large and substr simply stops at the end of the text.
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("14.78"), std::string::npos) << text;
    // Closed before the next case opens its own voucher in the same session.
    one->t->closeForm(*f);
  }
}

DOCUMENT_ENGINES(VoucherMoney);

}  // namespace
}  // namespace docstest
