/*
 * Checks that templates survive the trip to XML and back, that bad input is refused with a message
 * in both languages, and that paper names set the right sizes. The round trips start from
 * FullTemplate(), save it to a temporary folder, load it again and compare whole templates, so a
 * setting that is not written or not read shows up as a difference. A new setting is covered only
 * once FullTemplate() gives it a value other than its default.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ReportTestSupport.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

// A template that uses every band kind, object kind and style setting.
Template FullTemplate() {
  Template t;
  t.name = "460";
  SetCustomPaper(t.page, 100, 45);
  t.page.orientation = Orientation::Landscape;
  t.page.marginLeft = 1.5;
  t.page.marginTop = 2;
  t.page.marginRight = 0;
  t.page.marginBottom = 3.25;
  // Quotes, angle brackets, an ampersand and Arabic letters together test the escaping of
  // attribute values.
  t.setVariable("_ItemName", "'صنف <\"&\">'");
  t.setVariable("Total", "db1.\"Qty\" * 2");
  const BandKind kinds[] = {BandKind::ReportTitle, BandKind::PageHeader,  BandKind::ColumnHeader,
                            BandKind::GroupHeader, BandKind::MasterData,  BandKind::DetailData,
                            BandKind::GroupFooter, BandKind::ReportSummary, BandKind::PageFooter};
  for (BandKind k : kinds) {
    Band b;
    b.kind = k;
    // The masterBand strings below spell these names by hand, so they depend on the suffix 1.
    b.name = std::string(BandKindName(k)) + "1";
    b.height = 7.5;
    t.bands.push_back(b);
  }
  // The indexes below follow the order of kinds: 3 is the group header, 4 the master, 5 the
  // detail, 6 the group footer, 7 the summary and 8 the page footer. All bands are added before
  // references are taken, since growing the list could leave them dangling.
  Band& group = t.bands[3];
  group.condition = "db1.\"Store_id\"";
  group.visible = "db1.\"Store_id\" <> 0";
  Band& master = t.bands[4];
  master.dataset = "db1";
  Band& detail = t.bands[5];
  detail.dataset = "db2";
  detail.masterBand = "MasterData1";
  detail.masterFields = {"Store_id", "Trans_id"};
  detail.detailFields = {"Store_id", "Trans_id"};
  t.bands[6].masterBand = "GroupHeader1";

  ReportObject text;
  text.name = "MNameValue";
  text.left = 23;
  text.top = 3.1;
  text.width = 30;
  text.height = 4.2;
  text.text = "[_ItemName] — [db1.\"Name_a\"]";
  text.visible = "db1.\"Qty\" > 0";
  text.font = {"Noto Naskh Arabic", 11.5, true, true, 0x112233};
  text.hAlign = HAlign::Right;
  text.vAlign = VAlign::Center;
  text.wordWrap = false;
  text.stretch = true;
  // One side differs from the other three, so a border saved as all or nothing would not compare
  // equal.
  text.border = {true, false, true, true, 0.4, 0xFF0000};
  text.fill = 0xEEEEEE;
  master.objects.push_back(text);

  ReportObject line;
  line.kind = ObjectKind::Line;
  line.name = "L1";
  line.width = 80;
  line.border.width = 0.5;
  t.bands[6].objects.push_back(line);

  // Starts as a copy of the line, so it keeps the width of 80 and the border width of 0.5.
  ReportObject rect = line;
  rect.kind = ObjectKind::Rect;
  rect.name = "R1";
  rect.height = 5;
  rect.fill = 0x00FF00;
  t.bands[7].objects.push_back(rect);

  ReportObject picture;
  picture.kind = ObjectKind::Picture;
  picture.name = "Logo";
  picture.width = picture.height = 20;
  // Pictures, barcodes and check boxes take their content from text as well; the check box below
  // holds a bare condition without brackets.
  picture.text = "[db1.\"Photo\"]";
  t.bands[0].objects.push_back(picture);

  ReportObject barcode;
  barcode.kind = ObjectKind::Barcode;
  barcode.name = "Bar1";
  barcode.left = 23;
  barcode.top = 12;
  barcode.width = 72;
  barcode.height = 6;
  barcode.barcode = BarcodeType::Ean13;
  barcode.barcodeText = false;
  barcode.text = "[_ItemNo]";
  detail.objects.push_back(barcode);

  ReportObject check;
  check.kind = ObjectKind::CheckBox;
  check.name = "Paid";
  check.width = check.height = 4;
  check.text = "db1.\"Paid\" <> 0";
  t.bands[8].objects.push_back(check);
  return t;
}

TEST(ReportTemplateXml, SaveAndLoadGiveTheSameTemplate) {
  report_test::TempDir dir;
  Template t = FullTemplate();
  std::string path = dir.file("460.fr3");
  // SaveTemplateFile reports success by returning an empty message.
  ASSERT_TRUE(SaveTemplateFile(t, path).en.empty());
  TemplateLoad back = LoadTemplateFile(path);
  ASSERT_TRUE(back.value) << back.error.en;
  EXPECT_EQ(*back.value, t);
  // Writing the loaded template again gives the same file.
  EXPECT_EQ(TemplateToXml(*back.value), TemplateToXml(t));
}

TEST(ReportTemplateXml, ObjectsEditedByCodeAreSavedBack) {
  report_test::TempDir dir;
  std::string path = dir.file("443.fr3");
  ASSERT_TRUE(SaveTemplateFile(FullTemplate(), path).en.empty());

  TemplateLoad load = LoadTemplateFile(path);
  ASSERT_TRUE(load.value);
  // A reference into load, so edits made through the pointers from findObject land in the template
  // that is saved below.
  Template& t = *load.value;
  ReportObject* bar = t.findObject("BAR1");  // names are found without regard to case
  ASSERT_NE(bar, nullptr);
  bar->left = 10;
  bar->top = 2;
  bar->width = 50.5;
  bar->height = 8;
  ASSERT_NE(t.findObject("mnamevalue"), nullptr);
  t.findObject("mnamevalue")->width = 61;
  EXPECT_EQ(t.findObject("NoSuchObject"), nullptr);
  // The height of 0 is less than the top and bottom margins of 2 and 3.25, which stay as they
  // were; with openLength set the file must still load.
  SetCustomPaper(t.page, 80, 0);
  t.page.openLength = true;
  ASSERT_TRUE(SaveTemplateFile(t, path).en.empty());
  // A finished save leaves no temporary file beside the template.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  TemplateLoad again = LoadTemplateFile(path);
  ASSERT_TRUE(again.value) << again.error.en;
  EXPECT_EQ(*again.value, t);
  const ReportObject* saved = again.value->findObject("Bar1");
  ASSERT_NE(saved, nullptr);
  EXPECT_DOUBLE_EQ(saved->width, 50.5);
  EXPECT_DOUBLE_EQ(again.value->findObject("MNameValue")->width, 61);
  EXPECT_TRUE(again.value->page.openLength);
}

// Each input must give no value, an English message holding the expected part and some Arabic
// text. Empty input counts as bad XML, not as an empty template. In the last case the margins of
// 10 and 10 use up the whole width of 20, so a page with no room left is refused too.
TEST(ReportTemplateXml, BadTemplatesGiveBilingualErrors) {
  struct Case {
    const char* xml;
    const char* expected;  // part of the English message
  } cases[] = {
      {"<Report><Bands>", "not valid XML"},
      {"", "not valid XML"},
      {"<Other/>", "not a report template"},
      {"<Report><Bands><Band kind=\"Sideways\" height=\"5\"/></Bands></Report>", "band kind"},
      {"<Report><Bands><Band kind=\"MasterData\" height=\"five\"/></Bands></Report>", "height"},
      {"<Report><Bands><Band kind=\"MasterData\" height=\"-2\"/></Bands></Report>", "negative height"},
      {"<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Circle/></Band></Bands></Report>", "unknown object"},
      {"<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Text color=\"red\"/></Band></Bands></Report>", "color"},
      {"<Report><Bands><Band kind=\"MasterData\" height=\"5\"><Text hAlign=\"middle\"/></Band></Bands></Report>", "hAlign"},
      {"<Report><Page width=\"20\" marginLeft=\"10\" marginRight=\"10\"/></Report>", "smaller than its margins"},
  };
  for (const Case& c : cases) {
    TemplateLoad r = ParseTemplateXml(c.xml);
    EXPECT_FALSE(r.value) << c.xml;
    EXPECT_NE(r.error.en.find(c.expected), std::string::npos) << c.xml << " -> " << r.error.en;
    EXPECT_FALSE(r.error.ar.empty()) << c.xml;
  }
}

TEST(ReportTemplateXml, MissingFileAndUnwritableFolderAreErrors) {
  report_test::TempDir dir;
  TemplateLoad missing = LoadTemplateFile(dir.file("none.fr3"));
  EXPECT_FALSE(missing.value);
  // The path is for the log; the user's text says what failed.
  EXPECT_NE(missing.error.detail.find("none.fr3"), std::string::npos);
  // dir.file("") is the folder's path, so this shows that the user's text does not give away where
  // the file was looked for.
  EXPECT_EQ(missing.error.en.find(dir.file("")), std::string::npos) << missing.error.en;
  EXPECT_FALSE(missing.error.en.empty());
  EXPECT_FALSE(missing.error.ar.empty());

  // The parent folders do not exist, and saving must report that instead of creating them.
  BiText e = SaveTemplateFile(FullTemplate(), dir.file("no/such/folder/x.fr3"));
  EXPECT_FALSE(e.en.empty());
  EXPECT_FALSE(e.ar.empty());
}

TEST(ReportTemplateXml, PaperSizes) {
  PageSetup p;
  ASSERT_TRUE(SetPaper(p, "a5"));
  // The name is matched without regard to case and stored in its standard spelling.
  EXPECT_EQ(p.paper, "A5");
  EXPECT_DOUBLE_EQ(p.pageWidth(), 148);
  p.orientation = Orientation::Landscape;
  // Landscape swaps the sides that pageWidth() and pageHeight() return: 148 x 210 becomes 210 x
  // 148.
  EXPECT_DOUBLE_EQ(p.pageWidth(), 210);
  EXPECT_DOUBLE_EQ(p.pageHeight(), 148);
  ASSERT_TRUE(SetPaper(p, "Roll"));
  EXPECT_TRUE(p.openLength);
  // Reads width itself, because the page is still landscape here and pageWidth() would not be the
  // plain roll width.
  EXPECT_DOUBLE_EQ(p.width, 80);
  // An unknown name is refused and the paper chosen before it stays.
  EXPECT_FALSE(SetPaper(p, "B17"));
  EXPECT_EQ(p.paper, "Roll");
}

}  // namespace
}  // namespace report
