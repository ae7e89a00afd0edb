// The sales return screen headless: the invoice it returns against, lines picked from the
// sold lines, the quantity still returnable, and the postings of lines and header (stock,
// item ledger, the sold line's returned quantity, the invoice's paid amount, the
// customer's ledger) with their reversal on edit, date change, line delete, cancel, fill
// and lineless close.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/ui/MessageBox.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesReject.h"

namespace docstest {
namespace {

class SalesRejectTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES "
               "(1, 'C100', 'عميل أول', 'First customer')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "6", "10");
    seed->unit("A", 2, "10", "60", "90");
    today = TodayIntDate();
    // Invoice 20 of store 1 to customer 1: 5 boxes of 10 at 90 less 10, and 3 pieces plus
    // 1 bonus at 10. Invoice 21 the same with a header discount of 30; 22 of store 2; 23
    // without a customer; 24 cancelled; 25 postponed; 26 of a store that does not exist.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, "
               "Net_cost, Amount, Postponed, Deleted, Posted) VALUES (1, 7, 20, ?, 1, 430, 0, 430, 0, 0, 0, 0), "
               "(1, 7, 21, ?, 1, 430, 30, 400, 0, 0, 0, 0), (2, 7, 22, ?, 1, 430, 0, 430, 0, 0, 0, 0), "
               "(1, 7, 23, ?, -1, 430, 0, 430, 0, 0, 0, 0), (1, 7, 24, ?, 1, 430, 0, 430, 0, 0, 1, 0), "
               "(1, 7, 25, ?, 1, 430, 0, 430, 0, 1, 0, 0), (3, 7, 26, ?, 1, 430, 0, 430, 0, 0, 0, 0)",
               {today, today, today, today, today, today, today});
    for (int inv : {20, 21, 22, 23, 24, 25, 26})
      seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
                 "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Deleted) VALUES "
                 "(?, 7, ?, 1, 'A', 0, 0, 2, 10, ?, 5, 0, 0, 50, 90, 10, 0), "
                 "(?, 7, ?, 2, 'A', 0, 0, 1, 1, ?, 3, 1, 0, 4, 10, 0, 0)",
                 {inv == 22 ? 2 : inv == 26 ? 3 : 1, inv, today, inv == 22 ? 2 : inv == 26 ? 3 : 1, inv, today});
    seed->stockRow(1, "A", 0, 0, "100", "54");
    seed->stockRow(2, "A", 0, 0, "100", "54");
    one = std::make_unique<DocSession>(*database);
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    two.reset();
    one.reset();
    seed.reset();
    database.reset();
  }

  TSalesReject* open(DocSession& s) { return s.open<TSalesReject>(true); }
  // The return tied to a typed invoice number and saved.
  bool header(DocSession& s, TSalesReject& f, int invoice, const char* extra = nullptr) {
    const std::size_t shown = s.t->messages().size();
    s.event([&] {
      f.CheckTypedInvoice(invoice);
      if (extra) f.Header().FieldByName("Own_Extra_cost").setAsCurrency(C(extra));
      f.Header().Post();
    });
    return s.t->messages().size() == shown && !f.Header().IsEditing();
  }
  // A new line: the sold line taken from the picker, then its quantities typed.
  bool line(DocSession& s, TSalesReject& f, int row, const char* qty, const char* bonus = "0") {
    const std::size_t shown = s.t->messages().size();
    if (!s.t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    if (!pick(s, row)) return false;
    return type(s, f, qty, bonus, shown);
  }
  // The open picker of sold lines, or null.
  TSalesSelectItem* picker(DocSession& s) {
    TSalesSelectItem* p = nullptr;
    for (ui::Form* x : s.t->session().forms())
      if (auto* i = dynamic_cast<TSalesSelectItem*>(x); i && !i->closed()) p = i;
    return p;
  }
  bool pick(DocSession& s, int row) {
    TSalesSelectItem* p = picker(s);
    if (!p || !p->Rows()) return false;
    int at = 0;
    for (p->Rows()->First(); !p->Rows()->Eof(); p->Rows()->Next(), ++at)
      if (p->Rows()->FieldByName("Row_id").AsInteger() == row) break;
    if (p->Rows()->Eof()) return false;
    s.t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(at) + "}");
    return s.t->click(*p, "btnOk").ok();
  }
  bool type(DocSession& s, TSalesReject& f, const char* qty, const char* bonus, std::size_t shown) {
    const int r = f.Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      s.t->event(f, "G", "gridedit",
                 "{\"row\":" + std::to_string(r) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    if (!f.Lines().IsEditing()) s.event([&] { f.Lines().Edit(); });
    edit("Qty", qty);
    edit("Bonus_Qty", bonus);
    s.t->event(f, "G", "gridpost");
    return s.t->messages().size() == shown && !f.Lines().IsEditing();
  }
  void cancelLine(DocSession& s, TSalesReject& f) {
    s.event([&] {
      if (f.Lines().IsEditing()) f.Lines().Cancel();
    });
  }
  // Invoice 27: 10 strips at 3 less a header discount of 3, VAT 15 %: 31.05; it is part of
  // the starting books.
  void seedInvoice27() {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, Disc_b, "
               "TaxAmount, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
               "(1, 7, 27, ?, 1, 30, 3, 10, 4.05, 31.05, 0, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
               "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, TaxPercent, TaxAmount, Deleted) "
               "VALUES (1, 7, 27, 1, 'A', 0, 0, 1, 1, ?, 10, 0, 0, 10, 3, 0, 15, 0.45, 0)",
               {today});
    booksCheck.Start(*seed);
  }
  // Invoice 28: 1,000 strips at 2.4875 with 5 % VAT, charged VAT 124.38 (5 % of 2,487.50,
  // rounded once) and 2,611.88; the strips are back in stock for the returns to take in.
  void seedInvoice28() {
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, Disc_b, "
               "TaxAmount, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
               "(1, 7, 28, ?, 1, 2487.5, 0, 0, 124.38, 2611.88, 0, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
               "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, TaxPercent, TaxAmount, Deleted) "
               "VALUES (1, 7, 28, 1, 'A', 0, 0, 1, 1, ?, 1000, 0, 0, 1000, 2.4875, 0, 5, 0.12438, 0)",
               {today});
    seed->exec("UPDATE Items_stock SET Qty_in = Qty_in + 1000, Qty_out = Qty_out + 1000 WHERE Store_id = 1");
    booksCheck.Start(*seed);
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency stockIn(int store = 1) { return seed->row(store, "A")->in; }
  Currency returned(int row = 1, int invoice = 20) {
    return money("SELECT Qty_in FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ? AND Row_id = ?", {invoice, row});
  }
  Currency ledgerIn(int date, int store = 1) {
    return money("SELECT SUM(Qty_in) FROM Items_ledger WHERE Store_id = ? AND Item_id = 'A' AND Year_id = ? AND "
                 "Month_id = ?",
                 {store, date / 10000, date / 100 % 100});
  }
  Currency paid(int invoice = 20) { return money("SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}); }
  // Credits of customer 1 in a month (0: all months).
  Currency credits(int date = 0, int cust = 1) {
    if (date == 0) return money("SELECT SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = ?", {cust});
    return money("SELECT SUM(Trans_credits) FROM Cust_ledger WHERE Cust_id = ? AND Year_id = ? AND Month_id = ?",
                 {cust, date / 10000, date / 100 % 100});
  }
  Currency unitCost() { return money("SELECT Cost FROM Items_units WHERE Item_id = 'A' AND Unit_id = 2"); }
  std::string tables() {
    std::string out = seed->everything();
    for (const char* sql : {"SELECT * FROM Cust_ledger ORDER BY Cust_id, Year_id, Month_id",
                            "SELECT Store_id, Trans_type, Trans_ID, Amount, Net_cost, Deleted FROM Trans_a "
                            "ORDER BY Trans_type, Store_id, Trans_ID",
                            "SELECT Store_id, Trans_type, Trans_id, Row_id, Qty, Qty_in, Trans_date FROM Trans_b "
                            "ORDER BY Trans_type, Store_id, Trans_id, Row_id"}) {
      const auto r = seed->conn().query(sql);
      EXPECT_TRUE(r.ok) << r.error;
      for (const auto& row : r.rows) {
        for (const auto& v : row) out += (v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + "|";
        out += "\n";
      }
    }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one, two;
  int today = 0;
};

using SalesReject = SalesRejectTest;

TEST_P(SalesReject, ALinePutsStockBackAndEveryChangeRepostsFromWhatIsStored) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Sales_Store_id").AsInteger(), 1);
  ASSERT_TRUE(line(*one, *f, 1, "3")) << one->lastMessage();
  // The line is valued at the sold price less its discount.
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), C("80"));
  EXPECT_EQ(f->Lines().FieldByName("Qty_in").AsCurrency(), C("30"));
  EXPECT_EQ(stockIn(), C("130"));
  EXPECT_EQ(ledgerIn(today), C("30"));
  EXPECT_EQ(returned(), C("30"));
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("240"));
  EXPECT_EQ(paid(), C("240"));
  EXPECT_EQ(credits(), C("240"));

  // An edit from 3 to 2 boxes: the 3 go back first, then 2 are posted.
  ASSERT_TRUE(type(*one, *f, "2", "0", one->t->messages().size())) << one->lastMessage();
  EXPECT_EQ(stockIn(), C("120"));
  EXPECT_EQ(ledgerIn(today), C("20"));
  EXPECT_EQ(returned(), C("20"));
  EXPECT_EQ(paid(), C("160"));
  EXPECT_EQ(credits(), C("160"));

  // Saving the header unchanged leaves everything as it was.
  const std::string before = tables();
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().Post();
  }));
  EXPECT_EQ(tables(), before);

  // A line delete takes everything back; the item's stored cost never moved.
  one->event([&] { f->DeleteLine(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(f->Lines().RecordCount(), 0);
  EXPECT_EQ(stockIn(), C("100"));
  EXPECT_EQ(ledgerIn(today), Currency{});
  EXPECT_EQ(returned(), Currency{});
  EXPECT_EQ(paid(), Currency{});
  EXPECT_EQ(credits(), Currency{});
  EXPECT_EQ(unitCost(), C("60"));
}

// A returned line goes back into the batch it was sold from: its batch cell takes no typing,
// and no stock appears in a batch the store never had.
TEST_P(SalesReject, ALineGoesBackIntoTheSoldBatchWhateverIsTypedInItsBatchCell) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20)) << one->lastMessage();
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  ASSERT_TRUE(pick(*one, 1));
  const int row = f->Lines().RecNo() - 1;
  const ui::testing::Reply typed =
      one->t->event(*f, "G", "gridedit", "{\"row\":" + std::to_string(row) + R"(,"field":"Batch_id","value":"99"})");
  EXPECT_FALSE(typed.ok());
  EXPECT_EQ(f->Lines().FieldByName("Batch_id").AsInteger(), 0);
  ASSERT_TRUE(type(*one, *f, "3", "0", one->t->messages().size())) << one->lastMessage();
  EXPECT_EQ(stockIn(), C("130"));
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Items_stock WHERE Batch_id <> 0").AsInteger(), 0);
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 8 AND Batch_id = 0 AND Qty_in = 30").AsInteger(), 1);
}

TEST_P(SalesReject, NeverMoreThanWasSoldAndACancelGivesTheQuantityBack) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 1, "5")) << one->lastMessage();
  EXPECT_EQ(returned(), C("50"));

  // A second return of the same sold line: 1 more box is refused and writes nothing.
  two = std::make_unique<DocSession>(*database);
  TSalesReject* g = open(*two);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(header(*two, *g, 20));
  const std::string before = tables();
  ASSERT_TRUE(two->t->event(*g, "G", "gridinsert", R"({"append":true})").ok());
  // The picker offers only the sold line with quantity left.
  TSalesSelectItem* p = picker(*two);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Rows(), nullptr);
  EXPECT_EQ(p->Rows()->RecordCount(), 1);
  EXPECT_EQ(p->Rows()->FieldByName("Row_id").AsInteger(), 2);
  ASSERT_TRUE(two->t->click(*p, "btnCancel").ok());
  EXPECT_FALSE(g->Lines().IsEditing());
  // The sold line named anyway (as a line in edit holds it): refused.
  ASSERT_TRUE(two->t->event(*g, "G", "gridinsert", R"({"append":true})").ok());
  two->event([&] { g->LoadSoldLine(1); });
  EXPECT_FALSE(type(*two, *g, "1", "0", two->t->messages().size()));
  EXPECT_EQ(two->lastMessage(), "Returned quantity greater than selled quantity.");
  cancelLine(*two, *g);
  EXPECT_EQ(tables(), before);

  // The first return cancelled: its goods leave stock again and the sold line can be
  // returned again.
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Attempt to delete transaction number (" + std::to_string(id) + ").");
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(money("SELECT Deleted FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {id}), C("1"));
  EXPECT_EQ(returned(), Currency{});
  EXPECT_EQ(stockIn(), C("100"));
  EXPECT_EQ(ledgerIn(today), Currency{});
  EXPECT_EQ(paid(), Currency{});
  EXPECT_EQ(credits(), Currency{});
  ASSERT_TRUE(line(*two, *g, 1, "5")) << two->lastMessage();
  EXPECT_EQ(returned(), C("50"));
  EXPECT_EQ(stockIn(), C("150"));
}

// After 2 of the 5 boxes of invoice 20's first line went back, the picker offers what is
// left in the line's unit at what the line charged for it: 3 boxes at 90 less 10, 3 x 80 =
// 240.00 (not 30 boxes worth 2,400.00).
TEST_P(SalesReject, ThePickerShowsWhatIsLeftInTheLinesUnitAtWhatTheLineCharged) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 1, "2")) << one->lastMessage();
  EXPECT_EQ(returned(), C("20"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  TSalesSelectItem* p = picker(*one);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Rows(), nullptr);
  ASSERT_TRUE(p->Rows()->Locate("Row_id", db::Value(1)));
  EXPECT_EQ(p->Rows()->FieldByName("UnitNameE").AsString(), "Box");
  EXPECT_EQ(p->Rows()->FieldByName("Q").AsCurrency(), C("3"));
  EXPECT_EQ(p->Rows()->FieldByName("ItemCost").DisplayText(), "240.00");
  ASSERT_TRUE(pick(*one, 1));
  ASSERT_TRUE(type(*one, *f, "3", "0", one->t->messages().size())) << one->lastMessage();
  // The whole 5 boxes back: 50 pieces, 400 credited.
  EXPECT_EQ(returned(), C("50"));
  EXPECT_EQ(credits(), C("400"));
}

TEST_P(SalesReject, EachCheckRefusesWithItsMessageAndWritesNothing) {
  struct Line {
    const char* name;
    int row;
    const char *qty, *bonus;
    const char* message;
  } lines[] = {
      {"nothing returned", 1, "0", "0", "Invalid quantity value."},
      {"bonus the line did not give", 1, "1", "1", "The Bonus Quantity greater than Bill bonus quantity"},
      {"more boxes than sold", 1, "6", "0", "The Quantity Is greater than Bil bill quantity "},
      {"more bonus than sold", 2, "1", "2", "The Bonus Quantity greater than Bill bonus quantity"},
  };
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  for (const Line& c : lines) {
    SCOPED_TRACE(c.name);
    const std::string before = tables();
    EXPECT_FALSE(line(*one, *f, c.row, c.qty, c.bonus));
    EXPECT_EQ(one->lastMessage(), c.message);
    cancelLine(*one, *f);
    EXPECT_EQ(tables(), before);
  }
  // 3 pieces and the 1 bonus go back whole.
  ASSERT_TRUE(line(*one, *f, 2, "3", "1")) << one->lastMessage();
  EXPECT_EQ(returned(2), C("4"));
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("30"));

  struct Header {
    const char* name;
    int invoice;
    const char* extra;
    int date;
    const char* message;
  } headers[] = {
      {"no invoice", 0, "0", 0, "Incorrect sales invoice number."},
      {"unknown invoice", 99, "0", 0, "Incorrect sales invoice number."},
      {"cancelled invoice", 24, "0", 0, "Incorrect sales invoice number."},
      {"postponed invoice", 25, "0", 0, "Incorrect sales invoice number."},
      {"store that does not exist", 26, "0", 0, "Please, Enter the Store No."},
      {"no such day", 20, "0", 20260231, "Incorrect voucher date."},
      {"negative extra cost", 20, "-1", 0, "Extra cost: an extra cost is not below 0. ('-1.00')"},
  };
  TSalesReject* g = f;
  ASSERT_TRUE(one->event([&] { g->AddReturn(); }));
  ASSERT_EQ(g->Header().State(), db::DatasetState::Insert);
  for (const Header& c : headers) {
    SCOPED_TRACE(c.name);
    if (c.date) one->event([&] { g->Header().FieldByName("Trans_date").setAsInteger(c.date); });
    EXPECT_FALSE(header(*one, *g, c.invoice, c.extra));
    EXPECT_EQ(one->lastMessage(), c.message);
    if (c.date) one->event([&] { g->Header().FieldByName("Trans_date").setAsInteger(today); });
  }
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 8"), C("1"));
}

TEST_P(SalesReject, ADateInAnotherMonthMovesTheLinesAndTheCredit) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 1, "3"));
  const int id = f->CurrentKey().Trans_id;
  const int moved = IncMonthInt(today, -1);
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Trans_date").setAsInteger(moved);
    f->Header().Post();
  })) << one->lastMessage();
  EXPECT_EQ(money("SELECT Trans_date FROM Trans_b WHERE Trans_type = 8 AND Trans_id = ?", {id}),
            Currency::fromInt(moved));
  EXPECT_EQ(ledgerIn(today), Currency{});
  EXPECT_EQ(ledgerIn(moved), C("30"));
  EXPECT_EQ(credits(today), Currency{});
  EXPECT_EQ(credits(moved), C("240"));
  // The line's delete takes it back from the month it is in now.
  one->event([&] { f->DeleteLine(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(ledgerIn(moved), Currency{});
  EXPECT_EQ(ledgerIn(today), Currency{});
  EXPECT_EQ(stockIn(), C("100"));
}

TEST_P(SalesReject, ALinelessReturnClosedTakesItsExtraCostBack) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20, "5")) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  EXPECT_EQ(paid(), C("5"));
  EXPECT_EQ(credits(), C("5"));
  // Another store's return of that number stays.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Deleted, Posted) VALUES "
             "(2, 8, ?, ?, 1, 0, 0)",
             {id, today});
  one->t->closeForm(*f);
  EXPECT_EQ(paid(), Currency{});
  EXPECT_EQ(credits(), Currency{});
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {id}), C("1"));
  EXPECT_EQ(money("SELECT Store_id FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {id}), C("2"));
}

// A strip charged 3.00 less its share of a 10 % invoice discount plus 15 % VAT on the rest
// is credited that, and the returns of the whole invoice credit exactly its net. A line's
// VAT is credited as its share of the line's VAT rounded once: 400 of invoice 28's 1,000
// strips give back 2/5 of 124.38, 49.752 -> 49.75 (not 400 x a unit's 0.1244 = 49.76), and of
// 2,611.88, 1,044.75; the other 600 what is left, 74.63 and 1,567.13.
TEST_P(SalesReject, AReturnCreditsWhatWasChargedForItsQuantity) {
  seedInvoice27();  // the seeded invoices are part of the starting books
  seedInvoice28();
  struct Step {
    int invoice;
    const char* qty;
    const char *goods, *discount, *vat, *net;
  } steps[] = {
      {27, "1", "3", "0.30", "0.41", "3.11"},  // 0.405 of VAT
      {27, "4", "12", "1.20", "1.62", "12.42"},
      {27, "5", "15", "1.50", "2.02", "15.52"},  // the rest: together 31.05
      {28, "400", "995", "0", "49.75", "1044.75"},
      {28, "600", "1492.50", "0", "74.63", "1567.13"},  // the rest: together 2,611.88
  };
  const Currency before = credits();
  Currency credited;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.invoice) + ": " + s.qty);
    TSalesReject* f = open(*one);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*one, *f, s.invoice)) << one->lastMessage();
    ASSERT_TRUE(line(*one, *f, 1, s.qty)) << one->lastMessage();
    const int id = static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger());
    auto stored = [&](const char* column) {
      return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {id});
    };
    EXPECT_EQ(stored("Items_cost"), C(s.goods));
    EXPECT_EQ(stored("Disc_a"), C(s.discount));
    EXPECT_EQ(stored("TaxAmount"), C(s.vat));
    EXPECT_EQ(stored("Net_cost"), C(s.net));
    credited += C(s.net);
    EXPECT_EQ(credits() - before, credited) << "the customer is credited the return's net";
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
  EXPECT_EQ(credited, C("31.05") + C("2611.88"));
  EXPECT_EQ(paid(27), C("31.05"));
  EXPECT_EQ(paid(28), C("2611.88"));
}

// A return's header is made of the parts it credits, on screen and as stored. Invoice 29:
// 10 pieces at 3.30 with 15 % VAT (33.00 and 4.95) and an extra cost of 2.00: 39.95,
// stored rounded to 40.00 (+0.05). Four pieces credit 4/10 of 38.00, 4.95 and 0.05; the
// other six complete the invoice: what is left, with its extra cost.
TEST_P(SalesReject, AReturnsHeaderAddsUpFromThePartsItCredits) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Disc_a, Disc_b, "
             "TaxAmount, Extra_cost, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
             "(1, 7, 29, ?, 1, 33, 0, 0, 4.95, 2, 40, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
             "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, TaxPercent, TaxAmount, Deleted) "
             "VALUES (1, 7, 29, 1, 'A', 0, 0, 1, 1, ?, 10, 0, 0, 10, 3.3, 0, 15, 0.495, 0)",
             {today});
  booksCheck.Start(*seed);
  struct Parts {
    const char *goods, *vat, *share, *rounding, *net;
  };
  auto expectParts = [&](TSalesReject& f, const Parts& p) {
    const db::Dataset& h = f.Header();
    const std::pair<const char*, const char*> shown[] = {
        {"Items_cost", p.goods}, {"Disc_a", "0.00"},        {"TaxAmount", p.vat}, {"ExtraShare", p.share},
        {"Own_Extra_cost", "0.00"}, {"Rounding", p.rounding}, {"Net_cost", p.net}};
    for (const auto& [field, text] : shown) EXPECT_EQ(h.FieldByName(field).DisplayText(), text) << field;
    const auto r = seed->conn().query("SELECT Items_cost, TaxAmount, Extra_cost, Net_cost FROM Trans_a WHERE "
                                      "Store_id = 1 AND Trans_type = 8 AND Trans_ID = ?",
                                      {h.FieldByName("Trans_ID").AsInteger()});
    ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
    const auto& v = r.rows[0];
    EXPECT_EQ(v[0].AsCurrency(), C(p.goods));
    EXPECT_EQ(Currency::fromDouble(v[1].AsFloat()), C(p.vat));
    EXPECT_EQ(v[2].AsCurrency(), C(p.share));
    EXPECT_EQ(v[3].AsCurrency(), C(p.net));
  };
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 29)) << one->lastMessage();
  ASSERT_TRUE(line(*one, *f, 1, "4")) << one->lastMessage();
  expectParts(*f, {"13.20", "1.98", "0.00", "0.02", "15.20"});
  one->t->closeForm(*f);
  f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 29)) << one->lastMessage();
  ASSERT_TRUE(line(*one, *f, 1, "6")) << one->lastMessage();
  expectParts(*f, {"19.80", "2.97", "2.00", "0.03", "24.80"});
  // The customer has back all the invoice charged him, and the invoice is settled.
  EXPECT_EQ(credits(), C("40"));
  EXPECT_EQ(paid(29), C("40"));
}

// Returns count in the order of their numbers, each crediting what the invoice's charge
// grows by with its quantities: when an earlier return changes, the later ones are
// restated with the customer's ledger and the invoice's paid amount in the same save, so
// every return holds its share and the whole invoice back credits exactly its net.
TEST_P(SalesReject, AnEarlierReturnChangedRestatesTheLaterOnes) {
  seedInvoice27();
  const Currency before = credits();
  std::vector<int> ids;
  struct Step {
    const char* name;
    int which;        // -1: a new return; else the return made at that step
    const char* qty;  // nullptr: that return's line deleted
    std::vector<const char*> nets, vats;  // of the returns made so far, in their order
  } steps[] = {
      // One strip's share: 3.105 of 31.05, VAT 0.405 of 4.05.
      {"one strip", -1, "1", {"3.11"}, {"0.41"}},
      {"three more", -1, "3", {"3.11", "9.31"}, {"0.41", "1.21"}},
      // The first raised to two: the three after it now count from 6.21 to 15.53.
      {"the first raised to two", 0, "2", {"6.21", "9.32"}, {"0.81", "1.22"}},
      {"the rest completes the invoice", -1, "5", {"6.21", "9.32", "15.52"}, {"0.81", "1.22", "2.02"}},
      {"the first's line deleted", 0, nullptr, {"0", "9.32", "15.52"}, {"0", "1.22", "2.02"}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    TSalesReject* f = open(*one);
    ASSERT_NE(f, nullptr);
    if (st.which < 0) {
      ASSERT_TRUE(header(*one, *f, 27)) << one->lastMessage();
      ASSERT_TRUE(line(*one, *f, 1, st.qty)) << one->lastMessage();
      ids.push_back(static_cast<int>(f->Header().FieldByName("Trans_ID").AsInteger()));
    } else {
      ASSERT_TRUE(one->event([&] { f->GotoKey({1, 8, ids[static_cast<std::size_t>(st.which)]}); }));
      ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
      if (st.qty) {
        ASSERT_TRUE(type(*one, *f, st.qty, "0", one->t->messages().size())) << one->lastMessage();
      } else {
        one->event([&] { f->DeleteLine(); });
        one->t->answerLast(ui::mrYes);
      }
    }
    ASSERT_TRUE(one->event([&] { f->Close(); }));
    ASSERT_EQ(ids.size(), st.nets.size());
    Currency sum;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE("return " + std::to_string(i + 1));
      auto stored = [&](const char* column) {
        return money(std::string("SELECT ") + column + " FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {ids[i]});
      };
      EXPECT_EQ(stored("Net_cost"), C(st.nets[i]));
      EXPECT_EQ(stored("TaxAmount"), C(st.vats[i]));
      sum += C(st.nets[i]);
    }
    EXPECT_EQ(credits() - before, sum);
    EXPECT_EQ(paid(27), sum);
    booksCheck.Expect();
  }
}

TEST_P(SalesReject, TheFillReturnsTheWholeInvoiceInOneUnit) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 21));
  const std::size_t shown = one->t->messages().size();
  one->event([&] { f->FillRejectedBill(); });
  // The lines are kept; the whole invoice returned credits its whole net, its header
  // discount taken off, so there is no difference to adjust.
  EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
  EXPECT_EQ(f->Lines().RecordCount(), 2);
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("400"));
  EXPECT_EQ(f->Header().FieldByName("Disc_a").AsCurrency(), C("30"));
  EXPECT_EQ(returned(1, 21), C("50"));
  EXPECT_EQ(returned(2, 21), C("4"));
  EXPECT_EQ(stockIn(), C("154"));
  EXPECT_EQ(paid(21), C("400"));

  // A fill that meets a partly returned line keeps none of its lines.
  ASSERT_TRUE(one->event([&] { f->AddReturn(); }));
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 2, "1"));
  TSalesReject* g = f;
  ASSERT_TRUE(one->event([&] { g->AddReturn(); }));
  ASSERT_TRUE(header(*one, *g, 20));
  const std::string before = tables();
  one->event([&] { g->FillRejectedBill(); });
  EXPECT_EQ(one->lastMessage(), "Returned quantity greater than selled quantity.");
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(g->Lines().RecordCount(), 0);
}

// The whole invoice returned credits its extra cost too, so a fill of an invoice with an extra
// cost ends with nothing to adjust and says nothing of a difference: 400 + 12 = 412 credited.
TEST_P(SalesReject, TheFillOfAnInvoiceWithAnExtraCostHasNothingToAdjust) {
  seed->exec("UPDATE Trans_a SET Extra_cost = 12, Net_cost = 412 WHERE Trans_type = 7 AND Trans_ID = 21");
  booksCheck.Start(*seed);
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 21));
  const std::size_t shown = one->t->messages().size();
  one->event([&] { f->FillRejectedBill(); });
  EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
  EXPECT_EQ(f->Lines().RecordCount(), 2);
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("412"));
  EXPECT_EQ(paid(21), C("412"));
}

TEST_P(SalesReject, AnotherStoresInvoiceIsReturnedUnderThatStore) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 22)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 2);
  ASSERT_TRUE(line(*one, *f, 1, "2")) << one->lastMessage();
  ASSERT_TRUE(line(*one, *f, 2, "1")) << one->lastMessage();
  EXPECT_EQ(f->CurrentKey().Store_id, 2);
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("170"));
  EXPECT_EQ(stockIn(2), C("121"));
  EXPECT_EQ(stockIn(1), C("100"));
  EXPECT_EQ(ledgerIn(today, 2), C("21"));
  EXPECT_EQ(paid(22), C("170"));
  EXPECT_EQ(credits(), C("170"));
  // A line delete and the cancel act on that return too.
  one->event([&] { f->DeleteLine(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(stockIn(2), C("120"));
  EXPECT_EQ(paid(22), C("160"));
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(money("SELECT Deleted FROM Trans_a WHERE Store_id = 2 AND Trans_type = 8"), C("1"));
  EXPECT_EQ(stockIn(2), C("100"));
  EXPECT_EQ(returned(1, 22), Currency{});
  EXPECT_EQ(paid(22), Currency{});
  EXPECT_EQ(credits(), Currency{});
}

TEST_P(SalesReject, NoCustomerNoLedgerAndGoodsSoldAgainStayReturned) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 23));
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), -1);
  ASSERT_TRUE(line(*one, *f, 1, "3"));
  EXPECT_EQ(paid(23), C("240"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM Cust_ledger"), Currency{});
  // The returned boxes were sold again with all else the store held, 76 pieces on a sales
  // invoice: the line cannot be deleted.
  TSalesInvoice* again = one->open<TSalesInvoice>(true);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(one->event([&] {
    if (!again->Header().IsEditing()) again->Header().Edit();
    again->Header().FieldByName("Cust_id").setAsInteger(1);
    again->Header().Post();
  }));
  ASSERT_TRUE(one->addLine(*again, "A", "76", "10")) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A"), (stocktest::StockRow{C("130"), C("130"), C("0")}));
  booksCheck.Expect();
  const std::string before = tables();
  one->event([&] { f->DeleteLine(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(),
            "What this return brought back of item (A - Aspirin) went into its stock in the store, which now holds 0 "
            "Piece: it has been sold or moved since, so the return cannot give it back.");
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  // That sale's line deleted gives them back to stock; the return is cancelled, and still
  // nothing reaches a ledger.
  one->event([&] { again->DeleteLine(); });
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A"), (stocktest::StockRow{C("130"), C("54"), C("0")}));
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(paid(23), Currency{});
  EXPECT_EQ(returned(1, 23), Currency{});
  EXPECT_EQ(money("SELECT COUNT(*) FROM Cust_ledger WHERE Cust_id <> 1"), Currency{}) << "only the sale's customer's";
  EXPECT_EQ(seed->row(1, "A"), (stocktest::StockRow{C("100"), C("54"), C("0")}));
  booksCheck.Expect();
}

// Goods a return brought back and sold again on a later invoice cannot go out again by the
// return's cancel nor by its line's delete: each is refused in the line's words, naming the
// batch they came back to and the 0 it holds, though the store holds 46 pieces of A without a
// batch, and nothing of it stays. Once the later invoice is cancelled, the return's cancel
// goes through. Batch 7 of A (expiring
// 2027-12-31) holds 5 pieces, batch 8 (expiring 2027-11-30) 5; P, a pair of 2 A, sells at 25.
//   a plain line: 5 pieces of batch 7 sold (5 out); 2 returned into batch 7 (7 in); 2 of
//     batch 7 sold again (7 out): batch 7 holds 0.
//   a kit's part: 2 pairs sold take 4 A of batch 8, the first to expire (batch 7 is empty by
//     then); 1 pair returned brings 2 A back into batch 8 (7 in, 4 out); 2 pairs sold again
//     take its 3 and 1 piece without a batch (100 in, 55 out): batch 8 holds 0.
TEST_P(SalesReject, ACancelOfGoodsSoldAgainNamesTheBatchTheyCameBackTo) {
  seed->item("P", "Pair", true, "زوج");
  seed->unit("P", 1, "1", "0", "25");
  seed->part("P", "A", "2");
  seed->stockRow(1, "A", 7, 20271231, "5", "0");
  seed->stockRow(1, "A", 8, 20271130, "5", "0");
  one->settings->UseExpireDate = true;
  const auto sell = [&](const char* item, const char* qty, const char* price, int batch) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f) return 0;
    one->event([&] {
      if (!f->Header().IsEditing()) f->Header().Edit();
      f->Header().FieldByName("Cust_id").setAsInteger(1);
      f->Header().Post();
    });
    const bool sold = one->addLine(*f, item, qty, price, batch);
    const int id = sold ? f->CurrentKey().Trans_id : 0;
    one->event([&] { f->Close(); });
    return id;
  };
  const auto cancelSale = [&](int id) {
    TSalesInvoice* f = one->open<TSalesInvoice>(true);
    if (!f) return false;
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      ASSERT_TRUE(f->GotoKey({1, 7, id}));
    });
    one->t->click(*f, "btnDel_db1");
    one->t->answerLast(ui::mrYes);
    one->event([&] { f->Close(); });
    return money("SELECT Deleted FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {id}) == C("1");
  };
  using Row = stocktest::StockRow;
  struct Case {
    const char* name;
    const char* item;
    const char* sold;
    const char* returned;
    const char* soldAgainQty;
    const char* price;
    int batch;  // typed on the line (0: none)
    int backTo, backExp;
    Row soldAgain, undatedSoldAgain, afterResaleCancelled, afterReturnCancelled;
    const char* english;
    const char* arabic;
  } cases[] = {
      {"a plain line", "A", "5", "2", "2", "10", 7, 7, 20271231, {C("7"), C("7"), C("0")}, {C("100"), C("54"), C("0")},
       {C("7"), C("5"), C("0")}, {C("5"), C("5"), C("0")},
       "What this return brought back of item (A - Aspirin) went into its batch 7 (expiring 31-12-2027), which now "
       "holds 0 Piece: it has been sold or moved since, so the return cannot give it back.",
       "ما أعاده هذا المرتجع من الصنف (A - صنف A) دخل تشغيلته 7 (تنتهي صلاحيتها 2027-12-31)، وفيها الآن 0 حبة: بيع "
       "أو نُقل منها بعد ذلك، فلا يمكن للمرتجع أن يعيده."},
      {"a kit's part", "P", "2", "1", "2", "25", 0, 8, 20271130, {C("7"), C("7"), C("0")}, {C("100"), C("55"), C("0")},
       {C("7"), C("4"), C("0")}, {C("5"), C("4"), C("0")},
       "The parts this return brought back of item (A - Aspirin) went into its batch 8 (expiring 30-11-2027), which "
       "now holds 0 Piece: they have been sold or moved since, so the return cannot give them back.",
       "المكونات التي أعادها هذا المرتجع من الصنف (A - صنف A) دخلت تشغيلته 8 (تنتهي صلاحيتها 2027-11-30)، وفيها "
       "الآن 0 حبة: بيعت أو نُقلت منها بعد ذلك، فلا يمكن للمرتجع أن يعيدها."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int invoice = sell(c.item, c.sold, c.price, c.batch);
    ASSERT_GT(invoice, 0) << one->lastMessage();
    TSalesReject* f = open(*one);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*one, *f, invoice)) << one->lastMessage();
    ASSERT_TRUE(line(*one, *f, 1, c.returned)) << one->lastMessage();
    const int back = f->CurrentKey().Trans_id;
    booksCheck.Expect();
    const int again = sell(c.item, c.soldAgainQty, c.price, c.batch);
    ASSERT_GT(again, 0) << one->lastMessage();
    EXPECT_EQ(seed->row(1, "A", c.backTo, c.backExp), c.soldAgain);
    EXPECT_EQ(seed->row(1, "A", 0, 0), c.undatedSoldAgain);
    booksCheck.Expect();
    // The return's cancel and its line's delete (Ctrl+Del, the lines toolbar's Delete) are
    // refused in the same words, the line's own, and nothing changes.
    const struct Way {
      const char* name;
      std::function<void()> press;
    } ways[] = {
        {"cancel", [&] { one->event([&] { f->DeleteDocument(); }); }},
        {"Ctrl+Del", [&] { one->t->key(*f, "G", "Delete", false, true); }},
        {"Delete line", [&] { one->t->click(*f, "btnDel_db2"); }},
    };
    const std::string before = tables();
    for (const Way& way : ways)
      for (const bool arabic : {false, true}) {
        SCOPED_TRACE(std::string(way.name) + (arabic ? ", Arabic" : ", English"));
        one->module->RTL = arabic;
        one->t->session().setRtl(arabic);
        one->t->clearMessages();
        ASSERT_EQ(f->Lines().FieldByName("Item_id").AsString(), c.item);
        way.press();
        // The toolbar and the cancel ask first ("This record will be deleted"): Yes.
        if (const auto asked = one->t->openDialogs(); !asked.empty() && asked.back().kind == "confirm") {
          one->t->answerLast(ui::mrYes);
        }
        EXPECT_EQ(one->lastMessage(), arabic ? c.arabic : c.english);
        EXPECT_EQ(tables(), before);
        while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
      }
    one->module->RTL = false;
    one->t->session().setRtl(false);
    one->event([&] { f->Close(); });
    booksCheck.Expect();
    // The goods sold again given back to the batch, the return is cancelled.
    ASSERT_TRUE(cancelSale(again)) << one->lastMessage();
    EXPECT_EQ(seed->row(1, "A", c.backTo, c.backExp), c.afterResaleCancelled);
    EXPECT_EQ(seed->row(1, "A", 0, 0), (Row{C("100"), C("54"), C("0")}));
    booksCheck.Expect();
    f = open(*one);
    ASSERT_NE(f, nullptr);
    one->event([&] {
      if (f->Header().IsEditing()) f->Header().Cancel();
      ASSERT_TRUE(f->GotoKey({1, 8, back}));
    });
    one->event([&] { f->DeleteDocument(); });
    one->t->answerLast(ui::mrYes);
    EXPECT_EQ(money("SELECT Deleted FROM Trans_a WHERE Trans_type = 8 AND Trans_ID = ?", {back}), C("1"))
        << one->lastMessage();
    EXPECT_EQ(seed->row(1, "A", c.backTo, c.backExp), c.afterReturnCancelled);
    EXPECT_EQ(returned(1, invoice), Currency{});
    one->event([&] { f->Close(); });
    booksCheck.Expect();
  }
}

TEST_P(SalesReject, AddNeedsLinesAndTheInvoiceIsFixedOnceLinesExist) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  const int id = f->CurrentKey().Trans_id;
  // Add on a return without lines stays on it.
  ASSERT_TRUE(one->event([&] { f->AddReturn(); }));
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->CurrentKey().Trans_id, id);
  // Without lines the invoice may still change; with a line, typing or the picker does nothing.
  ASSERT_TRUE(one->event([&] { f->CheckTypedInvoice(22); }));
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 2);
  ASSERT_TRUE(one->event([&] { f->CheckTypedInvoice(20); }));
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 2, "1"));
  ASSERT_TRUE(one->event([&] {
    f->CheckTypedInvoice(22);
    f->ClearInvoice();
    f->GetCustInvoiceData();
  }));
  EXPECT_FALSE(f->Header().IsEditing());
  EXPECT_EQ(f->Header().FieldByName("Sales_Trans_ID").AsInteger(), 20);
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 1);
  for (ui::Form* x : one->t->session().forms())
    EXPECT_FALSE(dynamic_cast<TUniFormCustInvoice*>(x) && !x->closed()) << "the invoice picker opened";
  // A go-to by a customer code that names no customer finds no return.
  one->t->clearMessages();
  one->event([&] { f->AskGotoParty(false); });
  ui::Form* ask = nullptr;
  for (ui::Form* x : one->t->session().forms())
    if (x->name() == "UniFormAskFor" && !x->closed()) ask = x;
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(one->t->setText(*ask, "F1", "ZZ9").ok());
  ASSERT_TRUE(one->t->click(*ask, "btnOk").ok());
  EXPECT_EQ(one->lastMessage(), "Specified voucher not found.");
  // Add from a return with lines starts a new one.
  ASSERT_TRUE(one->event([&] { f->AddReturn(); }));
  EXPECT_EQ(f->Header().State(), db::DatasetState::Insert);
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), -1);
}

TEST_P(SalesReject, TwoSessionsReturningTheLastBoxAtOnceReturnItOnce) {
  TSalesReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*one, *f, 20));
  ASSERT_TRUE(line(*one, *f, 1, "4"));
  two = std::make_unique<DocSession>(*database);
  TSalesReject* g = open(*two);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(header(*two, *g, 20));
  // Each session has the last box picked and typed, not yet saved.
  auto ready = [&](DocSession& s, TSalesReject& r) {
    ASSERT_TRUE(s.t->event(r, "G", "gridinsert", R"({"append":true})").ok());
    ASSERT_TRUE(pick(s, 1));
    const int row = r.Lines().RecNo() - 1;
    s.t->event(r, "G", "gridedit", "{\"row\":" + std::to_string(row) + R"(,"field":"Qty","value":"1"})");
    ASSERT_TRUE(r.Lines().IsEditing());
  };
  ready(*one, *f);
  ready(*two, *g);
  std::latch start(2);
  std::atomic<int> saved{0};
  auto save = [&](DocSession& s, TSalesReject& r) {
    start.arrive_and_wait();
    s.t->event(r, "G", "gridpost");
    if (!r.Lines().IsEditing()) ++saved;
  };
  std::thread ta(save, std::ref(*one), std::ref(*f)), tb(save, std::ref(*two), std::ref(*g));
  ta.join();
  tb.join();
  EXPECT_EQ(saved.load(), 1) << one->lastMessage() << "\n" << two->lastMessage();
  EXPECT_EQ(returned(), C("50"));
  EXPECT_EQ(stockIn(), C("150"));
  EXPECT_EQ(money("SELECT SUM(Qty_in) FROM Trans_b WHERE Trans_type = 8"), C("50"));
}

TEST_P(SalesReject, ALiveReturnLocksItsInvoiceSoItsReceiptNeverTakesTheReturn) {
  const std::string locked = "Some payments or some items has been rejected. Can't delete or edit .";
  auto cash = [&] { return money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cash_ledger"); };
  struct Case {
    const char* name;
    int row;            // the sold line returned (1 box), 0: none
    const char* extra;  // the return's extra cost
    const char* net;    // what the return adds to the invoice's Amount and credits the customer
  };
  for (const Case& c : {Case{"a returned line that is not the invoice's current line", 1, nullptr, "10"},
                        Case{"a lineless return with an extra cost", 0, "5", "5"}}) {
    SCOPED_TRACE(c.name);
    // A new invoice of customer 1: 3 and 2 pieces at 10, 20 of its 50 paid by its receipt.
    TSalesInvoice* inv = one->open<TSalesInvoice>(true);
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(one->event([&] {
      inv->Header().FieldByName("Cust_id").setAsInteger(1);
      inv->Header().Post();
    })) << one->lastMessage();
    ASSERT_TRUE(one->addLine(*inv, "A", "3", "10")) << one->lastMessage();
    ASSERT_TRUE(one->addLine(*inv, "A", "2", "10")) << one->lastMessage();
    const TDocumentKey key = inv->CurrentKey();
    ASSERT_TRUE(one->event([&] {
      inv->Header().Edit();
      inv->Header().FieldByName("Amount").setAsCurrency(C("20"));
      inv->Header().Post();
    })) << one->lastMessage();
    auto receipt = [&] {
      return money("SELECT Credits FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7 AND Source_id = ?",
                   {key.Trans_id});
    };
    ASSERT_EQ(receipt(), C("20"));
    const Currency cashPaid = cash(), custCredits = credits();

    TSalesReject* f = open(*one);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*one, *f, key.Trans_id, c.extra)) << one->lastMessage();
    if (c.row) {
      ASSERT_TRUE(line(*one, *f, c.row, "1")) << one->lastMessage();
    }
    EXPECT_EQ(paid(key.Trans_id), C("20") + C(c.net));
    EXPECT_EQ(credits(), custCredits + C(c.net));

    // The invoice as stored now, on its last line (not returned): its header is refused.
    auto saveHeader = [&] {
      return one->event([&] {
        inv->ReopenList(key);
        inv->Lines().Last();
        inv->Header().Edit();
        inv->Header().FieldByName("Remarks").setAsString("checked");
        inv->Header().Post();
      });
    };
    one->t->clearMessages();
    EXPECT_FALSE(saveHeader());
    EXPECT_EQ(one->lastMessage(), locked);
    EXPECT_FALSE(one->addLine(*inv, "A", "1", "10")) << "a new line re-saves the header too";
    EXPECT_EQ(receipt(), C("20"));
    EXPECT_EQ(cash(), cashPaid);
    EXPECT_EQ(credits(), custCredits + C(c.net));
    EXPECT_EQ(paid(key.Trans_id), C("20") + C(c.net));

    // Once the return is gone the invoice opens again, with its receipt as it was.
    if (c.row) {
      one->event([&] { f->DeleteLine(); });
      one->t->answerLast(ui::mrYes);
    }
    one->t->closeForm(*f);
    EXPECT_EQ(paid(key.Trans_id), C("20"));
    one->t->clearMessages();
    EXPECT_TRUE(saveHeader()) << one->lastMessage();
    EXPECT_EQ(receipt(), C("20"));
    EXPECT_EQ(cash(), cashPaid);
    EXPECT_EQ(credits(), custCredits);
    one->t->closeForm(*inv);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesReject, testing::Values(db::Kind::Sqlite, db::Kind::Postgres), EngineName);

}  // namespace
}  // namespace docstest
