// Sales offers headless: the header's checks and defaults, line pricing and totals, the
// locks of cancelled and converted offers, and the conversion into a sales invoice (stock
// by earliest expiry, refusals that write nothing, two sessions converting one offer).
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <thread>

#include "DocumentSession.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "sales/OfferPost.h"
#include "sales/SalesOffer.h"

namespace docstest {
namespace {

// Runs the offer form and its conversion against a real database, once per engine the suites are
// instantiated with. SetUp fills a fresh database through `seed`, which goes round the forms with
// plain SQL, and the tests then drive the forms through `one` and read the outcome back from the
// tables. Customer 1 is the usable one, 0 is cash and 2 is suspended. Item A is sold as unit 1 or
// as unit 2, which holds ten of it. The suites below are aliases of this class, so a change to the
// seed rows moves the expected figures of all of them.
class SalesOfferTest : public testing::TestWithParam<db::Kind> {
 protected:
  // Started as the last step of SetUp, once the seed rows are in, and checked first in TearDown
  // while the sessions still exist.
  BooksKept booksCheck;
  void SetUp() override {
    // The skip returns from SetUp at once, and googletest still calls TearDown, which therefore
    // has to cope with null sessions and a books check that was not started.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), (2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Cust_class (Class_id, Name_a, Name_e, Disc) VALUES (1, 'ذهبي', 'Gold', 5)");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active, Class_id) VALUES "
               "(0, '0', 'نقدي', 'Cash', 1, 0), (1, 'C1', 'عميل', 'Client', 1, 1), (2, 'C2', 'موقوف', 'Away', 0, 0)");
    seed->exec("INSERT INTO Commissary (Comm_id, Comm_name, Is_active) VALUES (2, 'Away', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Pack')");
    seed->item("A", "Aspirin");
    // Unit 1 costs 3 and sells at 40; unit 2 is 10 of it, costs 30 and sells at 400.
    seed->unit("A", 1, "1", "3", "40");
    seed->unit("A", 2, "10", "30", "400");
    // Two batches of the same item, 45 in all: 15 that expire in 2027 and 30 that expire in 2028.
    // A sale of more than 15 has to be split over both.
    seed->stockRow(1, "A", 7, 20270101, "15", "0");
    seed->stockRow(1, "A", 8, 20280101, "30", "0");
    one = std::make_unique<DocSession>(*database);
    one->settings->Valid_days = 7;
    today = TodayIntDate();
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    // Both sessions were built on the database, so they go before it.
    one.reset();
    seed.reset();
    database.reset();
  }

  TOfferEdit* open() { return one->open<TOfferEdit>(true); }
  // Changes and posts the header in one event; false means that the save was refused. The header
  // may already be in edit, on a new offer or after a refusal, so Edit is called only when needed.
  bool header(TOfferEdit& f, const std::function<void(db::Dataset&)>& change) {
    return one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      change(f.Header());
      f.Header().Post();
    });
  }
  // Appends a line of item A. The price is set after item and unit, so a given one replaces
  // whatever those filled in, while a null price leaves the form's own. After a refusal the line
  // can still be pending, and the caller cancels it before the next.
  bool line(TOfferEdit& f, int unit, const char* qty, const char* price = nullptr) {
    return one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString("A");
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsCurrency(C(qty));
      if (price) l.FieldByName("Price").setAsCurrency(C(price));
      l.Post();
    });
  }
  // An offer of customer 1 with lines of (unit, qty, price).
  TOfferEdit* offer(std::initializer_list<std::tuple<int, const char*, const char*>> lines) {
    // The header is saved with its customer before the first line is added. Failures in here are
    // only recorded, so a non-null result does not prove that every line was saved.
    TOfferEdit* f = open();
    if (!f) return nullptr;
    EXPECT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(1); })) << one->lastMessage();
    for (const auto& [unit, qty, price] : lines) EXPECT_TRUE(line(*f, unit, qty, price)) << one->lastMessage();
    return f;
  }
  // NULL, such as a SUM over no rows, reads as 0; an expected 0 therefore does not tell an empty
  // table from a zero amount.
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  // Also serves to read a single integer column, such as Posted or Invoice_id, from the first row
  // found.
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }
  // The conversion as the screen runs it once the book id is typed.
  bool convert(DocSession& s, int offer, const std::string& book) {
    // Takes the session as a parameter so that the race test can run it on two. The lists are
    // opened before the conversion, the store is fixed at 1, and false means refused.
    return s.event([&] {
      auto& f = ui::FormInstance<TSalesPost>();
      f.OpenLists();
      f.Convert(1, offer, book);
    });
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  int today = 0;
};

using OfferHeader = SalesOfferTest;

TEST_P(OfferHeader, ChecksRefuseInOrderWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(db::Dataset&)> change;
    const char* message;  // empty: saved
  } cases[] = {
      {"unknown store", [](db::Dataset& h) { h.FieldByName("Store_id").setAsInteger(9); }, "please, Enter The Store No."},
      {"bad date", [](db::Dataset& h) { h.FieldByName("Trans_date").setAsInteger(20240230); }, "Invalid transaction date."},
      {"no customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(-1); }, "Invalid customer number."},
      {"the cash customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(0); }, "Invalid customer number."},
      {"unknown customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(44); }, "Invalid customer number."},
      {"suspended customer", [](db::Dataset& h) { h.FieldByName("Cust_id").setAsInteger(2); },
       "The specified customer is currently suspended."},
      {"suspended representative", [](db::Dataset& h) { h.FieldByName("Comm_id").setAsInteger(2); },
       "The specified commissary is currently suspended."},
      // Nothing is ever taken off goods of 0: the net would be below 0.
      {"discount 0.01 without lines", [](db::Dataset& h) { h.FieldByName("Disc_a").setAsCurrency(C("0.01")); },
       "Disc. amount: a discount is from 0 up to the goods, 0.00. ('0.01')"},
      {"a percent without lines", [](db::Dataset& h) { h.FieldByName("Disc_b").setAsCurrency(C("5")); },
       "Invalid discount percentage or amount."},
      {"negative extra cost", [](db::Dataset& h) { h.FieldByName("Extra_cost").setAsCurrency(C("-1")); },
       "Extra cost: an extra cost is not below 0. ('-1.00')"},
  };
  // Each case gets a new offer and closes it again, so nothing of a refused header reaches the
  // next one.
  for (const auto& c : cases) {
    TOfferEdit* f = open();
    ASSERT_NE(f, nullptr) << c.name;
    // The default is in place before anything is typed: today plus the 7 Valid_days set in SetUp.
    EXPECT_EQ(f->Header().FieldByName("Valid_end").AsInteger(), IncDayInt(today, 7)) << c.name;
    one->t->clearMessages();
    const bool saved = header(*f, [&](db::Dataset& h) {
      // Cases about other fields first get the valid customer 1, so that only the field under test
      // can be refused. Those with "customer" in their name set their own.
      if (std::string(c.name) != "no customer" && std::string(c.name).find("customer") == std::string::npos)
        h.FieldByName("Cust_id").setAsInteger(1);
      c.change(h);
    });
    const bool expectSaved = std::string(c.message).empty();
    EXPECT_EQ(saved, expectSaved) << c.name;
    if (!expectSaved) {
      EXPECT_EQ(one->lastMessage(), c.message) << c.name;
      EXPECT_EQ(count("SELECT COUNT(*) FROM Offers_a"), 0) << c.name;
    }
    // A refused post leaves the header in edit, so the edit is dropped before the form closes.
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      f->Close();
    });
    EXPECT_EQ(count("SELECT COUNT(*) FROM Offers_a"), 0) << c.name << ": a lineless offer leaves on close";
  }
}

TEST_P(OfferHeader, NumbersRunOverAllStores) {
  // The highest number belongs to another store, so 13 comes out only if the next number is sought
  // over all of them; counting within the offer's own store would not reach it.
  seed->exec("INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Cust_id, User_id) VALUES (2, 12, 20240101, 1, 1)");
  TOfferEdit* f = offer({{1, "1", nullptr}});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CurrentKey().Trans_id, 13);
}

// To googletest each alias is a suite of its own, and a TEST_P suite runs only when instantiated,
// hence one such line per alias.
DOCUMENT_ENGINES(OfferHeader);

using OfferLines = SalesOfferTest;

TEST_P(OfferLines, ClassDiscountAndTotalsFollowTheLines) {
  TOfferEdit* f = offer({{1, "3", nullptr}});
  ASSERT_NE(f, nullptr);
  // Price 40 with the class's 5 %: 2 off a unit, 114 for three.
  EXPECT_EQ(money("SELECT Disc_b FROM Offers_b"), C("5"));
  EXPECT_EQ(money("SELECT Disc_a FROM Offers_b"), C("2"));
  EXPECT_EQ(money("SELECT Items_cost FROM Offers_a"), C("114"));
  // Equal to the goods, since the header has neither a discount nor an extra cost; the class
  // discount is already inside the line amounts.
  EXPECT_EQ(money("SELECT Net_cost FROM Offers_a"), C("114"));
  // Nothing moved.
  EXPECT_EQ(seed->row(1, "A", 7, 20270101)->out, Currency{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Items_ledger"), 0);
}

TEST_P(OfferLines, HeaderDiscountStaysOnSaveFollowsThePercentOnDelete) {
  // Without a class there is no 5 % on the lines, and the goods are plain quantity times price.
  seed->exec("UPDATE Customers SET Class_id = 0");
  TOfferEdit* f = offer({{1, "5", "40"}});
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Disc_b").setAsCurrency(C("10")); })) << one->lastMessage();
  // 5 x 40 = 200, and 10 % of it is 20.
  EXPECT_EQ(money("SELECT Disc_a FROM Offers_a"), C("20"));
  EXPECT_EQ(money("SELECT Net_cost FROM Offers_a"), C("180"));
  ASSERT_TRUE(line(*f, 1, "2", "50")) << one->lastMessage();
  EXPECT_EQ(money("SELECT Items_cost FROM Offers_a"), C("300"));
  // The new line brings the goods to 200 + 100 = 300, yet the discount keeps its amount of 20;
  // taken from the percent again it would be 30.
  EXPECT_EQ(money("SELECT Disc_a FROM Offers_a"), C("20"));
  EXPECT_EQ(money("SELECT Net_cost FROM Offers_a"), C("280"));
  // Delete takes the current line, which is the one just added (2 x 50), so the goods fall back to
  // 200, of which 10 % is again 20.
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Items_cost FROM Offers_a"), C("200"));
  EXPECT_EQ(money("SELECT Disc_a FROM Offers_a"), C("20"));
  ASSERT_TRUE(line(*f, 1, "5", "40")) << one->lastMessage();  // 400 now
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
  // The last line's delete stands; the header's discount becomes 0.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Offers_b"), 0);
  EXPECT_EQ(money("SELECT Disc_a FROM Offers_a"), Currency{});
  EXPECT_EQ(money("SELECT Disc_b FROM Offers_a"), Currency{});
}

TEST_P(OfferLines, LineChecks) {
  // A header without lines, so each refusal below comes from the line being added.
  TOfferEdit* f = offer({});
  ASSERT_NE(f, nullptr);
  struct Case {
    int unit;
    const char* qty;
    const char* price;
    const char* message;
  } cases[] = {{0, "1", "5", "Invalid measurement unit."},
               {1, "0", "5", "Invalid quantity."},
               {1, "1", "0", "Invalid price."}};
  for (const auto& c : cases) {
    one->t->clearMessages();
    EXPECT_FALSE(line(*f, c.unit, c.qty, c.price));
    EXPECT_EQ(one->lastMessage(), c.message);
    // Discards the refused line, so the next case appends to a clean dataset.
    one->event([&] { f->Lines().Cancel(); });
  }
  EXPECT_TRUE(line(*f, 2, "0.5", "5")) << one->lastMessage();  // 5 boxes
  EXPECT_TRUE(line(*f, 1, "1", "5")) << "the same item again";
}

TEST_P(OfferLines, CancelledAndConvertedOffersRefuseChanges) {
  TOfferEdit* f = offer({{1, "1", nullptr}});
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  // Written behind the form's back, so the list has to be reopened before the form sees the offer
  // as converted.
  seed->exec("UPDATE Offers_a SET Posted = -1");
  one->event([&] { f->ReopenList({1, 0, id}); });
  one->t->clearMessages();
  EXPECT_FALSE(line(*f, 1, "1", "5"));
  EXPECT_EQ(one->lastMessage(), "This offer converted to an invoice and can't be edited or deleted");
  seed->exec("UPDATE Offers_a SET Posted = 0");
  one->event([&] { f->ReopenList({1, 0, id}); });
  // A suspended customer refuses the cancel; an active one lets it through.
  seed->exec("UPDATE Customers SET Is_Active = 0 WHERE Cust_id = 1");
  one->event([&] { f->DeleteDocument(); });
  // The confirmation is answered with yes in both attempts, so the offer that stays uncancelled
  // here was kept by the suspended customer and not by a missing answer.
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(count("SELECT Deleted FROM Offers_a"), 0);
  seed->exec("UPDATE Customers SET Is_Active = 1 WHERE Cust_id = 1");
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  // Cancelling marks the row and keeps it. The flag is compared with 0 because any other value
  // counts as set.
  EXPECT_NE(count("SELECT Deleted FROM Offers_a"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Offers_b"), 1) << "its lines stay";
}

DOCUMENT_ENGINES(OfferLines);

using OfferConversion = SalesOfferTest;

TEST_P(OfferConversion, TakesEarliestExpiryFirstAndDebitsTheOffersNet) {
  seed->exec("UPDATE Customers SET Class_id = 0");
  // Two packs are 20 of unit 1, more than the 15 in the batch that expires first.
  TOfferEdit* f = offer({{2, "2", "400"}});
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->Close(); });
  // Number 30 is held by another transaction type in another store; the invoice still becomes 31,
  // so the numbering is shared across both.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (2, 11, 30, 20240101)");
  ASSERT_TRUE(convert(*one, id, "55")) << one->lastMessage();
  EXPECT_EQ(one->lastMessage(), "Sales order posted to invoice no. (31)");
  const auto r = one->s.conn().query(
      "SELECT Batch_id, Qty_out, Qty, Unit_qty, Price FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 31 ORDER BY Row_id");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0].AsInteger(), 7);
  // Qty_out counts in unit 1 and Qty in the offer's unit: 15 is 1.5 packs, and the remaining 5 are
  // half a pack from batch 8.
  EXPECT_EQ(r.rows[0][1].AsCurrency(), C("15"));
  EXPECT_EQ(r.rows[0][2].AsCurrency(), C("1.5"));
  EXPECT_EQ(r.rows[1][0].AsInteger(), 8);
  EXPECT_EQ(r.rows[1][1].AsCurrency(), C("5"));
  EXPECT_EQ(r.rows[1][2].AsCurrency(), C("0.5"));
  EXPECT_EQ(seed->row(1, "A", 7, 20270101)->out, C("15"));
  EXPECT_EQ(seed->row(1, "A", 8, 20280101)->out, C("5"));
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_ledger"), C("20"));
  // Profit: quantity x (price - the pack's cost 30).
  EXPECT_EQ(money("SELECT SUM(Profit) FROM Trans_b WHERE Trans_type = 7"), C("740"));
  // The invoice keeps the offer's number in Serial_id and carries the day of the conversion.
  // Offers_a gets the invoice number in return, so each can be found from the other.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 31 AND Serial_id = " +
                  std::to_string(id) + " AND book_id = 55 AND Cust_id = 1 AND Trans_date = " + std::to_string(today)),
            1);
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1"), C("800"));
  EXPECT_EQ(count("SELECT Invoice_id FROM Offers_a"), 31);
  EXPECT_NE(count("SELECT Posted FROM Offers_b"), 0);
  // A second conversion of the same offer is refused and writes nothing.
  const std::string before = seed->everything();
  // A different book id, so the refusal cannot come from a repeated one.
  EXPECT_FALSE(convert(*one, id, "56"));
  EXPECT_EQ(seed->everything(), before);
}

// An offer quotes its prices without VAT; the invoice it becomes charges the rate in force
// for a VAT item, as the invoice, the cash invoice and the till do: two packs at 400 of a 5 %
// item come to 800 and VAT 40 (30 and 10 on the two batches' lines), 840 owed.
TEST_P(OfferConversion, TheInvoiceOfAVatItemChargesItsVat) {
  seed->exec("UPDATE Customers SET Class_id = 0");
  // Set on the session that converts, before the offer is made.
  one->settings->SalesTax = C("5");
  TOfferEdit* f = offer({{2, "2", "400"}});
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->Close(); });
  ASSERT_TRUE(convert(*one, id, "55")) << one->lastMessage();
  // On a line TaxAmount is per unit sold, here 5 % of 400 = 20 a pack, so it is multiplied by Qty:
  // 1.5 x 20 = 30 and 0.5 x 20 = 10. On Trans_a the same column holds the whole invoice's VAT.
  const auto r = one->s.conn().query("SELECT TaxPercent, Qty * TaxAmount FROM Trans_b WHERE Trans_type = 7 ORDER BY Row_id");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0].AsCurrency(), C("5"));
  EXPECT_EQ(r.rows[0][1].AsCurrency(), C("30"));
  EXPECT_EQ(r.rows[1][1].AsCurrency(), C("10"));
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7"), C("800"));
  EXPECT_EQ(money("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 7"), C("40"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7"), C("840"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1"), C("840"));
}

// The offer's header discount carries to the invoice, and each line's VAT is what the line is
// charged after its share of it: 800 less 10 % = 80, shared 60 by the 1.5 packs of batch 7
// (600) and 20 by the half pack of batch 8 (200); VAT 5 % of 540 = 27.00 and of 180 = 9.00,
// 36.00; net 800 - 80 + 36 = 756.00 owed.
TEST_P(OfferConversion, AHeaderDiscountLeavesEachLinesVatAsCharged) {
  seed->exec("UPDATE Customers SET Class_id = 0");
  one->settings->SalesTax = C("5");
  TOfferEdit* f = offer({{2, "2", "400"}});
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, [](db::Dataset& h) { h.FieldByName("Disc_b").setAsCurrency(C("10")); })) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->Close(); });
  ASSERT_TRUE(convert(*one, id, "55")) << one->lastMessage();
  const auto r = one->s.conn().query("SELECT Qty * TaxAmount FROM Trans_b WHERE Trans_type = 7 ORDER BY Row_id");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 2u);
  // Rounded to cents because the line's VAT is rebuilt from a per-unit amount, here 18 a pack: 1.5
  // x 18 = 27.
  EXPECT_EQ(r.rows[0][0].AsCurrency().rounded(2), C("27"));
  EXPECT_EQ(r.rows[1][0].AsCurrency().rounded(2), C("9"));
  // Items_cost stays the goods before the header discount; the discount and the VAT enter only in
  // Net_cost.
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a WHERE Trans_type = 7"), C("800"));
  EXPECT_EQ(money("SELECT Disc_a FROM Trans_a WHERE Trans_type = 7"), C("80"));
  EXPECT_EQ(money("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 7"), C("36"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7"), C("756"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1"), C("756"));
}

TEST_P(OfferConversion, RefusalsWriteNothing) {
  seed->exec("UPDATE Customers SET Class_id = 0");
  // Book 77 is taken by an invoice of store 2 while the conversion runs for store 1, so the check
  // for repeats has to look beyond the store.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id) VALUES (2, 7, 3, 20240101, 77)");
  // Each line within the 45 in stock, both together above it.
  TOfferEdit* f = offer({{1, "30", "40"}, {1, "20", "40"}});
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->Close(); });
  const std::string before = seed->everything();
  one->t->clearMessages();
  EXPECT_FALSE(convert(*one, id, "1"));
  EXPECT_EQ(one->lastMessage(), "Current stock is not enough for some items");
  EXPECT_EQ(seed->everything(), before);
  // 30 + 10 = 40 now fits, which leaves the book id as the only reason to refuse. The data has
  // changed, so a new snapshot is needed to compare with.
  seed->exec("UPDATE Offers_b SET Qty = 10 WHERE Row_id = 2");
  const std::string fits = seed->everything();
  EXPECT_FALSE(convert(*one, id, "77"));
  EXPECT_EQ(one->lastMessage(), "Repeated Book ID");
  EXPECT_EQ(seed->everything(), fits);
  // Text that is not a number does not stop the conversion; the invoice is saved with book id 0.
  EXPECT_TRUE(convert(*one, id, "not a number")) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7 AND book_id = 0"), 1);
}

DOCUMENT_ENGINES(OfferConversion);

using OfferConversionRace = SalesOfferTest;

TEST_P(OfferConversionRace, TwoSessionsConvertingOneOfferMakeOneInvoice) {
  seed->exec("UPDATE Customers SET Class_id = 0");
  TOfferEdit* f = offer({{1, "3", "40"}});
  ASSERT_NE(f, nullptr);
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->Close(); });
  // Opened before the threads start, so they compete over the conversion alone.
  DocSession two(*database);
  bool a = false, b = false;
  // The book ids differ, so the loser is refused because of the offer itself. Each thread writes
  // its own flag, and both are read only after the joins.
  std::thread t1([&] { a = convert(*one, id, "1"); });
  std::thread t2([&] { b = convert(two, id, "2"); });
  t1.join();
  t2.join();
  EXPECT_NE(a, b) << "exactly one conversion succeeds";
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 1);
  // One conversion takes out 3 and debits 3 x 40 = 120; if both went through, these would be 6 and
  // 240.
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_stock"), C("3"));
  EXPECT_EQ(money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = 1"), C("120"));
}

DOCUMENT_ENGINES(OfferConversionRace);

}  // namespace
}  // namespace docstest
