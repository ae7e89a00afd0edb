/*
 * Runs whole reports through the layout and inspects the prepared pages: which texts were printed,
 * in what order and at what height. Most tests take the template and rows of the shared sales
 * fixture, change one thing, hand both datasets to a Report and call prepare() before reading
 * pages or problems. One test calls the layout functions directly, to compare pages handed over
 * one by one with a report laid out whole. Positions and sizes are in millimetres.
 */
#include <gtest/gtest.h>

#include "SalesFixture.h"
#include "platform/report/Layout.h"
#include "platform/report/Report.h"

namespace report {
namespace {

using report_test::SalesData;
using report_test::SalesTemplate;

// The texts of one page's items in print order, band by band.
std::vector<std::string> Texts(const Report& r, const std::vector<std::string>& names) {
  // The result follows the printed order, not the order of the given names, so one comparison
  // checks both content and sequence.
  std::vector<std::string> out;
  for (const PreparedPage& p : r.prepared().pages)
    for (const PreparedItem& i : p.items)
      if (std::find(names.begin(), names.end(), i.object->name) != names.end()) out.push_back(i.text);
  return out;
}

// A problem counts only if it has an Arabic text too, so a message without its translation fails
// the test.
bool HasProblem(const Report& r, const std::string& part) {
  for (const BiText& p : r.problems())
    if (p.en.find(part) != std::string::npos && !p.ar.empty()) return true;
  return false;
}

TEST(ReportLayout, GroupsBreakAndTotalAndDetailsFollowTheirMaster) {
  SalesData data;
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  // The message after << is evaluated only when the check fails, so problems()[0] isn't read from
  // an empty list.
  EXPECT_TRUE(r.problems().empty()) << r.problems()[0].en;
  EXPECT_EQ(r.pageCount(), 1);
  // The totals follow from the lines: 2 * 5 + 0 * 1 + 4 * 5 + 1 * 30 = 60 for the first store and
  // 8 * 5 + 3 * 15 = 85 for the second, 145 together.
  std::vector<std::string> expected{
      "صيدلية النور",
      "Store: Main",
      "Inv 1", "Aspirin", "2 x 5", "Cotton", "0 x 1",
      "Inv 2", "باراسيتامول", "4 x 5",
      "Inv 3", "Vitamin C", "1 x 30",
      "Store total 60.00 invoices 3",
      "Store: فرع الشمال",
      "Inv 4", "Bandage", "8 x 5",
      "Inv 5", "Syrup", "3 x 15",
      "Store total 85.00 invoices 2",
      "Grand total 145.00 lines 145",
      "Page 1 of 1"};
  EXPECT_EQ(Texts(r, {"firm", "store", "inv", "item", "qty", "storeTotal", "grand", "pageNo"}), expected);
}

TEST(ReportLayout, PagesBreakBetweenRowsAndGroupHeadersStayWithTheirData) {
  SalesData data;
  // The fixture's own rows would change the counts and totals checked below.
  data.invoices.clear();
  data.lines.clear();
  // 180 invoices in 7 stores, two lines each: several pages.
  for (int i = 1; i <= 180; ++i) {
    // Integer division puts 26 invoices in a store: 1 to 26 go to Store 0, and 157 to 180, the
    // last 24, to Store 6.
    data.invoices.addRow({std::to_string(i), "Store " + std::to_string((i - 1) / 26), "C" + std::to_string(i), "1.25"});
    data.lines.addRow({std::to_string(i), "A", "1", "1"});
    data.lines.addRow({std::to_string(i), "B", "2", "1"});
  }
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  ASSERT_GT(r.pageCount(), 5);
  // The page height less the bottom margin and the footer band: 279 mm. Body items must end above
  // it and footer items start at or below it.
  const double footerTop = 297 - 10 - 8;
  int masters = 0;
  for (int p = 0; p < r.pageCount(); ++p) {
    const PreparedPage& page = r.prepared().pages[p];
    const PreparedItem* lastBody = nullptr;
    for (const PreparedItem& i : page.items) {
      if (i.band == BandKind::PageFooter) {
        EXPECT_GE(i.y, footerTop - 1e-6);
        continue;
      }
      EXPECT_LE(i.y + i.height, footerTop + 1e-6) << "page " << p + 1 << " " << i.text;
      // No object of a band is cut: every row is printed whole.
      EXPECT_DOUBLE_EQ(i.height, i.object->height) << i.text;
      if (i.object->name == "inv") ++masters;
      // Keeps the last item that isn't part of a page or column header; footers were skipped
      // above. If that item belonged to a group header, the header would stand alone at the foot
      // of the page, parted from its rows.
      if (i.band != BandKind::PageHeader && i.band != BandKind::ColumnHeader) lastBody = &i;
    }
    ASSERT_NE(lastBody, nullptr);
    EXPECT_NE(lastBody->band, BandKind::GroupHeader) << "page " << p + 1;
  }
  // Exactly one per invoice, so no row is lost or printed twice at a page break.
  EXPECT_EQ(masters, 180);
  // 180 * 1.25 is 225, and the two lines of an invoice add 1 * 1 + 2 * 1 = 3, so 180 * 3 = 540.
  EXPECT_EQ(Texts(r, {"grand"}), std::vector<std::string>{"Grand total 225.00 lines 540"});
  std::vector<std::string> footers = Texts(r, {"pageNo"});
  ASSERT_EQ(static_cast<int>(footers.size()), r.pageCount());
  EXPECT_EQ(footers.back(), "Page " + std::to_string(r.pageCount()) + " of " + std::to_string(r.pageCount()));
}

// Laid out page by page (a long print straight into its file), the report is the same as
// laid out whole: every page handed over once, in order, each as it was finished, and the
// page numbers counted before the first page is handed over.
TEST(ReportLayout, PagesHandedOverOneByOneAreThePreparedPages) {
  SalesData data;
  for (int i = 1; i <= 180; ++i) {
    data.invoices.addRow({std::to_string(i), "Store " + std::to_string((i - 1) / 26), "C" + std::to_string(i), "1.25"});
    data.lines.addRow({std::to_string(i), "A", "1", "1"});
  }
  // Both layouts read this same template and these same sources, so any difference comes from the
  // way the pages are delivered.
  const Template t = SalesTemplate();
  const std::vector<const RowSource*> sources = {&data.invoices, &data.lines};
  std::vector<BiText> problems;
  PreparedReport whole;
  ASSERT_TRUE(LayoutReport(t, sources, LayoutOptions{}, whole, problems));
  ASSERT_GT(whole.pages.size(), 3u);

  std::vector<std::vector<std::string>> handed;
  int total = 0;
  // The callback copies the texts out, so the comparison below doesn't depend on a page after its
  // call has returned.
  ASSERT_TRUE(LayoutReportPages(
      t, sources, LayoutOptions{},
      [&](PreparedPage& page) {
        std::vector<std::string> texts;
        for (const PreparedItem& i : page.items) texts.push_back(i.text);
        handed.push_back(texts);
      },
      problems, &total));
  // Must stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(handed.size(), whole.pages.size());
  EXPECT_EQ(total, static_cast<int>(whole.pages.size()));
  for (size_t p = 0; p < handed.size(); ++p) {
    std::vector<std::string> texts;
    for (const PreparedItem& i : whole.pages[p].items) texts.push_back(i.text);
    EXPECT_EQ(handed[p], texts) << "page " << p + 1;
  }
  const std::string last = "Page " + std::to_string(total) + " of " + std::to_string(total);
  EXPECT_NE(std::find(handed.back().begin(), handed.back().end(), last), handed.back().end());
  EXPECT_NE(std::find(handed.front().begin(), handed.front().end(), "Page 1 of " + std::to_string(total)),
            handed.front().end());
}

TEST(ReportLayout, BandTallerThanThePageIsCutNotLooped) {
  Template t = SalesTemplate();
  // The template is edited before it is moved into the report. At 400 mm the band can't fit a 297
  // mm page, so moving it to a fresh page would not help.
  t.findBand("MD")->height = 400;
  t.findObject("cust")->top = 300;  // lies below what the page can hold
  SalesData data;
  Report r(std::move(t));
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  EXPECT_TRUE(HasProblem(r, "taller than the page"));
  // The five invoices still print once each; what is lost is the object placed below the cut.
  EXPECT_EQ(Texts(r, {"inv"}).size(), 5u);
  EXPECT_TRUE(Texts(r, {"cust"}).empty());
  for (const PreparedPage& p : r.prepared().pages)
    for (const PreparedItem& i : p.items) EXPECT_LE(i.y + i.height, 297 - 10 + 1e-6);
}

TEST(ReportLayout, RollPaperMakesOnePageAsLongAsItsContent) {
  Template t = SalesTemplate();
  ASSERT_TRUE(SetPaper(t.page, "Roll"));
  t.page.marginTop = t.page.marginBottom = 2;
  t.page.marginLeft = t.page.marginRight = 2;
  SalesData data;
  // The 55 added invoices carry the name of the fixture's last store, so they extend its group and
  // there are still two. They have no lines of their own, which leaves six.
  for (int i = 6; i <= 60; ++i) data.invoices.addRow({std::to_string(i), "فرع الشمال", "X", "1"});
  Report r(std::move(t));
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  ASSERT_EQ(r.pageCount(), 1);
  // title 12, page header 8, column header 7, 2 groups x (8 + 8), 60 rows x 7,
  // 6 lines x 6, summary 10, page footer 8, margins 2 + 2
  const double expected = 2 + 12 + 8 + 7 + 2 * 16 + 60 * 7 + 6 * 6 + 10 + 8 + 2;
  // The sum comes to 537 mm. A missing or doubled band would change it by at least 6 mm, far
  // beyond the tolerance.
  EXPECT_NEAR(r.prepared().pages[0].height, expected, 1e-6);
  EXPECT_DOUBLE_EQ(r.prepared().pages[0].width, 80);
  EXPECT_EQ(Texts(r, {"pageNo"}), std::vector<std::string>{"Page 1 of 1"});
}

TEST(ReportLayout, MissingFieldPrintsEmptyAndIsReported) {
  Template t = SalesTemplate();
  // The marks around the field are plain text, so an empty value shows as <> and can be told from
  // an object that wasn't printed.
  t.findObject("cust")->text = "<[db1.\"NoSuchField\"]>";
  SalesData data;
  Report r(std::move(t));
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  EXPECT_EQ(Texts(r, {"cust"}), std::vector<std::string>(5, "<>"));
  EXPECT_TRUE(HasProblem(r, "NoSuchField"));
  EXPECT_EQ(r.problems().size(), 1u);  // reported once, not once a row
}

TEST(ReportLayout, TemplatesThatCannotBeFilledAreRefused) {
  // The first three cases break an expression; the last has a valid one but leaves out the dataset
  // that the detail lines need.
  struct Case {
    const char* object;
    const char* text;
    bool dropLines;
    const char* expected;
  } cases[] = {
      {"net", "[SUM(db1.\"Net\"", false, "Unclosed"},
      {"net", "[db1.\"Net\" * ]", false, "Expression error"},
      {"net", "[NOSUCH(1)]", false, "unknown function"},
      {"inv", "[db1.\"Trans_id\"]", true, "Dataset not given: db2"},
  };
  for (const Case& c : cases) {
    Template t = SalesTemplate();
    t.findObject(c.object)->text = c.text;
    SalesData data;
    Report r(std::move(t));
    r.addDataset(data.invoices);
    if (!c.dropLines) r.addDataset(data.lines);
    // A refusal must leave no pages behind, so a caller can't print half a report.
    EXPECT_FALSE(r.prepare()) << c.text;
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_TRUE(HasProblem(r, c.expected)) << c.text;
  }
}

TEST(ReportLayout, VisibilityConditionsAndUnlinkedDetails) {
  Template t = SalesTemplate();
  // The condition is worked out per group: the first store has 3 invoices and keeps its footer,
  // the second has 2 and loses it.
  t.findBand("GF")->visible = "COUNT(MD) > 2";
  t.findObject("net")->visible = "db1.\"Net\" >= 30";
  Band* detail = t.findBand("DD");
  // The two field lists form the link between master and detail, so both are cleared. Without it
  // the 6 lines repeat under each of the 5 invoices, giving the 30 items expected below.
  detail->masterFields.clear();
  detail->detailFields.clear();  // every line under every invoice
  SalesData data;
  Report r(std::move(t));
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  ASSERT_TRUE(r.prepare());
  EXPECT_EQ(Texts(r, {"storeTotal"}), std::vector<std::string>{"Store total 60.00 invoices 3"});
  EXPECT_EQ(Texts(r, {"net"}), (std::vector<std::string>{"30", "40", "45"}));
  EXPECT_EQ(Texts(r, {"item"}).size(), 30u);
}

TEST(ReportLayout, VariablesThatReferToThemselvesStop) {
  SalesData data;
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  // FirmName reaches itself directly and also uses Pages, so the test covers a loop and a harmless
  // chain of variables in one text.
  r.setVariable("FirmName", "Pages + ' ' + FirmName");
  r.setVariable("Pages", "'of ' + TotalPages#");
  ASSERT_TRUE(r.prepare());
  EXPECT_TRUE(HasProblem(r, "refers to itself: FirmName"));
  ASSERT_EQ(Texts(r, {"firm"}).size(), 1u);
  // A page count reached through a variable is known as well.
  EXPECT_EQ(Texts(r, {"firm"})[0].rfind("of 1 ", 0), 0u) << Texts(r, {"firm"})[0];
}

TEST(ReportLayout, VariablesSetByCodeAreQuotedTexts) {
  SalesData data;
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  // setVariable takes an expression, while this call takes a plain text. The apostrophe would end
  // a quoted literal early if it weren't escaped, so it must come through unchanged.
  r.setTextVariable("FirmName", "Al-Nour's Pharmacy");
  ASSERT_TRUE(r.prepare());
  EXPECT_EQ(Texts(r, {"firm"}), std::vector<std::string>{"Al-Nour's Pharmacy"});
}

}  // namespace
}  // namespace report
