#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "ReportTestSupport.h"
#include "SalesFixture.h"
#include "platform/report/Report.h"

namespace report {
namespace {

using report_test::PdfPages;
using report_test::PdfText;
using report_test::SalesData;
using report_test::SalesTemplate;
using report_test::TempDir;

TEST(ReportPdf, MasterDetailWithGroupsReadsBackInOrder) {
  TempDir dir;
  SalesData data;
  for (int i = 6; i <= 120; ++i) data.invoices.addRow({std::to_string(i), "فرع الشمال", "عميل " + std::to_string(i), "1"});
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  std::string pdf = dir.file("R-sales.pdf");
  ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
  EXPECT_TRUE(r.problems().empty());
  ASSERT_GT(r.pageCount(), 2);
  EXPECT_EQ(PdfPages(pdf), r.pageCount());

  std::string text = PdfText(pdf);
  // Arabic comes out in logical (reading) order, shaped letters mapped back.
  EXPECT_NE(text.find("صيدلية النور"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("محمد أحمد"), std::string::npos);
  EXPECT_NE(text.find("Store: فرع الشمال"), std::string::npos);
  EXPECT_NE(text.find("Store total 60.00 invoices 3"), std::string::npos);
  EXPECT_NE(text.find("Store total 200.00 invoices 117"), std::string::npos);
  EXPECT_NE(text.find("Grand total 260.00 lines 145"), std::string::npos);
  std::string last = "Page " + std::to_string(r.pageCount()) + " of " + std::to_string(r.pageCount());
  EXPECT_NE(text.find(last), std::string::npos);
  // The group of Main comes before the Arabic store, invoice 1 before invoice 2.
  EXPECT_LT(text.find("Inv 1 "), text.find("Inv 2 "));
  EXPECT_LT(text.find("Store total 60.00"), text.find("Store: فرع الشمال"));
  EXPECT_EQ(report_test::Count(text, "Customer"), r.pageCount());  // column header on every page
}

TEST(ReportPdf, RollPaperPageIsAsTallAsItsContent) {
  TempDir dir;
  Template t = SalesTemplate();
  ASSERT_TRUE(SetPaper(t.page, "Roll"));
  t.page.marginLeft = t.page.marginRight = 2;
  for (Band& b : t.bands)
    for (ReportObject& o : b.objects) o.width = std::min(o.width, 76 - o.left);
  SalesData data;
  Report r(std::move(t));
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  std::string pdf = dir.file("receipt.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  EXPECT_EQ(PdfPages(pdf), 1);
  auto [w, h] = report_test::PdfPageSize(pdf);
  const double pt = 72 / 25.4;
  EXPECT_NEAR(w, 80 * pt, 0.5);
  // The file was written page by page; the same layout prepared gives its height.
  ASSERT_TRUE(r.prepare());
  EXPECT_NEAR(h, r.prepared().pages[0].height * pt, 0.5);
  EXPECT_LT(h, 297 * pt);
  EXPECT_NE(PdfText(pdf).find("Grand total 145.00"), std::string::npos);
}

TEST(ReportPdf, PicturesBarcodesAndCheckBoxesAreDrawn) {
  TempDir dir;
  // A PNG to print: the first page of a small PDF, rasterised by poppler.
  Template logoSource = SalesTemplate();
  SetCustomPaper(logoSource.page, 40, 30);
  SalesData data;
  {
    Report r(std::move(logoSource));
    r.addDataset(data.invoices);
    r.addDataset(data.lines);
    ASSERT_TRUE(r.exportPdf(dir.file("logo.pdf")));
  }
  report_test::Run("pdftoppm -png -r 20 -singlefile '" + dir.file("logo.pdf") + "' '" + dir.file("logo") + "'");
  ASSERT_TRUE(std::filesystem::exists(dir.file("logo.png")));

  const std::string xml = R"(<Report name="label">
    <Page paper="Custom" width="100" height="45" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
    <Bands><Band kind="MasterData" name="MD" dataset="items" height="45">
      <Text name="MNameValue" left="23" top="3" width="70" height="6">[items."Name"]</Text>
      <Picture name="Logo" left="2" top="2" width="18" height="18">[items."Logo"]</Picture>
      <Barcode name="Bar1" type="Code39" left="23" top="12" width="72" height="10">[items."Code"]</Barcode>
      <Barcode name="Ean" type="EAN13" left="23" top="24" width="50" height="14">[items."Ean"]</Barcode>
      <CheckBox name="Kit" left="2" top="30" width="5" height="5">items."Kit" = 1</CheckBox>
    </Band></Bands></Report>)";
  TemplateLoad load = ParseTemplateXml(xml);
  ASSERT_TRUE(load.value) << load.error.en;
  MemoryRowSource items("items", {{"Name"}, {"Logo"}, {"Code"}, {"Ean"}, {"Kit", FieldType::Number}});
  items.addRow({"Aspirin 100", dir.file("logo.png"), "ASP100", "4006381333931", "1"});
  items.addRow({"Panadol", dir.file("missing.png"), "PAN-1", "4006381333932", "0"});
  Report r(std::move(*load.value));
  r.addDataset(items);
  std::string pdf = dir.file("labels.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  EXPECT_EQ(PdfPages(pdf), 2);
  const std::vector<BiText> problems = r.problems();
  ASSERT_TRUE(r.prepare());
  const auto& pages = r.prepared().pages;
  auto checked = [&](int page) {
    for (const PreparedItem& i : pages[page].items)
      if (i.object->name == "Kit") return i.checked;
    return false;
  };
  EXPECT_TRUE(checked(0));
  EXPECT_FALSE(checked(1));
  // The second label's picture is missing and its EAN-13 has a wrong check digit:
  // both are reported and left out, the rest of the label still prints.
  ASSERT_EQ(problems.size(), 2u);
  std::string all = problems[0].en + "|" + problems[1].en;
  EXPECT_NE(all.find("missing.png"), std::string::npos);
  EXPECT_NE(all.find("check digit"), std::string::npos);
  // pdfimages lists two header lines, then one line per image.
  std::string images = report_test::Run("pdfimages -list '" + pdf + "'");
  EXPECT_EQ(report_test::Count(images, "\n"), 3) << images;
  std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Panadol"), std::string::npos);
  EXPECT_NE(text.find("*ASP100*"), std::string::npos);  // the Code 39 human-readable line
  EXPECT_NE(text.find("006381"), std::string::npos);    // EAN-13 digits, printed in groups
  EXPECT_NE(text.find("333931"), std::string::npos);
  EXPECT_EQ(text.find("333932"), std::string::npos);    // the refused code is not printed
}

// Grey levels of the first page, rasterised at one pixel a millimetre.
struct Raster {
  int width = 0, height = 0;
  std::string pixels;
  // The darkest pixel in the millimetre rectangle (x, y, w, h); 255 is white.
  int darkest(int x, int y, int w, int h) const {
    int d = 255;
    for (int r = std::max(0, y); r < std::min(height, y + h); ++r)
      for (int c = std::max(0, x); c < std::min(width, x + w); ++c)
        d = std::min(d, static_cast<int>(static_cast<unsigned char>(pixels[static_cast<size_t>(r * width + c)])));
    return d;
  }
};

Raster Rasterise(const TempDir& dir, const std::string& pdf) {
  report_test::Run("pdftoppm -gray -r 25.4 -singlefile '" + pdf + "' '" + dir.file("page") + "'");
  std::ifstream in(dir.file("page.pgm"), std::ios::binary);
  Raster r;
  std::string magic;
  int maxValue = 0;
  in >> magic >> r.width >> r.height >> maxValue;
  in.get();
  if (magic != "P5" || maxValue != 255) return {};
  r.pixels.assign(static_cast<size_t>(r.width * r.height), '\0');
  in.read(r.pixels.data(), static_cast<std::streamsize>(r.pixels.size()));
  return r;
}

// A text that needs more room than its box is cut at the box's edge; one whose letters
// stay inside a box shorter than its font's line (Arabic in a list row) prints whole.
TEST(ReportPdf, TextIsCutAtItsBoxOnlyWhereItOverflows) {
  TempDir dir;
  const std::string xml = R"(<Report name="cut">
    <Page paper="Custom" width="100" height="60" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
    <Bands><Band kind="MasterData" name="MD" dataset="db" height="60">
      <Text name="wrapped" left="5" top="5" width="40" height="6" size="12">[db."Long"]</Text>
      <Text name="arabic" left="5" top="40" width="60" height="5" size="10" hAlign="right">[db."Arabic"]</Text>
    </Band></Bands></Report>)";
  TemplateLoad load = ParseTemplateXml(xml);
  ASSERT_TRUE(load.value) << load.error.en;
  MemoryRowSource db("db", {{"Long"}, {"Arabic"}});
  db.addRow({"Paracetamol syrup for children with a measuring spoon and a leaflet", "باراسيتامول ٥٠٠ ملغ أقراص"});
  Report r(std::move(*load.value));
  r.addDataset(db);
  const std::string pdf = dir.file("cut.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  const Raster page = Rasterise(dir, pdf);
  ASSERT_GE(page.width, 100);  // a pixel a millimetre, rounded up
  EXPECT_LT(page.darkest(5, 5, 40, 6), 128);    // the first line is printed
  EXPECT_EQ(page.darkest(0, 12, 100, 25), 255);  // the lines below the box are not
  // The Arabic name is printed, and its letters, left uncut, stay inside their row.
  EXPECT_LT(page.darkest(5, 40, 60, 5), 128);
  EXPECT_EQ(page.darkest(0, 37, 100, 3), 255);
  EXPECT_EQ(page.darkest(0, 46, 100, 4), 255);
  EXPECT_NE(PdfText(pdf).find("أقراص"), std::string::npos);
}

// Prints a template whose texts need no data (over one row of a dataset "db") to pdf.
::testing::AssertionResult PrintOnce(const std::string& xml, const std::string& pdf) {
  TemplateLoad load = ParseTemplateXml(xml);
  if (!load.value) return ::testing::AssertionFailure() << load.error.en;
  MemoryRowSource db("db", {{"One"}});
  db.addRow({"1"});
  Report r(std::move(*load.value));
  r.addDataset(db);
  if (!r.exportPdf(pdf)) return ::testing::AssertionFailure() << r.problems().back().en;
  return ::testing::AssertionSuccess();
}

// A list whose Arabic letters reach below their rows: every row reads back whole, in its
// order, with its English name on its line, and no letter shows outside the rows.
TEST(ReportPdf, ListRowsCutAtTheirBoxesReadBackWhole) {
  TempDir dir;
  const std::string xml = R"(<Report name="rows">
    <Page paper="Custom" width="100" height="60" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
    <Bands><Band kind="MasterData" name="MD" dataset="db" height="4">
      <Text name="ar" left="5" width="55" height="4" hAlign="right">[db."Arabic"]</Text>
      <Text name="en" left="60" width="40" height="4">[db."English"]</Text>
    </Band></Bands></Report>)";
  TemplateLoad load = ParseTemplateXml(xml);
  ASSERT_TRUE(load.value) << load.error.en;
  MemoryRowSource db("db", {{"Arabic"}, {"English"}});
  const int rows = 8;
  for (int i = 1; i <= rows; ++i)
    db.addRow({"شراب الكحة رقم " + std::to_string(i), "Cough syrup no. " + std::to_string(i)});
  Report r(std::move(*load.value));
  r.addDataset(db);
  const std::string pdf = dir.file("rows.pdf");
  ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
  const std::string text = PdfText(pdf);
  size_t previous = 0;
  for (int i = 1; i <= rows; ++i) {
    const std::string english = "Cough syrup no. " + std::to_string(i);
    const size_t at = text.find(english);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(at, previous) << "row " << i << " out of order";
    previous = at;
    const std::string line = report_test::LineWith(text, english);
    for (const char* word : {"شراب", "الكحة", "رقم"}) EXPECT_NE(line.find(word), std::string::npos) << line;
  }
  const Raster page = Rasterise(dir, pdf);
  ASSERT_GE(page.width, 100);
  EXPECT_LT(page.darkest(5, 0, 95, 4 * rows), 128);
  EXPECT_EQ(page.darkest(0, 4 * rows + 1, 100, 60 - 4 * rows - 1), 255);  // the last row's letters are cut
}

// Texts of different colors over one another show the one printed last on top, however
// the texts of a page are gathered.
TEST(ReportPdf, OverlappingTextsOfTwoColorsKeepTheirOrder) {
  TempDir dir;
  const std::string xml = R"(<Report name="colors">
    <Page paper="Custom" width="100" height="60" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
    <Bands><Band kind="MasterData" name="MD" dataset="db" height="60">
      <Text name="first" left="5" top="33" width="90" height="25" size="48" bold="1">MW</Text>
      <Text name="under" left="5" top="3" width="90" height="25" size="48" bold="1" color="#FF0000">MW</Text>
      <Text name="over" left="5" top="3" width="90" height="25" size="48" bold="1">MW</Text>
    </Band></Bands></Report>)";
  const std::string pdf = dir.file("colors.pdf");
  ASSERT_TRUE(PrintOnce(xml, pdf));
  const Raster page = Rasterise(dir, pdf);
  ASSERT_GE(page.width, 100);
  // Red is a grey of about 76; black, printed over it, leaves black.
  EXPECT_LT(page.darkest(5, 3, 90, 25), 30);
  EXPECT_LT(page.darkest(5, 33, 90, 25), 30);
}

// A one-line text stands where its alignment puts it in its box, in either direction.
TEST(ReportPdf, OneLineTextsStandWhereTheirAlignmentPutsThem) {
  const struct {
    const char* align;
    const char* text;
  } cases[] = {{"left", "Paracetamol"}, {"center", "Paracetamol"}, {"right", "Paracetamol"},
               {"left", "باراسيتامول"},   {"center", "باراسيتامول"},   {"right", "باراسيتامول"}};
  std::string xml = R"(<Report name="align">
    <Page paper="Custom" width="100" height="70" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
    <Bands><Band kind="MasterData" name="MD" dataset="db" height="70">)";
  for (int i = 0; i < 6; ++i)
    xml += "<Text name=\"t" + std::to_string(i) + "\" left=\"20\" top=\"" + std::to_string(5 + 10 * i) +
           "\" width=\"60\" height=\"8\" hAlign=\"" + cases[i].align + "\">" + cases[i].text + "</Text>";
  xml += "</Band></Bands></Report>";
  TempDir dir;
  const std::string pdf = dir.file("align.pdf");
  ASSERT_TRUE(PrintOnce(xml, pdf));
  // pdftotext -bbox gives an Arabic word letter by letter: a row's ink spans its words.
  const std::string boxes = report_test::Run("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
  const double mm = 72 / 25.4, boxLeft = 20 * mm, boxRight = 80 * mm, pad = 0.5 * mm;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(std::string(cases[i].align) + " " + cases[i].text);
    const double top = (5 + 10 * i) * mm, bottom = top + 8 * mm;
    double xMin = 1e9, xMax = -1e9;
    for (size_t p = boxes.find("<word "); p != std::string::npos; p = boxes.find("<word ", p + 1)) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (std::sscanf(boxes.c_str() + p, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x1, &y1, &x2, &y2) != 4)
        continue;
      if (y1 < top - 1 || y2 > bottom + 3) continue;
      xMin = std::min(xMin, x1);
      xMax = std::max(xMax, x2);
    }
    ASSERT_LT(xMin, xMax) << boxes;
    const std::string align = cases[i].align;
    const double edge = align == "left" ? xMin : align == "right" ? xMax : (xMin + xMax) / 2;
    const double expected = align == "left" ? boxLeft + pad : align == "right" ? boxRight - pad : (boxLeft + boxRight) / 2;
    EXPECT_NEAR(edge, expected, 1.5);
  }
}

TEST(ReportPdf, ExportErrorsAreValues) {
  SalesData data;
  Report r(SalesTemplate());
  r.addDataset(data.invoices);
  r.addDataset(data.lines);
  EXPECT_FALSE(r.exportPdf("/nonexistent-folder/R-1.pdf"));
  ASSERT_FALSE(r.problems().empty());
  // The user reads why; the file's path is for the log only.
  EXPECT_NE(r.problems().back().en.find("could not store the report's file"), std::string::npos) << r.problems().back().en;
  EXPECT_EQ(r.problems().back().en.find("nonexistent-folder"), std::string::npos) << r.problems().back().en;
  EXPECT_EQ(r.problems().back().ar.find("nonexistent-folder"), std::string::npos) << r.problems().back().ar;
  EXPECT_FALSE(r.problems().back().ar.empty());
  EXPECT_NE(r.problems().back().detail.find("/nonexistent-folder/R-1.pdf"), std::string::npos);

  Report broken(SalesTemplate());
  broken.layout().findObject("net")->text = "[1 +]";
  broken.addDataset(data.invoices);
  broken.addDataset(data.lines);
  TempDir dir;
  EXPECT_FALSE(broken.exportPdf(dir.file("x.pdf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
}

}  // namespace
}  // namespace report
