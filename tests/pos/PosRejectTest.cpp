// The return of a point-of-sale sale headless on both engines: the refund out of the
// terminal's box and the sold invoice's amounts, the returnable quantity per sold line, the
// goods back per batch at their base quantity, refusals that leave every table as it was,
// the cancel of a whole return, and two sessions returning one sold line at once.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

#include "DocumentSession.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/InvoicePickers.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/QueryPlans.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "pos/PosInvoice.h"
#include "pos/PosLedgerCalls.h"
#include "pos/PosReject.h"

namespace docstest {
namespace {

class PosRejectTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    today = TodayIntDate();
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "6", "15");
    seed->unit("A", 2, "10", "60", "25");
    // Sold: 5 pieces at 15 and one box of 10 at 25, all of what the batch held; paid 100 cash.
    seed->stockRow(1, "A", 0, 0, "15", "15");
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
               "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 1, ?, 100, 100, 100, 0, 0, 0, 0)",
               {today});
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
               "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
               "(1, 7, 1, 1, 1, 'A', 0, ?, 0, 1, 1, 5, 0, 5, 16, 1), (1, 7, 1, 1, 2, 'A', 0, ?, 0, 2, 10, 1, 0, 10, 25, 0)",
               {today, today});
    one = session();
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
    two.reset();
    one.reset();
    seed.reset();
    database.reset();
  }

  std::unique_ptr<DocSession> session() {
    auto s = std::make_unique<DocSession>(*database);
    s->settings->POSNo = 1;
    return s;
  }
  // Puts cash into the terminal's box.
  void cash(const char* amount) {
    booksCheck.ByHand(
        [&] { one->t->run([&] { ASSERT_TRUE(POSUpdateCashLedgerAt(today, POSCriterionOf(1), C(amount), Currency{})); }); });
  }
  TPOSReject* open(DocSession& s, int sold = 1) {
    TPOSReject* f = nullptr;
    s.t->run([&] {
      ShowPOSReject(sold, sold ? 1 : 0, sold ? 1 : 0);
      f = OpenDocumentScreen<TPOSReject>();
    });
    return f;
  }
  // A new line returning qty (in the sold line's unit) of sold line row; true when saved.
  bool returnLine(TPOSReject& f, int row, const char* qty, DocSession* s = nullptr) {
    DocSession& d = s ? *s : *one;
    const std::size_t shown = d.t->messages().size();
    d.event([&] {
      f.Lines().Append();
      f.TakeSoldLine(row);
      f.Lines().FieldByName("Qty").setAsCurrency(C(qty));
      f.Lines().Post();
    });
    return d.t->messages().size() == shown && !f.Lines().IsEditing();
  }
  // Changes the quantity of the current line; true when saved.
  bool changeLine(TPOSReject& f, const char* qty) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f.Lines().Edit();
      f.Lines().FieldByName("Qty").setAsCurrency(C(qty));
      f.Lines().Post();
    });
    if (f.Lines().IsEditing()) one->event([&] { f.Lines().Cancel(); });
    return one->t->messages().size() == shown;
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency sold(const char* column) {
    return money(std::string("SELECT ") + column + " FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1");
  }
  Currency soldQtyIn(int row) {
    return money("SELECT Qty_in FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = 1 AND Row_id = ?", {row});
  }
  Currency refund() {
    return money("SELECT COALESCE(SUM(Debits), 0) FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8 AND "
                 "Deleted = 0");
  }
  Currency box() {
    return money("SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM POS_Cash_ledger WHERE POS_id = 1");
  }
  Currency stockIn() { return seed->row(1, "A")->in; }
  Currency ledgerIn() {
    return money("SELECT COALESCE(SUM(Qty_in), 0) FROM Items_ledger WHERE Store_id = 1 AND Item_id = 'A'");
  }
  // Every table a return writes, as text.
  std::string tables() {
    std::string out = seed->everything();
    for (const char* sql :
         {"SELECT Trans_type, Trans_id, Amount_Cash, AmountRejected, Net_cost, Deleted, V_Cash_Id FROM Trans_pos_a "
          "ORDER BY Trans_type, Trans_id",
          "SELECT Trans_type, Trans_id, Row_id, Qty, Qty_in, Deleted FROM Trans_pos_b ORDER BY Trans_type, Trans_id, Row_id",
          "SELECT Trans_type, Trans_id, Debits, Credits, Deleted FROM POS_Vouchers ORDER BY Trans_type, Trans_id",
          "SELECT Year_id, Month_id, Trans_debits, Trans_credits FROM POS_Cash_ledger ORDER BY Year_id, Month_id"}) {
      const auto r = seed->conn().query(sql);
      for (const auto& row : r.rows) {
        for (const auto& v : row) out += v.AsString() + "|";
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

using Refund = PosRejectTest;

TEST_P(Refund, TheNetLeavesTheBoxAndTheSoldInvoiceAndFollowsAnEdit) {
  cash("100");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  // Two of the pieces sold at 16 less 1: a net of 30.
  ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
  EXPECT_EQ(sold("Amount_Cash"), C("70"));
  EXPECT_EQ(sold("AmountRejected"), C("30"));
  EXPECT_EQ(refund(), C("30"));
  EXPECT_EQ(box(), C("70"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 8"), C("30"));
  // Raised to three: 45.
  ASSERT_TRUE(changeLine(*f, "3")) << one->lastMessage();
  EXPECT_EQ(sold("Amount_Cash"), C("55"));
  EXPECT_EQ(sold("AmountRejected"), C("45"));
  EXPECT_EQ(refund(), C("45"));
  EXPECT_EQ(box(), C("55"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 1"), C("1"));
  // The goods are back in their batch and ledger; the item's cost is untouched.
  EXPECT_EQ(stockIn(), C("18"));
  EXPECT_EQ(ledgerIn(), C("3"));
  EXPECT_EQ(soldQtyIn(1), C("3"));
  EXPECT_EQ(seed->unitCost("A", 1), C("6"));
}

// A line saved with Enter past its quantity starts the next one, which nobody has typed
// into: Save line drops it instead of refusing it as a line that names no sold line, and
// the saved line, the refund and the box stay as they were.
TEST_P(Refund, SaveLineDropsTheUntouchedLineThatEnterStarted) {
  cash("100");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ui::testing::TestSession& t = *one->t;
  ASSERT_TRUE(one->event([&] {
    f->Lines().Append();
    f->TakeSoldLine(1);
  }));
  const std::string row = std::to_string(f->Lines().RecNo() - 1);
  ASSERT_TRUE(t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Qty","value":"2","next":1})").ok());
  ASSERT_TRUE(t.messages().empty()) << one->lastMessage();
  ASSERT_EQ(f->Lines().State(), db::DatasetState::Insert) << "Enter started the next line";
  ASSERT_EQ(refund(), C("30"));
  const std::string before = tables();
  ASSERT_TRUE(t.click(*f, "btnSave_db2").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  EXPECT_EQ(f->Lines().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(refund(), C("30"));
  EXPECT_EQ(box(), C("70"));
}

// However many returns the terminal's other sales have, a return's refund share reads the
// returns of its own sale alone (PostgreSQL counts the rows each step touched; SQLite must
// search by the sale's number, not walk the store's returns).
TEST_P(Refund, ASalesReturnsAreReadAloneOverALongHistory) {
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) " + series +
             "SELECT 1, 1, 7, 100 + i, ?, 0, 0, 0, 0, 0, 0, 0 FROM n",
             {today});
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted, Rej_Store_id, Rej_Trans_type, "
             "Rej_Cashier_id, Rej_Trans_id) " + series +
             "SELECT 1, 1, 8, 1000 + i, ?, 0, 0, 0, 0, 0, 0, 0, 1, 7, 1, 100 + i FROM n",
             {today});
  // Their refund vouchers (of nothing: the sales were not paid).
  seed->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Source_type, Pay_mode, Source_id, "
             "Debits, Credits, Store_id, Cashier_id, Deleted) " + series + "SELECT 1, 1, i, ?, 8, 0, 1000 + i, 0, 0, 1, "
             "1, 0 FROM n",
             {today});
  cash("100");
  TPOSReject* f = nullptr;
  const auto reads = scratch::ReadsOf("Trans_pos_a", [&] {
    f = open(*one);
    ASSERT_NE(f, nullptr);
    // Two of the pieces sold at 16 less 1: 30.00 back.
    ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
  });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(refund(), C("30"));
  EXPECT_EQ(box(), C("70"));
  // Each read of `table` whose statement matches `which` is a bounded read of it; with
  // `search`, SQLite's plan searches by it. Answers how many there were.
  auto bounded = [&](const auto& reads, const char* which, const char* table, const char* search) {
    const std::regex matching(which);
    int checked = 0;
    for (const auto& [sql, p] : reads) {
      if (!std::regex_search(db::AsciiLower(sql), matching)) continue;
      SCOPED_TRACE(sql);
      ++checked;
      const std::string plan = db::AsciiLower(scratch::QueryPlan(seed->conn(), sql, p));
      EXPECT_EQ(scratch::PlanFault(GetParam(), plan, table, 15), "") << plan;
      if (search && GetParam() == db::Kind::Sqlite) {
        EXPECT_NE(plan.find(search), std::string::npos) << plan;
      }
    }
    return checked;
  };
  EXPECT_GE(bounded(reads, R"(rej_trans_id\s*=\s*\?)", "Trans_pos_a", "rej_trans_id="), 1) << "the return's refund share";
  // What the return's own vouchers paid is read through their key and their source: the
  // box of 25 more, 55.00 back.
  const auto vouchers = scratch::ReadsOf("POS_Vouchers", [&] { ASSERT_TRUE(returnLine(*f, 2, "1")) << one->lastMessage(); });
  EXPECT_EQ(refund(), C("55"));
  EXPECT_GE(bounded(vouchers, R"(source_id\s*=\s*\?)", "POS_Vouchers", nullptr), 1) << "the return's refund vouchers";
}

TEST_P(Refund, TheBoxMustPayWhatALineAddsAndARefusalWritesNothing) {
  cash("50");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  // A box of 25 and three pieces at 15 (70) is more than the box holds.
  const std::string before = tables();
  EXPECT_FALSE(returnLine(*f, 1, "4"));
  EXPECT_EQ(one->lastMessage(), "Cash becomes negative amount. Can't continue this process.");
  EXPECT_EQ(tables(), before);
  one->event([&] { f->Lines().Cancel(); });
  // 30 is paid (20 left); a second line of 15 is still payable.
  ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
  EXPECT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
  EXPECT_EQ(refund(), C("45"));
  EXPECT_EQ(box(), C("5"));
  // The box of 25 is not.
  EXPECT_FALSE(returnLine(*f, 2, "1"));
  EXPECT_EQ(one->lastMessage(), "Cash becomes negative amount. Can't continue this process.");
}

// The returns of one sale count in the order of their numbers: an earlier return raised
// restates the later one in the same save, its refund voucher and the till's box with it,
// so the refunds together are exactly what the sale took.
TEST_P(Refund, AnEarlierReturnRaisedRestatesTheLaterRefund) {
  cash("100");
  // Sale 2: 3 pieces at 3.3333, 10.00 paid in cash.
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 2, ?, 10, 10, 10, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
             "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
             "(1, 7, 2, 1, 1, 'A', 0, ?, 0, 1, 1, 3, 0, 3, 3.3333, 0)",
             {today});
  auto saleTwo = [&](const char* column) {
    return money(std::string("SELECT ") + column + " FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 2");
  };
  auto refundOf = [&](int id) {
    return money("SELECT Debits FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8 AND Source_id = ? AND "
                 "Deleted = 0",
                 {id});
  };
  TPOSReject* f = open(*one, 2);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
  const int first = f->CurrentKey().Trans_id;
  f = open(*one, 2);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
  const int second = f->CurrentKey().Trans_id;
  ASSERT_NE(first, second);
  EXPECT_EQ(refundOf(first), C("3.33"));
  EXPECT_EQ(refundOf(second), C("3.34"));
  EXPECT_EQ(box(), C("93.33"));
  // The first raised to two pieces: 6.67, and the second is now the third piece, 3.33.
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 8, first}); }));
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  ASSERT_TRUE(changeLine(*f, "2")) << one->lastMessage();
  EXPECT_EQ(refundOf(first), C("6.67"));
  EXPECT_EQ(refundOf(second), C("3.33"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 8 AND Trans_id = ?", {second}), C("3.33"));
  EXPECT_EQ(saleTwo("AmountRejected"), C("10"));
  EXPECT_EQ(saleTwo("Amount_Cash"), Currency{});
  EXPECT_EQ(box(), C("90"));
}

// A till return's header is made of the parts it refunds, on screen and as stored. Sale 3:
// 5 pieces at 2.53 (12.65) with 15 % VAT, 0.65 off: VAT 15 % of 12.00 = 1.80, 13.80 rounded
// to 14.00 (+0.20). Three pieces give back 3/5 of 14.00, 0.65, 1.80 and 0.20; the other two
// what is left of each.
TEST_P(Refund, AReturnsHeaderAddsUpFromThePartsItRefunds) {
  cash("100");
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Disc_a, "
             "Disc_b, Extra_cost, TaxAmount, Net_cost, Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) "
             "VALUES (1, 1, 7, 3, ?, 12.65, 0.65, 0, 0, 1.8, 14, 14, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
             "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a, TaxPercent, TaxAmount) "
             "VALUES (1, 7, 3, 1, 1, 'A', 0, ?, 0, 1, 1, 5, 0, 5, 2.53, 0, 15, 0.36)",
             {today});
  struct Parts {
    const char *goods, *discount, *vat, *own, *rounding, *net;
  };
  auto expectParts = [&](TPOSReject& f, const Parts& p) {
    const db::Dataset& h = f.Header();
    const std::pair<const char*, const char*> shown[] = {
        {"Items_cost", p.goods},   {"Disc_a", p.discount},    {"TaxAmount", p.vat}, {"ExtraShare", "0.00"},
        {"Own_Extra_cost", p.own}, {"Rounding", p.rounding}, {"Net_cost", p.net}};
    for (const auto& [field, text] : shown) EXPECT_EQ(h.FieldByName(field).DisplayText(), text) << field;
    const auto r = seed->conn().query("SELECT Items_cost, Disc_a, TaxAmount, Extra_cost, Net_cost FROM Trans_pos_a "
                                      "WHERE Trans_type = 8 AND Trans_id = ?",
                                      {h.FieldByName("Trans_id").AsInteger()});
    ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
    const auto& v = r.rows[0];
    EXPECT_EQ(v[0].AsCurrency(), C(p.goods));
    EXPECT_EQ(v[1].AsCurrency(), C(p.discount));
    EXPECT_EQ(Currency::fromDouble(v[2].AsFloat()), C(p.vat));
    EXPECT_EQ(v[3].AsCurrency(), C(p.own));
    EXPECT_EQ(v[4].AsCurrency(), C(p.net));
  };
  TPOSReject* f = open(*one, 3);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "3")) << one->lastMessage();
  expectParts(*f, {"7.59", "0.39", "1.08", "0.00", "0.12", "8.40"});
  EXPECT_EQ(box(), C("91.60"));
  // An extra cost typed on the return comes on top at once, and is refunded once saved.
  ASSERT_TRUE(one->t->setText(*f, "xExtra_cost", "1.5").ok()) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Net_cost").DisplayText(), "9.90");
  ASSERT_TRUE(one->event([&] { f->Header().Post(); })) << one->lastMessage();
  expectParts(*f, {"7.59", "0.39", "1.08", "1.50", "0.12", "9.90"});
  EXPECT_EQ(box(), C("90.10"));
  f = open(*one, 3);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
  expectParts(*f, {"5.06", "0.26", "0.72", "0.00", "0.08", "5.60"});
  // The sale's 14.00 is all back, with the first return's own 1.50 on top.
  EXPECT_EQ(money("SELECT AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 3"), C("15.50"));
  EXPECT_EQ(box(), C("84.50"));
}

using Quantities = PosRejectTest;

TEST_P(Quantities, NoMoreThanSoldPerSoldLineAndBoxesAtTheirBaseQuantity) {
  cash("1000");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "3")) << one->lastMessage();
  EXPECT_FALSE(returnLine(*f, 1, "3"));
  EXPECT_EQ(one->lastMessage(), "Returned quantity greater than selled quantity.");
  one->event([&] { f->Lines().Cancel(); });
  EXPECT_EQ(soldQtyIn(1), C("3"));
  one->event([&] { f->Lines().First(); });
  EXPECT_TRUE(changeLine(*f, "5")) << one->lastMessage();
  EXPECT_EQ(soldQtyIn(1), C("5"));
  EXPECT_FALSE(changeLine(*f, "6"));
  EXPECT_EQ(soldQtyIn(1), C("5"));
  // One box of ten.
  ASSERT_TRUE(returnLine(*f, 2, "1")) << one->lastMessage();
  EXPECT_EQ(soldQtyIn(2), C("10"));
  EXPECT_EQ(stockIn(), C("30"));
  EXPECT_EQ(ledgerIn(), C("15"));
  EXPECT_EQ(sold("AmountRejected"), C("100"));
  EXPECT_EQ(sold("Amount_Cash"), C("0"));
}

TEST_P(Quantities, AFreeReturnNeedsASoldInvoiceAndATypedNumberFindsIt) {
  cash("100");
  TPOSReject* f = open(*one, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(one->event([&] { f->Header().Post(); }));
  EXPECT_EQ(one->lastMessage(), "Please, enter the sales invoice number first.");
  // A number that is no sale is refused in words and stays in the box to be mended, the
  // return naming no sale; the sale's number, typed in either digit set, sets all of it.
  auto answered = [&] {
    for (const auto& d : one->t->openDialogs()) one->t->answer(d.id, ui::mrOk);
    one->t->clearMessages();
  };
  answered();
  one->t->setText(*f, "xRejInv", "9");
  EXPECT_EQ(one->lastMessage(), "Incorrect sales invoice number.");
  EXPECT_EQ(one->t->comp<ui::DBEdit>(*f, "xRejInv").shownText(), "9");
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 0);
  EXPECT_EQ(f->Header().FieldByName("Rej_Trans_id").AsInteger(), 0);
  answered();
  // A deleted sale is named as such.
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 4, ?, 0, 0, 0, 0, 0, 1, 0)",
             {today});
  one->t->setText(*f, "xRejInv", "4");
  EXPECT_EQ(one->lastMessage(), "The specified invoice is deleted. Can't continue.");
  EXPECT_EQ(f->Header().FieldByName("Rej_Trans_id").AsInteger(), 0);
  answered();
  ASSERT_TRUE(one->t->setText(*f, "xRejInv", "۱").ok());
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Rej_Trans_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Rej_Store_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Rej_Cashier_id").AsInteger(), 1);
  EXPECT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
  EXPECT_EQ(sold("AmountRejected"), C("15"));
}

// The return as its hint says, by keyboard: F4 opens the sold lines, Space opens them again
// from whichever cell the keyboard is in, a line that names no sold line is refused naming
// the item, and before the sale's number F4 asks for that number.
using Hint = PosRejectTest;

TEST_P(Hint, F4AndSpaceOpenTheSoldLinesAndF12SavesTheLine) {
  cash("100");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ui::testing::TestSession& t = *one->t;
  ui::DBGrid& g = f->Grid();
  auto typeQty = [&](const char* qty) {
    const std::string row = std::to_string(f->Lines().RecNo() - 1);
    return t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Qty","value":")" + qty + R"("})").ok();
  };
  // F4: the picker of the sale's lines; the line chosen waits for its quantity.
  ASSERT_TRUE(t.key(*f, "G", "F4").ok());
  ASSERT_NE(OpenPicker<TSalesSelectPOSItem>(*one), nullptr) << "F4 opens the sold lines";
  ASSERT_TRUE(PickRow<TSalesSelectPOSItem>(*one, 1));
  EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "A");
  EXPECT_EQ(g.SelectedField, "Qty");
  ASSERT_TRUE(typeQty("2"));
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  EXPECT_EQ(soldQtyIn(1), C("2"));
  // The picker given up, the keyboard in the quantity of the new line: Space there opens
  // the sold lines again, as the hint under the grid says.
  ASSERT_TRUE(t.key(*f, "G", "F4").ok());
  TSalesSelectPOSItem* p = OpenPicker<TSalesSelectPOSItem>(*one);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(t.click(*p, "btnCancel").ok());
  ASSERT_EQ(OpenPicker<TSalesSelectPOSItem>(*one), nullptr);
  ASSERT_EQ(f->Lines().State(), db::DatasetState::Insert);
  g.SelectedField = "Qty";
  ASSERT_TRUE(t.key(*f, "G", " ").ok());
  ASSERT_NE(OpenPicker<TSalesSelectPOSItem>(*one), nullptr) << "Space in the quantity opens the sold lines";
  ASSERT_TRUE(PickRow<TSalesSelectPOSItem>(*one, 2));
  ASSERT_TRUE(typeQty("1"));
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  // Two pieces at 16 less 1 and one box of ten at 25: 55 back.
  EXPECT_EQ(soldQtyIn(2), C("10"));
  EXPECT_EQ(refund(), C("55"));
  EXPECT_EQ(box(), C("45"));
  EXPECT_EQ(sold("Amount_Cash"), C("45"));
  EXPECT_EQ(sold("AmountRejected"), C("55"));
  EXPECT_EQ(stockIn(), C("27"));
}

// A quantity typed into a line that names no sold line is refused naming the item, in the
// session's language; nothing is written and the keyboard goes to the item.
// Sale 2 sold 3 boxes of 10 at 9.50 (28.50 cash). After 1 box went back, the picker offers
// what is left in the line's unit at what the line charged: 2 boxes, 2 x 9.50 = 19.00 (not
// 20 boxes worth 190.00); the line picked comes with those 2 boxes, and F12 saves it.
TEST_P(Hint, ThePickerAndThePickedLineSpeakTheSoldLinesUnitAfterAPartialReturn) {
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 2, ?, 28.50, 28.50, 28.50, 0, "
             "0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
             "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
             "(1, 7, 2, 1, 1, 'A', 0, ?, 0, 2, 10, 3, 0, 30, 9.50, 0)",
             {today});
  seed->exec("UPDATE Items_stock SET Qty_in = Qty_in + 30, Qty_out = Qty_out + 30 WHERE Store_id = 1 AND Item_id = 'A'");
  booksCheck.Start(*seed);
  cash("100");
  TPOSReject* f = open(*one, 2);
  ASSERT_NE(f, nullptr);
  auto boxesIn = [&] {
    return money("SELECT Qty_in FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = 2 AND Row_id = 1");
  };
  ASSERT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
  EXPECT_EQ(boxesIn(), C("10"));
  ui::testing::TestSession& t = *one->t;
  ASSERT_TRUE(t.key(*f, "G", "F4").ok());
  TSalesSelectPOSItem* p = OpenPicker<TSalesSelectPOSItem>(*one);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Rows(), nullptr);
  ASSERT_EQ(p->Rows()->RecordCount(), 1);
  EXPECT_EQ(p->Rows()->FieldByName("Q").AsCurrency(), C("2"));
  EXPECT_EQ(p->Rows()->FieldByName("ItemCost").DisplayText(), "19.00");
  ASSERT_TRUE(PickRow<TSalesSelectPOSItem>(*one, 1));
  EXPECT_EQ(f->Lines().FieldByName("Qty").AsCurrency(), C("2"));
  EXPECT_EQ(f->Lines().FieldByName("Price").AsCurrency(), C("9.50"));
  ASSERT_TRUE(t.key(*f, "G", "F12").ok());
  EXPECT_TRUE(t.messages().empty()) << one->lastMessage();
  // All 3 boxes back: 30 pieces into stock, 28.50 refunded out of the 100 in the box.
  EXPECT_EQ(boxesIn(), C("30"));
  EXPECT_EQ(refund(), C("28.50"));
  EXPECT_EQ(box(), C("71.50"));
  EXPECT_EQ(money("SELECT AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 2"), C("28.50"));
  EXPECT_EQ(stockIn(), C("75"));  // 15 + 30 taken in before, 30 back
}

TEST_P(Hint, ALineWithoutAnItemIsRefusedNamingTheItem) {
  cash("100");
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    TPOSReject* f = open(*one);
    ASSERT_NE(f, nullptr);
    ui::testing::TestSession& t = *one->t;
    ASSERT_TRUE(t.key(*f, "G", "F4").ok());
    if (TSalesSelectPOSItem* p = OpenPicker<TSalesSelectPOSItem>(*one)) t.click(*p, "btnCancel");
    const std::string before = tables();
    const std::string row = std::to_string(f->Lines().RecNo() - 1);
    t.event(*f, "G", "gridedit", R"({"row":)" + row + R"(,"field":"Qty","value":"2"})");
    t.clearMessages();
    t.key(*f, "G", "F12");
    EXPECT_EQ(one->lastMessage(), arabic ? "الصنف: اختر الصنف المرتجع من أصناف فاتورة البيع (اضغط المسافة في السطر)."
                                         : "Item: choose the returned item from the sales invoice's items (press Space in the line).");
    EXPECT_EQ(f->Grid().SelectedField, "Item_id");
    EXPECT_EQ(tables(), before);
    one->event([&] { f->Lines().Cancel(); });
    t.closeForm(*f);
  }
}

// Before the sale's number is typed, F4 asks for that number (not for the store, whose box
// the user cannot type in), in the session's language, and the keyboard goes to it.
TEST_P(Hint, F4BeforeTheSalesNumberAsksForIt) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    TPOSReject* f = open(*one, 0);
    ASSERT_NE(f, nullptr);
    ui::testing::TestSession& t = *one->t;
    const std::string before = tables();
    t.clearMessages();
    const std::size_t focusBefore = t.ops("focus").size();
    t.key(*f, "G", "F4");
    EXPECT_EQ(one->lastMessage(), arabic ? "من فضلك أدخل رقم فاتورة البيع أولاً." : "Please, enter the sales invoice number first.");
    ASSERT_GT(t.ops("focus").size(), focusBefore);
    EXPECT_NE(t.ops("focus").back().find("xRejInv"), std::string::npos) << t.ops("focus").back();
    EXPECT_EQ(OpenPicker<TSalesSelectPOSItem>(*one), nullptr);
    EXPECT_EQ(tables(), before);
    t.closeForm(*f);
  }
}

// Every sold line returned already: F4 says there is nothing left to return, in the
// session's language, opens no empty picker and leaves the new line as it was.
TEST_P(Hint, NothingLeftToReturnIsSaidAndNoPickerOpens) {
  cash("100");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "5")) << one->lastMessage();
  ASSERT_TRUE(returnLine(*f, 2, "1")) << one->lastMessage();
  // Five pieces at 16 less 1 and one box at 25: the whole 100 back.
  EXPECT_EQ(refund(), C("100"));
  EXPECT_EQ(box(), C("0"));
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    one->module->RTL = arabic;
    one->t->session().setRtl(arabic);
    ui::testing::TestSession& t = *one->t;
    const std::string before = tables();
    const int lines = f->Lines().RecordCount();
    t.clearMessages();
    const char* none = arabic ? "لاتوجد سجلات." : "No records.";
    ASSERT_TRUE(t.key(*f, "G", "F4").ok());
    EXPECT_EQ(t.messages(), std::vector<std::string>{none});
    EXPECT_EQ(OpenPicker<TSalesSelectPOSItem>(*one), nullptr) << "no empty picker";
    EXPECT_EQ(f->Lines().State(), db::DatasetState::Insert);
    EXPECT_EQ(f->Lines().FieldByName("Item_id").AsString(), "");
    EXPECT_EQ(f->Lines().RecordCount(), lines);
    ASSERT_TRUE(t.answerLast(ui::mrOk).ok());
    // Space in the new line answers the same.
    t.clearMessages();
    ASSERT_TRUE(t.key(*f, "G", " ").ok());
    EXPECT_EQ(t.messages(), std::vector<std::string>{none});
    EXPECT_EQ(OpenPicker<TSalesSelectPOSItem>(*one), nullptr);
    ASSERT_TRUE(t.answerLast(ui::mrOk).ok());
    one->event([&] { f->Lines().Cancel(); });
    EXPECT_EQ(tables(), before);
  }
}

using Cancel = PosRejectTest;

TEST_P(Cancel, TakesEverythingBackAndIsRefusedWhenTheGoodsWereSoldAgain) {
  cash("100");
  TPOSReject* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
  ASSERT_TRUE(returnLine(*f, 2, "1")) << one->lastMessage();
  ASSERT_EQ(box(), C("45"));
  // The 12 pieces it brought back are sold again on the till (the piece is a unit of the list,
  // without a name): the store no longer holds them.
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, '', '')");
  TPosInvoice* again = nullptr;
  one->t->run([&] {
    OpenPosInvoice();
    again = OpenDocumentScreen<TPosInvoice>();
  });
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(one->addLine(*again, "A", "12", "15")) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A"), (stocktest::StockRow{C("27"), C("27"), C("0")}));
  booksCheck.Expect();
  const std::string before = tables();
  one->event([&] { f->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(),
            "What this return brought back of item (A - Aspirin) went into its stock in the store, which now holds 0: "
            "it has been sold or moved since, so the return cannot give it back.");
  EXPECT_EQ(tables(), before);
  booksCheck.Expect();
  // The sale's line deleted gives them back; the return is cancelled.
  one->event([&] { again->DeleteLine(); });
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(seed->row(1, "A"), (stocktest::StockRow{C("27"), C("15"), C("0")}));
  booksCheck.Expect();
  one->event([&] { f->DeleteDocument(); });
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(stockIn(), C("15"));
  EXPECT_EQ(ledgerIn(), C("0"));
  EXPECT_EQ(soldQtyIn(1), C("0"));
  EXPECT_EQ(soldQtyIn(2), C("0"));
  EXPECT_EQ(sold("Amount_Cash"), C("100"));
  EXPECT_EQ(sold("AmountRejected"), C("0"));
  EXPECT_EQ(refund(), C("0"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 1 AND Deleted = 1"), C("1"));
  EXPECT_EQ(box(), C("100"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 8 AND Deleted = 0"), C("0"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_pos_a WHERE Trans_type = 8 AND Deleted = 1"), C("1"));
}

// A return of yesterday changed or cancelled today: what its change moves leaves the box, or
// comes back into it (money in), today, in a voucher of today; yesterday's voucher keeps yesterday's
// refund, so yesterday's end of day never changes. Each case has its own sale of the same
// lines (5 pieces at 16 less 1, one box of 10 at 25) returned yesterday; figures by hand.
TEST_P(Cancel, AReturnChangedOnALaterDayBooksItsCashThatDay) {
  cash("1000");
  const int yesterday = IncDayInt(today, -1);
  enum class Step { Qty, AddBox, Cancel };
  struct Change {
    Step step;
    const char* qty;  // the first line's new quantity, for Step::Qty
  };
  struct Case {
    const char* name;
    const char* paid;  // the sale's cash
    std::vector<Change> today_;
    // Worked out by hand:
    Currency refund, yesterdays, todays, saleCash, rejected;
    int todaysVouchers;
    bool sourceless = false;  // yesterday's voucher as an older version may have left it: naming no source
  } cases[] = {
      {"raised", "100", {{Step::Qty, "3"}}, C("45"), C("30"), C("15"), C("55"), C("45"), 1},
      {"a line added", "100", {{Step::AddBox, ""}}, C("55"), C("30"), C("25"), C("45"), C("55"), 1},
      {"lowered: the cash comes back today", "100", {{Step::Qty, "1"}}, C("15"), C("30"), C("-15"), C("85"), C("15"), 1},
      {"raised, then lowered below yesterday's", "100", {{Step::Qty, "4"}, {Step::Qty, "1"}}, C("15"), C("30"), C("-15"),
       C("85"), C("15"), 1},
      {"raised, then back as it was", "100", {{Step::Qty, "3"}, {Step::Qty, "2"}}, C("30"), C("30"), C("0"), C("70"),
       C("30"), 0},
      {"cancelled", "100", {{Step::Cancel, ""}}, C("0"), C("30"), C("-30"), C("100"), C("0"), 1},
      {"raised, yesterday's voucher naming no source", "100", {{Step::Qty, "3"}}, C("45"), C("30"), C("15"), C("55"),
       C("45"), 1, true},
      {"cancelled, yesterday's voucher naming no source", "100", {{Step::Cancel, ""}}, C("0"), C("30"), C("-30"),
       C("100"), C("0"), 1, true},
      // Nothing was paid: the credit only lowers the due, on either day.
      {"unpaid, lowered", "0", {{Step::Qty, "1"}}, C("0"), C("0"), C("0"), C("0"), C("15"), 0},
  };
  int sale = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++sale;
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
               "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, ?, ?, 100, 100, ?, 0, 0, 0, 0)",
               {sale, yesterday, std::string(c.paid)});
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
               "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
               "(1, 7, ?, 1, 1, 'A', 0, ?, 0, 1, 1, 5, 0, 5, 16, 1), (1, 7, ?, 1, 2, 'A', 0, ?, 0, 2, 10, 1, 0, 10, 25, 0)",
               {sale, yesterday, sale, yesterday});
    // Two pieces returned yesterday: 30 back if the sale was paid.
    TPOSReject* f = open(*one, sale);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(returnLine(*f, 1, "2")) << one->lastMessage();
    const int ret = f->CurrentKey().Trans_id;
    seed->exec("UPDATE Trans_pos_a SET Trans_date = ? WHERE Trans_type = 8 AND Trans_id = ?", {yesterday, ret});
    seed->exec("UPDATE Trans_pos_b SET Trans_date = ? WHERE Trans_type = 8 AND Trans_id = ?", {yesterday, ret});
    const int first = static_cast<int>(one->scalar("SELECT V_Cash_Id FROM Trans_pos_a WHERE Trans_type = 8 AND "
                                                   "Trans_id = ?",
                                                   {ret})
                                           .AsInteger());
    seed->exec("UPDATE POS_Vouchers SET Trans_date = ? WHERE Trans_type = 1 AND Source_type = 8 AND Source_id = ?",
               {yesterday, ret});
    if (c.sourceless)
      seed->exec("UPDATE POS_Vouchers SET Source_type = NULL, Source_id = NULL, Store_id = NULL WHERE Trans_type = 1 "
                 "AND Trans_id = ?",
                 {first});
    const Currency box0 = box();

    f = open(*one, sale);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->event([&] { f->GotoKey({1, 8, ret}); }));
    for (const Change& ch : c.today_) {
      switch (ch.step) {
        case Step::Qty:
          ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
          ASSERT_TRUE(changeLine(*f, ch.qty)) << one->lastMessage();
          break;
        case Step::AddBox: ASSERT_TRUE(returnLine(*f, 2, "1")) << one->lastMessage(); break;
        case Step::Cancel:
          one->event([&] { f->DeleteDocument(); });
          ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
          break;
      }
    }
    auto vouchers = [&](const char* what, int date) {
      return money(std::string("SELECT ") + what + " FROM POS_Vouchers WHERE Trans_type = 1 AND ((Source_type = 8 AND "
                   "Source_id = ?) OR Trans_id = ?) AND Trans_date = ? AND Deleted = 0",
                   {ret, first, date});
    };
    EXPECT_EQ(vouchers("COALESCE(SUM(Debits - Credits), 0)", yesterday), c.yesterdays)
        << "yesterday's end of day is as it was";
    EXPECT_EQ(vouchers("COALESCE(SUM(Debits - Credits), 0)", today), c.todays);
    // Money back into the box is money in, as the end of day lists it.
    EXPECT_EQ(vouchers("COALESCE(SUM(Credits), 0)", today), c.todays < Currency{} ? -c.todays : Currency{});
    EXPECT_EQ(vouchers("COUNT(*)", today), Currency::fromInt(c.todaysVouchers));
    EXPECT_EQ(c.yesterdays + c.todays, c.refund);
    EXPECT_EQ(box0 - box(), c.todays) << "today's box moved by today's vouchers";
    const bool cancelled = c.today_.back().step == Step::Cancel;
    EXPECT_EQ(money("SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 8 AND Trans_id = ? AND Deleted = ?",
                    {ret, cancelled ? 1 : 0}),
              cancelled ? c.yesterdays : c.refund);
    EXPECT_EQ(money("SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ?", {sale}), c.saleCash);
    EXPECT_EQ(money("SELECT AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ?", {sale}), c.rejected);
    booksCheck.Expect();
  }
}

// The other path a refund moves by: a return of yesterday restated today because another
// return of its sale changed. Sale 2: 3 pieces at 3.3333, 10.00 paid; yesterday one piece
// came back on each of two returns (3.33, then 3.34 with the rounding). Today the first is
// raised to two pieces: 6.67, and the second, now the third piece, 3.33. Today's box pays the
// first's 3.34 and takes the second's 0.01 back: 3.33 out; yesterday's 6.67 stays.
TEST_P(Cancel, AReturnRestatedOnALaterDayBooksItsCashThatDay) {
  cash("100");
  const int yesterday = IncDayInt(today, -1);
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Net_cost, "
             "Amount_Cash, Amount_Credit, AmountRejected, Deleted, Posted) VALUES (1, 1, 7, 2, ?, 10, 10, 10, 0, 0, 0, 0)",
             {yesterday});
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, "
             "Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a) VALUES "
             "(1, 7, 2, 1, 1, 'A', 0, ?, 0, 1, 1, 3, 0, 3, 3.3333, 0)",
             {yesterday});
  int returns[2] = {};
  for (int& r : returns) {
    TPOSReject* f = open(*one, 2);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(returnLine(*f, 1, "1")) << one->lastMessage();
    r = f->CurrentKey().Trans_id;
  }
  for (const char* table : {"Trans_pos_a", "Trans_pos_b"})
    seed->exec(std::string("UPDATE ") + table + " SET Trans_date = ? WHERE Trans_type = 8", {yesterday});
  seed->exec("UPDATE POS_Vouchers SET Trans_date = ? WHERE Trans_type = 1", {yesterday});
  const Currency box0 = box();
  auto refundOf = [&](int id, int date) {
    return money("SELECT COALESCE(SUM(Debits - Credits), 0) FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8 "
                 "AND Source_id = ? AND Trans_date = ? AND Deleted = 0",
                 {id, date});
  };
  ASSERT_EQ(refundOf(returns[0], yesterday), C("3.33"));
  ASSERT_EQ(refundOf(returns[1], yesterday), C("3.34"));

  TPOSReject* f = open(*one, 2);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 8, returns[0]}); }));
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  ASSERT_TRUE(changeLine(*f, "2")) << one->lastMessage();
  EXPECT_EQ(refundOf(returns[0], yesterday), C("3.33"));
  EXPECT_EQ(refundOf(returns[1], yesterday), C("3.34"));
  EXPECT_EQ(refundOf(returns[0], today), C("3.34"));
  EXPECT_EQ(refundOf(returns[1], today), C("-0.01"));
  EXPECT_EQ(money("SELECT Credits FROM POS_Vouchers WHERE Trans_type = 1 AND Source_id = ? AND Trans_date = ?",
                  {returns[1], today}),
            C("0.01"))
      << "money back into the box is money in";
  EXPECT_EQ(box0 - box(), C("3.33"));
  EXPECT_EQ(money("SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 8 AND Trans_id = ?", {returns[0]}), C("6.67"));
  EXPECT_EQ(money("SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 8 AND Trans_id = ?", {returns[1]}), C("3.33"));
  EXPECT_EQ(money("SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 2"), Currency{});
}

using Race = PosRejectTest;

TEST_P(Race, TwoSessionsReturningOneSoldLineAtOnce) {
  cash("1000");
  two = session();
  TPOSReject* f = open(*one);
  TPOSReject* g = open(*two);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  std::atomic<int> saved{0};
  std::thread a([&] { saved += returnLine(*f, 1, "4") ? 1 : 0; });
  std::thread b([&] { saved += returnLine(*g, 1, "4", two.get()) ? 1 : 0; });
  a.join();
  b.join();
  EXPECT_EQ(saved.load(), 1);
  EXPECT_EQ(soldQtyIn(1), C("4"));
  EXPECT_EQ(stockIn(), C("19"));
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 8"), C("1"));
}

DOCUMENT_ENGINES(Refund);
DOCUMENT_ENGINES(Quantities);
DOCUMENT_ENGINES(Hint);
DOCUMENT_ENGINES(Cancel);
DOCUMENT_ENGINES(Race);

}  // namespace
}  // namespace docstest
