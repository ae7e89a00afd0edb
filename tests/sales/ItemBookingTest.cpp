// Item bookings headless: the reservation each line holds in its batch and the item ledger,
// refusals that leave everything as it was, the header's checks and totals, and the
// conversion into a sales invoice from the booking screen and from the conversion screen
// (book ids, the customer's month, two conversions of one booking, a web order and its tax,
// kept when its line is edited on the invoice).
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <thread>
#include <tuple>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/CartData.h"
#include "frame/dialogs/CartMoney.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "sales/BookingPost.h"
#include "sales/ItemBooking.h"
#include "sales/SalesInvoice.h"

namespace docstest {
namespace {

// The fixture is shared by several suites through aliases. Tests drive the screens through the
// session one and read the result through plain queries or the seed session. A StockRow lists
// quantity in, quantity out and quantity booked, in that order, counted in single pieces whatever
// unit a line uses.
class ItemBookingTest : public testing::TestWithParam<db::Kind> {
 protected:
  // Started at the end of SetUp and checked in TearDown, so each test also has to leave the books
  // in order, beyond its own expectations.
  BooksKept booksCheck;
  void SetUp() override {
    // Without a connection string in the environment the Postgres runs are skipped. GoogleTest
    // still calls TearDown after a skip in SetUp, so there the check runs without having been
    // started, and the resets act on empty pointers.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), (2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES "
               "(0, '0', 'نقدي', 'Cash', 1), (1, 'C1', 'عميل', 'Client', 1), (2, 'C2', 'موقوف', 'Away', 0)");
    // An inactive representative, there for the header check that refuses one.
    seed->exec("INSERT INTO Commissary (Comm_id, Comm_name, Is_active) VALUES (2, 'Away', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Pack')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "4", "10");
    // A pack is 10 boxes, costs 40 and sells for 100; a box costs 4 and sells for 10. The expected
    // quantities, nets and profits of the tests rest on these figures.
    seed->unit("A", 2, "10", "40", "100");
    // Two stock rows of 100 each, one in batch 7 with an expiry date and one without a batch, so a
    // test can tell which of them a line drew from.
    seed->stockRow(1, "A", 7, 20270101, "100", "0");
    seed->stockRow(1, "A", 0, 0, "100", "0");
    one = std::make_unique<DocSession>(*database);
    today = TodayIntDate();
    // Has to follow the seeding, so that the stock entered by hand is part of the starting point.
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    // Comes before the resets, while the session handed to Start still exists.
    booksCheck.Check();
    // Both sessions were built on the database object, so they go first and the database last.
    one.reset();
    seed.reset();
    database.reset();
  }

  TBookEdit* open(DocSession& s) { return s.open<TBookEdit>(true); }
  TBookEdit* open() { return open(*one); }
  // Changes and saves the header in one event. A new booking is already editing and is not
  // switched to Edit. After a refusal the header stays in editing with the refused values, so the
  // caller has to cancel before trying something else.
  bool header(TBookEdit& f, const std::function<void(db::Dataset&)>& change) {
    return one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      change(f.Header());
      f.Header().Post();
    });
  }
  // Adds one line and saves it. The defaults fit a pack from batch 7; a line of boxes passes its
  // own price. After a refusal the line stays open until the caller cancels it.
  bool line(TBookEdit& f, int unit, const char* qty, int batch = 7, const char* price = "100", double tax = 0) {
    return one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString("A");
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsCurrency(C(qty));
      l.FieldByName("Batch_id").setAsInteger(batch);
      // The expiry date follows the batch, so the pair names one of the two seeded stock rows.
      l.FieldByName("Exp_date").setAsInteger(batch == 7 ? 20270101 : 0);
      l.FieldByName("Price").setAsCurrency(C(price));
      l.FieldByName("TaxAmount").setAsFloat(tax);
      l.Post();
    });
  }
  // Works on the current line, which after the line helper is the one just added.
  bool editQty(TBookEdit& f, const char* qty) {
    return one->event([&] {
      f.Lines().Edit();
      f.Lines().FieldByName("Qty").setAsCurrency(C(qty));
      f.Lines().Post();
    });
  }
  // A booking of customer 1 with one line of packs of 10 from batch 7.
  TBookEdit* booking(const char* packs) {
    TBookEdit* f = open();
    if (!f) return nullptr;
    // The helper returns a value, so it can only use EXPECT: a failed step is reported but the
    // screen is still returned. Null means that no screen opened.
    EXPECT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); })) << one->lastMessage();
    EXPECT_TRUE(line(*f, 2, packs)) << one->lastMessage();
    return f;
  }
  // A booking of customer 1 dated 15 January 2024 of 2 packs of batch 7, its screen open.
  TBookEdit* januaryBooking() {
    // The January date puts the booking in another month than the invoice made from it today, so a
    // conversion has to move quantities between two months of the ledger.
    TBookEdit* f = open();
    if (!f) return nullptr;
    const bool ok = header(*f, [](db::Dataset& h) {
      h.FieldByName("Cust_id").setAsInteger(1);
      h.FieldByName("Trans_date").setAsInteger(20240115);
    }) && line(*f, 2, "2");
    EXPECT_TRUE(ok) << one->lastMessage();
    return ok ? f : nullptr;
  }
  // The number of a saved booking of packs, its screen closed.
  int closedBooking(const char* packs) {
    TBookEdit* f = booking(packs);
    if (!f) return 0;
    // Read before the screen closes, because the number comes from the screen's current key.
    const int id = f->CurrentKey().Trans_id;
    one->event([&] { f->Close(); });
    return id;
  }
  // A web order of item A in store 1 by the session's customer (user 7); its number.
  int webOrder(int unit, const char* factor, const char* qty, const char* price, const char* taxAmount,
               const char* taxPercent = "0") {
    // Builds a cart of one row. The factor is the number of pieces in the unit, and the tax amount
    // is for one unit, so 4 boxes at 1.50 give 6 of tax. Store 1 and main unit 1 are fixed.
    TCartList cart;
    TCart row;
    row.Store_id = 1;
    row.Item_id = "A";
    row.MainUnit_id = 1;
    row.Unit_id = unit;
    row.Unit_qty = C(factor);
    row.Qty = C(qty);
    row.Price = C(price);
    row.TaxAmount = C(taxAmount);
    row.TaxPercent = C(taxPercent);
    cart.Cart.push_back(row);
    // Stays 0 when the order fails, which is why callers go on only with a number above 0.
    int id = 0;
    EXPECT_TRUE(one->event([&] {
      // The totals handed back are not used; the tests read them from the stored booking.
      Currency items, tax, net;
      id = one->s.stock->InserWebCustBook(cart, items, tax, net, WebBookingMoneyOf());
    })) << one->lastMessage();
    return id;
  }
  // Dereferences the row without asking, which relies on the fixture having seeded batch 7.
  stocktest::StockRow batch7() { return *seed->row(1, "A", 7, 20270101); }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    // A SUM over no rows is NULL in SQL. It is read as zero here, so "no entries" and "entries
    // that cancel out" compare alike.
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency ledgerOut() { return money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Item_id = 'A'"); }
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }
  // Takes the session as an argument so that the race test can run it from two. It calls Convert
  // directly with a book id, and so passes by the question and the prompt a user would see.
  bool convertFromList(DocSession& s, int booking, const std::string& book) {
    return s.event([&] {
      auto& f = ui::FormInstance<TSalesPost2>();
      f.OpenLists();
      f.Convert(1, booking, book);
    });
  }

  // Members are destroyed in reverse order, so the database, declared first, outlives both
  // sessions even without the resets.
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  int today = 0;
};

using BookingReservations = ItemBookingTest;

TEST_P(BookingReservations, LinesReserveGiveBackAndRefuseWithoutATrace) {
  TBookEdit* f = booking("3");
  ASSERT_NE(f, nullptr);
  // 3 packs are 30 pieces. A reservation counts in both columns, out and booked, so the pieces are
  // no longer available to others.
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("30"), C("30")}));
  EXPECT_EQ(ledgerOut(), C("30"));
  ASSERT_TRUE(editQty(*f, "2")) << one->lastMessage();
  // The edit replaces the reservation: 20 pieces are held, not 30 + 20.
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("20"), C("20")}));
  EXPECT_EQ(ledgerOut(), C("20"));
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a"), C("200"));

  // Above what the batch still holds: the engine's reason, nothing moves.
  const std::string before = seed->everything();
  // Cleared so that a text found after the refusal must come from the refused line.
  one->t->clearMessages();
  // 9 packs need 90 pieces, but the batch has 100 - 20 = 80 left.
  EXPECT_FALSE(line(*f, 2, "9"));
  EXPECT_FALSE(one->lastMessage().empty());
  EXPECT_EQ(seed->everything(), before);
  // The refused line is still open for insert and would otherwise get in the way of the next edit.
  one->event([&] { f->Lines().Cancel(); });
  // An edit above it keeps the old reservation.
  EXPECT_FALSE(editQty(*f, "11"));
  // 11 packs need 110 pieces, more than the batch's 100 even when the line's own 20 are given back
  // first.
  EXPECT_EQ(seed->everything(), before);
  one->event([&] { f->Lines().Cancel(); });

  // A delete gives the quantity back and the totals follow.
  ASSERT_TRUE(line(*f, 1, "5", 0, "10")) << one->lastMessage();
  // 2 packs at 100 and 5 boxes at 10 make 250; the boxes come from the row without a batch.
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a"), C("250"));
  // Deletes the line just added, which is still the current one, so the packs stay.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A", 0, 0)->out, Currency{});
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a"), C("200"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("200"));

  // Cancelling the booking gives back every line and marks lines and header deleted.
  one->event([&] { f->DeleteDocument(); });
  // The cancellation runs when the question is answered, not when DeleteDocument is called.
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), Currency{}, Currency{}}));
  EXPECT_EQ(ledgerOut(), Currency{});
  EXPECT_NE(count("SELECT Deleted FROM Trans_a"), 0);
  // The lines are marked and not removed, so the count asks for unmarked ones.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Deleted = 0"), 0);
}

TEST_P(BookingReservations, TheStoreOfABookingWithLinesStays) {
  TBookEdit* f = booking("1");
  ASSERT_NE(f, nullptr);
  const std::string before = seed->everything();
  // Store 2 exists, so the refusal is due to the line: its reservation lies in store 1 and would
  // not follow a changed header.
  EXPECT_FALSE(header(*f, [](db::Dataset& h) { h.FieldByName("Store_id").setAsInteger(2); }));
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(batch7().book, C("10"));
}

TEST_P(BookingReservations, BatchesAndBatchCodes) {
  // Setting and item flag are both switched on before the screen opens; with them, a line without
  // batch and expiry date is refused.
  one->settings->UseExpireDate = true;
  seed->exec("UPDATE Items SET Use_date = 1");
  TBookEdit* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); }));
  EXPECT_FALSE(line(*f, 1, "1", 0, "10"));
  EXPECT_EQ(one->lastMessage(), "Either batch number or expire date incorrect.");
  one->event([&] { f->Lines().Cancel(); });
  // item$batch$yymmdd typed into the item cell and Space: saved, and the next line starts.
  ASSERT_TRUE(one->event([&] {
    f->Lines().Append();
    f->Lines().FieldByName("Item_id").setAsString("A$7$270101");
    f->ItemColumnSpace();
  })) << one->lastMessage();
  // The quantity was not typed: the line took 1 box by itself. The six digits 270101 became the
  // date 20270101, which together with batch 7 finds the seeded stock row.
  EXPECT_EQ(batch7().book, C("1"));
  EXPECT_EQ(count("SELECT Exp_date FROM Trans_b WHERE Batch_id = 7"), 20270101);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
}

// A TEST_P suite runs only when it is instantiated, and each alias of the fixture is a suite with
// a name of its own, so each needs this line.
DOCUMENT_ENGINES(BookingReservations);

using BookingHeader = ItemBookingTest;

// Each case makes one change to a new booking and expects one message; afterwards a valid booking
// is taken through discount and extra cost.
TEST_P(BookingHeader, ChecksAndTheNet) {
  struct Case {
    const char* name;
    std::function<void(db::Dataset&)> change;
    const char* message;
  } cases[] = {
      {"unknown store", [](db::Dataset& h) { h.FieldByName("Store_id").setAsInteger(9); }, "please, Enter the Store No."},
      {"bad date", [](db::Dataset& h) { h.FieldByName("Trans_date").setAsInteger(20240230); }, "Incorrect transaction date."},
      {"the cash customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(0); }, "Incorrect customer number."},
      {"no customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(-1); }, "Incorrect customer number."},
      {"unknown customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(44); }, "Incorrect customer number."},
      {"suspended customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(2); },
       "The specified customer is currently suspended."},
      {"suspended representative",
       [](db::Dataset& h) {
         h.FieldByName("Cust_id").setAsInteger(1);
         h.FieldByName("Comm_id").setAsInteger(2);
       },
       "The specified commissary is currently suspended."},
      {"a percent without lines",
       [](db::Dataset& h) {
         h.FieldByName("Cust_id").setAsInteger(1);
         // Without lines there is no amount a percentage could be taken from.
         h.FieldByName("Disc_b").setAsCurrency(C("3"));
       },
       "Invalid discount percentage or amount."},
  };
  for (const auto& c : cases) {
    // A new screen for each case, so a refused value cannot reach the next one.
    TBookEdit* f = open();
    ASSERT_NE(f, nullptr);
    one->t->clearMessages();
    EXPECT_FALSE(header(*f, c.change)) << c.name;
    EXPECT_EQ(one->lastMessage(), c.message) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0) << c.name;
    // The refused header is still editing, so it is cancelled before the screen is closed.
    one->event([&] {
      f->Header().Cancel();
      f->Close();
    });
  }
  TBookEdit* f = booking("1");
  ASSERT_NE(f, nullptr);
  // An extra cost below 0 is refused naming its box, with the discount typed beside it:
  // the booking stays at its 100.
  const std::string before = seed->everything();
  EXPECT_FALSE(header(*f, [](db::Dataset& h) {
    h.FieldByName("Disc_a").setAsCurrency(C("10"));
    h.FieldByName("Extra_cost").setAsCurrency(C("-5"));
  }));
  EXPECT_EQ(one->lastMessage(), "Extra cost: an extra cost is not below 0. ('-5.00')");
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("100"));
  // Drops the typed discount together with the negative cost. Otherwise the next save would carry
  // the -5 along and be refused again.
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Disc_a").setAsCurrency(C("10")); })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Extra_cost FROM Trans_a"), Currency{});
  // 100 of goods less the discount of 10 is 90; the extra cost of 5 then brings it to 95.
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("90"));
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Extra_cost").setAsCurrency(C("5")); }));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("95"));
  // No money moves while it is a booking.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Cust_ledger"), 0);
  // A lineless booking is removed by store, type and number when the screen closes.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES (1, 7, 2, 20240101, 1)");
  ASSERT_TRUE(one->event([&] { f->Header().Append(); }));
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); }));
  // Bookings are type 9 and count their numbers apart from sales of type 7, so this one shares
  // number 2 with the seeded sale. That is the clash the removal on closing has to tell apart.
  EXPECT_EQ(f->CurrentKey().Trans_id, 2);
  one->event([&] { f->Close(); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_ID = 2"), 1) << "the sale of that number stays";
}

TEST_P(BookingHeader, TheHeadersTaxIsTheLinesTaxAfterEveryChange) {
  // Item A carries VAT; the settings ask 15 %.
  one->settings->SalesTax = C("15");
  TBookEdit* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); })) << one->lastMessage();
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxPercent FROM Trans_a WHERE Trans_type = 9").AsFloat(), 15);
  // The steps build on each other in this order, each starting from the booking the last one left.
  // Tax is the header's total and net the amount due after the step.
  struct Step {
    const char* name;
    std::function<bool()> run;
    double tax;
    const char* net;  // lines + their VAT + extra cost - discount
  } steps[] = {
      {"a line of 3 packs at 100: 15 % of 300", [&] { return line(*f, 2, "3", 7, "100"); }, 45, "345"},
      {"a tax typed into the header is not taken",
       [&] { return header(*f, [](db::Dataset& h) { h.FieldByName("TaxAmount").setAsFloat(99); }); }, 45, "345"},
      {"a tax typed into the line is not taken", [&] {
         return one->event([&] {
           f->Lines().Edit();
           f->Lines().FieldByName("TaxAmount").setAsFloat(1);
           f->Lines().Post();
         });
       }, 45, "345"},
      {"the line cut to 2 packs", [&] { return editQty(*f, "2"); }, 30, "230"},
      {"a line of 5 boxes at 10: 7.50 more", [&] { return line(*f, 1, "5", 7, "10"); }, 37.5, "287.5"},
      {"that line deleted", [&] { return one->event([&] { f->Lines().Delete(); }); }, 30, "230"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.run()) << step.name << ": " << one->lastMessage();
    // Read after each step, so a header total that missed one change is reported under the name of
    // that step.
    EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 9").AsFloat(), step.tax) << step.name;
    EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 9").toFixed(4), C(step.net).toFixed(4)) << step.name;
  }
  // 15 % of 200, 15.00 a pack.
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxPercent FROM Trans_b WHERE Trans_type = 9").AsFloat(), 15);
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxAmount FROM Trans_b WHERE Trans_type = 9").AsFloat(), 15);
  one->event([&] { f->Close(); });

  // A web order of 4 boxes at 10 taxed 1.50 each, cut to 2 on the booking screen.
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (7, 'W7', 'ويب', 'Web', 1)");
  // The tax percentage is left at 0, so what follows can rest only on the amount of 1.50 per box
  // stored with the line.
  const int id = webOrder(1, "1", "4", "10", "1.5");
  ASSERT_GT(id, 0);
  // Names the number, since the booking made above is of type 9 as well.
  const std::string web = "SELECT TaxAmount FROM Trans_a WHERE Trans_type = 9 AND Trans_ID = " + std::to_string(id);
  ASSERT_DOUBLE_EQ(one->scalar(web).AsFloat(), 6);
  f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoNumber(id); })) << one->lastMessage();
  // Makes sure the screen really moved to the web order before its line is edited.
  ASSERT_EQ(f->CurrentKey().Trans_id, id);
  ASSERT_TRUE(editQty(*f, "2")) << one->lastMessage();
  // The tax falls with the quantity, 2 x 1.50 = 3, and the net becomes 20 + 3 = 23.
  EXPECT_DOUBLE_EQ(one->scalar(web).AsFloat(), 3);
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 9 AND Trans_ID = ?", {id}), C("23"));
}

DOCUMENT_ENGINES(BookingHeader);

using BookingConversion = ItemBookingTest;

TEST_P(BookingConversion, FromTheBookingScreenTheBookIdIsAskedAsFromTheList) {
  TBookEdit* f = januaryBooking();
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  // Invoice 40 took its own number as its book number, and a sale carries the booking's
  // number as its book number: that number is no longer free.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id) VALUES (2, 11, 40, 20240101, 40), "
             "(2, 7, 39, 20240101, ?)",
             {id});
  // Walks through both dialogs, the question and then the prompt for the book id. The event itself
  // succeeds even when the book id is refused later, because the conversion goes on in the
  // answers; callers judge it by the last message.
  auto convert = [&](const std::string& book) {
    one->t->clearMessages();
    EXPECT_TRUE(one->event([&] { f->ConvertToInvoice(); }));
    EXPECT_EQ(one->lastMessage(), "Will post Items booking record (" + std::to_string(id) + ") to a sales invoice");
    one->t->answerLast(ui::mrYes);
    EXPECT_EQ(one->lastMessage(), "Enter Book ID");
    one->t->answerLast(ui::mrOk, book);
  };
  const std::string before = seed->everything();
  // The number is in use as a book id in store 2, and is refused for this booking of store 1 too:
  // book ids are compared across stores.
  convert(std::to_string(id));
  EXPECT_EQ(one->lastMessage(), "Repeated book id");
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(count("SELECT Posted FROM Trans_a WHERE Trans_type = 9"), 0);

  convert("77");
  // 41 follows the type 11 document numbered 40, not the sale numbered 39, so the two types share
  // one run of numbers, again across stores.
  EXPECT_EQ(one->lastMessage(), "Items booking record posted to invoice no. (41)");
  // The reservation becomes a sale: the 20 pieces stay out, but none of them is booked any longer.
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("20"), Currency{}}));
  // The invoice line keeps the unit of the booking: a quantity of 2 packs, and 20 pieces taken
  // from stock.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 41 AND Row_id = 1 AND Qty = 2 AND "
                  "Qty_out = 20 AND Batch_id = 7 AND Unit_id = 2"),
            1);
  // Serial_id on the invoice holds the booking's number, and on the booking the invoice's number,
  // so each can be found from the other.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 41 AND Serial_id = " +
                  std::to_string(id) + " AND book_id = 77 AND Trans_date = " + std::to_string(today)),
            1);
  // The customer and the item ledger in the invoice's month; the booking's month gives the
  // booked quantity back.
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = 2024 AND Month_id = 1"),
            Currency{});
  // The ledger's month comes out of the date's digits: 20240115 / 10000 is 2024, and 20240115 /
  // 100 % 100 is 1.
  EXPECT_EQ(money("SELECT Trans_debits FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = ? AND Month_id = ?",
                  {today / 10000, today / 100 % 100}),
            C("200"));
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Year_id = 2024 AND Month_id = 1"), Currency{});
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Year_id = ? AND Month_id = ?",
                  {today / 10000, today / 100 % 100}),
            C("20"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Trans_type = 7"), C("120"));  // 2 x (100 - 40)
  EXPECT_NE(count("SELECT Posted FROM Trans_a WHERE Trans_type = 9"), 0);
  EXPECT_EQ(count("SELECT Serial_id FROM Trans_a WHERE Trans_type = 9"), 41);
  // Converted: no second conversion, no change.
  const std::string converted = seed->everything();
  one->t->clearMessages();
  // Calls the conversion without its dialogs, so the refusal has to come from Convert itself. Book
  // id 78 is free and cannot be the reason.
  EXPECT_FALSE(one->event([&] { f->Convert("78"); }));
  EXPECT_EQ(one->lastMessage(), "Editing or deleteing is not allowed because this transaction is converted to sales invoice.");
  EXPECT_FALSE(line(*f, 1, "1", 0, "10"));
  EXPECT_EQ(seed->everything(), converted);
}

// The rebuild of stock from the documents after a conversion: the converted booking's
// lines no longer hold or take out stock (the invoice's lines do), an open booking still
// holds its quantity, and nothing moves.
TEST_P(BookingConversion, ARebuildAfterAConversionLeavesStockAndLedgerAsPosted) {
  // The fixture's stock as a receipt of January, rebuilt so stock and ledger stand on it.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 1, 1, 20240101)");
  // One line for each of the two seeded stock rows, 100 pieces apiece. The rebuild works from
  // documents, so the stock needs a receipt that accounts for it.
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Trans_date, Row_id, Item_id, Unit_id, Unit_qty, "
             "Batch_id, Exp_date, Qty_in, Deleted) VALUES (1, 1, 1, 20240101, 1, 'A', 1, ?, 7, 20270101, ?, 0), "
             "(1, 1, 1, 20240101, 2, 'A', 1, ?, 0, 0, ?, 0)",
             {C("1"), C("100"), C("1"), C("100")});
  // Returns the result as well as reporting it, so the callers can stop the test with ASSERT.
  auto rebuild = [&] {
    const bool ok = seed->stock->RecalcItemsStock(false);
    EXPECT_TRUE(ok) << seed->stock->ErrorMsg;
    return ok;
  };
  ASSERT_TRUE(rebuild());
  // Started anew, because the receipt and the rebuild changed the books after SetUp had taken its
  // starting point.
  booksCheck.Start(*seed);
  // Stays unconverted to the end, so the rebuild meets an open and a converted booking side by
  // side.
  ASSERT_GT(closedBooking("1"), 0);
  TBookEdit* f = januaryBooking();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->ConvertToInvoice(); }));
  one->t->answerLast(ui::mrYes);
  one->t->answerLast(ui::mrOk, "5");
  ASSERT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 1) << one->lastMessage();
  // Out is 20 sold plus 10 reserved by the open booking; booked is those 10 alone. Counting the
  // converted booking's line as well would give 50 out.
  const stocktest::StockRow posted{C("100"), C("30"), C("10")};
  ASSERT_EQ(batch7(), posted);
  const std::string before = seed->everything();
  ASSERT_TRUE(rebuild());
  EXPECT_EQ(batch7(), posted);
  EXPECT_EQ(seed->everything(), before);
}

TEST_P(BookingConversion, FromTheListWithATypedBookIdInTodaysMonth) {
  // Sits in store 2 and serves twice: its book id 77 makes the first attempt a repeat, and its
  // number 3 makes the new invoice number 4.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id) VALUES (2, 7, 3, 20240101, 77)");
  const int id = closedBooking("2");
  ASSERT_GT(id, 0);
  const std::string before = seed->everything();
  one->t->clearMessages();
  EXPECT_FALSE(convertFromList(*one, id, "77"));
  EXPECT_EQ(one->lastMessage(), "Repeated book id");
  EXPECT_EQ(seed->everything(), before);
  ASSERT_TRUE(convertFromList(*one, id, "78")) << one->lastMessage();
  EXPECT_EQ(one->lastMessage(), "Items booking record posted to invoice no. (4)");
  EXPECT_EQ(money("SELECT Trans_debits FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = ? AND Month_id = ?",
                  {today / 10000, today / 100 % 100}),
            C("200"));
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("20"), Currency{}}));
  // The book id 79 is free, so the refusal is due to the booking being converted already.
  EXPECT_FALSE(convertFromList(*one, id, "79"));
  // The seeded sale and the one invoice; the refused conversions added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 2);
}

TEST_P(BookingConversion, AWebOrderConvertsWithItsOwnNetAndDeliveryState) {
  // The web shop books for its logged-in customer (user 7 of the session).
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (7, 'W7', 'ويب', 'Web', 1)");
  const int id = webOrder(1, "1", "4", "10", "1.5");
  ASSERT_GT(id, 0);
  // Read before the conversion, as the test asks for an unchanged state and not for a particular
  // one.
  const int state = count("SELECT DeliveryStatus_id FROM Trans_a WHERE Trans_type = 9");
  // Convert called directly accepts an empty book id, unlike the prompt, which refuses it.
  ASSERT_TRUE(convertFromList(*one, id, "")) << one->lastMessage();
  // 4 boxes at 10 are 40, and 4 x 1.50 of tax make it 46.
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 7"), C("46"));
  EXPECT_EQ(count("SELECT DeliveryStatus_id FROM Trans_a WHERE Trans_type = 9"), state);
  // Summed over both stock rows, because the web order picks its batch by itself.
  EXPECT_EQ(money("SELECT SUM(Qty_book) FROM Items_stock"), Currency{});
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_stock"), C("4"));
}

TEST_P(BookingConversion, AWebOrderOfPacksHoldsItsLinesAsTheBookingScreenAndInvoicesThem) {
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (7, 'W7', 'ويب', 'Web', 1)");
  // The booking screen's line of 2 packs of 10 at 100, to hold the web line against.
  const int staff = closedBooking("2");
  ASSERT_GT(staff, 0);
  const int id = webOrder(2, "10", "2", "100", "15");
  // Both kinds of booking draw from the same run of numbers, so the later web order has the higher
  // one.
  ASSERT_GT(id, staff);
  // The last column works out the line's net from price, discount and quantity, so a discount
  // stored differently would show even if price and quantity agree.
  const char* lineSql =
      "SELECT Unit_id, Unit_qty, Qty, Qty_out, Price, Disc_a, (Price - Disc_a) * Qty FROM Trans_b WHERE Trans_type = ? "
      "AND Trans_id = ?";
  const auto web = one->s.conn().query(lineSql, {9, id});
  const auto screen = one->s.conn().query(lineSql, {9, staff});
  ASSERT_EQ(web.size(), 1u);
  ASSERT_EQ(screen.size(), 1u);
  // Compared as amounts, column by column, against the line the booking screen wrote for the same
  // goods.
  for (std::size_t c = 0; c < 7; ++c)
    EXPECT_EQ(web.rows[0][c].AsCurrency(), screen.rows[0][c].AsCurrency()) << "column " << c;
  EXPECT_EQ(web.rows[0][6].AsCurrency(), C("200")) << "the line's net";
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 9 AND Trans_ID = ?", {id}), C("200"));
  // 200 of goods and 2 x 15 of tax.
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 9 AND Trans_ID = ?", {id}), C("230"));
  // The 20 pieces are reserved in the first batch holding them.
  EXPECT_EQ(*seed->row(1, "A", 0, 0), (stocktest::StockRow{C("100"), C("20"), C("20")}));

  ASSERT_TRUE(convertFromList(*one, id, "")) << one->lastMessage();
  // The number is looked up and not assumed; this invoice is the newest sale.
  const int invoice = count("SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 7");
  const auto sold = one->s.conn().query(lineSql, {7, invoice});
  ASSERT_EQ(sold.size(), 1u);
  // The invoice line must repeat the booking line in each of the seven columns, unit and factor
  // included, and not come out converted into boxes.
  for (std::size_t c = 0; c < 7; ++c) EXPECT_EQ(sold.rows[0][c].AsCurrency(), web.rows[0][c].AsCurrency()) << "column " << c;
  // The invoice holds its goods and their tax apart, as its own totals do.
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}), C("200"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}), C("230"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 7"), C("230"));
  // The invoice takes the goods from the row the order had reserved, so out stays at 20 and booked
  // falls to zero.
  EXPECT_EQ(*seed->row(1, "A", 0, 0), (stocktest::StockRow{C("100"), C("20"), Currency{}}));
}

TEST_P(BookingConversion, AWebOrdersTaxStaysWithTheBookingAndTheInvoiceMadeOfIt) {
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (7, 'W7', 'ويب', 'Web', 1)");
  // Matches the 15 % the order is given below, so the box added later on the invoice is taxed at
  // the same rate.
  one->settings->SalesTax = C("15");
  // 4 boxes at 10 with 1.50 tax each: 40 of goods, 6 of tax.
  const int id = webOrder(1, "1", "4", "10", "1.5", "15");
  ASSERT_GT(id, 0);
  const char* bookingNet = "SELECT Net_cost FROM Trans_a WHERE Trans_type = 9";
  ASSERT_EQ(money(bookingNet), C("46"));

  // The booking screen's header save keeps the tax in the net.
  TBookEdit* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoNumber(id); })) << one->lastMessage();
  ASSERT_EQ(f->CurrentKey().Trans_id, id);
  // A header save works the net out again. A net that left the lines' tax out would be 45 here;
  // with it, 46 + 5 = 51.
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Extra_cost").setAsCurrency(C("5")); })) << one->lastMessage();
  EXPECT_EQ(money(bookingNet), C("51"));
  // Takes the extra cost off again, so the conversion starts from the order's own 46.
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Extra_cost").setAsCurrency(Currency{}); }));
  EXPECT_EQ(money(bookingNet), C("46"));
  one->event([&] { f->Close(); });

  ASSERT_TRUE(convertFromList(*one, id, "")) << one->lastMessage();
  const int invoice = count("SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 7");
  const auto line = one->s.conn().query("SELECT TaxAmount, TaxPercent FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ?",
                                        {invoice});
  ASSERT_EQ(line.size(), 1u);
  // The line stores the tax of one box; the 6 for four boxes stand in the invoice's header.
  EXPECT_DOUBLE_EQ(line.rows[0][0].AsFloat(), 1.5);
  EXPECT_DOUBLE_EQ(line.rows[0][1].AsFloat(), 15);
  // Queries afresh at each call, so it can be compared before and after the invoice is edited. A
  // function that returns a value cannot use ASSERT, so at(0) ends it with an exception if there
  // is no row.
  const auto totals = [&] {
    const auto r = one->s.conn().query("SELECT Items_cost, TaxAmount, Net_cost, TaxPercent FROM Trans_a WHERE Trans_type = 7 "
                                       "AND Trans_ID = ?",
                                       {invoice});
    EXPECT_EQ(r.size(), 1u);
    return std::tuple{r.rows.at(0)[0].AsCurrency(), r.rows.at(0)[1].AsFloat(), r.rows.at(0)[2].AsCurrency(),
                      r.rows.at(0)[3].AsFloat()};
  };
  EXPECT_EQ(totals(), std::tuple(C("40"), 6.0, C("46"), 15.0));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 7"), C("46"));

  // A box added on the invoice screen (1.50 tax of its own) leaves the converted line's tax
  // in the totals.
  TSalesInvoice* inv = one->open<TSalesInvoice>(true);
  ASSERT_NE(inv, nullptr);
  // The key is store, type and number, here a sale in store 1.
  ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 7, invoice}); })) << one->lastMessage();
  ASSERT_EQ(inv->CurrentKey().Trans_id, invoice);
  ASSERT_TRUE(one->addLine(*inv, "A", "1", "10")) << one->lastMessage();
  // One more box adds 10 of goods and 1.50 of tax: 50, 7.50 and 57.50. Totals that forgot the
  // converted line would show 1.50 of tax.
  EXPECT_EQ(totals(), std::tuple(C("50"), 7.5, C("57.5"), 15.0));
  // The customer is charged the difference of 11.50 on top of the 46, not the new total a second
  // time.
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 7"), C("57.5"));
}

TEST_P(BookingConversion, AWebOrderLineKeepsItsTaxWhenEditedOnTheInvoice) {
  // The order charged 5 % (0.50 a box) on an item that carries no VAT flag today, while the
  // settings now ask 15 %.
  seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (7, 'W7', 'ويب', 'Web', 1)");
  // With the flag off and the setting at 15 %, tax worked out afresh would be 0 or 1.50 a box. The
  // expected 0.50 can come only from the order.
  seed->exec("UPDATE Items SET Has_VAT = 0");
  one->settings->SalesTax = C("15");
  const int id = webOrder(1, "1", "4", "10", "0.5", "5");
  ASSERT_GT(id, 0);
  ASSERT_TRUE(convertFromList(*one, id, "")) << one->lastMessage();
  const int invoice = count("SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 7");
  // 40 of goods and 4 x 0.50 of tax.
  ASSERT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7"), C("42"));

  TSalesInvoice* inv = one->open<TSalesInvoice>(true);
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 7, invoice}); })) << one->lastMessage();
  ASSERT_EQ(inv->CurrentKey().Trans_id, invoice);
  // Changing the quantity saves the line again, which is the moment its tax could be replaced by
  // today's rate.
  ASSERT_TRUE(one->event([&] {
    inv->Lines().Edit();
    inv->Lines().FieldByName("Qty").setAsInteger(3);
    inv->Lines().Post();
  })) << one->lastMessage();
  const auto l = one->s.conn().query("SELECT TaxAmount, TaxPercent, Cost FROM Trans_b WHERE Trans_type = 7");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_DOUBLE_EQ(l.rows[0][0].AsFloat(), 0.5);
  EXPECT_DOUBLE_EQ(l.rows[0][1].AsFloat(), 5);
  EXPECT_EQ(l.rows[0][2].AsCurrency(), C("10"));
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7"), C("30"));
  // 3 boxes are 30, with 3 x 0.50 = 1.50 of tax.
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7"), C("31.5"));
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 7").AsFloat(), 1.5);
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 7"), C("31.5"));
}

// The book id's prompt of the conversion list, in either language: an empty answer and
// answers that are no book id (letters, an exponent, a sign) are refused in words, and the
// prompt asks again with the typing kept, nothing written; both sets of Arabic digits read
// as the number they are: "١٢٣" books 123, so "۱۲۳" is then a repeated id.
TEST_P(BookingConversion, TheBookIdPromptReadsArabicDigitsAndAsksAgainForWhatIsNoBookId) {
  // One wrong answer and the words that must refuse it in each language.
  struct Refused {
    const char* typed;
    const char* en;
    const char* ar;
  };
  // Spaces alone count as an empty answer. 2147483648 is one above the largest 32-bit signed
  // number and must be refused, not wrapped round.
  const std::vector<Refused> refused{
      {"", "Enter the book id or press [Cancel].", "أدخل الرقم الدفتري أو اضغط [إهمال]."},
      {"   ", "Enter the book id or press [Cancel].", "أدخل الرقم الدفتري أو اضغط [إهمال]."},
      {"abc", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
      {"1e300", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
      {"-5", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
      {"0", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
      {"12.5", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
      {"2147483648", "A book id is a whole number from 1 to 2147483647.", "الرقم الدفتري عدد صحيح من 1 إلى 2147483647."},
  };
  // The list, opened in the session's language; Convert on its only open booking, Yes, and
  // the prompt that follows.
  TSalesPost2* list = nullptr;
  // Loads the lists anew, so the booking saved just before is in them and is the one
  // ConvertCurrent takes.
  auto ask = [&](bool arabic) {
    one->event([&] { list->OpenLists(); });
    one->t->clearMessages();
    one->event([&] { list->ConvertCurrent(); });
    one->t->answerLast(ui::mrYes);
    const ui::testing::DialogSeen prompt = one->t->lastDialog();
    EXPECT_EQ(prompt.kind, "prompt");
    EXPECT_EQ(prompt.text, arabic ? "أدخل الرقم الدفتري" : "Enter Book ID");
  };
  // English has to come first: its round makes invoice 1 with book id 123, which the Arabic round
  // then runs into.
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    // The language is switched in the session's module and in the test's UI session alike, before
    // the booking and the list are opened.
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    // The booking of the round before has been converted by now, so this is the one open booking
    // in the list.
    const int id = closedBooking("1");
    ASSERT_GT(id, 0);
    one->t->run([&] {
      list = &ui::FormInstance<TSalesPost2>();
      list->Show();
    });
    ASSERT_NE(list, nullptr);
    const std::string before = seed->everything();
    ask(arabic);
    // The prompt is opened once for the whole loop: a refused answer leads back to it, and the
    // next answer goes into that same prompt.
    for (const Refused& r : refused) {
      SCOPED_TRACE(std::string("typed '") + r.typed + "'");
      one->t->answerLast(ui::mrOk, r.typed);
      const ui::testing::DialogSeen why = one->t->lastDialog();
      EXPECT_EQ(why.kind, "error");
      EXPECT_EQ(why.text, arabic ? r.ar : r.en);
      // Closes the error message; the prompt comes back after that.
      one->t->answerLast(ui::mrOk);
      const ui::testing::DialogSeen again = one->t->lastDialog();
      EXPECT_EQ(again.kind, "prompt");
      EXPECT_TRUE(again.open);
      // The typed text returns exactly as entered, spaces included, so the user can correct it.
      EXPECT_EQ(again.value, r.typed);
      EXPECT_EQ(seed->everything(), before);
    }
    if (!arabic) {
      one->t->answerLast(ui::mrOk, "١٢٣");
      EXPECT_EQ(one->lastMessage(), "Items booking record posted to invoice no. (1)");
      EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 1 AND book_id = 123 AND "
                      "Serial_id = " + std::to_string(id)),
                1);
      // Closed so that the next round shows the list in its own language.
      one->event([&] { list->Close(); });
      continue;
    }
    // 123 is the first invoice's book id already.
    one->t->answerLast(ui::mrOk, "۱۲۳");
    EXPECT_EQ(one->lastMessage(), "الرقم الدفتري مكرر");
    EXPECT_EQ(seed->everything(), before);
    // A repeated id ends this conversion and does not bring the prompt back, so the conversion is
    // started again.
    ask(arabic);
    // Spaces around the number are dropped, and digits of both Arabic sets may stand in one
    // answer: the first two are of one set and the last of the other, read together as 124.
    one->t->answerLast(ui::mrOk, " ۱۲٤ ");
    EXPECT_EQ(one->lastMessage(), "تم تحويل حجز الأصناف إلى الفاتورة رقم (2)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 2 AND book_id = 124 AND "
                    "Serial_id = " + std::to_string(id)),
              1);
  }
  one->module->RTL = false;
  one->t->session().setRtl(false);
  // Each invoice took its booking's 1 pack of 10 out of batch 7, none left reserved.
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("20"), Currency{}}));
}

DOCUMENT_ENGINES(BookingConversion);

using BookingConversionRace = ItemBookingTest;

// Two sessions convert the same booking from two threads. Whichever comes second has to find it
// converted, on each engine.
TEST_P(BookingConversionRace, TwoSessionsConvertingOneBookingMakeOneInvoice) {
  const int id = closedBooking("2");
  ASSERT_GT(id, 0);
  DocSession two(*database);
  bool a = false, b = false;
  // The book ids differ, so the loser cannot be refused for a repeated id; the refusal has to come
  // from the booking itself. Each thread writes its own flag, and both are read after the joins.
  std::thread t1([&] { a = convertFromList(*one, id, "1"); });
  std::thread t2([&] { b = convertFromList(two, id, "2"); });
  t1.join();
  t2.join();
  EXPECT_NE(a, b) << "exactly one conversion succeeds";
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 1);
  // A double conversion would show here as 40 pieces out, and in the customer's ledger as 400
  // where 200 is right.
  EXPECT_EQ(batch7(), (stocktest::StockRow{C("100"), C("20"), Currency{}}));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1"), C("200"));
}

DOCUMENT_ENGINES(BookingConversionRace);

}  // namespace
}  // namespace docstest
