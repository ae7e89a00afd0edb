// The point-of-sale invoice search and line view headless on both engines: which invoices
// are listed, the item list with ranges, the unit only with items, and the result.
#include <gtest/gtest.h>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/db/FieldReads.h"
#include "platform/db/QueryPlans.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosInvoiceSearch.h"

namespace docstest {
namespace {

// Seeds seven one-line sales around terminal 1. Without a date, the search should list 1, 2, 6 and
// 7: sale 3 had all 3 of its pieces returned, sale 4 belongs to terminal 2 and sale 5 is deleted.
class PosSearch : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the seeding
    // would go on for an engine that was skipped.
    if (IsSkipped()) return;
    one->settings->POSNo = 1;
    // Invoice: number, terminal, deleted, item, qty out, qty in, date.
    struct Row {
      int id, pos, deleted;
      const char* item;
      int out, in, date;
    } rows[] = {
        {1, 1, 0, "A1", 2, 0, 20250101}, {2, 1, 0, "A6", 1, 0, 20250102}, {3, 1, 0, "B1", 3, 3, 20250102},
        {4, 2, 0, "A1", 2, 0, 20250101}, {5, 1, 1, "A1", 2, 0, 20250101}, {6, 1, 0, "A9", 1, 0, 20250103},
        {7, 1, 0, "A3", 1, 0, 20250103},
    };
    for (const Row& r : rows) {
      // Every header has a net of 10 paid in cash; the test of the due overwrites the cash and the
      // returned amount.
      seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Net_cost, "
                 "Amount_Cash, Amount_Credit, Deleted) VALUES (?, 1, 7, ?, ?, 10, 10, 0, ?)",
                 {r.pos, r.id, r.date, r.deleted});
      // Sale 6 alone is sold in unit 2, which the unit filter test relies on.
      seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, "
                 "Unit_id, Unit_qty, Qty, Qty_out, Qty_in, Price) VALUES (1, 7, ?, ?, 1, ?, ?, ?, 1, ?, ?, ?, 5)",
                 {r.id, r.pos, r.item, r.date, r.id == 6 ? 2 : 1, r.out, r.out, r.in});
    }
  }
  // Shows the search and returns the form on screen. The handler drops the answer, so a test that
  // needs the chosen invoice passes its own.
  TSearchPOsSalesInvoiceForm* open() {
    TSearchPOsSalesInvoiceForm* form = nullptr;
    one->event([&] { ShowPOSInvoiceSearch([&](TSearchPOsSalesInvoiceForm& f, int) { (void)f; }); });
    one->event([&] { form = &ui::FormInstance<TSearchPOsSalesInvoiceForm>(); });
    return form;
  }
  // Walks the result from the first row, so the expected numbers also fix the order. A missing
  // dataset gives the same empty vector as an empty list.
  std::vector<int> listed(TSearchPOsSalesInvoiceForm& f) {
    std::vector<int> ids;
    db::Dataset* rows = f.Rows();
    if (!rows) return ids;
    one->event([&] {
      for (rows->First(); !rows->Eof(); rows->Next()) ids.push_back(static_cast<int>(rows->FieldByName("Trans_id").AsInteger()));
    });
    return ids;
  }
};

TEST_P(PosSearch, OnlyTheTerminalsUndeletedInvoicesWithAReturnableLine) {
  TSearchPOsSalesInvoiceForm* f = open();
  ASSERT_NE(f, nullptr);
  // It opens on today's sales, the date in its box: none of these.
  EXPECT_EQ(f->FilterDate, TodayIntDate());
  EXPECT_FALSE(one->t->comp<ui::Edit>(*f, "xTrans_date").Text.empty());
  EXPECT_EQ(listed(*f), (std::vector<int>{}));
  // Emptied, the box lists every date.
  ASSERT_TRUE(one->t->setText(*f, "xTrans_date", "").ok());
  EXPECT_EQ(f->FilterDate, 0);
  EXPECT_EQ(listed(*f), (std::vector<int>{1, 2, 6, 7}));
  // A date narrows the list; clearing it lists every date again.
  ASSERT_TRUE(one->t->setText(*f, "xTrans_date", "3-1-2025").ok());
  // The box reads day first: 3-1-2025 is 3 January, held as 20250103.
  EXPECT_EQ(f->FilterDate, 20250103);
  EXPECT_EQ(listed(*f), (std::vector<int>{6, 7}));
  one->event([&] { f->ClearDate(); });
  EXPECT_EQ(listed(*f), (std::vector<int>{1, 2, 6, 7}));
}

// The list's Due is the till's: what is still asked of each sale (net 10), never below 0.
TEST_P(PosSearch, TheDueIsWhatTheTillAsks) {
  // The due is the net less cash and returns, with 0 as its floor. Sale 1: 10 - 0 - 12 = -2, so 0.
  // Sale 6: 10 + 5 - 5 = 10, as the cash paid out is owed again.
  struct Money {
    int id;
    const char *cash, *returned;
    Currency due;  // by hand
  } money[] = {
      {1, "0", "12", C("0")},   // returned in part with an extra cost of 7 past its due of 5
      {2, "4", "0", C("6")},    // part paid
      {6, "-5", "5", C("10")},  // an older version's return of an unpaid sale paid 5 out
      {7, "10", "0", C("0")},   // paid
  };
  for (const Money& m : money)
    seed->exec("UPDATE Trans_pos_a SET Amount_Cash = ?, AmountRejected = ? WHERE Trans_type = 7 AND Trans_id = ?",
               {std::string(m.cash), std::string(m.returned), m.id});
  TSearchPOsSalesInvoiceForm* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(one->t->setText(*f, "xTrans_date", "").ok());
  // The loop below pairs rows with the table by position, so the order has to be settled first.
  ASSERT_EQ(listed(*f), (std::vector<int>{1, 2, 6, 7}));
  db::Dataset* rows = f->Rows();
  ASSERT_NE(rows, nullptr);
  std::size_t i = 0;
  one->event([&] {
    // The index bound keeps a longer list from reading past the table; the count after the loop
    // catches a shorter one.
    for (rows->First(); !rows->Eof() && i < std::size(money); rows->Next(), ++i) {
      SCOPED_TRACE(money[i].id);
      EXPECT_EQ(FieldMoney(rows->FieldByName("Due")), money[i].due);
    }
  });
  EXPECT_EQ(i, std::size(money));
}

TEST_P(PosSearch, ItemListWithRangesAndAUnitOnlyWithItems) {
  TSearchPOsSalesInvoiceForm* f = open();
  ASSERT_NE(f, nullptr);
  one->event([&] { f->ClearDate(); });
  ASSERT_TRUE(one->t->setText(*f, "F2", "A1,A5-A9").ok());
  // A1 matches sale 1, and the range A5-A9 takes in A6 of sale 2 and A9 of sale 6. A3 of sale 7
  // lies outside it.
  EXPECT_EQ(listed(*f), (std::vector<int>{1, 2, 6}));
  // A unit applies with the items: invoice 6 sold its item in unit 2.
  seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('A9', 'أ9', 'A nine', 1)");
  ASSERT_TRUE(one->t->setText(*f, "F2", "A9").ok());
  one->event([&] { f->SetUnit(1); });
  EXPECT_EQ(listed(*f), (std::vector<int>{}));
  one->event([&] { f->SetUnit(2); });
  EXPECT_EQ(listed(*f), (std::vector<int>{6}));
  // Changing the items clears the unit.
  ASSERT_TRUE(one->t->setText(*f, "F2", "A1").ok());
  EXPECT_EQ(f->FilterUnit_id, 0);
  // Sale 1 was sold in unit 1, so a leftover unit 2 would have hidden it.
  EXPECT_EQ(listed(*f), (std::vector<int>{1}));
}

TEST_P(PosSearch, OkHandsBackTheInvoiceOrZeroOnAnEmptyList) {
  // The handler runs at the click, after the event that showed the form has ended, so the
  // variables it writes belong to the test body.
  int chosen = -1, result = 0;
  one->event([&] {
    ShowPOSInvoiceSearch([&](TSearchPOsSalesInvoiceForm& f, int r) {
      chosen = f.SelTrans_id;
      result = r;
    });
  });
  TSearchPOsSalesInvoiceForm* shown = nullptr;
  one->event([&] { shown = &ui::FormInstance<TSearchPOsSalesInvoiceForm>(); });
  auto& f = *shown;
  // The search opens on today's date, which no seeded sale has; without this Ok would find an
  // empty list.
  one->event([&] { f.ClearDate(); });
  ASSERT_TRUE(one->t->click(f, "btnOk").ok());
  EXPECT_EQ(result, ui::mrOk);
  // No row was picked, so Ok takes the one the list stands on, its first.
  EXPECT_EQ(chosen, 1);
  one->event([&] {
    ShowPOSInvoiceSearch([&](TSearchPOsSalesInvoiceForm& form, int r) {
      chosen = form.SelTrans_id;
      result = r;
    });
  });
  one->event([&] { shown = &ui::FormInstance<TSearchPOsSalesInvoiceForm>(); });
  // No seeded line has item ZZ, so Ok is pressed over an empty list and must give 0 rather than
  // the earlier 1.
  ASSERT_TRUE(one->t->setText(*shown, "F2", "ZZ").ok());
  ASSERT_TRUE(one->t->click(*shown, "btnOk").ok());
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(chosen, 0);
}

TEST_P(PosSearch, OpeningReadsTheDayAloneOverTheTerminalsHistory) {
  // 300 earlier sales of the terminal with a line each, then one of today.
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  const int today = TodayIntDate();
  // Numbers run from 101 to 400, clear of the seeded sales and of today's 500. The remainder by 28
  // keeps the dates within 1 to 28 January 2024, all real days.
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date) " + series +
             "SELECT 1, 1, 7, 100 + i, 20240101 + i % 28 FROM n");
  // Repeats the header's number and date expressions so that each line belongs to its sale.
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_out, Price) " + series +
             "SELECT 1, 7, 100 + i, 1, 1, 'A1', 20240101 + i % 28, 1, 1, 1, 1, 5 FROM n");
  seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date) VALUES (1, 1, 7, 500, ?)",
             {today});
  seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_out, Price) VALUES (1, 7, 500, 1, 1, 'A1', ?, 1, 1, 1, 1, 5)",
             {today});
  TSearchPOsSalesInvoiceForm* f = nullptr;
  // Collects the statements that read the header table while the form opens, with their
  // parameters; the later walk through the list is left out.
  const auto reads = scratch::ReadsOf("Trans_pos_a", [&] { f = open(); });
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(listed(*f), (std::vector<int>{500}));
  // With nothing collected, the loop below would pass without checking a plan.
  ASSERT_FALSE(reads.empty());
  for (const auto& [sql, p] : reads) {
    SCOPED_TRACE(sql);
    // Planned with the parameters the form used, on the session's own connection.
    const std::string plan = scratch::QueryPlan(one->s.conn(), sql, p);
    // An empty string means no fault was found; the engine is passed because the two word their
    // plans differently.
    EXPECT_EQ(scratch::PlanFault(GetParam(), plan, "Trans_pos_a", 15), "") << plan;
  }
}

TEST_P(PosSearch, TheLineViewShowsTheInvoicesLines) {
  // 7 is the sale type and 6 the invoice, whose only seeded line holds item A9.
  one->event([&] { ShowPOSInvoiceLines({}, 7, 6, 1); });
  TPOS_Invoice_details* v = nullptr;
  one->event([&] { v = &ui::FormInstance<TPOS_Invoice_details>(); });
  ASSERT_NE(v->Rows(), nullptr);
  EXPECT_EQ(v->Rows()->RecordCount(), 1);
  EXPECT_EQ(v->Rows()->FieldByName("Item_id").AsString(), "A9");
}

// Supplies the engines that GetParam returns; a parameterized test runs only once it is
// instantiated.
DOCUMENT_ENGINES(PosSearch);

}  // namespace
}  // namespace docstest
