// The printed page read back word by word: headings keep their words whole in both
// languages (an Arabic heading is taller than its English twin and takes the room it needs),
// and each total stands under the column it adds up.
#include <gtest/gtest.h>

#include <string>

#include "ReconcileFixture.h"
#include "platform/report/MemoryRowSource.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep407.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;

std::string TemplateFile(const ReportSession& s, const std::string& name, bool arabic) {
  return s.files() + "Reports/" + name + (arabic ? "" : "e") + ".fr3";
}

TEST(PrintedLayout, ItemsStockHeadingsWholeAndValueTotalsUnderTheirColumns) {
  reconcile::Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    ReportSession s(b->session(arabic));
    TRep406& rep = s.open<TRep406>();
    ASSERT_TRUE(s.t().setText(rep, "F1", "1").ok());
    const ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(reportkit::HeadingsWhole(TemplateFile(s, "406-1_1", arabic), run.pdf));
    // The totals of the two value columns, worked out from the rows printed.
    const report::MemoryRowSource& rows = *rep.Rows();
    ASSERT_GE(rows.rowCount(), 2);
    for (const char* column : {"CostValue", "PriceValue"}) {
      SCOPED_TRACE(column);
      Currency total;
      for (int r = 0; r < rows.rowCount(); ++r)
        total = total + Currency::parse(rows.text(r, rows.fieldIndex(column))).value_or(Currency());
      const std::string first =
          reportkit::Figure(Currency::parse(rows.text(0, rows.fieldIndex(column))).value_or(Currency()));
      EXPECT_TRUE(reportkit::UnderItsColumn(run.pdf, reportkit::Figure(total), first)) << run.text;
    }
  }
}

TEST(PrintedLayout, MonthlyLedgerHeadingsWhole) {
  reconcile::Books* b = reconcile::BooksOf(db::Kind::Sqlite);
  ASSERT_NE(b, nullptr);
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    ReportSession s(b->session(arabic));
    TRep407_& rep = s.open<TRep407_>();
    // The books' three months: January (the list's first item) to March.
    ASSERT_TRUE(s.t().change(rep, "F6", "0").ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", "2024").ok());
    ASSERT_TRUE(s.t().change(rep, "F8", "2").ok());
    ASSERT_TRUE(s.t().setText(rep, "F9", "2024").ok());
    const ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(reportkit::HeadingsWhole(TemplateFile(s, "407-1", arabic), run.pdf)) << run.text;
  }
}

}  // namespace
