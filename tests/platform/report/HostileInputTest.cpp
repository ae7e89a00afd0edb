// Templates can be replaced by an administrator and field values are typed by
// users: neither may crash, hang or corrupt a report. Each case here once did.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <map>
#include <optional>

#include "ReportTestSupport.h"
#include "platform/report/Expression.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/report/TemplateXml.h"
#include "support/Patience.h"
#include "support/ProcessorTime.h"

namespace report {
namespace {

using report_test::TempDir;

class NoData : public EvalContext {
 public:
  Value field(std::string_view, std::string_view, bool& found) override {
    found = false;
    return Value::null();
  }
  Value variable(std::string_view, bool& found) override {
    found = false;
    return Value::null();
  }
  Value aggregate(std::string_view, const ExprNode*, std::string_view) override { return Value::null(); }
};

std::string Eval(const std::string& text) {
  NoData ctx;
  TextParse p = ParseText(text);
  EXPECT_TRUE(p.ok()) << text << ": " << p.error.en;
  return EvaluateText(p.parts, ctx);
}

bool HasProblem(const Report& r, const std::string& part) {
  for (const BiText& p : r.problems())
    if (p.en.find(part) != std::string::npos && !p.ar.empty()) return true;
  return false;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ReportHostileInput, NumbersAtTheEdgeOfTheRange) {
  const std::int64_t max = INT64_MAX;
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"922337203685477.5807", max},
      {"-922337203685477.5807", -max},
      {"922337203685477.5808", std::nullopt},
      {"922337203685477.58075", std::nullopt},  // rounds up past the range
      {"922337203685478", std::nullopt},
      {"922337203685479.9999", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"922337203685476.99995", 9223372036854770000},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFixed4(c.text), c.expected) << c.text;
}

TEST(ReportHostileInput, ArithmeticBeyondTheRangePrintsNothing) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[922337203685477 + 0.5807]", "922337203685477.5807"},
      {"[922337203685477 + 1]", ""},
      {"[-922337203685477 - 1]", ""},
      {"[922337203685477 * 2]", ""},
      {"[922337203685477 / 0.5]", ""},
      {"[ROUND(922337203685477.5807)]", ""},
      {"[ROUND(922337203685477.4807)]", "922337203685477"},
      {"[-(0 - 922337203685477.5807)]", "922337203685477.5807"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.expected) << c.text;
}

TEST(ReportHostileInput, DeepNestingIsRefusedNotOverflowingTheStack) {
  const int n = 100000;
  const std::string deep[] = {
      Repeat("(", n) + "1" + Repeat(")", n),
      Repeat("-", n) + "1",
      Repeat("not ", n) + "1",
      Repeat("<", n) + "db.\"F\"" + Repeat(">", n),
      Repeat("UPPER(", n) + "'a'" + Repeat(")", n),
      "1" + Repeat(" + 1", n),
      "1" + Repeat(" * 1", n),
      "1" + Repeat(" and 1", n),
      "1" + Repeat(" or 1", n),
  };
  for (const std::string& text : deep) {
    ExpressionParse p = ParseExpression(text);
    EXPECT_FALSE(p.ok()) << text.substr(0, 20);
    EXPECT_NE(p.error.en.find("nested too deeply"), std::string::npos) << p.error.en.substr(0, 80);
    EXPECT_FALSE(p.error.ar.empty());
  }
  // Expressions far deeper than any real one still work.
  EXPECT_EQ(Eval("[" + Repeat("(", 40) + "7" + Repeat(")", 40) + "]"), "7");
  EXPECT_EQ(Eval("[1" + Repeat(" + 1", 299) + "]"), "300");
  EXPECT_EQ(Eval("[" + Repeat("IIF(1, ", 20) + "'x'" + Repeat(", 'y')", 20) + "]"), "x");
}

TEST(ReportHostileInput, NonFiniteNumbersInATemplateAreRefused) {
  const char* cases[] = {
      "<Report><Page width=\"nan\"/></Report>",
      "<Report><Page height=\"inf\"/></Report>",
      "<Report><Page marginLeft=\"-infinity\"/></Report>",
      "<Report><Bands><Band kind=\"MasterData\" height=\"nan\"/></Bands></Report>",
      "<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Text width=\"nan\"/></Band></Bands></Report>",
      "<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Text top=\"inf\"/></Band></Bands></Report>",
      "<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Text size=\"-inf\"/></Band></Bands></Report>",
      "<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Line borderWidth=\"NaN\"/></Band></Bands></Report>",
  };
  for (const char* xml : cases) {
    TemplateLoad r = ParseTemplateXml(xml);
    EXPECT_FALSE(r.value) << xml;
    EXPECT_NE(r.error.en.find("not valid"), std::string::npos) << xml << " -> " << r.error.en;
    EXPECT_FALSE(r.error.ar.empty()) << xml;
  }
}

// One master band over dataset db with field F, printing text into PDF and XLSX.
Template OneBand(const std::string& objects, const std::string& summary = "") {
  std::string xml = R"(<Report name="h"><Bands><Band kind="MasterData" name="MD" height="10" dataset="db">)" +
                    objects + "</Band>" + summary + "</Bands></Report>";
  TemplateLoad t = ParseTemplateXml(xml);
  EXPECT_TRUE(t.value) << t.error.en;
  return t.value ? *t.value : Template{};
}

TEST(ReportHostileInput, VariableRepeatingItselfStopsAtOnce) {
  Template t = OneBand(R"(<Text name="x" width="50" height="5">[X]</Text>)");
  t.setVariable("X", "X + X + X + X + X + X + X + X + X + X");  // 10^17 evaluations if followed
  MemoryRowSource db("db", {{"F"}});
  db.addRow({"a"});
  Report r(std::move(t));
  r.addDataset(db);
  ASSERT_TRUE(r.prepare());
  EXPECT_TRUE(HasProblem(r, "refers to itself: X"));
}

TEST(ReportHostileInput, TotalBeyondTheRangePrintsNothing) {
  Template t = OneBand(R"(<Text width="50" height="5">[db."F"]</Text>)",
                       R"(<Band kind="ReportSummary" height="10"><Text name="sum" width="50" height="5">[SUM(db."F")]</Text>)"
                       R"(<Text name="count" left="50" width="50" height="5">[COUNT()]</Text></Band>)");
  MemoryRowSource db("db", {{"F", FieldType::Number}});
  db.addRow({"900000000000000"});
  db.addRow({"900000000000000"});
  Report r(std::move(t));
  r.addDataset(db);
  ASSERT_TRUE(r.prepare());
  std::map<std::string, std::string> texts;
  for (const PreparedItem& i : r.prepared().pages.back().items) texts[i.object->name] = i.text;
  EXPECT_EQ(texts["sum"], "");
  EXPECT_EQ(texts["count"], "2");
}

TEST(ReportHostileInput, AggregateInsideAnAggregatePrintsNothing) {
  // Each level of nesting multiplies the work by the number of rows.
  Template t = OneBand(R"(<Text width="50" height="5">[db."F"]</Text>)",
                       R"(<Band kind="ReportSummary" height="10"><Text name="nested" width="50" height="5">)"
                       R"([SUM(SUM(SUM(SUM(db."F"))))]</Text><Text name="viaVariable" left="50" width="50" height="5">[MAX(V)]</Text>)"
                       R"(<Text name="plain" left="100" width="50" height="5">[SUM(db."F")] [V]</Text></Band>)");
  t.setVariable("V", "AVG(db.\"F\")");
  MemoryRowSource db("db", {{"F", FieldType::Number}});
  for (int i = 1; i <= 2000; ++i) db.addRow({std::to_string(i)});
  Report r(std::move(t));
  r.addDataset(db);
  ASSERT_TRUE(r.prepare());
  EXPECT_TRUE(HasProblem(r, "Aggregate inside an aggregate"));
  std::map<std::string, std::string> texts;
  for (const PreparedItem& i : r.prepared().pages.back().items) texts[i.object->name] = i.text;
  EXPECT_EQ(texts["nested"], "0");  // the outer total adds up nothing
  EXPECT_EQ(texts["viaVariable"], "");
  EXPECT_EQ(texts["plain"], "2001000 1000.5");
}

// Field values that are not UTF-8: a lead byte at the very end, a cut Arabic
// letter, bytes of a picture, a NUL.
const std::string kBadTexts[] = {"ok\xF0", "\xD8", "\x89PNG\r\n\x1A\n", std::string("a\0b", 3), "\xFF\xFE سلام"};

TEST(ReportHostileInput, TextsThatAreNotUtf8StillPrint) {
  TempDir dir;
  for (const char* align : {"left", "right"}) {
    Template t = OneBand(std::string(R"(<Text width="40" height="5" stretch="1" hAlign=")") + align +
                         R"(">[db."F"]</Text><Barcode left="50" width="40" height="8" type="Code128">[db."F"]</Barcode>)");
    MemoryRowSource db("db", {{"F"}});
    for (const std::string& s : kBadTexts) db.addRow({s});
    db.addRow({"Last row"});
    Report r(std::move(t));
    r.addDataset(db);
    std::string pdf = dir.file(std::string("bad-") + align + ".pdf");
    ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
    EXPECT_NE(report_test::PdfText(pdf).find("Last row"), std::string::npos);
  }
}

// Texts a user once stored that no print can show as they are: noncharacters (which Cairo's
// PDF surface refuses, failing the whole file), control characters and line breaks. Every
// one prints, each such character as U+FFFD; a box of one line shows a line break as a
// blank, a wrapped box as a new line. The spreadsheet holds the same replacements.
TEST(ReportHostileInput, NoncharactersAndControlsPrintAsReplacementCharacters) {
  TempDir dir;
  const std::string texts[] = {"Eve\uFFFE\nAdams", "Nour\uFFFF", "Rana\uFDD0", "Omar\U0010FFFE",
                               std::string("Sara\0", 5), "Ali\x1B", "Huda\u0085"};
  for (const char* wrap : {"0", "1"}) {
    SCOPED_TRACE(std::string("wordWrap ") + wrap);
    Template t = OneBand(std::string(R"(<Text width="60" height="5" stretch=")") + wrap + R"(" wordWrap=")" + wrap +
                         R"(">[db."F"]</Text>)");
    MemoryRowSource db("db", {{"F"}});
    for (const std::string& s : texts) db.addRow({s});
    db.addRow({"Last row"});
    Report r(std::move(t));
    r.addDataset(db);
    const std::string pdf = dir.file(std::string("nonchar-") + wrap + ".pdf");
    ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
    const std::string text = report_test::PdfText(pdf);
    for (const char* name : {"Eve\uFFFD", "Nour\uFFFD", "Rana\uFFFD", "Omar\uFFFD", "Sara\uFFFD", "Ali\uFFFD",
                             "Huda\uFFFD", "Adams", "Last row"})
      EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    // One line: the name's two lines read as one.
    if (std::string(wrap) == "0") {
      EXPECT_NE(text.find("Eve\uFFFD Adams"), std::string::npos) << text;
    }
  }
  Template t = OneBand(R"(<Text width="60" height="5">[db."F"]</Text>)");
  MemoryRowSource db("db", {{"F"}});
  for (const std::string& s : texts) db.addRow({s});
  Report r(std::move(t));
  r.addDataset(db);
  const std::string xlsx = dir.file("nonchar.xlsx");
  ASSERT_TRUE(r.exportXlsx(xlsx)) << r.problems().back().en;
  const std::string strings = report_test::XlsxTexts(xlsx);
  EXPECT_NE(strings.find("Eve\uFFFD\nAdams"), std::string::npos) << strings;
  EXPECT_NE(strings.find("Sara\uFFFD"), std::string::npos) << strings;
  for (const char* never : {"\uFFFE", "\uFFFF", "\uFDD0", "\x1B"})
    EXPECT_EQ(strings.find(never), std::string::npos) << strings;
}

// A word of a hundred thousand letters (an address typed by a shop visitor) prints in a
// wrapping box and in a one-line box within moments of work, broken or cut, never in seconds.
// The work is the processor time of the printing thread, which a loaded machine does not
// lengthen.
TEST(ReportHostileInput, AWordOfAHundredThousandLettersPrintsAtOnce) {
  TempDir dir;
  for (const char* wrap : {"1", "0"}) {
    Template t = OneBand(std::string(R"(<Text width="60" height="5" stretch=")") + wrap + R"(" wordWrap=")" + wrap +
                         R"(">[db."F"]</Text>)");
    MemoryRowSource db("db", {{"F"}});
    db.addRow({std::string(100000, 'x')});
    db.addRow({Repeat("ب", 100000)});
    db.addRow({"Last row"});
    Report r(std::move(t));
    r.addDataset(db);
    const std::string pdf = dir.file(std::string("long-") + wrap + ".pdf");
    const double start = testlimits::ThreadProcessorSeconds();
    ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
    const double seconds = testlimits::ThreadProcessorSeconds() - start;
    // Generous: the word took over ten seconds of work when Pango had to find its breaks.
    EXPECT_LT(seconds, 4.0 * testlimits::Slowness()) << "wordWrap " << wrap;
    const std::string text = report_test::PdfText(pdf);
    EXPECT_NE(text.find("Last row"), std::string::npos);
    EXPECT_NE(text.find(std::string(20, 'x')), std::string::npos) << "the word prints";
  }
}

TEST(ReportHostileInput, SpreadsheetStaysReadableWithBadAndHugeTexts) {
  TempDir dir;
  Template t = OneBand(R"(<Text width="40" height="5">[db."F"]</Text>)");
  MemoryRowSource db("db", {{"F"}});
  for (const std::string& s : kBadTexts) db.addRow({s});
  db.addRow({std::string(40000, 'x')});
  db.addRow({Repeat("ب", 20000)});  // two bytes a letter: cut between letters
  Report r(std::move(t));
  r.addDataset(db);
  std::string xlsx = dir.file("bad.xlsx");
  ASSERT_TRUE(r.exportXlsx(xlsx)) << r.problems().back().en;
  std::string strings = report_test::XlsxTexts(xlsx);
  EXPECT_TRUE(g_utf8_validate(strings.data(), static_cast<gssize>(strings.size()), nullptr));
  EXPECT_NE(strings.find("<t>ok\xEF\xBF\xBD</t>"), std::string::npos);  // U+FFFD
  // Longer than a cell holds: written up to the limit rather than left out.
  EXPECT_NE(strings.find(std::string(32767, 'x') + "<"), std::string::npos);
  EXPECT_NE(strings.find(Repeat("ب", 16383) + "<"), std::string::npos);
}

TEST(ReportHostileInput, PictureNamedAfterAFolderIsUnreadableNotFatal) {
  TempDir dir;
  Template t = OneBand(R"(<Picture width="20" height="10">[db."F"]</Picture><Text left="30" width="40" height="5">[db."F"]!</Text>)");
  MemoryRowSource db("db", {{"F"}});
  for (const char* name : {".", "/", "no such picture.png"}) db.addRow({name});
  Report r(std::move(t));
  r.addDataset(db);
  std::string pdf = dir.file("folders.pdf");
  ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
  EXPECT_TRUE(HasProblem(r, "Can't read the picture: ."));
  EXPECT_TRUE(HasProblem(r, "Can't read the picture: /"));
  EXPECT_NE(report_test::PdfText(pdf).find("no such picture.png!"), std::string::npos);
}

TEST(ReportHostileInput, HugeSizesInATemplateStillRender) {
  TempDir dir;
  MemoryRowSource db("db", {{"F"}});
  db.addRow({"ABC"});
  // Fonts are cached by the process: a failure of a giant letter showed only after
  // the same face had been used at a normal size.
  Report plain(OneBand(R"(<Text width="40" height="5">[db."F"]</Text><Barcode left="50" width="40" height="8">[db."F"]</Barcode>)"));
  plain.addDataset(db);
  ASSERT_TRUE(plain.exportPdf(dir.file("plain.pdf"))) << plain.problems().back().en;
  Report huge(OneBand(R"(<Text width="1e300" height="5" size="1e300" stretch="1">[db."F"]</Text>)"
                      R"(<Text left="50" width="5" height="5" size="-3">[db."F"]</Text>)"
                      R"(<Barcode left="60" width="1e-300" height="1e300">[db."F"]</Barcode>)"));
  huge.addDataset(db);
  EXPECT_TRUE(huge.exportPdf(dir.file("huge.pdf"))) << huge.problems().back().en;
}

}  // namespace
}  // namespace report
