// One item's movements in a store: the opening quantity, the lines in order with the
// balance after each, the transfers in and out, and a last balance equal to the stock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep408.h"

namespace {

TEST(Rep408, TheRunningBalanceEndsAtTheStoresStock) {
  items_test::Seed();
  const struct {
    const char* name;
    int store;
    const char* from;
    const char* to;
    int opening;
    std::vector<std::string> lines;  // "type/number=balance"
  } cases[] = {
      // A transfer into store 8 before the period opens it; a receipt comes before an issue of
      // the same day; an issue in a unit without a factor counts as 1; deleted lines are absent.
      {"the receiving store", 8, "01/01/2025", "31/01/2025", 3,
       {"1/9804=23", "7/9805=19", "5/9807=25", "2/9806=23", "4/9802=28", "7/9809=27"}},
      {"the sending store", 9, "01/01/2025", "31/01/2025", 7, {"4/9802=2"}},
      {"one day", 8, "15/01/2025", "", 19, {"5/9807=25", "2/9806=23"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = c.store});
    TRep408_& rep = s.open<TRep408_>();
    ASSERT_TRUE(s.t().setText(rep, "F2", "IT4").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", c.from).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", c.to).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(rep.QtyStart(), Currency::fromInt(c.opening));
    std::vector<std::string> lines;
    const report::MemoryRowSource& rows = *rep.Rows();
    for (int r = 0; r < rows.rowCount(); ++r)
      lines.push_back(rows.text(r, rows.fieldIndex("Trans_type")) + "/" + rows.text(r, rows.fieldIndex("Trans_id")) +
                      "=" + rows.text(r, rows.fieldIndex("Balance")));
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  // The last balance is what Items_stock holds.
  EXPECT_EQ(reportkit::FixtureRows(reportkit::Engine::Sqlite,
                                   {"Select Store_id, Sum(Qty_in - Qty_out) From Items_stock Where Item_id = 'IT4' "
                                    "Group By Store_id Order By Store_id", {}}),
            (reportkit::Rows{{"8", "27"}, {"9", "2"}}));
}

TEST(Rep408, PrintsTheTransferInAndTheBalances) {
  items_test::Seed();
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic, .store = 8});
    TRep408_& rep = s.open<TRep408_>();
    ASSERT_TRUE(s.t().setText(rep, "F2", "IT4").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", arabic ? "2025-01-01" : "01/01/2025").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", arabic ? "2025-01-31" : "31/01/2025").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    for (const char* shown : {arabic ? "تحويل من" : "Transfer from 9", "3.00", "28.00", "27.00",
                              arabic ? "صنف رابع" : "Fourth item"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
  }
}

TEST(Rep408, RefusesAMissingStoreOrItem) {
  items_test::Seed();
  const struct {
    const char* store;
    const char* item;
    const char* message;
  } cases[] = {
      {"", "IT4", "Please, Enter the Store number."},
      {"8", "", "Incorrect item number."},
      {"8", "NOPE", "Incorrect item number."},
  };
  for (const auto& c : cases) {
    reportkit::ReportSession s({.store = 8});
    TRep408_& rep = s.open<TRep408_>();
    ASSERT_TRUE(s.t().setText(rep, "F1", c.store).ok());
    ASSERT_TRUE(s.t().setText(rep, "F2", c.item).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "01/01/2025").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(run.shown());
  }
}

}  // namespace
