// The cash-customer invoice headless: who it sells to, the stock and ledgers its lines and
// header move, its checks, and Pay with its receipt voucher, cash box and locks.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "sales/CashSale.h"

namespace docstest {
namespace {

// Drives the cash invoice screen without a window and reads the effects back from the database by
// SQL. Seed rows go in through one session, while the screen runs in a second one, whose event()
// gives false when an action is refused and leaves the text in lastMessage(). A test opens the
// invoice, saves lines or header fields through its datasets, may call Pay, and then compares
// stock, customer ledger, cash box and vouchers. Refusals are checked by taking a snapshot with
// everything() before the action and comparing it afterwards. Settings such as the cash customer
// must be in place before the step that reads them.
class CashSaleTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the pointers below stay null for a skipped engine.
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    // Customer 0 has a limit of 0 and still buys for 280 in the tests below, so 0 does not block a
    // sale. The 50 of customer 3 is the limit that the credit case runs into.
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES "
               "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 0), (3, 'C3', 'عميل', 'Walk-in', 50)");
    seed->exec("INSERT INTO Commissary (Comm_id, Comm_name, Is_active) VALUES (2, 'Away', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    // A box holds 1 base unit, costs 6 and sells at 10. The carton on the next line holds 10 of
    // them, costs 60 and sells at 100. The stock, profit and price figures below come from these
    // two rows.
    seed->unit("A", 1, "1", "6", "10");
    seed->unit("A", 2, "10", "60", "100");
    // Store 1 starts with 1000 in and 0 out, under batch 0 and expiry 0, so stockOut() shows just
    // what the test's own lines have taken.
    seed->stockRow(1, "A", 0, 0, "1000", "0");
    one = std::make_unique<DocSession>(*database);
    today = TodayIntDate();
    // Started last, once the seed rows are in and the document session exists, and before the test
    // makes its first document.
    booksCheck.Start(*seed);
  }
  // The books are checked while both sessions are still open, and the sessions go before the
  // database they were built on. GoogleTest calls TearDown after a skipped or failed SetUp too, so
  // these steps also run with null pointers and with booksCheck not started.
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  // Through the screen's action, as the program opens it.
  TSalesCashInvoice* open() {
    // Stays null when the program refuses to open the screen, which is why callers test the
    // pointer before using it.
    TSalesCashInvoice* f = nullptr;
    one->t->run([&] { f = OpenSalesCashInvoice(); });
    return f;
  }
  // A line of item A in the unit, saved through the dataset as the grid saves it.
  bool line(TSalesCashInvoice& f, int unit, const char* qty, const char* price = nullptr) {
    // False means the save was refused. The dataset then still holds the unsaved line, so callers
    // cancel it before they append another.
    return one->event([&] {
      db::Dataset& l = f.Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString("A");
      l.FieldByName("Unit_id").setAsInteger(unit);
      l.FieldByName("Qty").setAsCurrency(C(qty));
      // Without a price the line sells at the price of its unit: one box comes to 10. An explicit
      // "0" is a real price and is not the same as leaving it out.
      if (price) l.FieldByName("Price").setAsCurrency(C(price));
      l.Post();
    });
  }
  bool header(TSalesCashInvoice& f, const char* field, const db::Value& v) {
    return one->event([&] {
      // Edit is called only when no edit is open, so a header already being edited keeps its
      // pending fields and saves them with this one.
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName(field).setValue(v);
      f.Header().Post();
    });
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    // SUM over no rows gives NULL in SQL. Reading it as zero lets a test compare an empty ledger
    // with Currency{}.
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  // Dereferences the row without a check, which holds because SetUp seeds this stock row.
  Currency stockOut() { return seed->row(1, "A")->out; }
  Currency custDebits(int cust = 0) { return money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = ?", {cust}); }
  Currency custCredits(int cust = 0) {
    return money("SELECT SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = ?", {cust});
  }
  Currency cashIn() { return money("SELECT SUM(Trans_debits) FROM Cash_ledger"); }
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }

  // An invoice of net 280: 200 with 10 % off, then a further 100.
  TSalesCashInvoice* invoiceOf280() {
    TSalesCashInvoice* f = open();
    if (!f) return nullptr;
    // EXPECT and not ASSERT: GoogleTest's fatal assertions return without a value, so they cannot
    // be used in a function that returns a pointer.
    EXPECT_TRUE(line(*f, 2, "2", "100")) << one->lastMessage();
    // The 10 % turns into an amount of 20 at this save and stays 20 when the next line arrives, so
    // the net is 300 - 20 = 280. Placed after both lines, the same percent would take 30 and leave
    // 270.
    EXPECT_TRUE(header(*f, "Disc_b", C("10"))) << one->lastMessage();
    EXPECT_TRUE(line(*f, 2, "1", "100")) << one->lastMessage();
    return f;
  }

  // Declared before the sessions because members are destroyed in reverse order, so the database
  // outlives the sessions that use it.
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  int today = 0;
};

using CashSaleOpener = CashSaleTest;

// Customers 0 and 3 are seeded and 9 is not. The case of 0 shows that the number 0 counts as a
// real customer and not as a setting left empty.
TEST_P(CashSaleOpener, OpensOnlyForAnExistingCashCustomerAndSellsToIt) {
  struct Case {
    int cashCustomer;
    bool opens;
  } cases[] = {{0, true}, {3, true}, {9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cashCustomer);
    // Set before open(), since the check for an existing customer is made on opening.
    one->settings->CashCustomer = c.cashCustomer;
    one->t->clearMessages();
    TSalesCashInvoice* f = open();
    if (!c.opens) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(one->lastMessage(), "Unspecified Cash Sales Customer. Please refer to [Program Options].");
      continue;
    }
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(line(*f, 1, "1")) << one->lastMessage();
    EXPECT_EQ(count("SELECT Cust_id FROM Trans_a WHERE Trans_ID = " + std::to_string(f->CurrentKey().Trans_id)),
              c.cashCustomer);
    // One box at 10. The sum needs no starting value, because the cases sell to different
    // customers and their ledgers start empty.
    EXPECT_EQ(custDebits(c.cashCustomer), C("10"));
    one->event([&] { f->Close(); });
  }
}

// TEST_P names its suite after the alias it is given, so each alias over the shared fixture is a
// suite of its own and needs its own instantiation to run.
DOCUMENT_ENGINES(CashSaleOpener);

using CashSalePostings = CashSaleTest;

// Follows the stock through a save, an edit and a refusal. Three cartons take 30. The edit to 2
// gives back 30 and takes 20, leaving 20 out; taking the new quantity on top of the old would show
// 50.
TEST_P(CashSalePostings, LinesTakeBaseUnitsAndAnEditPutsTheOldQuantityBack) {
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, 2, "3", "100")) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("30"));
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsCurrency(C("2"));
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("20"));
  EXPECT_EQ(money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Item_id = 'A'"), C("20"));
  // 1.5 cartons of 10 boxes are 15 boxes; 1.5 of the box itself cannot be counted and is
  // refused naming it, nothing taken out.
  EXPECT_FALSE(line(*f, 1, "1.5"));
  EXPECT_NE(one->lastMessage().find("A Box cannot be split: 1.5"), std::string::npos) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("20"));
  // Drops the refused line, so that the next Append starts from a clean dataset.
  one->event([&] { f->Lines().Cancel(); });
  ASSERT_TRUE(line(*f, 2, "1.5")) << one->lastMessage();
  // Qty < 2 picks out the new line, as the other one holds 2. The stored quantity stays in
  // cartons, 1.5, while stock moves by 15 base units, from 20 to 35.
  EXPECT_EQ(money("SELECT Qty FROM Trans_b WHERE Qty < 2"), C("1.5"));
  EXPECT_EQ(stockOut(), C("35"));
  // Profit: quantity x (price - discount - the unit's purchase cost).
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Unit_id = 2 AND Qty = 2"), C("80"));  // 2 x (100 - 60)
}

// The percent is applied once, to the 200 of goods present when it is saved, giving 20. A percent
// taken again on 300 would give 30 and a net of 270, which the expected 280 rules out.
TEST_P(CashSalePostings, HeaderDiscountKeepsItsAmountAsLinesFollow) {
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, 2, "2", "100")) << one->lastMessage();
  ASSERT_TRUE(header(*f, "Disc_b", C("10"))) << one->lastMessage();
  EXPECT_EQ(money("SELECT Disc_a FROM Trans_a"), C("20"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("180"));
  ASSERT_TRUE(line(*f, 2, "1", "100")) << one->lastMessage();
  EXPECT_EQ(money("SELECT Disc_a FROM Trans_a"), C("20"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("280"));
  EXPECT_EQ(custDebits(), C("280"));
}

// The cash invoice shows no extra cost box: one of -5 set on its header is refused at the
// save, named, and the sale stays at its 100 in the header and the customer's ledger.
TEST_P(CashSalePostings, NegativeExtraCostIsRefusedAndTheNetAndTheLedgerStay) {
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, 2, "1", "100")) << one->lastMessage();
  const std::string before = seed->everything();
  EXPECT_FALSE(header(*f, "Extra_cost", C("-5")));
  EXPECT_EQ(one->lastMessage(), "Extra cost: an extra cost is not below 0. ('-5.00')");
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(money("SELECT Extra_cost FROM Trans_a"), Currency{});
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("100"));
  EXPECT_EQ(custDebits(), C("100"));
  // The refused -5 is still pending in the header, so it is cancelled to let the next change start
  // from the saved record.
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  // An extra cost of 5 is taken: 105 in the header and the ledger.
  ASSERT_TRUE(header(*f, "Extra_cost", C("5"))) << one->lastMessage();
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("105"));
  EXPECT_EQ(custDebits(), C("105"));
}

// Saving the header alone already debits the customer with the extra cost of 5. Closing without a
// line removes the invoice and must take that debit back, from the ledger and from the customer's
// running total.
TEST_P(CashSalePostings, ALinelessInvoiceLeavesTheLedgerAsItWasOnClose) {
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, "Extra_cost", C("5"))) << one->lastMessage();
  EXPECT_EQ(custDebits(), C("5"));
  ASSERT_TRUE(one->event([&] { f->Close(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0);
  EXPECT_EQ(custDebits(), Currency{});
  EXPECT_EQ(money("SELECT Debits FROM Customers WHERE Cust_id = 0"), Currency{});
}

TEST_P(CashSalePostings, ChecksRefuseWithTheirMessagesAndWriteNothing) {
  one->settings->UseExpireDate = true;
  seed->exec("UPDATE Customers SET Class_id = 0");
  // Clears the flag on item A before D is added, so that the batch check can stop only the dated
  // item and the A cases reach the check they are meant for.
  seed->exec("UPDATE Items SET Use_date = 0");
  seed->item("D", "Dated");
  seed->unit("D", 1, "1", "1", "5");
  seed->exec("UPDATE Items SET Use_date = 1 WHERE Item_id = 'D'");
  one->settings->CashCustomer = 3;  // may owe 50
  struct Case {
    const char* name;
    std::function<void(db::Dataset&)> set;
    const char* message;
  } lines[] = {
      {"dated item without batch", [](db::Dataset& l) { l.FieldByName("Item_id").setAsString("D"); },
       "Either batch number or expire date incorrect."},
      {"no unit", [](db::Dataset& l) { l.FieldByName("Unit_id").setAsInteger(0); }, "Incorrect measurement unit."},
      {"half a unit", [](db::Dataset& l) { l.FieldByName("Qty").setAsCurrency(C("0.5")); }, "Invalid quantity."},
      {"negative price", [](db::Dataset& l) { l.FieldByName("Price").setAsCurrency(C("-1")); }, "Invalid price."},
      {"discount above the price", [](db::Dataset& l) { l.FieldByName("Disc_a").setAsCurrency(C("11")); },
       "Invalid discount percentage or amount."},
      {"over the credit limit", [](db::Dataset& l) { l.FieldByName("Qty").setAsCurrency(C("6")); },
       "The customer exceeded his credits limit."},
  };
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  // A valid first line, worth 10, gives the invoice a saved state to compare with. The credit case
  // then adds 6 boxes for 60, which is above the limit of 50 even without this line.
  ASSERT_TRUE(line(*f, 1, "1")) << one->lastMessage();
  const std::string before = seed->everything();
  for (const auto& c : lines) {
    one->t->clearMessages();
    EXPECT_FALSE(one->event([&] {
      db::Dataset& l = f->Lines();
      l.Append();
      // Each case starts from a sellable item and then spoils one field, so the message can be
      // traced to that field. The dated case replaces the item itself.
      l.FieldByName("Item_id").setAsString("A");
      c.set(l);
      l.Post();
    })) << c.name;
    EXPECT_EQ(one->lastMessage(), c.message) << c.name;
    EXPECT_EQ(seed->everything(), before) << c.name;
    one->event([&] { f->Lines().Cancel(); });
  }
  // Store 9 is not seeded, 20240231 would be 31 February, commissary 2 is seeded as inactive, and
  // 101 lies just above the highest percent.
  struct HeaderCase {
    const char* field;
    db::Value value;
    const char* message;
  } headers[] = {
      {"Store_id", 9, "Please, Enter the Store Number."},
      {"Trans_date", 20240231, "Incorrect transaction date."},
      {"Comm_id", 2, "The specified commissary is currently suspended."},
      {"Disc_b", C("101"), "Disc. percent: a discount is a percent from 0 to 100. ('101')"},
  };
  for (const auto& c : headers) {
    one->t->clearMessages();
    EXPECT_FALSE(header(*f, c.field, c.value)) << c.field;
    EXPECT_EQ(one->lastMessage(), c.message) << c.field;
    EXPECT_EQ(seed->everything(), before) << c.field;
    one->event([&] { f->Header().Cancel(); });
  }
}

DOCUMENT_ENGINES(CashSalePostings);

using CashSalePay = CashSaleTest;

TEST_P(CashSalePay, PayWritesTheReceiptCreditsTheCustomerFillsTheCashBoxAndLocks) {
  // With voucher 41 already there, the receipt must take number 42. It belongs to customer 3, so
  // the query for customer 0 cannot match it by mistake.
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits) VALUES (0, 41, 20240101, 3, 0, 1)");
  TSalesCashInvoice* f = invoiceOf280();
  ASSERT_NE(f, nullptr);
  // The cash box is compared by difference, so the check does not depend on what it held before
  // Pay.
  const Currency cashBefore = cashIn();
  ASSERT_TRUE(one->event([&] { f->Pay(); })) << one->lastMessage();
  const int inv = f->CurrentKey().Trans_id;
  // Source_type 7 is the invoice's own Trans_type and Source_id its number, which together tie the
  // receipt to the invoice it pays.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers WHERE Trans_id = 42 AND Trans_type = 0 AND Source_type = 7 AND "
                  "Credits = 280 AND Cust_id = 0 AND User_id = 7 AND Source_Store_id = 1 AND Source_id = " +
                  std::to_string(inv)),
            1);
  EXPECT_EQ(custCredits(), C("280"));
  EXPECT_EQ(cashIn() - cashBefore, C("280"));
  EXPECT_EQ(money("SELECT Amount FROM Trans_a"), C("280"));
  // The open screen must show the paid amount too, not only the stored row.
  EXPECT_EQ(f->Header().FieldByName("Amount").AsCurrency(), C("280"));

  const std::string before = seed->everything();
  // Once paid, the invoice refuses a second payment as well as edits, new lines and deletion, all
  // with the same text. The snapshot after the loop shows that none of them wrote anything.
  const std::function<void()> refused[] = {
      [&] { f->Pay(); },
      [&] { f->Header().Edit(); },
      [&] { f->Lines().Edit(); },
      [&] { f->Lines().Append(); },
      [&] { f->Lines().Delete(); },
      [&] { f->DeleteDocument(); },
  };
  for (const auto& action : refused) {
    one->t->clearMessages();
    EXPECT_FALSE(one->event(action));
    EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete.");
  }
  EXPECT_EQ(seed->everything(), before);
  // The seeded voucher and the one receipt: the refused second Pay added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 2);
}

// One item sold to one walk-in buyer carries the same VAT on every sales screen: 8 strips
// of a 5 % VAT item at 3.95 (31.60, VAT 1.58) and 10 pieces of an item without VAT at 1.25
// less 10 % (11.25) come to goods of 42.85, VAT 1.58 and a net of 44.43, which the receipt
// voucher, the customer and the cash box take whole.
TEST_P(CashSalePay, AVatItemCarriesItsVatAndThePaymentTakesTheWholeNet) {
  seed->item("S", "Strips");
  seed->unit("S", 1, "1", "2", "3.95");
  seed->item("N", "Gauze");
  seed->unit("N", 1, "1", "1", "1.25");
  seed->exec("UPDATE Items SET Has_VAT = CASE WHEN Item_id = 'S' THEN 1 ELSE 0 END");
  seed->stockRow(1, "S", 0, 0, "100", "0");
  seed->stockRow(1, "N", 0, 0, "100", "0");
  // Set before the lines are added, because a line keeps the rate in force when it was priced.
  one->settings->SalesTax = C("5");
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  auto sell = [&](const char* item, const char* qty, const char* percentOff) {
    return one->event([&] {
      db::Dataset& l = f->Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString(item);
      // No unit or price is given, so the line sells in the item's only unit at its seeded price:
      // 8 x 3.95 = 31.60.
      l.FieldByName("Qty").setAsCurrency(C(qty));
      if (percentOff) l.FieldByName("Disc_b").setAsCurrency(C(percentOff));
      l.Post();
    });
  };
  ASSERT_TRUE(sell("S", "8", nullptr)) << one->lastMessage();
  ASSERT_TRUE(sell("N", "10", "10")) << one->lastMessage();
  const int inv = f->CurrentKey().Trans_id;
  auto stored = [&](const char* column) {
    return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {inv});
  };
  EXPECT_EQ(stored("Items_cost"), C("42.85"));
  EXPECT_EQ(stored("TaxAmount"), C("1.58"));
  EXPECT_EQ(stored("Net_cost"), C("44.43"));
  EXPECT_EQ(money("SELECT TaxPercent FROM Trans_b WHERE Trans_type = 7 AND Item_id = 'S'"), C("5"));
  EXPECT_EQ(money("SELECT TaxPercent FROM Trans_b WHERE Trans_type = 7 AND Item_id = 'N'"), Currency{});
  // The screen shows the VAT in its own box.
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").AsCurrency(), C("1.58"));
  ASSERT_NE(f->findComponent("edtTaxAmount"), nullptr);
  EXPECT_EQ(custDebits(), C("44.43"));
  // A rate changed later reprices a line chosen again, not the strips already priced.
  one->settings->SalesTax = C("15");
  ASSERT_TRUE(one->event([&] {
    // The gauze line was saved last and is the current one, so the cursor has to go back to the
    // strips. Saving their quantity again as 8 must not pick up the 15 %, which would make the VAT
    // 4.74 instead of 1.58.
    f->Lines().First();
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsCurrency(C("8"));
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stored("TaxAmount"), C("1.58"));
  one->settings->SalesTax = C("5");
  const Currency cashBefore = cashIn();
  ASSERT_TRUE(one->event([&] { f->Pay(); })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Credits FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7 AND Source_id = ?", {inv}),
            C("44.43"));
  EXPECT_EQ(cashIn() - cashBefore, C("44.43"));
  // The sale's debit and the receipt's credit cancel out, so the cash customer owes nothing after
  // Pay.
  EXPECT_EQ(custDebits() - custCredits(), Currency{});
  EXPECT_EQ(stored("Amount"), C("44.43"));
}

// The cash invoice charges each line's VAT to the cent, as the sales invoice and the till.
// By hand, at 5 %: 1,000 strips at 2.4875 are goods of 2,487.50 with VAT 124.375 -> 124.38,
// net 2,611.88 (a unit's 0.1244 times 1,000 would charge 124.40); lines of 832.50 and 71.10
// charge 41.625 -> 41.63 and 3.555 -> 3.56, together 45.19, net 948.79; with 10.00 off the
// header, its shares 9.21 and 0.79 leave VAT of 41.1645 -> 41.16 and 3.5155 -> 3.52, together
// 44.68, net 903.60 - 10.00 + 44.68 = 938.28. The receipt voucher and the cash box take it.
TEST_P(CashSalePay, EachLinesVatIsChargedToTheCent) {
  one->settings->SalesTax = C("5");
  SeedVatItems(*seed);
  struct Line {
    const char *item, *qty, *price;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char *discount, *goods, *vat, *net;
  } cases[] = {
      {"a long line", {{"S", "1000", "2.4875"}}, nullptr, "2487.50", "124.38", "2611.88"},
      {"two lines' VAT rounded each", {{"B", "1", "832.5"}, {"L", "1", "71.1"}}, nullptr, "903.60", "45.19", "948.79"},
      {"after the header discount", {{"B", "1", "832.5"}, {"L", "1", "71.1"}}, "10", "903.60", "44.68", "938.28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSalesCashInvoice* f = open();
    ASSERT_NE(f, nullptr);
    for (const Line& l : c.lines) {
      ASSERT_TRUE(one->event([&] {
        db::Dataset& d = f->Lines();
        d.Append();
        d.FieldByName("Item_id").setAsString(l.item);
        d.FieldByName("Qty").setAsCurrency(C(l.qty));
        d.FieldByName("Price").setAsCurrency(C(l.price));
        d.Post();
      })) << one->lastMessage();
    }
    if (c.discount) {
      // Disc_a is the discount as an amount, unlike the percent in Disc_b. It is set once both
      // lines exist, so that it is shared between them.
      ASSERT_TRUE(header(*f, "Disc_a", C(c.discount))) << one->lastMessage();
    }
    const int inv = f->CurrentKey().Trans_id;
    auto stored = [&](const char* column) {
      return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {inv});
    };
    EXPECT_EQ(stored("Items_cost"), C(c.goods));
    EXPECT_EQ(stored("TaxAmount"), C(c.vat));
    EXPECT_EQ(stored("Net_cost"), C(c.net));
    // Compares the text on the screen, so the VAT must also be shown with two decimals, as in
    // 45.19.
    EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), C(c.vat).toFixed(2));
    // Read afresh for each case, since the payments of earlier cases stay in the cash box.
    const Currency cashBefore = cashIn();
    ASSERT_TRUE(one->event([&] { f->Pay(); })) << one->lastMessage();
    EXPECT_EQ(money("SELECT Credits FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7 AND Source_id = ?", {inv}),
              C(c.net));
    EXPECT_EQ(cashIn() - cashBefore, C(c.net));
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
}

TEST_P(CashSalePay, PaySavesAPendingHeaderFirstAndRefusesNothingToPay) {
  TSalesCashInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(line(*f, 1, "3")) << one->lastMessage();
  // The discount is left unsaved on purpose. Three boxes come to 30, and Pay must save the header
  // first to collect 30 - 5 = 25; paying from the stored row would collect 30.
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Disc_a").setAsCurrency(C("5"));
  }));
  ASSERT_TRUE(one->event([&] { f->Pay(); })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Credits FROM Vouchers"), C("25"));
  EXPECT_EQ(money("SELECT Amount FROM Trans_a"), C("25"));
  EXPECT_EQ(custDebits() - custCredits(), Currency{});
  one->event([&] { f->Close(); });

  // An invoice whose net is 0: nothing is written.
  f = open();
  ASSERT_NE(f, nullptr);
  // The explicit price of 0 gives an invoice that has a line but nothing to collect.
  ASSERT_TRUE(line(*f, 1, "1", "0")) << one->lastMessage();
  const std::string before = seed->everything();
  one->t->clearMessages();
  EXPECT_FALSE(one->event([&] { f->Pay(); }));
  EXPECT_EQ(one->lastMessage(), "No items exist,Cann't pay this invoice. ");
  EXPECT_EQ(seed->everything(), before);
  // The one voucher is the receipt of the first invoice, so the refused payment added none.
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 1);
}

DOCUMENT_ENGINES(CashSalePay);

using CashSalePayFailure = CashSaleTest;

// Shows that Pay writes the voucher, the customer's credit, the paid amount and the cash entry as
// one unit: when the cash entry fails, the earlier writes must be undone with it.
TEST_P(CashSalePayFailure, AFailureAfterTheVoucherLeavesNoVoucherLedgerOrCash) {
  TSalesCashInvoice* f = invoiceOf280();
  ASSERT_NE(f, nullptr);
  // The cash box refuses every write: the voucher and the customer's credit go with it.
  seed->exec("CREATE TRIGGER no_cash_in BEFORE INSERT ON Cash_ledger BEGIN SELECT RAISE(ABORT, 'cash box closed'); END");
  // Updates are blocked as well as inserts, so the payment fails whether the cash box adds a row
  // or changes an existing one.
  seed->exec("CREATE TRIGGER no_cash_up BEFORE UPDATE ON Cash_ledger BEGIN SELECT RAISE(ABORT, 'cash box closed'); END");
  const std::string before = seed->everything();
  EXPECT_FALSE(one->event([&] { f->Pay(); }));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers"), 0);
  EXPECT_EQ(custCredits(), Currency{});
  EXPECT_EQ(money("SELECT Amount FROM Trans_a"), Currency{});
  EXPECT_EQ(seed->everything(), before);
}

// RAISE(ABORT) in a trigger body is SQLite syntax that PostgreSQL does not accept, so this suite
// runs on SQLite alone.
DOCUMENT_SQLITE(CashSalePayFailure);

}  // namespace
}  // namespace docstest
