// The batches that expire by a date: the window, batch 0 left out, every batch with stock
// listed at a base unit's cost (its own purchase price, else the unit's last cost), the
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Edit.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep459.h"

namespace {

std::vector<std::string> Batches(const TReportScreen& rep) {
  std::vector<std::string> out;
  db::Dataset* ds = rep.Data("dsExpired");
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next())
    out.push_back(ds->FieldByName("Item_id").AsString() + "/" + ds->FieldByName("Batch_id").AsString() + " " +
                  ds->FieldByName("Purch_Price").AsCurrency().toString());
  return out;
}

TEST(Rep459, TheExpiryWindowListsEveryBatchWithStockAtItsCost) {
  items_test::Seed();
  const struct {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> listed;
    const char* refusal = nullptr;
  } cases[] = {
      // IT2/6 has stock but no price row: its unit's last cost, 5; IT1/1's row has no purchase
      // price: its unit's, 2; IT1/2 and IT2/4 cost 2.50 and 6 of their own. IT3/0 is batch 0;
      // IT1/5 and IT2/3 hold nothing.
      {"up to a date: already expired batches too", "", "31/12/2025", {"IT2/4 6", "IT2/6 5"}},
      {"up to a later date", "", "31/12/2027", {"IT1/1 2", "IT1/2 2.5", "IT2/4 6", "IT2/6 5"}},
      {"a window", "01/01/2027", "31/03/2027", {"IT1/1 2"}},
      {"an empty window", "01/01/2026", "31/12/2026", {}},
      {"a last date that is no date", "", "31/13/2025", {}, "Please, Enter the expire date."},
      {"a window that ends before it starts", "31/03/2027", "01/01/2027", {}, "The period starts after it ends."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = 7});
    TRep459& rep = s.open<TRep459>();
    ASSERT_TRUE(s.t().setText(rep, "txtDateFrom", c.from).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange", c.to).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(Batches(rep), c.listed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST(Rep459, OffersTheBatchesExpiredByToday) {
  items_test::Seed();
  reportkit::ReportSession s({.store = 7});
  TRep459& rep = s.open<TRep459>();
  std::string from, to, today;
  s.t().run([&] {
    from = rep.txtDateFrom->Text;
    to = rep.DateRange->Text;
    today = SessionDateText(TodayIntDate());
  });
  EXPECT_EQ(from, "");
  EXPECT_FALSE(today.empty());
  EXPECT_EQ(to, today);
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  EXPECT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
}

// Emptied dates are not refused: the window of the start (every batch expired by today) is
// filled in and printed, the same batches as typing it.
TEST(Rep459, EmptyDatesTakeTheWindowUpToToday) {
  items_test::Seed();
  std::vector<std::string> typed;
  std::string today;
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "emptied" : "typed");
    reportkit::ReportSession s({.store = 7});
    TRep459& rep = s.open<TRep459>();
    s.t().run([&] { today = SessionDateText(TodayIntDate()); });
    ASSERT_TRUE(s.t().setText(rep, "txtDateFrom", "").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange", empty ? "" : today).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(run.messages.empty());
    std::string to;
    s.t().run([&] { to = rep.DateRange->Text; });
    EXPECT_EQ(to, today);
    if (!empty) typed = Batches(rep);
    else EXPECT_EQ(Batches(rep), typed);
  }
}

TEST(Rep459, AGroupPickReplacesTheListAndPrints) {
  items_test::Seed();
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic, .store = 7});
    TRep459& rep = s.open<TRep459>();
    ASSERT_TRUE(s.t().change(rep, "C3", "true").ok());
    ASSERT_TRUE(s.t().setText(rep, "F3", "3").ok());
    s.t().run([&] { rep.Groups->Pick(5, arabic ? "مسكنات" : "Pain relief"); });
    EXPECT_EQ(rep.Groups->Edit->Text, "5, 7, 9, 11");
    ASSERT_TRUE(s.t().setText(rep, "DateRange", arabic ? "2027-12-31" : "31/12/2027").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    EXPECT_EQ(Batches(rep), (std::vector<std::string>{"IT1/1 2", "IT1/2 2.5", "IT2/4 6", "IT2/6 5"}));
    for (const char* shown : {"Test store", "IT2", "31/12/2025", "6.00", arabic ? "مسكنات" : "Pain relief"}) {
      if (arabic && std::string(shown) == "Test store") continue;
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    }
  }
}

}  // namespace
