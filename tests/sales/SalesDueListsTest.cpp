// The unpaid and postponed sales invoice lists headless: which invoices each lists under
// which filters, OK on an empty list, and taking a postponed invoice back (ledger, stock,
// type) with the receipt that follows only a successful Yes; a postponed invoice moves the
// customer's ledger once through saves, release and cancel, and a postponed sale its stock.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <algorithm>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/db/AnswerLimit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "sales/CustPay.h"
#include "sales/SalesDueLists.h"
#include "sales/SalesInvoice.h"
#include "support/Patience.h"

namespace docstest {
namespace {

class SalesDueLists : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'ر', 'Main'), (2, 'ف', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
               "(0, '0', 'نقدي', 'Cash'), (1, 'C100', 'أول', 'First'), (2, 'C200', 'ثان', 'Second')");
    seed->item("A", "Aspirin");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')");
    seed->unit("A", 1, "1", "6", "10");
    seed->stockRow(1, "A", 0, 0, "10", "0");
    one = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }

  // The first-aid kit F of 2 gauze rolls G (30 in store 1, kept without batches) and 1
  // antiseptic D kept in batches, which each test stocks as it needs; this month's ledgers
  // hold 30 G and 42 D.
  void SeedFirstAidKit(int today) {
    seed->firstAidKit();
    seed->stockRow(1, "G", 0, 0, "30", "0");
    seed->ledger(1, "G", today / 100, "0", "30", "0", "30");
    seed->ledger(1, "D", today / 100, "0", "42", "0", "42");
  }

  // A header: store, type, number, date, customer, net, paid, postponed, deleted, pay method.
  void invoice(int store, int type, int id, int date, int cust, int net, int paid, int postponed = 0, int deleted = 0,
               int payMethod = 0) {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Postponed, "
               "Deleted, Pay_Method_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {store, type, id, date, cust, net, paid, postponed, deleted, payMethod});
  }
  template <class F>
  F* list(void (*opener)()) {
    one->event([&] { opener(); });
    for (ui::Form* f : one->t->session().forms())
      if (auto* l = dynamic_cast<F*>(f); l && !l->closed()) return l;
    return nullptr;
  }
  static std::vector<int> shown(TSalesDueList& l) {
    std::vector<int> ids;
    db::Dataset& d = *l.Rows();
    for (d.First(); !d.Eof(); d.Next()) ids.push_back(static_cast<int>(d.FieldByName("Trans_id").AsInteger()));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  TCustPay* receipt() {
    for (ui::Form* f : one->t->session().forms())
      if (auto* r = dynamic_cast<TCustPay*>(f); r && !r->closed()) return r;
    return nullptr;
  }
  // A receipt the list opened holds the invoice's figures unsaved: its close asks first.
  void closeReceipt() {
    TCustPay* r = receipt();
    if (!r) return;
    one->event([&] { r->Close(); });
    if (!r->closed()) one->t->answerLast(ui::mrYes);
    EXPECT_EQ(receipt(), nullptr);
  }
  Currency custDebits(int cust) {
    const db::Value v = one->scalar("SELECT SUM(Trans_debits) FROM Cust_ledger WHERE Cust_id = ?", {cust});
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  // The sales invoice screen standing on an invoice.
  TSalesInvoice* screenOn(const TDocumentKey& key) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    EXPECT_NE(f, nullptr);
    if (!f) return f;
    EXPECT_TRUE(one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      ASSERT_TRUE(f->GotoKey(key));
    }));
    return f;
  }
  // Delete on the sales invoice screen, answered Yes.
  void cancel(const TDocumentKey& key) {
    TSalesInvoice* f = screenOn(key);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->t->click(*f, "btnDel_db1").ok());
    ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
    EXPECT_EQ(one->scalar("SELECT Deleted FROM Trans_a WHERE Trans_ID = ?", {key.Trans_id}).AsInteger(), 1);
    one->event([&] { f->Close(); });
  }
  // OK on the postponed list, answered Yes: the invoice is an ordinary sale afterwards.
  void release(int id) {
    TPostPonedSalesForm* l = list<TPostPonedSalesForm>(&OpenPostponedSalesList);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(one->event([&] { ASSERT_TRUE(l->Rows()->Locate("Trans_id", db::Value(id))); }));
    ASSERT_TRUE(one->event([&] { l->Ok(); }));
    const std::size_t messages = one->t->messages().size();
    one->t->answerLast(ui::mrYes);
    EXPECT_EQ(one->t->messages().size(), messages) << one->lastMessage();
    EXPECT_EQ(one->scalar("SELECT Trans_type FROM Trans_a WHERE Trans_ID = ?", {id}).AsInteger(), 7);
    EXPECT_EQ(one->scalar("SELECT Postponed FROM Trans_a WHERE Trans_ID = ?", {id}).AsInteger(), 0);
    closeReceipt();
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

TEST_P(SalesDueLists, UnpaidInvoicesAndTheirFilters) {
  invoice(1, 7, 1, 20240105, 1, 100, 0);
  invoice(2, 7, 2, 20240106, 1, 100, 40);  // another store, partly paid
  invoice(1, 7, 3, 20240105, 0, 50, 0);    // the cash customer
  invoice(1, 7, 4, 20240105, -1, 50, 0);   // no customer
  invoice(1, 7, 5, 20240106, 2, 80, 0);
  // Never listed: paid in full, overpaid, postponed, deleted, a postponed sale.
  invoice(1, 7, 6, 20240105, 1, 100, 100);
  invoice(1, 7, 7, 20240105, 1, 100, 120);
  invoice(1, 7, 8, 20240105, 1, 100, 0, 1);
  invoice(1, 7, 9, 20240105, 1, 100, 0, 0, 1);
  invoice(1, 11, 10, 20240105, 1, 100, 0, 1, 0, 1);
  TNotPaiedSalesForm* l = list<TNotPaiedSalesForm>(&OpenNotPaidSalesList);
  ASSERT_NE(l, nullptr);
  struct Case {
    int cust, date;
    std::vector<int> ids;
  } cases[] = {
      {-1, 0, {1, 2, 3, 4, 5}},        // no filter at all
      {-1, 20240105, {1, 3}},          // a date alone: customers 0 and above
      {0, 0, {3}},                     // the cash customer
      {1, 0, {1, 2}},                  // a customer
      {1, 20240106, {2}},              // a customer on a date
      {2, 20240105, {}},               // nothing matches
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(one->event([&] {
      l->ChooseCustomer(c.cust);
      l->ChooseDate(c.date);
    }));
    EXPECT_EQ(shown(*l), c.ids) << "customer " << c.cust << ", date " << c.date;
  }
  // The boxes show the chosen customer; Delete in the code box clears it.
  ASSERT_TRUE(one->event([&] { l->ChooseCustomer(0); }));
  EXPECT_EQ(l->CustCodeBox().Text, "0");
  EXPECT_EQ(l->CustNameBox().Text, "Cash");
  one->t->event(*l, "xCust_Code", "keydown", R"({"key":"Delete"})");
  EXPECT_EQ(l->ChosenCustomer(), -1);
  EXPECT_TRUE(l->CustNameBox().Text.empty());
  // OK on an empty list keeps it open; OK on an invoice opens its receipt and closes.
  ASSERT_TRUE(one->event([&] { l->ChooseDate(20230101); }));
  ASSERT_TRUE(one->event([&] { l->Ok(); }));
  EXPECT_FALSE(l->closed());
  EXPECT_EQ(receipt(), nullptr);
  ASSERT_TRUE(one->event([&] { l->ChooseDate(0); }));
  ASSERT_TRUE(one->event([&] { l->Ok(); }));
  EXPECT_TRUE(l->closed());
  EXPECT_NE(receipt(), nullptr);
}

// A big pharmacy's unpaid invoices (here 30,000 of them, customers 1 and 2 in turn, of one
// day, at 10.00 with 2.50 paid) take longer to read than a person's key press may wait (here
// 50 ms): the list reads them under the long limit, whole, in its order, and filters them.
TEST_P(SalesDueLists, ManyUnpaidInvoicesAreListedPastAKeyPresssLimit) {
  constexpr int kInvoices = 30000;
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Postponed, "
             "Deleted, Pay_Method_no) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
             "SELECT 1, 7, i, 20240105, 1 + i % 2, 10, 2.5, 0, 0, 0 FROM n",
             {kInvoices});
  const auto before = db::EventAnswerLimit();
  db::SetEventAnswerLimit(testlimits::Patient(std::chrono::milliseconds(50)));
  TNotPaiedSalesForm* l = list<TNotPaiedSalesForm>(&OpenNotPaidSalesList);
  db::SetEventAnswerLimit(before);
  ASSERT_NE(l, nullptr) << one->lastMessage();
  ASSERT_NE(l->Rows(), nullptr) << one->lastMessage();
  db::Dataset& d = *l->Rows();
  EXPECT_EQ(d.RecordCount(), kInvoices);
  // In the order of the numbers, each due 10.00 - 2.50 = 7.50.
  EXPECT_EQ(d.FieldByName("Trans_id").AsInteger(), 1);
  d.Last();
  EXPECT_EQ(d.FieldByName("Trans_id").AsInteger(), kInvoices);
  EXPECT_EQ(d.FieldByName("Due").AsCurrency().toString(), "7.5");
  // Customer 2's are the odd numbers: half of them.
  ASSERT_TRUE(one->event([&] { l->ChooseCustomer(2); }));
  EXPECT_EQ(d.RecordCount(), kInvoices / 2);
  EXPECT_EQ(l->CustCodeBox().Text, "C200");
}

TEST_P(SalesDueLists, PostponedListFilters) {
  invoice(1, 7, 1, 20240105, 1, 100, 0, 1, 0, 1);
  invoice(1, 11, 2, 20240105, 0, 60, 0, 1, 0, 1);
  invoice(1, 7, 3, 20240106, 2, 70, 0, 1, 0, 1);
  invoice(1, 7, 4, 20240105, 1, 100, 0, 1, 0, 0);   // another pay method
  invoice(1, 7, 5, 20240105, 1, 100, 0, 0, 0, 1);   // not postponed
  invoice(1, 7, 6, 20240105, 1, 100, 100, 1, 0, 1);  // paid
  TPostPonedSalesForm* l = list<TPostPonedSalesForm>(&OpenPostponedSalesList);
  ASSERT_NE(l, nullptr);
  struct Case {
    int cust, date;
    std::vector<int> ids;
  } cases[] = {
      {-1, 0, {1, 2, 3}},
      {-1, 20240105, {1}},  // a date without a customer: customers above 0 only
      {0, 20240105, {1}},   // the cash customer counts as no customer here
      {2, 0, {3}},
      {1, 20240106, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(one->event([&] {
      l->ChooseCustomer(c.cust);
      l->ChooseDate(c.date);
    }));
    EXPECT_EQ(shown(*l), c.ids) << "customer " << c.cust << ", date " << c.date;
  }
}

// OK on a postponed invoice asks; Yes takes it back from postponement and then opens the
// receipt, No and a refusal change nothing and open nothing.
TEST_P(SalesDueLists, TakingAnInvoiceBackFromPostponement) {
  struct Case {
    const char* name;
    int type;
    const char* stockIn;  // the batch's stock
    bool clearedMeanwhile;  // another user took it back already
    int answer;
    bool done;
    const char* message;
  } cases[] = {
      {"a sale, Yes", 7, "10", false, ui::mrYes, true, ""},
      {"a sale, No", 7, "10", false, ui::mrNo, false, ""},
      {"a sale taken back meanwhile", 7, "10", true, ui::mrYes, false,
       "The invoice is no longer postponed or no longer exists."},
      {"a postponed sale with stock, Yes", 11, "10", false, ui::mrYes, true, ""},
      {"a postponed sale without stock", 11, "2", false, ui::mrYes, false,
       "This postponed bill not allowed to convert to normal bill   as there is items its ledger will be less than zero ."},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    seed->exec("UPDATE Items_stock SET Qty_in = ?, Qty_out = 0", {db::Value(std::string(c.stockIn))});
    invoice(1, c.type, id, 20240105, 1, 30, 0, 1, 0, 1);
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
               "Qty, Qty_out, Price, Batch_id, Exp_date) VALUES (1, ?, ?, 1, 'A', 20240105, 1, 1, 3, 3, 10, 0, 0)",
               {c.type, id});
    seed->exec("UPDATE Trans_a SET Items_cost = 30 WHERE Trans_ID = ?", {id});  // its goods, 3 x 10
    const Currency before = custDebits(1);
    TPostPonedSalesForm* l = list<TPostPonedSalesForm>(&OpenPostponedSalesList);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(one->event([&] { ASSERT_TRUE(l->Rows()->Locate("Trans_id", db::Value(id))); }));
    if (c.clearedMeanwhile) seed->exec("UPDATE Trans_a SET Postponed = 0 WHERE Trans_ID = ?", {id});
    ASSERT_TRUE(one->event([&] { l->Ok(); }));
    EXPECT_TRUE(l->closed());
    EXPECT_EQ(one->t->lastDialog().text, "This invoice is postponed.Postponed will be canceled then make collect.");
    const std::size_t messages = one->t->messages().size();
    one->t->answerLast(c.answer);
    const auto after = one->t->messages();
    EXPECT_EQ(after.size() > messages ? after.back() : std::string(), c.message);
    EXPECT_EQ(receipt() != nullptr, c.done);
    // A sale's net went to the ledger with its saves; a postponed sale's goes now.
    EXPECT_EQ(custDebits(1), c.done && c.type == 11 ? before + C("30") : before);
    const db::Value type = one->scalar("SELECT Trans_type FROM Trans_a WHERE Trans_ID = ?", {id});
    EXPECT_EQ(type.AsInteger(), c.done ? 7 : c.type);
    EXPECT_EQ(one->scalar("SELECT Trans_type FROM Trans_b WHERE Trans_id = ?", {id}).AsInteger(), c.done ? 7 : c.type);
    if (!c.clearedMeanwhile) {
      EXPECT_EQ(one->scalar("SELECT Postponed FROM Trans_a WHERE Trans_ID = ?", {id}).AsInteger(), c.done ? 0 : 1);
    }
    // A sale's stock left when it was saved; a postponed sale's leaves now.
    const Currency out = seed->row(1, "A", 0)->out;
    EXPECT_EQ(out, c.type == 11 && c.done ? C("3") : Currency{});
    closeReceipt();
  }
}

// A postponed invoice is on the customer's ledger exactly once: a sale (type 7) from its
// saves, a postponed sale (type 11) from its release; a cancel, before or after the
// release, takes back what stands. The ledger's month, the customer's copy and the balance
// the statement reads from the documents agree at every step.
TEST_P(SalesDueLists, APostponedInvoiceMovesTheCustomerLedgerOnce) {
  const int today = TodayIntDate();
  auto money = [&](const std::string& sql, const db::Params& p) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  };
  auto expectOwes = [&](const char* amount, const char* step) {
    SCOPED_TRACE(step);
    const Currency owed = C(amount);
    EXPECT_EQ(money("SELECT End_debits - End_credits FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = ? AND Month_id = ?",
                    {today / 10000, today / 100 % 100}),
              owed);
    EXPECT_EQ(money("SELECT Debits - Credits FROM Customers WHERE Cust_id = 1", {}), owed);
    EXPECT_EQ(one->module->CashAdm->CustBalanceBefore(1, 29991231), owed);
  };
  const struct {
    const char* name;
    int type;
    bool released;
  } cases[] = {
      {"a sale cancelled while postponed", 7, false},
      {"a sale released, then cancelled", 7, true},
      {"a postponed sale cancelled as such", 11, false},
      {"a postponed sale released, then cancelled", 11, true},
  };
  int made = 900;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed->exec("UPDATE Items_stock SET Qty_in = 10, Qty_out = 0");
    TDocumentKey key{1, c.type, 0};
    if (c.type == 7) {
      // Saved as an ordinary sale, set aside, then a line changed while postponed.
      TSalesInvoice* f = one->open<TSalesInvoice>(true);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(one->event([&] {
        if (!f->Header().IsEditing()) f->Header().Edit();
        f->Header().FieldByName("Cust_id").setAsInteger(1);
      }));
      ASSERT_TRUE(one->addLine(*f, "A", "3", "10")) << one->lastMessage();
      key = f->CurrentKey();
      one->event([&] { f->Close(); });
      expectOwes("30", "saved");
      seed->exec("UPDATE Trans_a SET Postponed = 1, Pay_Method_no = 1 WHERE Trans_ID = ?", {key.Trans_id});
      f = screenOn(key);
      ASSERT_NE(f, nullptr);
      const std::size_t shown = one->t->messages().size();
      ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Qty","value":"5"})").ok());
      ASSERT_TRUE(one->t->event(*f, "G", "gridpost").ok());
      EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
      one->event([&] { f->Close(); });
      expectOwes("50", "a line changed while postponed");
    } else {
      // Made elsewhere; its header edited here while postponed.
      key.Trans_id = ++made;
      invoice(1, 11, key.Trans_id, today, 1, 30, 0, 1, 0, 1);
      seed->exec("UPDATE Trans_a SET Items_cost = 30 WHERE Trans_ID = ?", {key.Trans_id});
      seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
                 "Qty, Qty_out, Price, Batch_id, Exp_date) VALUES (1, 11, ?, 1, 'A', ?, 1, 1, 3, 3, 10, 0, 0)",
                 {key.Trans_id, today});
      TSalesInvoice* f = screenOn(key);
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(one->event([&] {
        f->Header().Edit();
        f->Header().FieldByName("Extra_cost").setAsInteger(20);
        f->Header().Post();
      })) << one->lastMessage();
      EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_ID = ?", {key.Trans_id}), C("50"));
      one->event([&] { f->Close(); });
      expectOwes("0", "edited while postponed");
    }
    if (c.released) {
      release(key.Trans_id);
      expectOwes("50", "released");
      key.Trans_type = 7;
    }
    cancel(key);
    expectOwes("0", "cancelled");
  }
}

// A postponed sale (type 11) leaves stock once, at its release: its lines saved and changed
// on the sales invoice screen before that move nothing, a cancel while it is postponed has
// nothing to give back, and a cancel after the release gives back what the release took.
// The batch and the item ledger's month agree at every step.
TEST_P(SalesDueLists, APostponedSaleMovesItsStockOnce) {
  const int today = TodayIntDate();
  auto expectOut = [&](const char* qty, const char* step) {
    SCOPED_TRACE(step);
    const auto batch = seed->row(1, "A", 0);
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->out, C(qty)) << "batch out " << batch->out.toFixed(2);
    const db::Value month = one->scalar("SELECT SUM(Qty_out) FROM Items_ledger WHERE Store_id = 1 AND Item_id = 'A' AND "
                                        "Year_id = ? AND Month_id = ?",
                                        {today / 10000, today / 100 % 100});
    const Currency ledgerOut = month.isNull() ? Currency{} : month.AsCurrency();
    EXPECT_EQ(ledgerOut, C(qty)) << "ledger out " << ledgerOut.toFixed(2);
  };
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "released, then cancelled" : "cancelled while postponed");
    seed->exec("UPDATE Items_stock SET Qty_in = 10, Qty_out = 0");
    seed->exec("DELETE FROM Items_ledger");
    TDocumentKey key{1, 11, released ? 2 : 1};
    invoice(1, 11, key.Trans_id, today, 1, 0, 0, 1, 0, 1);
    TSalesInvoice* f = screenOn(key);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->addLine(*f, "A", "3", "10")) << one->lastMessage();
    expectOut("0", "a line saved");
    const std::size_t shown = one->t->messages().size();
    ASSERT_TRUE(one->t->event(*f, "G", "gridedit", R"({"row":0,"field":"Qty","value":"5"})").ok());
    ASSERT_TRUE(one->t->event(*f, "G", "gridpost").ok());
    EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
    EXPECT_EQ(one->scalar("SELECT Qty_out FROM Trans_b WHERE Trans_type = 11 AND Trans_id = ?", {key.Trans_id}).AsCurrency(),
              C("5"));
    expectOut("0", "its quantity changed");
    one->event([&] { f->Close(); });
    if (released) {
      release(key.Trans_id);
      expectOut("5", "released");
      key.Trans_type = 7;
    }
    cancel(key);
    expectOut("0", "cancelled");
  }
}

// F, a first-aid kit of 2 rolls G (kept without batches, 30 in store) and 1 antiseptic D
// kept in batches (8102 expiring 2027-11-30 holds 2, 8101 expiring 2028-01-31 holds 40).
// A postponed sale of 3 kits moves nothing; its release takes 6 rolls, the 2 antiseptic of
// 8102 and 1 of 8101, kept with the line, which is a sale's line from then on: its cancel
// gives back exactly those. A release the rolls cannot serve is refused and moves nothing.
TEST_P(SalesDueLists, APostponedSaleOfAKitTakesEachPartFromItsOwnBatchesAtItsRelease) {
  const int today = TodayIntDate();
  SeedFirstAidKit(today);
  seed->stockRow(1, "D", 8102, 20271130, "2", "0");
  seed->stockRow(1, "D", 8101, 20280131, "40", "0");
  // Each part batch's out, the month's out of each part, and what the kit lines recorded.
  const auto books = [&] {
    std::string out;
    for (const auto& r : seed->conn().query("SELECT Item_id, Batch_id, Qty_out FROM Items_stock WHERE Item_id IN "
                                            "('G', 'D', 'F') ORDER BY Item_id, Batch_id").rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " | ";
    for (const auto& r : seed->conn().query("SELECT Item_id, Qty_out FROM Items_ledger WHERE Item_id IN ('G', 'D', "
                                            "'F') ORDER BY Item_id").rows)
      out += r[0].AsString() + " month " + r[1].AsCurrency().toString() + " | ";
    for (const auto& r : seed->conn().query("SELECT Trans_type, Item_id, Batch_id, Qty_out FROM Trans_kit_parts "
                                            "ORDER BY Trans_type, Item_id, Batch_id").rows)
      out += "kit " + r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsString() + " " +
             r[3].AsCurrency().toString() + " | ";
    return out;
  };
  const std::string untouched = "D 8101 0 | D 8102 0 | G 0 0 | D month 0 | G month 0 | ";

  const TDocumentKey key{1, 11, 5};
  invoice(1, 11, key.Trans_id, today, 1, 0, 0, 1, 0, 1);
  TSalesInvoice* f = screenOn(key);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "F", "3", "12")) << one->lastMessage();
  one->event([&] { f->Close(); });
  EXPECT_EQ(books(), untouched) << "a postponed sale holds no stock";

  release(key.Trans_id);
  EXPECT_EQ(books(), "D 8101 1 | D 8102 2 | G 0 6 | D month 3 | G month 6 | "
                     "kit 7 D 8101 1 | kit 7 D 8102 2 | kit 7 G 0 6 | ");
  booksCheck.Expect();

  cancel({1, 7, key.Trans_id});
  EXPECT_EQ(books(), untouched);
  booksCheck.Expect();

  // 16 kits need 32 rolls where the store holds 30: refused, nothing moved, still postponed.
  const TDocumentKey big{1, 11, 6};
  invoice(1, 11, big.Trans_id, today, 1, 0, 0, 1, 0, 1);
  f = screenOn(big);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->addLine(*f, "F", "16", "12")) << one->lastMessage();
  one->event([&] { f->Close(); });
  TPostPonedSalesForm* l = list<TPostPonedSalesForm>(&OpenPostponedSalesList);
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(one->event([&] { ASSERT_TRUE(l->Rows()->Locate("Trans_id", db::Value(big.Trans_id))); }));
  ASSERT_TRUE(one->event([&] { l->Ok(); }));
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(),
            "This postponed bill not allowed to convert to normal bill   as there is items its ledger will be less than "
            "zero .");
  EXPECT_EQ(books(), untouched);
  EXPECT_EQ(one->scalar("SELECT Trans_type FROM Trans_a WHERE Trans_ID = ?", {big.Trans_id}).AsInteger(), 11);
  closeReceipt();
}

// A released line's profit is over what its stock took at the release, not over what it
// would have taken when typed. F, a first-aid kit of 2 rolls G (no batches, 1.50 each) and 1
// antiseptic D, sold at 12.00; D is kept in 8102 (2 at 5.00, expiring first) and 8101 (40 at
// 4.00); A (no batches) costs 6.00 and sells at 10.00.
//   Sale 5, 3 kits typed: 6 rolls 9.00 + D 2 x 5 + 1 x 4 = 23.00, profit 36.00 - 23.00 = 13.00.
//   F becomes 1 roll and 2 antiseptic before the release, which takes 3 rolls (4.50) and 6 D,
//   2 of 8102 and 4 of 8101 (26.00): 30.50, profit 5.50.
//   Sale 6, F back to 2 rolls and 1 D, 3 kits typed (8102 is empty): 9.00 + 3 x 4 = 21.00,
//   profit 15.00; 2 A typed at 6.00, profit 20.00 - 12.00 = 8.00. Then D's 8100 arrives (5 at
//   3.00, expiring before both) and A's cost becomes 7.00: the release takes D's 3 from 8100
//   (9.00), the kits cost 18.00, profit 18.00; A's 2 cost 14.00, profit 6.00.
TEST_P(SalesDueLists, AReleasedLineEarnsOverWhatItsStockTookAtTheRelease) {
  const int today = TodayIntDate();
  SeedFirstAidKit(today);
  const auto batch = [&](int id, int exp, const char* qty, const char* cost) {
    seed->stockRow(1, "D", id, exp, qty, "0");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES "
               "('D', 1, ?, ?, ?, 7)",
               {id, exp, C(cost)});
  };
  batch(8102, 20271130, "2", "5");
  batch(8101, 20280131, "40", "4");
  const auto lines = [&](int id, int type) {
    std::string out;
    for (const auto& r : one->s.conn().query("SELECT Item_id, Qty_out, Cost, Profit FROM Trans_b WHERE Store_id = 1 "
                                             "AND Trans_type = ? AND Trans_id = ? ORDER BY Row_id",
                                             {type, id}).rows)
      out += r[0].AsString() + " " + r[1].AsCurrency().toString() + " @ " + r[2].AsCurrency().toString() + " earns " +
             r[3].AsCurrency().toString() + " | ";
    return out;
  };
  const auto took = [&](int id) {
    std::string out;
    for (const auto& r : one->s.conn().query("SELECT Item_id, Batch_id, Qty_out, Cost FROM Trans_kit_parts WHERE "
                                             "Trans_type = 7 AND Trans_id = ? ORDER BY Item_id, Batch_id",
                                             {id}).rows)
      out += r[0].AsString() + " " + r[1].AsString() + " " + r[2].AsCurrency().toString() + " @ " +
             r[3].AsCurrency().toString() + " | ";
    return out;
  };
  const auto typed = [&](int id, const std::vector<std::pair<const char*, const char*>>& sold) {
    invoice(1, 11, id, today, 1, 0, 0, 1, 0, 1);
    TSalesInvoice* f = screenOn({1, 11, id});
    ASSERT_NE(f, nullptr);
    for (const auto& [item, qty] : sold)
      ASSERT_TRUE(one->addLine(*f, item, qty, std::string(item) == "F" ? "12" : "10")) << one->lastMessage();
    one->event([&] { f->Close(); });
  };

  typed(5, {{"F", "3"}});
  EXPECT_EQ(lines(5, 11), "F 3 @ 12 earns 13 | ");
  seed->exec("UPDATE Items_asm SET Qty = 1 WHERE Item_id = 'F' AND Asm_id = 'G'");
  seed->exec("UPDATE Items_asm SET Qty = 2 WHERE Item_id = 'F' AND Asm_id = 'D'");
  release(5);
  EXPECT_EQ(took(5), "D 8101 4 @ 4 | D 8102 2 @ 5 | G 0 3 @ 1.5 | ");
  EXPECT_EQ(lines(5, 7), "F 3 @ 12 earns 5.5 | ");
  booksCheck.Expect();

  seed->exec("UPDATE Items_asm SET Qty = 2 WHERE Item_id = 'F' AND Asm_id = 'G'");
  seed->exec("UPDATE Items_asm SET Qty = 1 WHERE Item_id = 'F' AND Asm_id = 'D'");
  typed(6, {{"F", "3"}, {"A", "2"}});
  EXPECT_EQ(lines(6, 11), "F 3 @ 12 earns 15 | A 2 @ 10 earns 8 | ");
  batch(8100, 20270630, "5", "3");
  seed->exec("UPDATE Items_units SET Cost = 7 WHERE Item_id = 'A'");
  release(6);
  EXPECT_EQ(took(6), "D 8100 3 @ 3 | G 0 6 @ 1.5 | ");
  EXPECT_EQ(lines(6, 7), "F 3 @ 12 earns 18 | A 2 @ 10 earns 6 | ");
  booksCheck.Expect();
}

DOCUMENT_ENGINES(SalesDueLists);

}  // namespace
}  // namespace docstest
