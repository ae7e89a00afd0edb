/*
 * Prints the user log templates kept in the source tree, Arabic and English, from the same 60
 * made-up rows and looks for the expected words in the PDF. Each case picks the file, loads it,
 * gives it rows, a firm name and a fixed clock, exports it and reads the text back with pdftotext.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateFiles.h"

namespace report {
namespace {

// Without KESTRUM_SOURCE_DIR the path is relative, so the test then has to run from the top of the
// source tree.
std::string ReportsFolder() {
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  return std::string(root ? root : ".") + "/files/Reports/";
}

// The rows of the user log screen's search.
MemoryRowSource UserLogRows(int count) {
  MemoryRowSource rows("GeneralSearch", {{"Log_date", FieldType::Number},
                                         {"Log_time", FieldType::Number},
                                         {"User_id", FieldType::Number},
                                         {"OP_Remarks"},
                                         {"Sec_ID", FieldType::Number},
                                         {"User_name"}});
  // Dates stay within 1 to 28 January and times within 800 to 859. Row 1 gets 20260102 and 801,
  // which the test expects to see as 02/01/2026 and 08:01.
  for (int i = 0; i < count; ++i)
    rows.addRow({std::to_string(20260101 + i % 28), std::to_string(800 + i % 60), "7",
                 i % 2 ? "Opened sales invoice 12" : "فتح فاتورة مبيعات 12", std::to_string(i + 1), "أحمد"});
  return rows;
}

TEST(ReportShippedTemplates, UserLogPrintsInBothLanguages) {
  // Words and the number printed on the same line (pdftotext sets the digits of an
  // Arabic line apart, so they are looked for on the line rather than in place).
  struct Line {
    // An empty number is found in any string, so such an entry checks the words alone.
    const char* words;
    const char* number;
  };
  struct Case {
    const char* file;
    Line title, header, count, page;
  } cases[] = {
      {"UserLog", {"سجل مستخدم", ""}, {"اسم المستخدم", "أحمد"}, {"عدد العمليات", "60"}, {"صفحة", "2"}},
      {"eUserLog", {"User Log", ""}, {"User Name : أحمد", ""}, {"Operations : 60", ""}, {"Page 2 of 2", ""}},
  };
  for (const Case& c : cases) {
    report_test::TempDir dir;
    TemplateChoice choice = ChooseTemplateFile(ReportsFolder(), c.file, {});
    Report r;
    ASSERT_TRUE(r.loadFromFile(choice.path)) << choice.path << ": " << r.problems()[0].en;
    MemoryRowSource rows = UserLogRows(60);
    r.addDataset(rows);
    r.setTextVariable("FirmName", "صيدلية النور");
    // A fixed clock makes the printed date and time predictable.
    r.setClock(20260315, 101500);
    std::string pdf = dir.file("R-userlog.pdf");
    ASSERT_TRUE(r.exportPdf(pdf)) << c.file;
    EXPECT_TRUE(r.problems().empty()) << c.file << ": " << r.problems()[0].en;
    EXPECT_EQ(report_test::PdfPages(pdf), 2) << c.file;
    std::string text = report_test::PdfText(pdf);
    for (const Line& l : {c.title, c.header, c.count, c.page}) {
      std::string line = report_test::LineWith(text, l.words);
      EXPECT_FALSE(line.empty()) << c.file << ": " << l.words;
      EXPECT_NE(line.find(l.number), std::string::npos) << c.file << ": " << line;
    }
    for (const char* expected : {"صيدلية النور", "فتح فاتورة مبيعات", "Opened sales invoice 12", "02/01/2026",
                                 "08:01", "15/03/2026 10:15:00"})
      EXPECT_NE(text.find(expected), std::string::npos) << c.file << ": " << expected;
    // Rows with an even index carry the Arabic remark: 30 of 60, so a row lost or repeated at the
    // page break would show.
    EXPECT_EQ(report_test::Count(text, "فتح فاتورة مبيعات"), 30) << c.file;
  }
}

}  // namespace
}  // namespace report
