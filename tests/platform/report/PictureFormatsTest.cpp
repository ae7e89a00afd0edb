#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

using report_test::TempDir;

// A 5 x 3 picture in the given gdk-pixbuf format.
std::string Encode(const char* format) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 3);
  gdk_pixbuf_fill(pixbuf, 0x3366CCFF);
  gchar* buffer = nullptr;
  gsize size = 0;
  bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string bytes = ok ? std::string(buffer, size) : std::string();
  g_free(buffer);
  return bytes;
}

// gdk-pixbuf cannot write GIF: a 5 x 3 one-colour GIF89a written out by hand.
std::string Gif() {
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0x80, 0, 0,  // screen, 2-colour table
                               0x33, 0x66, 0xCC, 0xFF, 0xFF, 0xFF,                     // colours
                               ',', 0, 0, 0, 0, 5, 0, 3, 0, 0,                         // image descriptor
                               2, 4, 0x84, 0x8F, 0x89, 0x05, 0, ';'};
  return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

// The same picture on a canvas of 8000 x 8000 (64 megapixels): a header of a few
// bytes that would make the decoder fill a quarter of a gigabyte.
std::string HugeCanvasGif() {
  std::string gif = Gif();
  gif[6] = '\x40', gif[7] = '\x1F', gif[8] = '\x40', gif[9] = '\x1F';
  return gif;
}

const char* kLabel = R"(<Report name="label">
  <Page paper="Custom" width="60" height="30" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
  <Bands><Band kind="MasterData" name="MD" dataset="items" height="30">
    <Text name="name" left="25" width="35" height="6">[items."Name"]</Text>
    <Picture name="photo" left="1" top="1" width="20" height="12">[items."Photo"]</Picture>
  </Band></Bands></Report>)";

// "page   num type   width height ..." lines of pdfimages, after its two header lines.
std::vector<std::string> ImageLines(const std::string& pdf) {
  std::string list = report_test::Run("pdfimages -list '" + pdf + "'");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) lines.push_back(list.substr(start, end - start));
  if (lines.size() >= 2) lines.erase(lines.begin(), lines.begin() + 2);
  return lines;
}

TEST(ReportPictures, EachFormatPrintsFromAFileAndFromFieldBytes) {
  struct Case {
    const char* format;
    std::string bytes;
  };
  const std::vector<Case> cases{{"png", Encode("png")}, {"jpeg", Encode("jpeg")}, {"bmp", Encode("bmp")}, {"gif", Gif()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_FALSE(c.bytes.empty());
    TempDir dir;
    std::string file = dir.file(std::string("photo.") + c.format);
    std::ofstream(file, std::ios::binary) << c.bytes;
    for (bool fromBytes : {false, true}) {
      SCOPED_TRACE(fromBytes ? "bytes" : "file");
      MemoryRowSource items("items", {{"Name"}, {"Photo"}});
      items.addRow({"Aspirin", fromBytes ? c.bytes : file});
      Report r(*ParseTemplateXml(kLabel).value);
      r.addDataset(items);
      std::string pdf = dir.file("label.pdf");
      ASSERT_TRUE(r.exportPdf(pdf));
      EXPECT_TRUE(r.problems().empty()) << r.problems()[0].en;
      std::vector<std::string> images = ImageLines(pdf);
      ASSERT_EQ(images.size(), 1u);
      // The picture keeps its own pixels: 5 wide, 3 high.
      std::istringstream columns(images[0]);
      std::string page, num, type;
      int width = 0, height = 0;
      columns >> page >> num >> type >> width >> height;
      EXPECT_EQ(width, 5) << images[0];
      EXPECT_EQ(height, 3) << images[0];
    }
  }
}

TEST(ReportPictures, UnreadablePicturesAreReportedAndLeftOut) {
  TempDir dir;
  std::string jpeg = Encode("jpeg");
  std::string notAPicture = dir.file("notes.jpg");
  std::ofstream(notAPicture) << "just some text";
  struct Case {
    std::string source;
    std::string named;  // in the problem
  };
  const std::vector<Case> cases{
      {jpeg.substr(0, jpeg.size() / 3), "(picture data)"},  // cut short
      {std::string("BM\0\0\0\0", 6), "(picture data)"},
      {HugeCanvasGif(), "(picture data)"},
      {Encode("tiff"), "(picture data)"},  // a format pictures do not come in
      {Encode("ico"), "(picture data)"},
      {notAPicture, "notes.jpg"},
      {dir.file("missing.png"), "missing.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    MemoryRowSource items("items", {{"Name"}, {"Photo"}});
    items.addRow({"Aspirin", c.source});
    Report r(*ParseTemplateXml(kLabel).value);
    r.addDataset(items);
    std::string pdf = dir.file("label.pdf");
    ASSERT_TRUE(r.exportPdf(pdf));
    ASSERT_EQ(r.problems().size(), 1u);
    const std::string& problem = r.problems()[0].en;
    EXPECT_EQ(problem.rfind("Can't read the picture: ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
    EXPECT_FALSE(r.problems()[0].ar.empty());
    EXPECT_TRUE(ImageLines(pdf).empty());
    EXPECT_NE(report_test::PdfText(pdf).find("Aspirin"), std::string::npos);
  }
}

// With a pictures folder, a field's value names a file of that folder and nothing else: a
// path that climbs out, an absolute path (even one into the folder) or a link that points
// outside prints no picture and says so; the rest of the report still prints.
TEST(ReportPictures, FieldValuesReadOnlyFilesOfThePicturesFolder) {
  TempDir outside;
  TempDir folder;
  const std::string png = Encode("png");
  std::ofstream(folder.file("photo.png"), std::ios::binary) << png;
  std::ofstream(outside.file("secret.png"), std::ios::binary) << png;
  std::filesystem::create_symlink(outside.file("secret.png"), folder.file("link.png"));
  struct Case {
    std::string name;
    bool prints;
  };
  const std::vector<Case> cases{
      {"photo.png", true},
      {"../../etc/passwd", false},
      {"/etc/passwd", false},
      {folder.file("photo.png"), false},
      {"../" + std::filesystem::path(outside.folder()).parent_path().filename().string() + "/secret.png", false},
      {"link.png", false},
      {"missing.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRowSource items("items", {{"Name"}, {"Photo"}});
    items.addRow({"Aspirin", c.name});
    Report r(*ParseTemplateXml(kLabel).value);
    r.setPictureFolder(folder.folder());
    r.addDataset(items);
    std::string pdf = outside.file("label.pdf");
    ASSERT_TRUE(r.exportPdf(pdf));
    EXPECT_EQ(ImageLines(pdf).size(), c.prints ? 1u : 0u);
    EXPECT_EQ(r.problems().empty(), c.prints);
    if (!c.prints) {
      EXPECT_NE(r.problems()[0].en.find(c.name), std::string::npos) << r.problems()[0].en;
    }
    EXPECT_NE(report_test::PdfText(pdf).find("Aspirin"), std::string::npos);
  }
}

// A picture box of no visible size (a width or height left out of the template)
// shows nothing, and the rest of the report still prints.
TEST(ReportPictures, PictureInABoxWithoutAreaIsLeftOut) {
  TempDir dir;
  const std::string png = Encode("png");
  const char* boxes[] = {R"(width="0" height="12")", R"(width="20" height="0")", R"(width="1e-300" height="12")",
                         R"(height="12")"};
  for (const char* box : boxes) {
    SCOPED_TRACE(box);
    std::string xml = kLabel;
    xml.replace(xml.find(R"(width="20" height="12")"), 22, box);
    TemplateLoad t = ParseTemplateXml(xml);
    ASSERT_TRUE(t.value) << t.error.en;
    MemoryRowSource items("items", {{"Name"}, {"Photo"}});
    items.addRow({"Aspirin", png});
    Report r(std::move(*t.value));
    r.addDataset(items);
    std::string pdf = dir.file("label.pdf");
    ASSERT_TRUE(r.exportPdf(pdf)) << r.problems().back().en;
    EXPECT_TRUE(ImageLines(pdf).empty());
    EXPECT_NE(report_test::PdfText(pdf).find("Aspirin"), std::string::npos);
  }
}

}  // namespace
}  // namespace report
