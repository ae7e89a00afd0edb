/*
 * Fills reports with in-memory rows, exports them as xlsx workbooks and reads the XML parts back
 * out of the zip. A template and its datasets go into a Report, exportXlsx writes the workbook,
 * and the checks then search the sheet, text and style parts as plain strings. Numbers are looked
 * for as cell values in the sheet and words among the texts, so a number exported as text fails.
 * The last test exports into a missing folder and expects a recorded problem instead of a
 * workbook.
 */
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "SalesFixture.h"
#include "platform/report/Report.h"

namespace report {
namespace {

TEST(ReportXlsx, SheetHoldsTheRowsAndNumbers) {
  report_test::TempDir dir;
  report_test::SalesData data;
  // Adds 150 - 6 + 1 = 145 invoices of 2.5 to those the fixture already holds, enough to spread
  // over several pages.
  for (int i = 6; i <= 150; ++i) data.invoices.addRow({std::to_string(i), "فرع الشمال", "عميل " + std::to_string(i), "2.5"});
  Report r(report_test::SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  std::string xlsx = dir.file("R-1.xlsx");
  ASSERT_TRUE(r.exportXlsx(xlsx)) << r.problems().back().en;
  // More than two pages are needed, or the check that repeated headers are written once would
  // prove nothing.
  ASSERT_GT(r.pageCount(), 2);

  std::string sheet = report_test::ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  std::string strings = report_test::XlsxTexts(xlsx);
  // An empty part would let the "not found" checks below pass by accident, so the test stops here
  // instead.
  ASSERT_FALSE(sheet.empty());
  ASSERT_FALSE(strings.empty());
  EXPECT_NE(strings.find("صيدلية النور"), std::string::npos);
  EXPECT_NE(strings.find("محمد أحمد"), std::string::npos);
  EXPECT_NE(strings.find("عميل 150"), std::string::npos);
  // The added rows give 145 * 2.5 = 362.50, and the fixture's own invoices bring the remaining
  // 145.00.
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

TEST(ReportXlsx, FormattedNumbersAndDatesStayNumbersAndDates) {
  // The first three columns hold nothing but a format call, while "label" mixes words with a
  // field. That difference decides below which cells are numbers and which are text.
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="counts">
  <Page paper="A4" width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Bands>
    <Band kind="MasterData" name="MD" dataset="db1" height="7">
      <Text name="day" width="30" height="6">[FORMATDATE('dd/mm/yyyy', db1."Day")]</Text>
      <Text name="qty" left="30" width="40" height="6">[FORMATNUMBER('#,##0.##', db1."Qty")]</Text>
      <Text name="value" left="70" width="40" height="6">[FORMATNUMBER('#,##0.00', db1."Value")]</Text>
      <Text name="label" left="110" width="40" height="6">Item [db1."Qty"]</Text>
    </Band>
    <Band kind="ReportSummary" name="Sum" height="8">
      <Text name="total" left="70" width="40" height="6">[FORMATNUMBER('#,##0.00', SUM(db1."Value", MD))]</Text>
    </Band>
  </Bands>
</Report>
)";
  report::TemplateLoad t = report::ParseTemplateXml(xml);
  // The template is dereferenced further down, so a failed parse has to end the test here.
  ASSERT_TRUE(t.value) << t.error.en;
  report::MemoryRowSource rows{"db1", {{"Day", report::FieldType::Number}, {"Qty", report::FieldType::Number},
                                       {"Value", report::FieldType::Number}}};
  // Day is a plain number in year, month, day order. The values add up to 1234.56 + 10 = 1244.56,
  // the total expected in the summary.
  rows.addRow({"20240215", "1250.5", "1234.56"});
  rows.addRow({"20240301", "3", "10"});
  Report r(*t.value);
  r.addDataset(rows);
  report_test::TempDir dir;
  const std::string xlsx = dir.file("R-2.xlsx");
  ASSERT_TRUE(r.exportXlsx(xlsx)) << r.problems().back().en;
  const std::string sheet = report_test::ZipEntry(xlsx, "xl/worksheets/sheet1.xml");
  const std::string styles = report_test::ZipEntry(xlsx, "xl/styles.xml");
  const std::string strings = report_test::XlsxTexts(xlsx);
  // Quantities, amounts and the total are numbers with the report's formats.
  for (const char* v : {"<v>1250.5</v>", "<v>1234.56</v>", "<v>3</v>", "<v>10</v>", "<v>1244.56</v>"})
    EXPECT_NE(sheet.find(v), std::string::npos) << v << "\n" << sheet;
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("formatCode=\"#,##0.##\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("formatCode=\"dd/mm/yyyy\""), std::string::npos) << styles;
  // 15 February 2024 is day 45337 of the spreadsheet's calendar.
  EXPECT_NE(sheet.find("<v>45337</v>"), std::string::npos) << sheet;
  // The formatted forms must be missing from the texts: the thousands separator and the slashes
  // belong to the cell style, not to a stored string.
  EXPECT_EQ(strings.find("1,250.5"), std::string::npos) << strings;
  EXPECT_EQ(strings.find("15/02/2024"), std::string::npos) << strings;
  EXPECT_NE(strings.find("Item 1250.5"), std::string::npos) << strings;
}

TEST(ReportXlsx, UnwritablePathIsAnError) {
  report_test::SalesData data;
  Report r(report_test::SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  EXPECT_FALSE(r.exportXlsx("/nonexistent-folder/R-1.xlsx"));
  // Calling back() on an empty list is undefined, so the list is checked before its last entry is
  // read.
  ASSERT_FALSE(r.problems().empty());
  EXPECT_NE(r.problems().back().en.find("spreadsheet"), std::string::npos);
}

}  // namespace
}  // namespace report
