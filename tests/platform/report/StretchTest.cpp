#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

using report_test::PdfText;
using report_test::TempDir;

// A document form's item lines: the name stretches, the code column stretches with
// it (its border must reach the same bottom), the price keeps its size.
const char* kItemsTemplate = R"(<Report name="items">
  <Page paper="Custom" width="120" height="%PAGE%" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5"/>
  <Bands>
    <Band kind="PageHeader" name="PH" height="6"><Text name="head" width="110" height="6">Items</Text></Band>
    <Band kind="MasterData" name="MD" dataset="items" height="6">
      <Text name="code" width="20" height="6" border="ltrb" stretch="1">[items."Code"]</Text>
      <Text name="name" left="20" width="50" height="6" border="ltrb" stretch="1">[items."Name"]</Text>
      <Text name="price" left="70" width="30" height="6" border="ltrb">[items."Price"]</Text>
    </Band>
    <Band kind="PageFooter" name="PF" height="6"><Text name="pageNo" width="110" height="6">Page [Page#]</Text></Band>
  </Bands></Report>)";

Template ItemsTemplate(int pageHeight) {
  std::string xml = kItemsTemplate;
  xml.replace(xml.find("%PAGE%"), 6, std::to_string(pageHeight));
  TemplateLoad load = ParseTemplateXml(xml);
  EXPECT_TRUE(load.value) << load.error.en;
  return *load.value;
}

const std::string kLong =
    "Amoxicillin and clavulanic acid 875 mg / 125 mg film coated tablets, box of twenty "
    "four, keep below twenty five degrees";

struct Placed {
  int page;
  const PreparedItem* item;
};

std::vector<Placed> Items(const Report& r, const std::string& name) {
  std::vector<Placed> out;
  for (size_t p = 0; p < r.prepared().pages.size(); ++p)
    for (const PreparedItem& i : r.prepared().pages[p].items)
      if (i.object->name == name) out.push_back({static_cast<int>(p), &i});
  return out;
}

TEST(ReportStretch, LongTextGrowsItsBandAndTheStretchingNeighbours) {
  struct Case {
    std::string name;
    bool grows;
  };
  const std::vector<Case> cases{
      {"Aspirin 100", false},
      {"", false},
      {kLong, true},
      {"باراسيتامول ٥٠٠ ملغ أقراص مغلفة، علبة من أربع وعشرين قرصا، تحفظ في درجة حرارة الغرفة بعيدا عن الرطوبة", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRowSource items("items", {{"Code"}, {"Name"}, {"Price"}});
    items.addRow({"A1", c.name, "12.50"});
    items.addRow({"A2", "Next", "1.00"});
    Report r(ItemsTemplate(200));
    r.addDataset(items);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.problems().empty());
    auto names = Items(r, "name"), codes = Items(r, "code"), prices = Items(r, "price");
    ASSERT_EQ(names.size(), 2u);
    const PreparedItem& first = *names[0].item;
    const double rowHeight = names[1].item->y - first.y;
    if (c.grows) {
      EXPECT_GT(first.height, 6 + 3);  // at least two lines more
      EXPECT_DOUBLE_EQ(rowHeight, first.height);
    } else {
      EXPECT_DOUBLE_EQ(first.height, 6);
      EXPECT_DOUBLE_EQ(rowHeight, 6);
    }
    EXPECT_DOUBLE_EQ(codes[0].item->height, first.height);  // the border follows
    EXPECT_DOUBLE_EQ(prices[0].item->height, 6);            // not stretching: keeps its size
    EXPECT_DOUBLE_EQ(names[1].item->height, 6);             // the next row starts afresh
  }
}

TEST(ReportStretch, GrownTextIsPrintedWholeInThePdf) {
  TempDir dir;
  MemoryRowSource items("items", {{"Code"}, {"Name"}, {"Price"}});
  items.addRow({"A1", kLong, "12.50"});
  items.addRow({"A2", "Next item", "1.00"});
  Report r(ItemsTemplate(200));
  r.addDataset(items);
  std::string pdf = dir.file("items.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  std::string text = PdfText(pdf);
  // The last words of the long name would be clipped away in a 6 mm row.
  EXPECT_NE(text.find("degrees"), std::string::npos) << text;
  EXPECT_LT(text.find("degrees"), text.find("Next item"));
}

TEST(ReportStretch, PageBreakMovesTheWholeGrownBand) {
  // 60 mm page: 5 + 6 header, rows of 6 mm, footer at 60 - 5 - 6 = 49.
  const double limit = 60 - 5 - 6;
  MemoryRowSource items("items", {{"Code"}, {"Name"}, {"Price"}});
  for (int i = 1; i <= 4; ++i) items.addRow({"R" + std::to_string(i), "Short " + std::to_string(i), "1"});
  items.addRow({"R5", kLong, "2"});  // does not fit after four rows
  items.addRow({"R6", "After", "3"});
  Report r(ItemsTemplate(60));
  r.addDataset(items);
  ASSERT_TRUE(r.prepare());
  EXPECT_TRUE(r.problems().empty());
  ASSERT_EQ(r.pageCount(), 2);
  for (const char* name : {"code", "name", "price"})
    for (const Placed& p : Items(r, name)) EXPECT_LE(p.item->y + p.item->height, limit + 1e-9) << name;
  auto codes = Items(r, "code");
  ASSERT_EQ(codes.size(), 6u);
  EXPECT_EQ(codes[4].item->text, "R5");
  EXPECT_EQ(codes[4].page, 1);
  EXPECT_DOUBLE_EQ(codes[4].item->y, 5 + 6);  // first row under the page header
  EXPECT_GT(codes[4].item->height, 6);
  EXPECT_EQ(codes[5].page, 1);
  EXPECT_DOUBLE_EQ(codes[5].item->y, codes[4].item->y + codes[4].item->height);
}

TEST(ReportStretch, BandTallerThanThePageIsCutWithANote) {
  std::string huge;
  for (int i = 0; i < 30; ++i) huge += kLong + " ";
  MemoryRowSource items("items", {{"Code"}, {"Name"}, {"Price"}});
  items.addRow({"R1", "Short", "1"});
  items.addRow({"R2", huge, "2"});
  Report r(ItemsTemplate(60));
  r.addDataset(items);
  ASSERT_TRUE(r.prepare());
  bool noted = false;
  for (const BiText& p : r.problems()) noted = noted || p.en.find("Band taller than the page was cut") != std::string::npos;
  EXPECT_TRUE(noted);
  auto names = Items(r, "name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].page, 1);  // moved to a fresh page, then cut there
  EXPECT_DOUBLE_EQ(names[1].item->y + names[1].item->height, 60 - 5 - 6);
}

// Column headings take the room their text needs: a heading that wraps grows the header
// band on every page (its neighbours grow with it, so the frames meet), the rows start
// below it, and a heading word wider than its column is set smaller, never cut in two.
TEST(ReportStretch, ColumnHeadingsTakeTheRoomTheirWordsNeed) {
  struct Case {
    std::string heading;
    double width;
    bool grows;
  };
  const std::vector<Case> cases{
      {"Item", 30, false},
      {"Balance in the main unit", 18, true},
      {"الرصيد بالوحدة الرئيسية", 18, true},
      {"المستودع", 14, false},
      {"Warehouses", 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const std::string xml = R"(<Report name="heads">
  <Page paper="Custom" width="120" height="80" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5"/>
  <Bands>
    <Band kind="ColumnHeader" name="CH" height="8">
      <Text name="h1" width=")" + std::to_string(c.width) + R"(" height="8" size="9" bold="1" hAlign="center" vAlign="center" border="ltrb" fill="#E6E6E6">)" + c.heading + R"(</Text>
      <Text name="h2" left="40" width="30" height="8" size="9" bold="1" hAlign="center" vAlign="center" border="ltrb" fill="#E6E6E6">Qty</Text>
    </Band>
    <Band kind="MasterData" name="MD" dataset="rows" height="6">
      <Text name="qty" left="40" width="30" height="6">[rows."Qty"]</Text>
    </Band>
  </Bands></Report>)";
    TemplateLoad load = ParseTemplateXml(xml);
    ASSERT_TRUE(load.value) << load.error.en;
    MemoryRowSource rows("rows", {{"Qty"}});
    for (int i = 0; i < 20; ++i) rows.addRow({std::to_string(100 + i)});
    Report r(*load.value);
    r.addDataset(rows);
    ASSERT_TRUE(r.prepare());
    ASSERT_GE(r.pageCount(), 2);
    for (int page = 0; page < r.pageCount(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const PreparedItem *h1 = nullptr, *h2 = nullptr, *firstRow = nullptr;
      for (const PreparedItem& i : r.prepared().pages[page].items) {
        if (i.object->name == "h1") h1 = &i;
        if (i.object->name == "h2") h2 = &i;
        if (i.object->name == "qty" && !firstRow) firstRow = &i;
      }
      ASSERT_TRUE(h1 && h2 && firstRow);
      EXPECT_EQ(h1->height > 8 + 1e-6, c.grows) << h1->height;
      EXPECT_DOUBLE_EQ(h2->height, h1->height);
      EXPECT_NEAR(firstRow->y, h1->y + h1->height, 1e-6);
    }
    TempDir dir;
    const std::string pdf = dir.file("heads.pdf");
    ASSERT_TRUE(r.exportPdf(pdf));
    // pdftotext gives each heading word on its own when it is whole (Arabic read back
    // letter by letter is only checked for its place above).
    if (c.heading[0] != '\xD8' && c.heading[0] != '\xD9') {
      const std::string text = PdfText(pdf);
      std::istringstream words(c.heading);
      for (std::string w; words >> w;) EXPECT_NE(text.find(w), std::string::npos) << w << "\n" << text;
    }
  }
}

}  // namespace
}  // namespace report
