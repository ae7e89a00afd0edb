// Bonus quantities of purchases and sales over a period, for one item in a chosen unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep447.h"

namespace {

TEST(Rep447, KindsItemAndUnit) {
  items_test::Seed();
  // Answers at once with the key "4", the box of 12, and captures nothing, so it can serve all the
  // cases until it is taken off at the end.
  SetReportPicker(TReportPicker::Unit, [](const std::string&, TPickedCallback onPick) { onPick({"4", {}, {}, {}}); });
  // F8 chooses both kinds, purchases or sales. The totals check each other: 24 bought and 12 sold
  // make 36 in pieces, and 36 / 12 = 3.00 when the same rows are shown in boxes.
  const struct {
    const char* name;
    const char* kind;  // F8 entry
    bool item;         // IT1 in its box of 12
    std::vector<int> listed;
    const char* shown;  // the total bonus
    const char* refusal = nullptr;
  } cases[] = {
      // The return without bonus, the deleted purchase and store 8's purchase of the same number are left out.
      {"purchases and sales", "0", false, {9901, 9902}, "36.00"},
      {"purchases", "1", false, {9901}, "24.00"},
      {"sales", "2", false, {9902}, "12.00"},
      {"one item in boxes of 12", "0", true, {9901, 9902}, "3.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = 7});
    TRep447& rep = s.open<TRep447>();
    ASSERT_TRUE(s.t().change(rep, "F8", c.kind).ok());
    // Ticks the item criterion, types the number, then presses Space in the unit edit, which asks
    // the picker above. The other cases leave the unit alone and total in pieces.
    if (c.item) {
      ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
      ASSERT_TRUE(s.t().setText(rep, "F2", "IT1").ok());
      ASSERT_TRUE(s.t().key(rep, "xUnit", " ").ok());
    }
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "01/02/2025").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", "28/02/2025").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    // The order of the numbers is compared too, not only which ones are listed.
    EXPECT_EQ(reportkit::Listed(rep, "dbx"), c.listed);
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Total bonus", {c.shown}));
    // Runs the statement just used on both engines, so each case also covers the SQL that its own
    // choices built.
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  SetReportPicker(TReportPicker::Unit, nullptr);
}

TEST(Rep447, DetailsInArabicAndRefusals) {
  items_test::Seed();
  {
    // The block ends this Arabic session before the refusal cases open theirs.
    reportkit::ReportSession s({.arabic = true, .store = 7});
    TRep447& rep = s.open<TRep447>();
    ASSERT_TRUE(s.t().change(rep, "C3", "true").ok());
    // Only the start is typed, year first, where the other test types its dates day first.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "2025-02-10").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    for (const char* shown : {"صنف أول", "24.00", "48.00", "شركة الدواء المتحدة"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
  }
  const struct {
    const char* store;
    const char* item;
    const char* message;
  } cases[] = {
      {"", "", "Incorrect Store number."},
      {"7", "NOPE", "Incorrect item number."},
  };
  for (const auto& c : cases) {
    reportkit::ReportSession s({.store = 7});
    TRep447& rep = s.open<TRep447>();
    // Every case writes the store, so the empty one clears the session's store 7; the second keeps
    // it valid, so that only the item can be refused.
    ASSERT_TRUE(s.t().setText(rep, "F1", c.store).ok());
    // An empty item leaves the criterion unticked.
    if (*c.item) {
      ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
      ASSERT_TRUE(s.t().setText(rep, "F2", c.item).ok());
    }
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "10/02/2025").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    // Comparing the whole list means exactly one message: a refusal ends the run.
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(run.shown());
  }
}

}  // namespace
