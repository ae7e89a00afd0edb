// The purchase return screen headless: lines picked from the invoice's lines, the
// quantity still returnable, the batch's stock, the postings of lines and header (stock,
// item ledger, the invoice line's returned quantity, the invoice's paid amount, the
// vendor's ledger) and their reversal on edit, line delete, cancel and lineless close.
#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/QueryPlans.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/PurchaseInvoice.h"
#include "purchasing/PurchaseReject.h"
#include "purchasing/PurchaseSelectItem.h"
#include "support/ExpectBooksBalance.h"

namespace docstest {
namespace {

class PurchaseRejectTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main'), "
               "(2, 'الفرع', 'Branch')");
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES "
               "(1, 'V100', 'مورد أول', 'First vendor', 1)");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'كرتونة', 'Carton')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "1");
    seed->unit("A", 2, "12", "10", "10");
    today = TodayIntDate();
    // Invoice 10 of store 1: 10 cartons of 12 at 10 less 1.5 (net 8.5) into batch 0, and
    // 10 cartons plus 2 bonus at 10 into batch 5.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, "
               "Amount, Postponed, Deleted, Posted) VALUES (1, 5, 10, ?, 1, 185, 185, 0, 0, 0, 0), "
               "(1, 5, 11, ?, 1, 0, 0, 0, 0, 1, 0), (1, 5, 12, ?, 1, 0, 0, 0, 1, 0, 0)",
               {today, today, today});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
               "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, Deleted) VALUES "
               "(1, 5, 10, 1, 'A', 0, 0, 2, 12, ?, 10, 0, 120, 0, 10, 1.5, 8.5, 0), "
               "(1, 5, 10, 2, 'A', 5, 20301231, 2, 12, ?, 10, 2, 144, 0, 10, 0, 10, 0)",
               {today, today});
    seed->stockRow(1, "A", 0, 0, "120", "0");
    seed->stockRow(1, "A", 5, 20301231, "144", "0");
    one = std::make_unique<DocSession>(*database);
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

  TPurchaseReject* open() { return one->open<TPurchaseReject>(true); }
  // The return tied to an invoice number and saved.
  bool header(TPurchaseReject& f, int invoice, const char* extra = nullptr) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      f.CheckInvoiceNumber(invoice);
      if (extra) f.Header().FieldByName("Own_Extra_cost").setAsCurrency(C(extra));
      f.Header().Post();
    });
    return one->t->messages().size() == shown && !f.Header().IsEditing();
  }
  // A new line: the invoice line picked from the picker, then its quantities typed.
  bool line(TPurchaseReject& f, int row, const char* qty, const char* bonus = "0") {
    const std::size_t shown = one->t->messages().size();
    if (!one->t->event(f, "G", "gridinsert", R"({"append":true})").ok()) return false;
    if (!pick(row)) return false;
    return type(f, qty, bonus, shown);
  }
  bool pick(int row) {
    TPurchaseSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* s = dynamic_cast<TPurchaseSelectItem*>(x); s && !s->closed()) p = s;
    if (!p || !p->Rows()) return false;
    int at = 0;
    for (p->Rows()->First(); !p->Rows()->Eof(); p->Rows()->Next(), ++at)
      if (p->Rows()->FieldByName("Row_id").AsInteger() == row) break;
    if (p->Rows()->Eof()) return false;
    one->t->event(*p, "G", "gridrow", "{\"row\":" + std::to_string(at) + "}");
    return one->t->click(*p, "btnOk").ok();
  }
  bool type(TPurchaseReject& f, const char* qty, const char* bonus, std::size_t shown) {
    const int r = f.Lines().RecNo() - 1;
    auto edit = [&](const std::string& field, const std::string& value) {
      one->t->event(f, "G", "gridedit",
                    "{\"row\":" + std::to_string(r) + ",\"field\":\"" + field + "\",\"value\":\"" + value + "\"}");
    };
    if (!f.Lines().IsEditing()) one->event([&] { f.Lines().Edit(); });
    edit("Qty", qty);
    edit("Bonus_Qty", bonus);
    one->t->event(f, "G", "gridpost");
    return one->t->messages().size() == shown && !f.Lines().IsEditing();
  }
  Currency money(const std::string& sql, const db::Params& p = {}) {
    const db::Value v = one->scalar(sql, p);
    return v.isNull() ? Currency{} : v.AsCurrency();
  }
  Currency stock(int batch = 0, int exp = 0) {
    auto r = seed->row(1, "A", batch, exp);
    return r ? r->in - r->out : Currency{};
  }
  Currency returned(int row = 1) {
    return money("SELECT Qty_out FROM Trans_b WHERE Store_id = 1 AND Trans_type = 5 AND Trans_id = 10 AND Row_id = ?",
                 {row});
  }
  Currency ledgerOut() {
    return money("SELECT SUM(Qty_out) FROM Items_ledger WHERE Store_id = 1 AND Item_id = 'A' AND Year_id = ? AND "
                 "Month_id = ?",
                 {today / 10000, today / 100 % 100});
  }
  Currency paid() { return money("SELECT Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 10"); }
  // Debits less credits of vendor 1: what the returns took off what the vendor is owed.
  Currency vendorDebit() {
    return money("SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Vendors_ledger WHERE Vendor_id = 1");
  }
  std::string tables() {
    std::string out = seed->everything();
    for (const char* sql : {"SELECT * FROM Vendors_ledger ORDER BY Vendor_id, Year_id, Month_id",
                            "SELECT Store_id, Trans_type, Trans_ID, Amount, Net_cost, Deleted FROM Trans_a "
                            "ORDER BY Trans_type, Trans_ID",
                            "SELECT Trans_type, Trans_id, Row_id, Qty, Qty_out FROM Trans_b ORDER BY Trans_type, Row_id"}) {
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

using PurchaseReject = PurchaseRejectTest;

TEST_P(PurchaseReject, ALineLeavesItsBatchAndCountsOnTheInvoiceLineNeverAboveWhatWasBought) {
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10)) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Store_id").AsInteger(), 1);
  EXPECT_EQ(f->Header().FieldByName("Vendor_id").AsInteger(), 1);
  ASSERT_TRUE(line(*f, 1, "4")) << one->lastMessage();
  // The unit cost is the invoice line's net cost (after its discount, taken once).
  EXPECT_EQ(f->Lines().FieldByName("Cost").AsCurrency(), C("8.5"));
  EXPECT_EQ(f->Lines().FieldByName("Qty_out").AsCurrency(), C("48"));
  EXPECT_EQ(stock(), C("72"));
  EXPECT_EQ(returned(), C("48"));
  EXPECT_EQ(ledgerOut(), C("48"));
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("34"));
  EXPECT_EQ(paid(), C("34"));
  EXPECT_EQ(vendorDebit(), C("34"));

  // A second return of the same line: 7 cartons (84 + 48 > 120) refused, 6 accepted.
  TPurchaseReject* g = f;
  ASSERT_TRUE(one->event([&] { g->Header().Append(); }));
  ASSERT_TRUE(header(*g, 10)) << one->lastMessage();
  const std::string before = tables();
  EXPECT_FALSE(line(*g, 1, "7"));
  EXPECT_EQ(one->lastMessage(), "Returned quantity greater than purchased quantity.");
  one->event([&] {
    if (g->Lines().IsEditing()) g->Lines().Cancel();
  });
  EXPECT_EQ(tables(), before);
  ASSERT_TRUE(line(*g, 1, "6")) << one->lastMessage();
  EXPECT_EQ(returned(), C("120"));
  EXPECT_EQ(stock(), C("0"));
  EXPECT_EQ(paid(), C("85"));
  EXPECT_EQ(vendorDebit(), C("85"));
}

TEST_P(PurchaseReject, AnEditCountsTheLinesOwnQuantityBackFirst) {
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  ASSERT_TRUE(line(*f, 1, "4"));
  ASSERT_TRUE(line(*f, 1, "6"));  // the line is now fully returned
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  EXPECT_FALSE(type(*f, "5", "0", one->t->messages().size()));
  EXPECT_EQ(one->lastMessage(), "Returned quantity greater than purchased quantity.");
  one->event([&] { f->Lines().Cancel(); });
  ASSERT_TRUE(one->event([&] { f->Lines().Last(); }));
  ASSERT_TRUE(type(*f, "5", "0", one->t->messages().size())) << one->lastMessage();
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  ASSERT_TRUE(type(*f, "5", "0", one->t->messages().size())) << one->lastMessage();
  EXPECT_EQ(returned(), C("120"));
  EXPECT_EQ(stock(), C("0"));
  EXPECT_EQ(ledgerOut(), C("120"));
  EXPECT_EQ(paid(), C("85"));
  EXPECT_EQ(vendorDebit(), C("85"));
}

TEST_P(PurchaseReject, EachLineCheckRefusesWithItsMessageAndWritesNothing) {
  struct Case {
    const char* name;
    int row;
    const char *qty, *bonus;
    const char* message;
  } cases[] = {
      {"more cartons than bought, bonus aside", 2, "11", "0", "The Quantity Is greater than Bil bill quantity "},
      {"more bonus than the invoice's", 2, "1", "3", "The Bonus Quantity greater than Bill bonus quantity"},
      {"nothing returned", 2, "0", "0", "Invalid quantity value."},
      {"a short batch", 1, "10", "0",
       "Balance of item (A - Aspirin ) is (100) disallow operation to be completed. "},
  };
  seed->exec("UPDATE Items_stock SET Qty_out = 20 WHERE Batch_id = 0");
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = tables();
    EXPECT_FALSE(line(*f, c.row, c.qty, c.bonus));
    EXPECT_EQ(one->lastMessage(), c.message);
    one->event([&] {
      if (f->Lines().IsEditing()) f->Lines().Cancel();
    });
    EXPECT_EQ(tables(), before);
  }
  // 10 cartons and 2 bonus of the batch-5 line go back whole.
  ASSERT_TRUE(line(*f, 2, "10", "2")) << one->lastMessage();
  EXPECT_EQ(returned(2), C("144"));
  EXPECT_EQ(stock(5, 20301231), C("0"));
  EXPECT_EQ(f->Header().FieldByName("Items_cost").AsCurrency(), C("100"));
}

TEST_P(PurchaseReject, HeaderChecksAndTheNetLeftUnrounded) {
  struct Case {
    const char* name;
    int invoice;
    const char* extra;
    const char* message;
  } cases[] = {
      {"no invoice", 0, "0", "Incorrect purchase invoice number."},
      {"unknown invoice", 99, "0", "Incorrect purchase invoice number."},
      {"cancelled invoice", 11, "0", "Incorrect purchase invoice number."},
      {"postponed invoice", 12, "0", "Incorrect purchase invoice number."},
      {"negative extra cost", 10, "-1", "Extra cost: an extra cost is not below 0. ('-1.00')"},
  };
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(header(*f, c.invoice, c.extra));
    EXPECT_EQ(one->lastMessage(), c.message);
  }
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 6"), Currency{});

  // A return's net is its share plus its own extra cost as typed: the settings' totals
  // rounding belongs to the invoice's net, which the return gives back a share of.
  struct Rounding {
    bool nearest, half;
    const char* net;
  } rounding[] = {{false, false, "100.3"}, {true, false, "100.3"}, {false, true, "100.3"}};
  for (const Rounding& r : rounding) {
    one->settings->UseTotalsAproxNearstInt = r.nearest;
    one->settings->UseTotalsAproxHieghtHalf = r.half;
    one->event([&] {
      f->Header().Edit();
      f->Header().FieldByName("Own_Extra_cost").setAsCurrency(C("100.3"));
    });
    ASSERT_TRUE(header(*f, 10)) << one->lastMessage();
    EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C(r.net));
    // Each save replaces the old net on the invoice and the vendor by the new one.
    EXPECT_EQ(paid(), C(r.net));
    EXPECT_EQ(vendorDebit(), C(r.net));
  }
}

TEST_P(PurchaseReject, DeleteLineCancelAndLinelessCloseGiveEverythingBack) {
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  ASSERT_TRUE(line(*f, 1, "4"));
  ASSERT_TRUE(line(*f, 2, "1", "1"));
  EXPECT_EQ(vendorDebit(), C("44"));
  // A line delete.
  one->event([&] { f->DeleteLine(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(returned(2), Currency{});
  EXPECT_EQ(stock(5, 20301231), C("144"));
  EXPECT_EQ(paid(), C("34"));
  EXPECT_EQ(vendorDebit(), C("34"));
  // The cancel of a return with lines: kept as cancelled, everything given back.
  const int id = f->CurrentKey().Trans_id;
  one->event([&] { f->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Attempt to delete transaction number (" + std::to_string(id) + ").");
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(money("SELECT Deleted FROM Trans_a WHERE Trans_type = 6 AND Trans_ID = ?", {id}), C("1"));
  EXPECT_EQ(returned(), Currency{});
  EXPECT_EQ(stock(), C("120"));
  EXPECT_EQ(ledgerOut(), Currency{});
  EXPECT_EQ(paid(), Currency{});
  EXPECT_EQ(vendorDebit(), Currency{});

  // A lineless return with an extra cost, closed: its net leaves the invoice and the
  // vendor, and another store's return of that number stays.
  TPurchaseReject* g = open();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(header(*g, 10, "5")) << one->lastMessage();
  const int lineless = g->CurrentKey().Trans_id;
  EXPECT_EQ(paid(), C("5"));
  EXPECT_EQ(vendorDebit(), C("5"));
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Deleted, Posted) VALUES "
             "(2, 6, ?, ?, 1, 0, 0)",
             {lineless, today});
  one->t->closeForm(*g);
  EXPECT_EQ(paid(), Currency{});
  EXPECT_EQ(vendorDebit(), Currency{});
  EXPECT_EQ(money("SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 6 AND Trans_ID = ?", {lineless}), C("1"));
}

// The returns of one invoice credit their shares of what the stored invoice charged, in
// the order of their numbers, and together exactly its net once it is all back, whatever
// order they are typed, edited and cancelled in: an edit of an earlier return restates the
// later ones with their postings in the same save.
TEST_P(PurchaseReject, ReturnsCreditTheirSharesAndTogetherTheInvoicesNetInAnyOrder) {
  // Invoice 14: 3 pieces at 3.3333, charged 10.00.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, "
             "Amount, Postponed, Deleted, Posted) VALUES (1, 5, 14, ?, 1, 10, 10, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
             "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, Deleted) VALUES "
             "(1, 5, 14, 1, 'A', 7, 0, 1, 1, ?, 3, 0, 3, 0, 3.3333, 0, 3.3333, 0)",
             {today});
  seed->stockRow(1, "A", 7, 0, "3", "0");
  std::vector<int> ids;  // the returns by the step that made them
  auto credit = [&](int id) {
    return money("SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 6 AND Trans_ID = ? AND Deleted = 0",
                 {id});
  };
  struct Step {
    const char* name;
    int which;        // -1: a new return; else the return made at that step, typed again
    const char* qty;  // nullptr: that return cancelled
    std::vector<const char*> credits;  // of the returns made so far, in their order ("0" once cancelled)
  } steps[] = {
      {"first return of one piece", -1, "1", {"3.33"}},
      {"second return of one piece", -1, "1", {"3.33", "3.34"}},
      {"the first typed again unchanged", 0, "1", {"3.33", "3.34"}},
      {"the first raised to two: the second restated", 0, "2", {"6.67", "3.33"}},
      {"the first back to one", 0, "1", {"3.33", "3.34"}},
      {"the third piece completes the invoice", -1, "1", {"3.33", "3.34", "3.33"}},
      {"the first cancelled: the later ones restated", 0, nullptr, {"0", "3.33", "3.34"}},
      {"the last piece again", -1, "1", {"0", "3.33", "3.34", "3.33"}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    TPurchaseReject* f = open();
    ASSERT_NE(f, nullptr);
    if (st.which < 0) {
      ASSERT_TRUE(header(*f, 14)) << one->lastMessage();
      ASSERT_TRUE(line(*f, 1, st.qty)) << one->lastMessage();
      ids.push_back(f->CurrentKey().Trans_id);
    } else {
      ASSERT_TRUE(one->event([&] { f->GotoKey({1, 6, ids[static_cast<std::size_t>(st.which)]}); }));
      if (st.qty) {
        ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
        ASSERT_TRUE(type(*f, st.qty, "0", one->t->messages().size())) << one->lastMessage();
      } else {
        one->event([&] { f->DeleteDocument(); });
        one->t->answerLast(ui::mrYes);
      }
    }
    one->t->closeForm(*f);
    ASSERT_EQ(ids.size(), st.credits.size());
    Currency sum;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(credit(ids[i]), C(st.credits[i])) << "return " << i + 1;
      sum += C(st.credits[i]);
    }
    // The invoice and the vendor carry what the live returns credit.
    EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 14"), sum);
    EXPECT_EQ(vendorDebit(), sum);
    expectBooks();
  }
  // All of it back: the vendor is where the invoice found him.
  EXPECT_EQ(vendorDebit(), C("10"));
}

// A return credits what the stored invoice charged, not what today's settings would make
// of it: switched on later, the totals rounding changes neither the invoice's net nor its
// returns'.
TEST_P(PurchaseReject, AWholeReturnCreditsTheStoredNetWhateverTheRoundingSaysToday) {
  // Invoice 13: 10 pieces at 3.53, stored at 35.30 before the rounding was switched on.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, "
             "Amount, Postponed, Deleted, Posted) VALUES (1, 5, 13, ?, 1, 35.3, 35.3, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
             "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, Deleted) VALUES "
             "(1, 5, 13, 1, 'A', 8, 0, 1, 1, ?, 10, 0, 10, 0, 3.53, 0, 3.53, 0)",
             {today});
  seed->stockRow(1, "A", 8, 0, "10", "0");
  one->settings->UseTotalsAproxNearstInt = true;
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 13)) << one->lastMessage();
  ASSERT_TRUE(line(*f, 1, "4")) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("14.12"));  // 4 x 3.53, not 14
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  ASSERT_TRUE(type(*f, "10", "0", one->t->messages().size())) << one->lastMessage();
  EXPECT_EQ(f->Header().FieldByName("Net_cost").AsCurrency(), C("35.3"));
  EXPECT_EQ(money("SELECT Net_cost FROM Trans_a WHERE Store_id = 1 AND Trans_type = 6 AND Trans_ID = ?",
                  {f->CurrentKey().Trans_id}),
            C("35.3"));
  EXPECT_EQ(money("SELECT Net_cost - Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 13"),
            Currency{});
  EXPECT_EQ(vendorDebit(), C("35.3"));
}

// A return's header is made of the parts it credits, on screen and as stored: goods less
// its share of the invoice's discount, plus its VAT, the invoice's extra cost once the
// return completes the invoice, its own extra cost and its share of the totals rounding add
// up to its net. Invoice 20: 10 pieces at 10.00 with 15 % VAT and 5 at 7.00 without (goods
// 135.00), 5.00 off (3.70 and 1.30 by the goods), VAT 15 % of 96.30 = 14.45, extra cost
// 6.00: 150.45, stored rounded to 150.00. The -0.45 is the lines' by their nets 110.75 and
// 33.70: -0.35 and -0.10, so the lines charged 110.40 and 33.60.
TEST_P(PurchaseReject, AReturnsHeaderAddsUpFromThePartsItCredits) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, "
             "TaxAmount, Extra_cost, Net_cost, Amount, Postponed, Deleted, Posted) VALUES "
             "(1, 5, 20, ?, 1, 135, 5, 14.45, 6, 150, 0, 0, 0, 0)",
             {today});
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, "
             "Unit_qty, Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, TaxPercent, TaxAmount, "
             "Deleted) VALUES (1, 5, 20, 1, 'A', 9, 0, 1, 1, ?, 10, 0, 10, 0, 10, 0, 10, 15, 1.445, 0), "
             "(1, 5, 20, 2, 'A', 10, 0, 1, 1, ?, 5, 0, 5, 0, 7, 0, 7, 0, 0, 0)",
             {today, today});
  seed->stockRow(1, "A", 9, 0, "10", "0");
  seed->stockRow(1, "A", 10, 0, "5", "0");
  // Goods, discount share, VAT, the invoice's extra cost share, its own extra cost,
  // rounding and net, as the boxes show them and as the header stores them.
  struct Parts {
    const char *goods, *discount, *vat, *share, *own, *rounding, *net;
  };
  auto expectParts = [&](TPurchaseReject& f, int id, const Parts& p) {
    const db::Dataset& h = f.Header();
    ASSERT_EQ(h.FieldByName("Trans_ID").AsInteger(), id);
    const std::pair<const char*, const char*> shown[] = {
        {"Items_cost", p.goods}, {"Disc_a", p.discount}, {"TaxAmount", p.vat},  {"ExtraShare", p.share},
        {"Own_Extra_cost", p.own}, {"Rounding", p.rounding}, {"Net_cost", p.net}};
    for (const auto& [field, text] : shown) EXPECT_EQ(h.FieldByName(field).DisplayText(), text) << field;
    const auto r = seed->conn().query("SELECT Items_cost, Disc_a, TaxAmount, Extra_cost, Own_Extra_cost, Net_cost "
                                      "FROM Trans_a WHERE Store_id = 1 AND Trans_type = 6 AND Trans_ID = ?",
                                      {id});
    ASSERT_TRUE(r.ok && r.rows.size() == 1) << r.error;
    const auto& v = r.rows[0];
    EXPECT_EQ(v[0].AsCurrency(), C(p.goods));
    EXPECT_EQ(v[1].AsCurrency(), C(p.discount));
    EXPECT_EQ(Currency::fromDouble(v[2].AsFloat()), C(p.vat));
    EXPECT_EQ(v[3].AsCurrency(), C(p.share) + C(p.own));
    EXPECT_EQ(v[4].AsCurrency(), C(p.own));
    EXPECT_EQ(v[5].AsCurrency(), C(p.net));
  };
  auto reopen = [&](int id) {
    TPurchaseReject* f = open();
    EXPECT_TRUE(one->event([&] { f->GotoKey({1, 6, id}); }));
    return f;
  };

  // Return A: 4 of the 10 pieces: 4/10 of 110.40, of 3.70, of 14.45 and of -0.35.
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 20));
  ASSERT_TRUE(line(*f, 1, "4")) << one->lastMessage();
  const int a = f->CurrentKey().Trans_id;
  expectParts(*f, a, {"40.00", "1.48", "5.78", "0.00", "0.00", "-0.14", "44.16"});
  one->t->closeForm(*f);

  // Return B: the other 6 pieces and the 5 without VAT complete the invoice: what is left of
  // each part, the 6.00 extra cost with it.
  f = open();
  ASSERT_TRUE(header(*f, 20));
  ASSERT_TRUE(line(*f, 1, "6")) << one->lastMessage();
  ASSERT_TRUE(line(*f, 2, "5")) << one->lastMessage();
  const int b = f->CurrentKey().Trans_id;
  expectParts(*f, b, {"95.00", "3.52", "8.67", "6.00", "0.00", "-0.31", "105.84"});
  EXPECT_EQ(vendorDebit(), C("150"));
  EXPECT_EQ(money("SELECT Net_cost - Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 20"),
            Currency{});
  expectBooks();

  // Its own extra cost of 2.50 comes on top of the invoice's.
  ASSERT_TRUE(one->event([&] {
    f->Header().Edit();
    f->Header().FieldByName("Own_Extra_cost").setAsCurrency(C("2.5"));
    f->Header().Post();
  })) << one->lastMessage();
  expectParts(*f, b, {"95.00", "3.52", "8.67", "6.00", "2.50", "-0.31", "108.34"});
  EXPECT_EQ(vendorDebit(), C("152.50"));
  one->t->closeForm(*f);
  expectBooks();

  // A lowered to 3: B no longer completes the invoice and gives its extra cost back, its own
  // kept. A: 3/10 of 110.40, 3.70, 14.45 (4.335) and -0.35 (-0.105). B: 9 of the 10 and the
  // 5 (132.96, 4.63, 13.01, -0.42) less A's.
  f = reopen(a);
  ASSERT_TRUE(one->event([&] { f->Lines().First(); }));
  ASSERT_TRUE(type(*f, "3", "0", one->t->messages().size())) << one->lastMessage();
  expectParts(*f, a, {"30.00", "1.11", "4.34", "0.00", "0.00", "-0.11", "33.12"});
  one->t->closeForm(*f);
  f = reopen(b);
  expectParts(*f, b, {"95.00", "3.52", "8.67", "0.00", "2.50", "-0.31", "102.34"});
  EXPECT_EQ(vendorDebit(), C("135.46"));
  EXPECT_EQ(money("SELECT Amount FROM Trans_a WHERE Store_id = 1 AND Trans_type = 5 AND Trans_ID = 20"), C("135.46"));
  one->t->closeForm(*f);
}

// A return names its invoice by store, type and number; the invoice, even with its batch
// refilled by another receipt, is then kept from being deleted while the return lives.
TEST_P(PurchaseReject, TheInvoiceOfALiveReturnCannotBeDeleted) {
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  ASSERT_TRUE(line(*f, 1, "2")) << one->lastMessage();
  const int id = f->CurrentKey().Trans_id;
  EXPECT_EQ(money("SELECT Purch_Rej_Store_ID FROM Trans_a WHERE Trans_type = 6 AND Trans_ID = ?", {id}), C("1"));
  EXPECT_EQ(money("SELECT Purch_Rej_trans_type FROM Trans_a WHERE Trans_type = 6 AND Trans_ID = ?", {id}), C("5"));
  expectBooks();
  seed->exec("UPDATE Items_stock SET Qty_in = Qty_in + 60 WHERE Store_id = 1 AND Item_id = 'A' AND Batch_id = 0");
  const std::string before = tables();
  TPurchaseInvoice* inv = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 5, 10}); }));
  ASSERT_EQ(inv->CurrentKey().Trans_id, 10);
  one->event([&] { inv->DeleteDocument(); });
  EXPECT_EQ(one->lastMessage(), "Can't edit or delete this record because some of item quantity has been rejected.");
  EXPECT_EQ(tables(), before);
}

// However many returns other invoices have, a return's credit and the invoice's delete
// check read the returns of their own invoice alone (PostgreSQL counts the rows each step
// touched; SQLite must search by the invoice number, not walk the store's returns).
TEST_P(PurchaseReject, AnInvoicesReturnsAreReadAloneOverALongHistory) {
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, "
             "Amount, Postponed, Deleted, Posted) " + series + "SELECT 1, 5, 100 + i, ?, 1, 0, 0, 0, 0, 0, 0 FROM n",
             {today});
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Cust_id, Items_cost, "
             "Net_cost, Amount, Deleted, Posted, Purch_Rej_InvID, Purch_Rej_Store_ID, Purch_Rej_trans_type) " + series +
             "SELECT 1, 6, 1000 + i, ?, 1, -1, 0, 0, 0, 0, 0, 100 + i, 1, 5 FROM n",
             {today});
  const auto reads = scratch::ReadsOf("Trans_a", [&] {
    TPurchaseReject* f = open();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(header(*f, 10));
    // 2 cartons of the line bought at 8.50: 17.00 back.
    ASSERT_TRUE(line(*f, 1, "2")) << one->lastMessage();
    one->t->closeForm(*f);
    TPurchaseInvoice* inv = one->open<TPurchaseInvoice>(false);
    ASSERT_NE(inv, nullptr);
    ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 5, 10}); }));
    one->event([&] { inv->DeleteDocument(); });
    EXPECT_EQ(one->lastMessage(), "Can't edit or delete this record because some of item quantity has been rejected.");
  });
  EXPECT_EQ(paid(), C("17"));
  EXPECT_EQ(vendorDebit(), C("17"));
  const std::regex byInvoice(R"(purch_rej_invid\s*=\s*\?)");
  int checked = 0;
  for (const auto& [sql, p] : reads) {
    if (!std::regex_search(db::AsciiLower(sql), byInvoice)) continue;
    SCOPED_TRACE(sql);
    ++checked;
    const std::string plan = db::AsciiLower(scratch::QueryPlan(seed->conn(), sql, p));
    EXPECT_EQ(scratch::PlanFault(GetParam(), plan, "Trans_a", 15), "") << plan;
    if (GetParam() == db::Kind::Sqlite) {
      EXPECT_NE(plan.find("purch_rej_invid="), std::string::npos) << plan;
    }
  }
  EXPECT_GE(checked, 2) << "the return's credit and the invoice's delete check";
}

TEST_P(PurchaseReject, ThePickerOffersOnlyLinesWithQuantityLeft) {
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  ASSERT_TRUE(line(*f, 1, "10"));
  ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
  TPurchaseSelectItem* p = nullptr;
  for (ui::Form* x : one->t->session().forms())
    if (auto* s = dynamic_cast<TPurchaseSelectItem*>(x); s && !s->closed()) p = s;
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Rows(), nullptr);
  EXPECT_EQ(p->Rows()->RecordCount(), 1);
  EXPECT_EQ(p->Rows()->FieldByName("Row_id").AsInteger(), 2);
  // 10 cartons and 2 bonus (144 pieces) left, in cartons.
  EXPECT_EQ(p->Rows()->FieldByName("Q").AsCurrency(), C("12"));
  // Cancelling the picker drops the new line.
  ASSERT_TRUE(one->t->click(*p, "btnCancel").ok());
  EXPECT_FALSE(f->Lines().IsEditing());
  EXPECT_EQ(f->Lines().RecordCount(), 1);
}

// The picker lists what is left of each line in the line's own unit, at what the line
// charged a unit of it, and names item and unit in the session's language. After 4 of row
// 1's 10 cartons went back: row 1 has 6 cartons at 8.50 = 51.00, row 2 its 10 and 2 bonus
// cartons at 10.00 = 120.00 (never 72 and 144 pieces at a carton's cost: 612.00, 1,440.00).
TEST_P(PurchaseReject, ThePickerListsWhatIsLeftInTheLinesUnitAtItsCostInTheSessionsLanguage) {
  seed->exec("UPDATE Items SET Name_a = 'أسبرين', Name_e = 'Aspirin' WHERE Item_id = 'A'");
  TPurchaseReject* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(header(*f, 10));
  ASSERT_TRUE(line(*f, 1, "4"));
  EXPECT_EQ(returned(1), C("48"));
  EXPECT_EQ(stock(), C("72"));
  EXPECT_EQ(vendorDebit(), C("34"));  // 4 x 8.50
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    one->t->session().setRtl(arabic);
    const std::size_t before = one->t->ops("grid.rows").size();
    ASSERT_TRUE(one->t->event(*f, "G", "gridinsert", R"({"append":true})").ok());
    TPurchaseSelectItem* p = nullptr;
    for (ui::Form* x : one->t->session().forms())
      if (auto* s = dynamic_cast<TPurchaseSelectItem*>(x); s && !s->closed()) p = s;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->Rows(), nullptr);
    // What the grid shows: item, name, expiry, unit, quantity and value, row by row.
    const auto ops = one->t->ops("grid.rows");
    std::vector<std::vector<std::string>> shown;
    for (std::size_t i = before; i < ops.size(); ++i) {
      const nlohmann::json op = nlohmann::json::parse(ops[i]);
      if (op.value("form", "") != p->id()) continue;
      shown.clear();
      for (const auto& r : op["rows"]) shown.push_back(r["c"].get<std::vector<std::string>>());
    }
    const std::string name = arabic ? "أسبرين" : "Aspirin", carton = arabic ? "كرتونة" : "Carton";
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"A", name, "", carton, "6", "51.00"},
                                                            {"A", name, "31/12/2030", carton, "12", "120.00"}}));
    EXPECT_EQ(p->Rows()->RecordCount(), 2);
    ASSERT_TRUE(one->t->click(*p, "btnCancel").ok());
    EXPECT_FALSE(f->Lines().IsEditing());
  }
  one->t->session().setRtl(false);
  // What was picked stays what the invoice holds: 4 of row 1 sent back, nothing of row 2.
  EXPECT_EQ(returned(1), C("48"));
  EXPECT_EQ(returned(2), C("0"));
  EXPECT_EQ(f->Lines().RecordCount(), 1);
  expectBooks();
}

INSTANTIATE_TEST_SUITE_P(Engines, PurchaseReject, testing::Values(db::Kind::Sqlite, db::Kind::Postgres));

}  // namespace
}  // namespace docstest
