// The conversion of a purchase order into a purchase invoice, headless on both engines:
// stock, item ledger, invoice rows, vendor credit and the order's posted marks; refusals
// (repeated book number, a cancelled prompt, a stock refusal after the first line, a
// second session converting the same order) that leave every table as it was.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchasePost.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class OrderToInvoiceTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "2", "3");
    seed->unit("A", 2, "12", "20.5", "30");
    seed->item("B", "Bandage");
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty) VALUES ('B', 1, 1)");
    // Order 4 of store 1: 3 boxes of 12 of A at the box's cost 20.5, and 2 of B whose unit
    // has no cost.
    seed->exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) VALUES "
               "(1, 1, 4, 20240101, 1, 0, 0)");
    seed->exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered, Unit_id, "
               "Unit_qty, Posted) VALUES (1, 4, 1, 1, 'A', 3, 0, 2, 12, 0), (1, 4, 1, 2, 'B', 2, 0, 1, 1, 0)");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, book_id, Deleted) VALUES "
               "(1, 5, 6, 20240101, 1, 77, 0)");
    one = std::make_unique<DocSession>(*database);
    today = TodayIntDate();
    booksCheck.Start(*seed);
  }
  // The books of the whole database against their documents, seeded rows aside.
  void expectBooks() { booksCheck.Expect(); }
  void TearDown() override {
    booksCheck.Check();
    one.reset();
    seed.reset();
    database.reset();
  }
  TPurchasePost* open(DocSession& d) {
    TPurchasePost* f = nullptr;
    d.t->run([&] {
      f = &ui::FormInstance<TPurchasePost>();
      f->OpenLists();
      f->Show();
    });
    return f;
  }
  // Post, Yes, and the book number typed (or the prompt cancelled).
  void post(TPurchasePost& f, const char* book) {
    one->event([&] { f.PostOrder(); });
    one->t->answerLast(ui::mrYes);
    if (book)
      one->t->answerLast(ui::mrOk, book);
    else
      one->t->answerLast(ui::mrCancel);
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  std::string tables() {
    std::string out = seed->everything();
    for (const char* sql : {"SELECT * FROM Vendors_ledger ORDER BY Vendor_id, Year_id, Month_id",
                            "SELECT Store_id, Trans_type, Trans_ID, Net_cost FROM Trans_a ORDER BY Trans_ID",
                            "SELECT Trans_id, Row_id, Qty_in FROM Trans_b ORDER BY Trans_id, Row_id",
                            "SELECT Trans_id, Posted, Invoice_id FROM Purchase_a ORDER BY Trans_id",
                            "SELECT Trans_id, Row_id, Posted FROM Purchase_b ORDER BY Trans_id, Row_id"}) {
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
  std::unique_ptr<DocSession> one;
  int today = 0;
};

using OrderToInvoice = OrderToInvoiceTest;

TEST_P(OrderToInvoice, TheInvoiceBringsTheOrderIntoStockAndCreditsTheVendor) {
  TPurchasePost* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Orders()->RecordCount(), 1);
  post(*f, "12");
  EXPECT_EQ(one->lastMessage(), "Purchase order posted to invoice no. (7)");
  auto r = seed->row(1, "A", 0, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->in, C("36"));
  EXPECT_EQ(money("SELECT SUM(Qty_in) FROM Items_ledger WHERE Item_id = 'A' AND Year_id = ? AND Month_id = ?",
                  {today / 10000, today / 100 % 100}),
            C("36"));
  // 3 x 20.5 + 2 x 0.
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("61.5"));
  EXPECT_EQ(money("SELECT Items_Cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("61.5"));
  EXPECT_EQ(money("SELECT book_id FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("12"));
  EXPECT_EQ(money("SELECT Serial_id FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("4"));
  EXPECT_EQ(money("SELECT Cost FROM Trans_b WHERE Trans_id = 7 AND Row_id = 2"), Currency{});
  EXPECT_EQ(money("SELECT Trans_credits FROM Vendors_ledger WHERE Vendor_id = 1 AND Year_id = ? AND Month_id = ?",
                  {today / 10000, today / 100 % 100}),
            C("61.5"));
  EXPECT_EQ(money("SELECT Invoice_id FROM Purchase_a WHERE Trans_id = 4"), C("7"));
  EXPECT_NE(money("SELECT Posted FROM Purchase_a WHERE Trans_id = 4"), Currency{});
  EXPECT_EQ(money("SELECT COUNT(*) FROM Purchase_b WHERE Trans_id = 4 AND Posted = 0"), Currency{});
  EXPECT_EQ(f->Orders()->RecordCount(), 0);
}

// The order's own price (the vendor chosen in the comparison) is what the invoice pays;
// the line's sales price and first discount hold together with it, so typing the line's
// batch and expiry on the invoice screen later keeps its cost, the net and the vendor's
// credit.
TEST_P(OrderToInvoice, TheOrdersPriceIsInvoicedAndKeptWhenTheBatchIsTypedLater) {
  seed->exec("UPDATE Purchase_b SET Cost = 18 WHERE Trans_id = 4 AND Row_id = 1");
  seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
  seed->exec("UPDATE Items SET Has_VAT = 0");
  TPurchasePost* f = open(*one);
  ASSERT_NE(f, nullptr);
  post(*f, "12");
  ASSERT_EQ(one->lastMessage(), "Purchase order posted to invoice no. (7)");
  const auto l = seed->conn().query("SELECT Cost, Price, Disc_a FROM Trans_b WHERE Trans_id = 7 AND Row_id = 1");
  ASSERT_TRUE(l.ok && l.rows.size() == 1) << l.error;
  EXPECT_EQ(l.rows[0][0].AsCurrency(), C("18"));
  EXPECT_EQ(l.rows[0][1].AsCurrency(), C("30"));
  EXPECT_EQ(l.rows[0][2].AsCurrency(), C("12"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("54"));

  one->settings->UseExpireDate = true;
  TPurchaseInvoice* inv = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 5, 7}); }));
  ASSERT_TRUE(one->event([&] { inv->Lines().First(); }));
  auto edit = [&](const std::string& field, const std::string& value) {
    one->t->event(*inv, "G", "gridedit", "{\"row\":0,\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
  };
  // Error boxes only: the new batch's price questions are no refusal.
  auto errors = [&] {
    std::size_t n = 0;
    for (const auto& d : one->t->dialogs()) n += d.kind == "error";
    return n;
  };
  const std::size_t shown = errors();
  edit("Batch_id", "900");
  edit("Exp_date", "20301231");
  one->t->event(*inv, "G", "gridpost");
  ASSERT_EQ(errors(), shown) << one->lastMessage();
  EXPECT_EQ(money("SELECT Cost FROM Trans_b WHERE Trans_id = 7 AND Row_id = 1"), C("18"));
  EXPECT_EQ(money("SELECT Batch_id FROM Trans_b WHERE Trans_id = 7 AND Row_id = 1"), C("900"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 7"), C("54"));
  EXPECT_EQ(money("SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1"), C("54"));
  auto batch = seed->row(1, "A", 900, 20301231);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->in, C("36"));
  expectBooks();
}

TEST_P(OrderToInvoice, RefusalsWriteNothing) {
  TPurchasePost* f = open(*one);
  ASSERT_NE(f, nullptr);
  const std::string before = tables();
  post(*f, "77");
  EXPECT_EQ(one->lastMessage(), "Repeated book id");
  EXPECT_EQ(tables(), before);
  post(*f, nullptr);
  EXPECT_EQ(tables(), before);
  // A stock refusal on the second line takes back the first.
  seed->exec("UPDATE Purchase_b SET Qty = -2 WHERE Row_id = 2");
  post(*f, "13");
  EXPECT_EQ(tables(), before);
  seed->exec("UPDATE Purchase_b SET Qty = 2 WHERE Row_id = 2");
  // Two sessions on one order: the second finds it converted and writes nothing.
  DocSession two(*database);
  TPurchasePost* g = open(two);
  ASSERT_NE(g, nullptr);
  post(*f, "14");
  const std::string once = tables();
  two.event([&] { g->Convert(1, 1, 4, "15"); });
  EXPECT_EQ(two.lastMessage(), "This Order converted to an invoice and can't be edited or deleted");
  EXPECT_EQ(tables(), once);
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 5"), C("2"));
}

// Converting writes a purchase invoice: a user refused its Add right still sees the open
// orders, is refused at Post and nothing is written; with the right the order converts.
TEST_P(OrderToInvoice, ConvertingAsksThePurchaseInvoicesAddRight) {
  one->rights(true, false, true, true, "TPurchaseInvoice");
  TPurchasePost* f = open(*one);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Orders()->RecordCount(), 1);
  const std::string before = tables();
  const std::size_t shown = one->t->dialogs().size();
  one->event([&] { f->PostOrder(); });
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to add.");
  EXPECT_EQ(one->t->dialogs().size(), shown + 1) << "nothing is asked after the refusal";
  EXPECT_EQ(tables(), before);
  one->rights(true, true, true, true, "TPurchaseInvoice");
  post(*f, "12");
  EXPECT_EQ(one->lastMessage(), "Purchase order posted to invoice no. (7)");
  EXPECT_EQ(money("SELECT Invoice_id FROM Purchase_a WHERE Trans_id = 4"), C("7"));
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderToInvoice, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
}  // namespace docstest
