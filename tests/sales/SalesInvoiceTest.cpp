// The sales invoice screen headless: header checks, numbering, the postings of lines and
// header (stock, item ledger, customer ledger, receipt voucher, cash box) and their
// reversal, line pricing and checks, and the screen's own buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "pos/PosInvoice.h"
#include "sales/SalesInvoice.h"

namespace docstest {
namespace {

class SalesInvoiceTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES "
               "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 0), (1, 'C100', 'عميل أول', 'First customer', 0), "
               "(2, 'C200', 'عميل ثان', 'Second customer', 100)");
    seed->exec("INSERT INTO Commissary (Comm_id, Comm_name, Is_active) VALUES (1, 'Active', 1), (2, 'Away', 0)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "6", "10");
    seed->unit("A", 2, "10", "60", "90");
    seed->stockRow(1, "A", 0, 0, "100", "0");
    seed->stockRow(1, "A", 5, 0, "50", "0");
    seed->exec("UPDATE Items SET Has_VAT = 0");
    one = std::make_unique<DocSession>(*database);
    today = TodayIntDate();
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  TSalesInvoice* open() { return one->open<TSalesInvoice>(true); }
  bool set(TSalesInvoice& f, const char* field, const db::Value& v) {
    return one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName(field).setValue(v);
    });
  }
  bool save(TSalesInvoice& f) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      if (f.Header().IsEditing()) f.Header().Post();
    });
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  // An invoice of customer cust with one line of qty units of A (factor 1) at price.
  TSalesInvoice* invoice(int cust, const char* qty, const char* price) {
    TSalesInvoice* f = open();
    if (!f) return nullptr;
    EXPECT_TRUE(set(*f, "Cust_id", cust));
    EXPECT_TRUE(one->addLine(*f, "A", qty, price)) << one->lastMessage();
    return f;
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency stockOut(int batch = 0) { return seed->row(1, "A", batch)->out; }
  Currency ledgerOut() {
    return money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Store_id = 1 AND Item_id = 'A' AND Year_id = ? AND Month_id = ?",
                 {today / 10000, today / 100 % 100});
  }
  Currency custDebits(int cust) { return money("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = ?", {cust}); }
  Currency custCredits(int cust) { return money("SELECT SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = ?", {cust}); }
  Currency custCopy(int cust) { return money("SELECT Debits - Credits FROM Customers WHERE Cust_id = ?", {cust}); }
  Currency cashIn() { return money("SELECT SUM(Trans_debits) FROM Cash_ledger"); }
  int count(const std::string& sql) { return static_cast<int>(one->scalar(sql).AsInteger()); }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  int today = 0;
};

// ---------------------------------------------------------------------------------------
// Header checks and numbers

using HeaderChecks = SalesInvoiceTest;

TEST_P(HeaderChecks, EachCheckRefusesWithItsMessageInOrder) {
  struct Case {
    const char* name;
    std::function<void(TSalesInvoice&)> change;
    const char* message;  // empty: accepted
  } cases[] = {
      {"unknown customer code", [](TSalesInvoice& f) { f.CustomerCodeBox().Text = "NOPE"; }, "Incorrect customer number."},
      {"unknown store", [](TSalesInvoice& f) { f.Header().FieldByName("Store_id").setAsInteger(9); },
       "Please, Enter The Store No."},
      {"repeated book number", [](TSalesInvoice& f) { f.Header().FieldByName("book_id").setAsInteger(77); }, "Repeated book  Id."},
      {"bad date", [](TSalesInvoice& f) { f.Header().FieldByName("Trans_date").setAsInteger(20240231); },
       "Incorrect transaction date."},
      {"suspended representative", [](TSalesInvoice& f) { f.Header().FieldByName("Comm_id").setAsInteger(2); },
       "The specified commissary is currently suspended."},
      // Nothing is ever taken off goods of 0: the net would be below 0.
      {"discount 0.01 on an empty invoice", [](TSalesInvoice& f) { f.Header().FieldByName("Disc_a").setAsString("0.01"); },
       "Discount: a discount is from 0 up to the goods, 0.00. ('0.01')"},
      {"negative extra cost", [](TSalesInvoice& f) { f.Header().FieldByName("Extra_cost").setAsString("-1"); },
       "Extra cost: an extra cost is not below 0. ('-1.00')"},
      {"postponed without customer",
       [](TSalesInvoice& f) {
         f.CustomerCodeBox().Text = "";
         f.Header().FieldByName("Postponed").setAsInteger(1);
       },
       "Can't postponed invoice without customer name."},
      {"paid without lines", [](TSalesInvoice& f) { f.Header().FieldByName("Amount").setAsString("5"); },
       "No items exist,Cann't pay this invoice. "},
  };
  // Another store's sale with book number 77 (with a line, so no close removes it).
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id) VALUES (2, 7, 40, 20240105, 77)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
             "VALUES (2, 7, 40, 1, 'A', 20240105, 1, 1, 1)");
  for (const auto& c : cases) {
    TSalesInvoice* f = open();
    ASSERT_NE(f, nullptr);
    one->t->clearMessages();
    ASSERT_TRUE(one->event([&] { c.change(*f); })) << c.name << ": " << one->lastMessage();
    EXPECT_EQ(save(*f), std::string(c.message).empty()) << c.name;
    if (!std::string(c.message).empty()) {
      EXPECT_EQ(one->lastMessage(), c.message) << c.name;
    }
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      f->Close();
    });
  }
}

TEST_P(HeaderChecks, PaidInvoiceRefusesAHigherAmountAndAChangedCustomer) {
  TSalesInvoice* f = invoice(1, "10", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(101)));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), "The amount greater than bill net cost.");
  one->event([&] { f->Header().Cancel(); });
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(50)));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  ASSERT_TRUE(set(*f, "Cust_id", 2));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), "Can't change client as  bill has amount value.  ");
}

TEST_P(HeaderChecks, NumbersSkipPostponedSalesAndBookNumberFollows) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 4, 20240105), "
             "(2, 11, 5, 20240105)");
  TSalesInvoice* f = invoice(1, "1", "10");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CurrentKey().Trans_id, 6);
  EXPECT_EQ(count("SELECT book_id FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 6"), 6);
}

// A header save the database refuses after the screen filled in the number and the book
// number takes them back with it: another invoice may take that number meanwhile, and the
// retry draws both again instead of being refused as a repeated book number.
TEST_P(HeaderChecks, ARefusedSaveTakesBackTheNumbersItFilledIn) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_EQ(f->Header().FieldByName("book_id").AsInteger(), 0);
  if (GetParam() == db::Kind::Sqlite) {
    seed->exec("CREATE TRIGGER refuse_sale BEFORE INSERT ON Trans_a BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    seed->exec("CREATE FUNCTION refuse_sale() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
               "LANGUAGE plpgsql");
    seed->exec("CREATE TRIGGER refuse_sale BEFORE INSERT ON Trans_a FOR EACH ROW EXECUTE FUNCTION refuse_sale()");
  }
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), "The data could not be saved: the database refused it. The details are in the program's log.");
  EXPECT_TRUE(f->Header().IsEditing()) << "the user's header stays to be saved again";
  EXPECT_EQ(f->Header().FieldByName("book_id").AsInteger(), 0) << "the book number goes back to none";
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), 1) << "what the user typed stays";
  seed->exec(GetParam() == db::Kind::Sqlite ? "DROP TRIGGER refuse_sale" : "DROP TRIGGER refuse_sale ON Trans_a");
  // Another invoice takes the number the refused save had drawn.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, book_id, Cust_id) VALUES "
             "(1, 7, 1, 20240105, 1, 1)");
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(f->CurrentKey().Trans_id, 2);
  EXPECT_EQ(count("SELECT book_id FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 2"), 2);
}

TEST_P(HeaderChecks, TheLastCustomerIsProposedPerUser) {
  TSalesInvoice* f = invoice(2, "1", "10");
  ASSERT_NE(f, nullptr);
  one->event([&] { f->Close(); });
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), 2);
  EXPECT_EQ(f->CustomerCodeBox().Text, "C200");
  one->event([&] { f->Close(); });
  one->module->UserInfo->User_ID = 8;  // another user starts from the cash customer
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), 0);
}

// Twelve browsers of one user saving at once all keep their invoice; the user's last
// customer is written by one statement and no database text ever reaches a screen.
TEST_P(HeaderChecks, TwelveBrowsersOfOneUserSaveTheirCustomerAtOnce) {
  const books::Baseline seeded = books::TakeBaseline(seed->conn());
  constexpr int kBrowsers = 12;
  std::vector<std::unique_ptr<DocSession>> browsers;
  std::vector<TSalesInvoice*> forms;
  for (int i = 0; i < kBrowsers; ++i) {
    browsers.push_back(std::make_unique<DocSession>(*database));
    forms.push_back(browsers.back()->open<TSalesInvoice>(true));
    ASSERT_NE(forms.back(), nullptr);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::latch start(kBrowsers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kBrowsers; ++i)
      threads.emplace_back([&, i] {
        DocSession& d = *browsers[i];
        TSalesInvoice& f = *forms[i];
        d.event([&] {
          if (f.Header().State() != db::DatasetState::Insert) f.Header().Append();
          f.Header().FieldByName("Cust_id").setAsInteger(1 + i % 2);
        });
        start.arrive_and_wait();
        d.t->click(f, "btnSave_db1");
      });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kBrowsers; ++i) {
      EXPECT_TRUE(browsers[i]->t->messages().empty()) << browsers[i]->lastMessage();
      EXPECT_EQ(forms[i]->Header().State(), db::DatasetState::Browse) << i;
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7"), 3 * kBrowsers);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Settings WHERE Setting_name = 'SalesInvoice.LastCustomer'"), 1);
  ExpectBooksBalance(seed->conn(), &seeded);
}

// The customer's code typed on an Arabic keyboard is the code of the same digits; a read of
// it that the database refuses says the data could not be read, in the session's language,
// and the invoice waits to be saved when the database answers again.
TEST_P(HeaderChecks, ACustomerCodeReadsArabicDigitsAndAFailedReadSaysItCouldNotBeRead) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "xCust_Code", "C١٠٠").ok()) << one->lastMessage();
  EXPECT_EQ(one->t->comp<ui::Edit>(*f, "xCust_Code").Text, "C100");
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    seed->exec("ALTER TABLE Customers RENAME TO Customers_away");
    EXPECT_FALSE(save(*f));
    seed->exec("ALTER TABLE Customers_away RENAME TO Customers");
    EXPECT_EQ(one->lastMessage(), arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                                         : "The data could not be opened: the database refused the request. The "
                                           "details are in the program's log.");
    EXPECT_TRUE(f->Header().IsEditing());
    while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
  }
  one->module->RTL = false;
  one->t->session().setRtl(false);
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  EXPECT_EQ(count("SELECT Cust_id FROM Trans_a WHERE Trans_type = 7"), 1);
  EXPECT_EQ(custDebits(1), C("20"));
}

DOCUMENT_ENGINES(HeaderChecks);

// ---------------------------------------------------------------------------------------
// Postings of lines and header

using Postings = SalesInvoiceTest;

TEST_P(Postings, LinesMoveStockLedgerAndTheCustomerForEachKindOfCustomer) {
  for (int cust : {1, 0, -1}) {
    SCOPED_TRACE(cust);
    const Currency before = stockOut(), ledgerBefore = ledgerOut();
    TSalesInvoice* f = invoice(cust, "3", "10");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(stockOut() - before, C("3"));
    EXPECT_EQ(ledgerOut() - ledgerBefore, C("3"));
    const Currency posted = cust >= 0 ? C("30") : Currency{};
    if (cust >= 0) {
      EXPECT_EQ(custDebits(cust), posted);
      EXPECT_EQ(custCopy(cust), posted);
    }
    // Quantity 3 to 2: 1 comes back, the customer follows.
    ASSERT_TRUE(one->event([&] {
      f->Lines().Edit();
      f->Lines().FieldByName("Qty").setAsInteger(2);
      f->Lines().Post();
    })) << one->lastMessage();
    EXPECT_EQ(stockOut() - before, C("2"));
    EXPECT_EQ(ledgerOut() - ledgerBefore, C("2"));
    if (cust >= 0) {
      EXPECT_EQ(custCopy(cust), cust >= 0 ? C("20") : Currency{});
    }
    // The line deleted: all of it comes back.
    ASSERT_TRUE(one->event([&] { f->Lines().Delete(); })) << one->lastMessage();
    EXPECT_EQ(stockOut(), before);
    EXPECT_EQ(ledgerOut(), ledgerBefore);
    if (cust >= 0) {
      EXPECT_EQ(custCopy(cust), Currency{});
    }
    one->event([&] { f->Close(); });
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Cust_ledger WHERE Cust_id = -1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0) << "invoices left without lines are removed on close";
}

TEST_P(Postings, ACustomerChangeMovesTheNetBetweenLedgers) {
  TSalesInvoice* f = invoice(1, "3", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 0));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(custCopy(1), Currency{});
  EXPECT_EQ(custCopy(0), C("30"));
  ASSERT_TRUE(one->event([&] { f->CustomerCodeBox().Text = ""; }));
  ASSERT_TRUE(set(*f, "Remarks", std::string("no customer")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), -1);
  EXPECT_EQ(custCopy(0), Currency{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Cust_ledger WHERE Cust_id = -1"), 0);
}

TEST_P(Postings, UnitFactorBonusBatchChangeAndShortBatch) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_TRUE(one->event([&] {
    db::Dataset& l = f->Lines();
    l.Append();
    l.FieldByName("Item_id").setAsString("A");
    l.FieldByName("Unit_id").setAsInteger(2);
    l.FieldByName("Qty").setAsInteger(3);
    l.FieldByName("Bonus_Qty").setAsInteger(1);
    l.Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("40"));
  EXPECT_EQ(ledgerOut(), C("40"));
  EXPECT_EQ(money("SELECT Price FROM Trans_b"), C("90"));
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(2);
    f->Lines().Post();
  }));
  EXPECT_EQ(stockOut(), C("30"));
  // Batch 0 to batch 5: 30 leave the new batch, 30 return to the old one.
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Batch_id").setAsInteger(5);
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(0), Currency{});
  EXPECT_EQ(stockOut(5), C("30"));
  EXPECT_EQ(ledgerOut(), C("30"));
  // 6 units of 10 from batch 5 (50 in): refused with the engine's text, nothing changes.
  const std::string before = seed->everything();
  const Currency debits = custDebits(1);
  one->t->clearMessages();
  EXPECT_FALSE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(6);
    f->Lines().Post();
  }));
  EXPECT_FALSE(one->lastMessage().empty());
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(custDebits(1), debits);
  EXPECT_TRUE(f->Lines().IsEditing()) << "the line stays in edit with the user's values";
}

// An edit that keeps the line's batch moves only the change; refused, it names the balance
// the line may use, its own 3 counted as given back.
TEST_P(Postings, AnEditBeyondTheBatchNamesTheBalanceTheLineMayUse) {
  TSalesInvoice* f = invoice(1, "3", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(100);
    f->Lines().Post();
  })) << one->lastMessage();
  EXPECT_EQ(stockOut(), C("100"));
  EXPECT_EQ(ledgerOut(), C("100"));
  const std::string before = seed->everything();
  one->t->clearMessages();
  EXPECT_FALSE(one->event([&] {
    f->Lines().Edit();
    f->Lines().FieldByName("Qty").setAsInteger(101);
    f->Lines().Post();
  }));
  const std::string refusal = one->lastMessage();
  EXPECT_NE(refusal.find("(100)"), std::string::npos) << refusal;
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(custCopy(1), C("1000"));
}

TEST_P(Postings, AFractionOfTheBaseUnitIsRefusedNeverRoundedAndProfitUsesThePurchaseCost) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  auto line = [&](const char* qty, int batch) {
    return one->event([&] {
      db::Dataset& l = f->Lines();
      if (!l.IsEditing()) l.Append();
      l.FieldByName("Item_id").setAsString("A");
      l.FieldByName("Batch_id").setAsInteger(batch);
      l.FieldByName("Qty").setAsCurrency(C(qty));
      l.Post();
    });
  };
  // 2.5 of the base unit cannot be counted: refused naming the unit, never sold as 2.
  EXPECT_FALSE(line("2.5", 0));
  EXPECT_NE(one->lastMessage().find("cannot be split: 2.5"), std::string::npos) << one->lastMessage();
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_b"), C("0"));
  EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("2.5")) << "the line keeps what was typed";
  ASSERT_TRUE(line("2", 0)) << one->lastMessage();
  EXPECT_EQ(money("SELECT Qty FROM Trans_b"), C("2"));
  EXPECT_EQ(money("SELECT Profit FROM Trans_b"), C("8"));  // 2 * (10 - unit cost 6)
  seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
             "('A', 1, 5, 0, 7, 10)");
  ASSERT_TRUE(line("4", 5)) << one->lastMessage();
  EXPECT_EQ(money("SELECT Profit FROM Trans_b WHERE Batch_id = 5"), C("12"));  // 4 * (10 - batch price 7)
}

// The line's profit takes the purchase cost read from the database: a read that failed is
// the database's failure, said in the session's language, never a cost of 0 that would
// store the whole price as profit.
TEST_P(Postings, AFailedCostReadIsADatabaseFailureNotACostOfZero) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  auto line = [&] {
    return one->event([&] {
      db::Dataset& l = f->Lines();
      if (!l.IsEditing()) l.Append();
      l.FieldByName("Item_id").setAsString("A");
      l.FieldByName("Qty").setAsCurrency(C("2"));
      l.Post();
    });
  };
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    seed->exec("ALTER TABLE Items_prices RENAME TO Items_prices_away");
    EXPECT_FALSE(line());
    seed->exec("ALTER TABLE Items_prices_away RENAME TO Items_prices");
    EXPECT_EQ(one->lastMessage(), arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                                         : "The data could not be opened: the database refused the request. The "
                                           "details are in the program's log.");
    EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_b"), C("0")) << "no line was stored";
    EXPECT_EQ(stockOut(), C("0"));
    while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
  }
  one->module->RTL = false;
  one->t->session().setRtl(false);
  // The database answers again: the line is stored with the unit's cost, 2 * (10 - 6).
  ASSERT_TRUE(line()) << one->lastMessage();
  EXPECT_EQ(money("SELECT Profit FROM Trans_b"), C("8"));
  EXPECT_EQ(stockOut(), C("2"));
}

TEST_P(Postings, CreditLimit) {
  // Customer 2 may owe 100: a line of 150 is refused, one of 90 passes.
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 2));
  EXPECT_FALSE(one->addLine(*f, "A", "15", "10"));
  EXPECT_EQ(one->lastMessage(), "The customer exceeded his credits limit.");
  one->event([&] { f->Lines().Cancel(); });
  EXPECT_TRUE(one->addLine(*f, "A", "9", "10")) << one->lastMessage();
  // No limit (0) never refuses.
  TSalesInvoice* g = nullptr;
  one->event([&] { f->Close(); });
  g = invoice(1, "90", "10");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(custDebits(1), C("900"));
}

TEST_P(Postings, ExtraCostOfALinelessInvoiceFollowsItsDateAndLeavesOnClose) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_TRUE(set(*f, "Extra_cost", Currency::fromInt(5)));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(custCopy(1), C("5"));
  ASSERT_TRUE(set(*f, "Trans_date", 20230115));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(money("SELECT Trans_debits FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = 2023 AND Month_id = 1"), C("5"));
  EXPECT_EQ(custDebits(1), C("5"));
  one->event([&] { f->Close(); });
  EXPECT_EQ(custDebits(1), Currency{});
  EXPECT_EQ(custCopy(1), Currency{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0);
}

TEST_P(Postings, CancelGivesBackStockAndLedgers) {
  TSalesInvoice* f = invoice(1, "4", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_TRUE(f->IsDeleted());
  EXPECT_EQ(stockOut(), Currency{});
  EXPECT_EQ(ledgerOut(), Currency{});
  EXPECT_EQ(custCopy(1), Currency{});
}

DOCUMENT_ENGINES(Postings);

using CreditRace = SalesInvoiceTest;

// Two sessions sell to a customer allowed 15 at the same moment, each a line of 10: the
// second check waits for the first sale's debit, so the customer never owes above 15.
TEST_P(CreditRace, TwoSessionsNeverSellPastTheLimitTogether) {
  DocSession two(*database);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int cust = 10 + round;
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES (?, ?, 'ع', "
               "'Racer', 15)",
               {cust, "R" + std::to_string(cust)});
    DocSession* sessions[] = {one.get(), &two};
    TSalesInvoice* forms[2] = {};
    for (int i = 0; i < 2; ++i) {
      forms[i] = sessions[i]->open<TSalesInvoice>(true);
      ASSERT_NE(forms[i], nullptr);
      ASSERT_TRUE(sessions[i]->event([&] {
        forms[i]->Header().Edit();
        forms[i]->Header().FieldByName("Cust_id").setValue(cust);
      }));
    }
    bool saved[2] = {};
    std::thread a([&] { saved[0] = one->addLine(*forms[0], "A", "1", "10"); });
    std::thread b([&] { saved[1] = two.addLine(*forms[1], "A", "1", "10"); });
    a.join();
    b.join();
    EXPECT_NE(saved[0], saved[1]) << "exactly one sale passes";
    EXPECT_EQ(custDebits(cust), C("10"));
    for (int i = 0; i < 2; ++i)
      sessions[i]->event([&] {
        if (forms[i]->Lines().IsEditing()) forms[i]->Lines().Cancel();
        forms[i]->Close();
      });
  }
}

DOCUMENT_ENGINES(CreditRace);

// ---------------------------------------------------------------------------------------
// The invoice's receipt voucher

using Receipt = SalesInvoiceTest;

TEST_P(Receipt, PaidAmountWritesMovesAndRemovesTheReceipt) {
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Credits) VALUES (0, 12, 20240101, 0)");
  TSalesInvoice* f = invoice(1, "10", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(50)));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Voucher_id").AsInteger(), 13);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 0 AND Trans_id = 13 AND Credits = 50 AND "
                  "Source_type = 7 AND Pay_mode = 0 AND Cust_id = 1 AND Source_id = 1"),
            1);
  EXPECT_EQ(custCopy(1), C("50"));
  EXPECT_EQ(cashIn(), C("50"));
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(30)));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(custCopy(1), C("70"));
  EXPECT_EQ(cashIn(), C("30"));
  ASSERT_TRUE(set(*f, "Amount", Currency{}));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers WHERE Trans_id = 13"), 0);
  EXPECT_TRUE(one->scalar("SELECT Voucher_id FROM Trans_a").isNull());
  EXPECT_EQ(custCopy(1), C("100"));
  EXPECT_EQ(cashIn(), Currency{});
}

TEST_P(Receipt, LoweringRefusedByALaterCashMonthLeavesAllAsItWas) {
  TSalesInvoice* f = invoice(1, "10", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(50)));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  // A later month paid 45 out of the box.
  const int later = today / 10000 + 1;
  seed->exec("INSERT INTO Cash_ledger (Year_id, Month_id, Start_debits, Trans_credits, End_debits, End_credits) "
             "VALUES (?, 1, 50, 45, 50, 45)",
             {later});
  const std::string before = seed->everything();
  const Currency cust = custCopy(1);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(10)));
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(one->lastMessage(), kMainCashShortE) << "says where the cash comes from";
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(custCopy(1), cust);
  EXPECT_EQ(money("SELECT Credits FROM Vouchers"), C("50"));
}

TEST_P(Receipt, APaidInvoiceIsCancelledOnlyOnceItsAmountIsZero) {
  TSalesInvoice* f = invoice(1, "10", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(50)));
  ASSERT_TRUE(save(*f));
  one->t->clearMessages();
  one->t->click(*f, "btnDel_db1");
  EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit .");
  ASSERT_TRUE(set(*f, "Amount", Currency{}));
  ASSERT_TRUE(save(*f));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_TRUE(f->IsDeleted());
}

// A saved credit invoice keeps the money it was saved with: 3 x 11.90 = 35.70, saved
// rounded to the whole as 36.00 owed. Once the settings round no more, a remark typed into
// its box and saved leaves 36.00 in the header and the customer's ledger; a header discount
// of 0.20 then changes the money, and the new net takes the rounding in force: 35.50.
TEST_P(Receipt, ARemarkSavedAfterTheRoundingChangedKeepsTheNet) {
  seed->exec("UPDATE Items_units SET Price = 11.9 WHERE Item_id = 'A' AND Unit_id = 1");
  one->settings->UseTotalsAproxNearstInt = true;
  TSalesInvoice* f = invoice(1, "3", "11.90");
  ASSERT_NE(f, nullptr);
  auto stored = [&](const char* column) { return money(std::string("SELECT ") + column + " FROM Trans_a"); };
  auto remainder = [&] { return one->t->comp<ui::Label>(*f, "lblRemainder").Caption.pick(false); };
  EXPECT_EQ(stored("Net_cost"), C("36"));
  EXPECT_EQ(custDebits(1), C("36"));
  one->settings->UseTotalsAproxNearstInt = false;
  ASSERT_TRUE(one->t->setText(*f, "edtRemarks", "delivered with the morning round").ok());
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Trans_a").AsString(), "delivered with the morning round");
  EXPECT_EQ(stored("Net_cost"), C("36"));
  EXPECT_EQ(stored("Items_cost"), C("35.7"));
  EXPECT_EQ(remainder(), "36.00");
  EXPECT_EQ(custDebits(1), C("36"));
  EXPECT_EQ(custCopy(1), C("36"));
  ASSERT_TRUE(set(*f, "Disc_a", C("0.2")));
  ASSERT_TRUE(save(*f)) << one->lastMessage();
  EXPECT_EQ(stored("Net_cost"), C("35.5"));
  EXPECT_EQ(remainder(), "35.50");
  EXPECT_EQ(custDebits(1), C("35.5"));
  EXPECT_EQ(custCopy(1), C("35.5"));
  booksCheck.Expect();
}

DOCUMENT_ENGINES(Receipt);

// Settled by another user while a line of it was open for editing: the line's save asks
// again inside its unit of work and is refused; nothing of it is kept.
using SettledWhileEditing = SalesInvoiceTest;

TEST_P(SettledWhileEditing, TheLineSaveIsRefusedAndLeavesNothing) {
  TSalesInvoice* f = invoice(1, "4", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(save(*f));
  const int id = f->Header().FieldByName("Trans_ID").AsInteger();
  const int type = f->Header().FieldByName("Trans_type").AsInteger();
  ASSERT_TRUE(one->event([&] { f->Lines().Edit(); })) << one->lastMessage();
  const std::string before = seed->everything();
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Source_id, Deleted) "
             "VALUES (1, 900, ?, ?, ?, 0)",
             {today, type, id});
  one->t->clearMessages();
  one->event([&] {
    f->Lines().FieldByName("Qty").setAsInteger(6);
    f->Lines().Post();
  });
  EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit .");
  seed->exec("DELETE FROM Vouchers WHERE Trans_id = 900");
  EXPECT_EQ(seed->everything(), before);
  EXPECT_EQ(money("SELECT Qty FROM Trans_b WHERE Trans_id = ?", {id}), C("4"));
  EXPECT_EQ(stockOut(), C("4"));
  one->event([&] {
    if (f->Lines().IsEditing()) f->Lines().Cancel();
  });
}

DOCUMENT_ENGINES(SettledWhileEditing);

// Taking a line into edit asks whether the invoice is settled. When the same event saves
// the line (a cell typed and the row left), the save's own question, asked inside its unit,
// answers it: the edit costs that save no statement. On an invoice settled by another user
// the edit is refused once its event is done, whether the event only typed in the line or
// saved it too, and the line reads as stored.
using SettledBeforeEditing = SalesInvoiceTest;

TEST_P(SettledBeforeEditing, TheEditIsRefusedAndASaveInTheSameEventAsksOnce) {
  TSalesInvoice* f = invoice(1, "4", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(save(*f));
  const int id = f->Header().FieldByName("Trans_ID").AsInteger();
  const int type = f->Header().FieldByName("Trans_type").AsInteger();
  db::Dataset& l = f->Lines();
  db::Connection& c = one->s.conn();
  auto statementsOf = [&](const std::function<void()>& fn) {
    const std::uint64_t before = c.statementsRun();
    one->t->clearMessages();
    one->event(fn);
    EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
    return c.statementsRun() - before;
  };
  auto edit = [&](int qty) {
    l.Edit();
    l.FieldByName("Qty").setAsInteger(qty);
  };
  std::vector<std::uint64_t> typed, saved, together;
  for (int qty : {5, 6, 7}) {
    typed.push_back(statementsOf([&] { edit(qty); }));
    EXPECT_TRUE(l.IsEditing());
    saved.push_back(statementsOf([&] { l.Post(); }));
    together.push_back(statementsOf([&] {
      edit(qty + 10);
      l.Post();
    }));
    EXPECT_FALSE(l.IsEditing());
    EXPECT_EQ(money("SELECT Qty FROM Trans_b WHERE Trans_id = ?", {id}), C(std::to_string(qty + 10).c_str()));
  }
  for (const std::uint64_t n : typed) EXPECT_GE(n, 1u) << "the edit alone asks on its own";
  // Typed and saved in one event, the edit's question is the save's, and the line's names are
  // the ones its save reads: the event costs what the save alone does.
  EXPECT_EQ(together, saved) << "typed and saved in one event, the edit's question is the save's";
  // What the save of a line costs on either engine: its checks, its stock, the line, the
  // totals, the customer's ledger and the header.
  const std::uint64_t perSave = GetParam() == db::Kind::Postgres ? 14u : 15u;
  for (const std::uint64_t n : saved) EXPECT_EQ(n, perSave);
  EXPECT_EQ(stockOut(), C("17"));

  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_type, Source_id, Deleted) "
             "VALUES (1, 900, ?, ?, ?, 0)",
             {today, type, id});
  const std::string before = seed->everything();
  struct Case {
    const char* name;
    std::function<void()> typing;
  };
  const std::vector<Case> cases = {
      {"a cell typed in the grid", [&] { one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Qty","value":"3"})"); }},
      {"typed and saved in one event", [&] {
         one->event([&] {
           edit(3);
           l.Post();
         });
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    one->t->clearMessages();
    k.typing();
    EXPECT_EQ(one->lastMessage(), "Some payments or some items has been rejected. Can't delete or edit .");
    EXPECT_FALSE(l.IsEditing());
    EXPECT_EQ(l.FieldByName("Qty").AsInteger(), 17);
    EXPECT_EQ(seed->everything(), before);
  }
  seed->exec("DELETE FROM Vouchers WHERE Trans_id = 900");
}

DOCUMENT_ENGINES(SettledBeforeEditing);

// ---------------------------------------------------------------------------------------
// The screen

using Screen = SalesInvoiceTest;

TEST_P(Screen, LinePricingThroughTheGrid) {
  one->settings->SalesTax = C("15");
  seed->exec("UPDATE Items SET Has_VAT = 1");
  seed->exec("INSERT INTO Cust_class (Class_id, Name_a, Name_e, Disc) VALUES (1, 'ف', 'Class', 10)");
  seed->exec("UPDATE Customers SET Class_id = 1 WHERE Cust_id = 1");
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '6221')");
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_TRUE(one->event([&] {
    f->Lines().Append();
    f->Lines().FieldByName("Item_id").setAsString("6221");
  }));
  db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("10"));
  EXPECT_EQ(l.FieldByName("Disc_b").AsCurrency(), C("10"));
  EXPECT_EQ(l.FieldByName("Disc_a").AsCurrency(), Currency{});
  EXPECT_DOUBLE_EQ(l.FieldByName("TaxAmount").AsFloat(), 1.5);
  ASSERT_TRUE(one->event([&] { l.FieldByName("Price").setAsInteger(20); }));
  EXPECT_EQ(l.FieldByName("Disc_b").AsCurrency(), Currency{});
  // Space on "Disc 1 %" steps the percent; the amount follows.
  f->Grid().SelectedField = "Disc_b";
  std::vector<std::string> steps;
  for (int i = 0; i < 4; ++i) {
    one->t->event(*f, "G", "keydown", R"({"key":" "})");
    steps.push_back(l.FieldByName("Disc_b").AsCurrency().toFixed(2));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"9.09", "13.04", "16.66", "0.00"}));
  ASSERT_TRUE(one->event([&] {
    l.FieldByName("Qty").setAsInteger(2);
    l.FieldByName("Disc_a_2").setAsInteger(0);
    l.FieldByName("Price").setAsInteger(20);
  }));
  ASSERT_TRUE(one->event([&] { l.Post(); })) << one->lastMessage();
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxAmount FROM Trans_b").AsFloat(), 3.0);
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a"), C("40"));  // the goods, 20 * 2
  EXPECT_DOUBLE_EQ(one->scalar("SELECT TaxAmount FROM Trans_a").AsFloat(), 6.0);
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("46"));
}

// A barcode is kept in 0-9: typed on a line with either Arabic digit set it names the item
// the scanner names, never "Incorrect item number.".
TEST_P(Screen, ABarcodeTypedWithArabicDigitsNamesTheScannersItem) {
  seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A', '6291234567890')");
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  for (const char* typed : {"6291234567890", "٦٢٩١٢٣٤٥٦٧٨٩٠", "۶۲۹۱۲۳۴۵۶۷۸۹۰"})
    EXPECT_TRUE(one->addLine(*f, typed, "1", "10")) << typed << ": " << one->lastMessage();
  // Three lines of one box of A at 10 for customer 1: 3 boxes out, goods 3 x 10 = 30.
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'A'").AsInteger(), 3);
  EXPECT_EQ(stockOut(), C("3"));
  EXPECT_EQ(money("SELECT Items_cost FROM Trans_a"), C("30"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a"), C("30"));
  booksCheck.Expect();
}

// The current-stock label beside the lines shows what the store holds once the line is
// saved: of the line's batch when batches are kept, of the whole item otherwise.
TEST_P(Screen, CurrentStockLabelFollowsTheSavedLine) {
  seed->exec("UPDATE Items SET Use_date = 1");
  struct Case {
    const char* name;
    bool batches;
    const char* afterFirst;   // 3 sold from batch 5
    const char* afterSecond;  // 10 more
  } cases[] = {
      {"by batch", true, "47.00", "37.00"},
      // 100 + 50 before the first case's 13.
      {"whole item", false, "134.00", "124.00"},
  };
  for (const auto& c : cases) {
    one->settings->UseExpireDate = c.batches;
    TSalesInvoice* f = open();
    ASSERT_NE(f, nullptr) << c.name;
    ASSERT_TRUE(set(*f, "Cust_id", 1)) << c.name;
    auto* label = dynamic_cast<ui::Label*>(f->findComponent("lblCurItemLedger"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(one->addLine(*f, "A", "3", "10", 5)) << c.name << ": " << one->lastMessage();
    EXPECT_EQ(label->Caption.en, c.afterFirst) << c.name;
    ASSERT_TRUE(one->addLine(*f, "A", "10", "10", 5)) << c.name << ": " << one->lastMessage();
    EXPECT_EQ(label->Caption.en, c.afterSecond) << c.name;
    // Back on the first line: the same store figure.
    ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
    EXPECT_EQ(label->Caption.en, c.afterSecond) << c.name << ", first line";
    one->event([&] { f->Close(); });
  }
}

TEST_P(Screen, BatchCodeSavesTheLineAndStartsTheNext) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
             "(1, 'A', 7, 20271231, 20, 0)");
  ASSERT_TRUE(one->event([&] {
    f->Lines().Append();
    f->Lines().FieldByName("Item_id").setAsString("A$7$271231");
  }));
  f->Grid().SelectedField = "Item_id";
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  EXPECT_EQ(one->lastMessage(), "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'A' AND Batch_id = 7 AND Exp_date = 20271231"), 1);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  EXPECT_EQ(seed->row(1, "A", 7, 20271231)->out, C("1"));
}

TEST_P(Screen, AddOnALinelessInvoiceDoesNothingAndPostponedIsOnlyMarked) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_TRUE(save(*f));
  const TDocumentKey key = f->CurrentKey();
  one->t->click(*f, "btnAdd_db1");
  EXPECT_EQ(f->CurrentKey(), key);
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  one->event([&] { f->Close(); });

  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES (1, 11, 9, 20240105, 1)");
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, "
             "Qty_out) VALUES (1, 11, 9, 1, 'A', 20240105, 1, 1, 2, 2)");
  f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] {
    f->Header().Cancel();
    f->GotoKey({1, 11, 9});
  }));
  ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(count("SELECT Deleted FROM Trans_a WHERE Trans_type = 11"), 1);
  EXPECT_EQ(stockOut(), Currency{}) << "a postponed sale moved no stock and gives none back";
}

TEST_P(Screen, DuesOpensTheBorneShareThenTheRest) {
  std::vector<TInvoiceDues> opened;
  SetInvoiceDuesOpener([&](const TInvoiceDues& d) { opened.push_back(d); });
  TSalesInvoice* f = invoice(1, "10", "10");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_Bear_Amount", Currency::fromInt(30)));
  ASSERT_TRUE(save(*f));
  one->t->click(*f, "btnPayDues");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Amount, C("30"));
  EXPECT_EQ(opened[0].Trans_id, f->CurrentKey().Trans_id);
  ASSERT_TRUE(set(*f, "Amount", Currency::fromInt(30)));
  ASSERT_TRUE(save(*f));
  one->t->click(*f, "btnPayDues");
  EXPECT_EQ(one->t->lastDialog().text, "Bill bear is payed .  ");
  one->t->answerLast(ui::mrYes);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].Amount, C("70"));
  SetInvoiceDuesOpener({});
}

TEST_P(Screen, KeysOfTheScreen) {
  TSalesInvoice* f = invoice(1, "1", "10");
  ASSERT_NE(f, nullptr);
  auto key = [&](const char* k, bool ctrl = false, bool alt = false) {
    one->t->event(*f, "G", "keydown",
                  std::string("{\"key\":\"") + k + "\",\"ctrl\":" + (ctrl ? "true" : "false") +
                      ",\"alt\":" + (alt ? "true" : "false") + "}");
  };
  key("F4");
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
  key("z", true);
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Browse);
  key("Delete", true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b"), 0);
  EXPECT_EQ(stockOut(), Currency{});
  key("x", false, true);
  EXPECT_TRUE(f->closed());
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_a"), 0);
}

TEST_P(Screen, PriceFixQuestion) {
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  one->addLine(*f, "A", "1", "12");  // saved, then asked
  EXPECT_EQ(count("SELECT COUNT(*) FROM Trans_b"), 1);
  EXPECT_EQ(one->t->lastDialog().text, "Fix sales price(A)");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 1"), C("12"));
  // A stored price of 0 takes the line's price without a question.
  seed->exec("UPDATE Items_units SET Price = 0 WHERE Item_id = 'A' AND Unit_id = 1");
  const std::size_t dialogs = one->t->dialogs().size();
  ASSERT_TRUE(one->addLine(*f, "A", "1", "14")) << one->lastMessage();
  EXPECT_EQ(one->t->dialogs().size(), dialogs);
  EXPECT_EQ(money("SELECT Price FROM Items_units WHERE Item_id = 'A' AND Unit_id = 1"), C("14"));
}

// The grid shows names, the expiry as a date and the line's amounts; its unit columns pick
// a unit through the installed picker; header boxes take keys by whether the invoice has
// lines; without batches the batch and expiry columns go.
TEST_P(Screen, GridColumnsUnitPickerAndHeaderBoxes) {
  std::string askedFor;
  SetSalesUnitPicker([&](const std::string& item, std::function<void(int)> answer) {
    askedFor = item;
    answer(2);
  });
  one->settings->UseExpireDate = true;
  TSalesInvoice* f = open();
  ASSERT_NE(f, nullptr);
  std::vector<std::string> columns;
  for (const auto& c : f->Grid().Columns)
    if (c.Visible) columns.push_back(c.FieldName);
  EXPECT_EQ(columns, (std::vector<std::string>{"Item_id", "ItemnameE", "Batch_id", "Exp_datestr", "Unit_id", "UnitNameE",
                                               "Qty", "Bonus_Qty", "Price", "Gross_A0", "Disc_a", "Disc_b", "Disc_a_2",
                                               "Disc_b_2", "TaxAmount", "Gross"}));
  auto box = [&](const char* name) { return dynamic_cast<ui::Edit*>(f->findComponent(name)); };
  ASSERT_TRUE(box("xCust_Code") && box("edtAmount") && box("edtBook_id"));
  EXPECT_FALSE(box("xCust_Code")->ReadOnly);
  EXPECT_TRUE(box("edtAmount")->ReadOnly) << "no amount is typed before the invoice has lines";
  ASSERT_TRUE(set(*f, "Cust_id", 1));
  ASSERT_TRUE(one->addLine(*f, "A", "3", "10")) << one->lastMessage();
  seed->exec("UPDATE Trans_b SET Exp_date = 20271231, Disc_a = 1, Disc_a_2 = 0.5, TaxPercent = 20");
  ASSERT_TRUE(one->event([&] { f->Lines().Refresh(); }));
  db::Dataset& l = f->Lines();
  EXPECT_EQ(l.FieldByName("ItemnameE").AsString(), "Aspirin");
  EXPECT_EQ(l.FieldByName("UnitNameE").AsString(), "Box");
  EXPECT_EQ(l.FieldByName("Exp_datestr").AsString(), "31/12/2027") << "as the options write dates";
  EXPECT_EQ(l.FieldByName("Gross_A0").AsCurrency(), C("30"));
  EXPECT_EQ(l.FieldByName("Gross_A").AsCurrency(), C("4.5"));
  // (10 - 1 - 0.5) * 3 = 25.50 and its VAT, 20 % of it: 5.10.
  EXPECT_EQ(l.FieldByName("Gross").AsCurrency(), C("30.6"));
  EXPECT_TRUE(box("xCust_Code")->ReadOnly);
  EXPECT_TRUE(box("edtBook_id")->ReadOnly);
  EXPECT_FALSE(box("edtAmount")->ReadOnly);
  EXPECT_EQ(box("edtAmount")->Filter, ui::KeyFilter::Number) << "money takes a decimal point";
  // Space on the unit name: the carton, at its price.
  f->Grid().SelectedField = "UnitNameE";
  one->t->event(*f, "G", "keydown", R"({"key":" "})");
  EXPECT_EQ(askedFor, "A");
  EXPECT_EQ(l.State(), db::DatasetState::Edit);
  EXPECT_EQ(l.FieldByName("Unit_id").AsInteger(), 2);
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("90"));
  ASSERT_TRUE(one->event([&] { l.Cancel(); }));
  SetSalesUnitPicker(nullptr);
  ASSERT_TRUE(one->event([&] { f->Close(); }));

  one->settings->UseExpireDate = false;
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Grid().column("Batch_id"), nullptr);
  EXPECT_EQ(f->Grid().column("Exp_datestr"), nullptr);
}

// With automatic payment, a cash-customer invoice left unpaid is paid when the list moves
// to another invoice.
TEST_P(Screen, ACashInvoiceIsPaidBeforeTheListMovesOn) {
  one->settings->AutomaticInvoicePayment = true;
  TSalesInvoice* f = invoice(1, "1", "10");  // an ordinary customer's invoice stays unpaid
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->AddInvoice(); }));
  ASSERT_TRUE(set(*f, "Cust_id", 0));
  ASSERT_TRUE(one->addLine(*f, "A", "2", "10")) << one->lastMessage();
  const int cashInvoice = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
  EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Trans_ID = ?", {cashInvoice}), Currency{});
  ASSERT_TRUE(one->event([&] { f->Header().First(); })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Trans_ID = ?", {cashInvoice}), C("20"));
  EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Cust_id = 1"), Currency{});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Vouchers WHERE Source_type = 7"), 1);
}

DOCUMENT_SQLITE(Screen);

// ---------------------------------------------------------------------------------------
// The invoice's money, typed into the header's boxes as a user types: the header discount
// as an amount or a percent with the VAT it takes along, decimal amounts (also in Arabic
// digits), each figure stored, shown and posted to the cent.

using Money = SalesInvoiceTest;

TEST_P(Money, TypedAmountsAreChargedStoredShownAndPostedToTheCent) {
  one->settings->SalesTax = C("15");
  struct Case {
    const char* what;
    bool vat;
    const char *qty, *price;
    std::vector<std::pair<const char*, const char*>> typed;  // header box, text
    const char *discA, *discB, *tax, *net, *paid;
  } cases[] = {
      {"a VAT strip costs what the till charges", true, "1", "3", {}, "0", "0", "0.45", "3.45", "0"},
      // VAT on what remains after the header discount: 4.995, charged as 5.00.
      {"a percent off takes its VAT along", true, "10", "3.7", {{"edtDisc_b", "10"}}, "3.70", "10", "5.00", "38.30", "0"},
      {"a discount typed as an amount", true, "1", "3", {{"edtDisc_a", "1"}}, "1", "33.3333", "0.30", "2.30", "0"},
      {"decimal amounts keep their point", false, "2", "10",
       {{"edtDisc_a", "1.5"}, {"edtExtra_cost", "2.55"}, {"edtAmount", "10.5"}}, "1.50", "7.5", "0", "21.05", "10.50"},
      {"Arabic digits and separator", false, "2", "10", {{"edtDisc_a", "١٫٥"}, {"edtAmount", "٢٫٥٥"}}, "1.50", "7.5", "0",
       "18.50", "2.55"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed->exec(std::string("UPDATE Items SET Has_VAT = ") + (c.vat ? "1" : "0"));
    seed->exec("UPDATE Items_units SET Price = ? WHERE Item_id = 'A' AND Unit_id = 1", {C(c.price)});
    const Currency owed = custDebits(1) - custCredits(1);
    TSalesInvoice* f = invoice(1, c.qty, c.price);
    ASSERT_NE(f, nullptr);
    for (const auto& [box, text] : c.typed) {
      ASSERT_TRUE(one->t->setText(*f, box, text).ok()) << box;
    }
    ASSERT_TRUE(save(*f)) << one->lastMessage();
    const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
    auto stored = [&](const char* column) { return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id}); };
    EXPECT_EQ(stored("Disc_a"), C(c.discA));
    EXPECT_EQ(stored("Disc_b"), C(c.discB));
    EXPECT_EQ(stored("TaxAmount"), C(c.tax));
    EXPECT_EQ(stored("Net_cost"), C(c.net));
    EXPECT_EQ(stored("Amount"), C(c.paid));
    // The boxes show what is stored, with two decimals.
    auto shown = [&](const char* field) { return f->Header().FieldByName(field).DisplayText(); };
    EXPECT_EQ(shown("Net_cost"), C(c.net).toFixed(2));
    EXPECT_EQ(shown("TaxAmount"), C(c.tax).toFixed(2));
    EXPECT_EQ(shown("Disc_a"), C(c.discA).toFixed(2));
    // The customer owes the net less what was paid.
    EXPECT_EQ(custDebits(1) - custCredits(1) - owed, C(c.net) - C(c.paid));
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
}

// Each line's VAT is its percent of what the line charges, rounded to the cent once, and the
// header's VAT is the sum of the lines' VAT. By hand, at 5 %:
// - 1,000 strips at 2.4875: goods 2,487.50, VAT 124.375 -> 124.38, net 2,611.88 (a unit's
//   VAT of 0.1244 times 1,000 would charge 124.40 and 2,611.90);
// - lines of 832.50 and 71.10: VAT 41.625 -> 41.63 and 3.555 -> 3.56, together 45.19 (the
//   unrounded 45.18 is not what the lines charge), net 948.79;
// - the same with 10.00 off the header: its shares by the goods 9.2131 and 0.7869 are 9.21
//   and 0.79; VAT 5 % of 823.29 = 41.1645 -> 41.16 and of 70.31 = 3.5155 -> 3.52, together
//   44.68; net 903.60 - 10.00 + 44.68 = 938.28.
TEST_P(Money, EachLinesVatIsChargedToTheCent) {
  one->settings->SalesTax = C("5");
  SeedVatItems(*seed);
  struct Line {
    const char *item, *qty, *price, *gross;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char *discount, *goods, *vat, *net;
  } cases[] = {
      {"a long line", {{"S", "1000", "2.4875", "2611.88"}}, "0", "2487.50", "124.38", "2611.88"},
      {"two lines' VAT rounded each", {{"B", "1", "832.5", "874.13"}, {"L", "1", "71.1", "74.66"}}, "0", "903.60",
       "45.19", "948.79"},
      {"after the header discount", {{"B", "1", "832.5", "874.13"}, {"L", "1", "71.1", "74.66"}}, "10", "903.60",
       "44.68", "938.28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Currency owed = custDebits(1) - custCredits(1);
    TSalesInvoice* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(set(*f, "Cust_id", 1));
    for (const Line& l : c.lines) {
      ASSERT_TRUE(one->addLine(*f, l.item, l.qty, l.price)) << one->lastMessage();
      // The line's total is its goods and its own VAT.
      EXPECT_EQ(f->Lines().FieldByName("Gross").DisplayText(), C(l.gross).toFixed(2)) << l.item;
    }
    if (std::string(c.discount) != "0") {
      ASSERT_TRUE(one->t->setText(*f, "edtDisc_a", c.discount).ok());
      ASSERT_TRUE(save(*f)) << one->lastMessage();
    }
    const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
    auto stored = [&](const char* column) {
      return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id});
    };
    EXPECT_EQ(stored("Items_cost"), C(c.goods));
    EXPECT_EQ(stored("TaxAmount"), C(c.vat));
    EXPECT_EQ(stored("Net_cost"), C(c.net));
    EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), C(c.vat).toFixed(2));
    EXPECT_EQ(f->Header().FieldByName("Net_cost").DisplayText(), C(c.net).toFixed(2));
    EXPECT_EQ(custDebits(1) - custCredits(1) - owed, C(c.net));
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
  // The 1,000 strips' line shows the VAT of one strip drawn from its own: 124.38 / 1,000.
  EXPECT_EQ(money("SELECT TaxAmount FROM Trans_b WHERE Item_id = 'S'").toFixed(4), "0.1244");
}

// One item, one moment, one rate: after the VAT option goes from 1 % to 15 % in a session,
// a line priced on the invoice already open, on a new invoice and at the till of the same
// session all carry 15 %. A line priced before the change keeps the 1 % it was sold at.
TEST_P(Money, EverySalesScreenChargesTheRateInForceWhenTheLineIsPriced) {
  one->settings->SalesTax = C("1");
  seed->exec("UPDATE Items SET Has_VAT = 1");
  TSalesInvoice* f = invoice(1, "1", "10");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(money("SELECT TaxAmount FROM Trans_a WHERE Trans_type = 7"), C("0.10"));
  one->settings->SalesTax = C("15");  // what the options screen's save leaves in the session
  ASSERT_TRUE(one->addLine(*f, "A", "1", "10")) << one->lastMessage();
  EXPECT_EQ(f->Lines().FieldByName("TaxPercent").AsFloat(), 15.0);
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), "1.60");  // 0.10 + 1.50
  ASSERT_TRUE(one->event([&] { f->Close(); }));
  f = invoice(1, "2", "10");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Header().FieldByName("TaxAmount").DisplayText(), "3.00");
  EXPECT_EQ(f->Header().FieldByName("Net_cost").DisplayText(), "23.00");
  ASSERT_TRUE(one->event([&] { f->Close(); }));
  one->settings->POSNo = 1;
  TPosInvoice* till = nullptr;
  one->t->run([&] {
    OpenPosInvoice();
    till = OpenDocumentScreen<TPosInvoice>();
  });
  ASSERT_NE(till, nullptr);
  ASSERT_TRUE(one->addLine(*till, "A", "2", "10")) << one->lastMessage();
  EXPECT_EQ(till->Lines().FieldByName("TaxPercent").AsFloat(), 15.0);
  EXPECT_EQ(till->Header().FieldByName("TaxAmount").DisplayText(), "3.00");
  EXPECT_EQ(till->Header().FieldByName("Net_cost").DisplayText(), "23.00");
}

// A discount above the goods is refused at its box, naming it, and is never saved.
TEST_P(Money, ADiscountAboveTheGoodsIsRefusedAtItsBox) {
  TSalesInvoice* f = invoice(1, "1", "10");
  ASSERT_NE(f, nullptr);
  const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
  one->t->setText(*f, "edtDisc_a", "10.01");
  EXPECT_EQ(one->lastMessage(), "Discount: a discount is from 0 up to the goods, 10.00. ('10.01')");
  EXPECT_FALSE(save(*f));
  EXPECT_EQ(money("SELECT Disc_a FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id}), Currency{});
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id}), C("10"));
}

DOCUMENT_ENGINES(Money);

}  // namespace
}  // namespace docstest
