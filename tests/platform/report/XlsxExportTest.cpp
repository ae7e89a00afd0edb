#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "SalesFixture.h"
#include "platform/report/Report.h"

namespace report {
namespace {

TEST(ReportXlsx, SheetHoldsTheRowsAndNumbers) {
  report_test::TempDir dir;
  report_test::SalesData data;
  for (int i = 6; i <= 150; ++i) data.invoices.addRow({std::to_string(i), "فرع الشمال", "عميل " + std::to_string(i), "2.5"});
  Report r(report_test::SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  std::string xlsx = dir.file("R-1.xlsx");
  ASSERT_TRUE(r.exportXlsx(xlsx)) << r.problems().back().en;
  ASSERT_GT(r.pageCount(), 2);

  std::string sheet = report_test::ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  std::string strings = report_test::ZipEntry(xlsx, "xl/sharedStrings.xml");
  ASSERT_FALSE(sheet.empty());
  ASSERT_FALSE(strings.empty());
  EXPECT_NE(strings.find("صيدلية النور"), std::string::npos);
  EXPECT_NE(strings.find("محمد أحمد"), std::string::npos);
  EXPECT_NE(strings.find("عميل 150"), std::string::npos);
  EXPECT_NE(strings.find("Grand total 507.50 lines 145"), std::string::npos);
  // Nets are numbers, not texts.
  EXPECT_NE(sheet.find("<v>45</v>"), std::string::npos);
  EXPECT_EQ(report_test::Count(sheet, "<v>2.5</v>"), 145);
  // Headers that repeat on every page are written once; page footers not at all.
  EXPECT_EQ(report_test::Count(strings, ">Customer<"), 1);
  EXPECT_EQ(strings.find("Page 1 of"), std::string::npos);
  // One row per printed band: title, page header, column header, 2 group
  // headers + footers, 150 invoices, 6 lines and the summary.
  EXPECT_EQ(report_test::Count(sheet, "<row "), 1 + 1 + 1 + 4 + 150 + 6 + 1);
}

TEST(ReportXlsx, UnwritablePathIsAnError) {
  report_test::SalesData data;
  Report r(report_test::SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  EXPECT_FALSE(r.exportXlsx("/nonexistent-folder/R-1.xlsx"));
  ASSERT_FALSE(r.problems().empty());
  EXPECT_NE(r.problems().back().en.find("spreadsheet"), std::string::npos);
}

}  // namespace
}  // namespace report
