// The item label: the options screen keeps the 30 settings and the template of the
// session's language in step (a refused box changes neither), and the printing screen
// gives each line of a known item with a price its own PDF, one page per copy, whose text
// and barcode read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "DocumentSession.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "frame/security/PrintRegistry.h"
#include "platform/report/TemplateXml.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Media.h"
#include "purchasing/PurchaseInvoice.h"
#include "stock/BarcodeLabel.h"
#include "stock/BarcodeOptions.h"
#include "stock/BarcodePrint.h"

namespace docstest {
namespace {

namespace fs = std::filesystem;

// Returns what the command writes to its standard output. The exit status is dropped and standard
// error is not captured, so a command that cannot be run shows up as an empty string, which makes
// the caller's text search fail.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Each test gets its own database, its own folder for templates and one English session. A100 has
// two priced units (3.5 for the piece, 40 for the box of 12) and B200 has price 0, so a test can
// tell which unit's price was used and whether an unpriced item is passed over.
class LabelTest : public testing::Test {
 protected:
  void SetUp() override {
    database = std::make_unique<stocktest::TestDatabase>(db::Kind::Sqlite);
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box')");
    seed->item("A100", "Aspirin");
    seed->unit("A100", 1, "1", "2", "3.5");
    seed->unit("A100", 2, "12", "20", "40");
    seed->item("B200", "Bandage");
    seed->unit("B200", 1, "1", "1", "0");
    // The fixture's address is part of the folder name, which keeps it apart from that of any
    // other fixture alive in the same process.
    files = fs::temp_directory_path() / ("kestrum-labels-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(files / "Reports");
    // SetUp runs before each test, but a static local is initialised once in the process, so the
    // screens are registered a single time.
    static bool registered = [] {
      RegisterBarcodeScreens();
      return true;
    }();
    (void)registered;
    // Must come after the folder is named and the database is open, because session() uses both.
    one = session(false);
  }
  // The session and the seeding helper were built on the database, so they are released before it.
  // The folder goes last, when nothing is left that might write to it.
  void TearDown() override {
    one.reset();
    seed.reset();
    database.reset();
    fs::remove_all(files);
  }
  // The session's AppPath is the test folder, written with a closing slash, and its templates
  // appear in the Reports folder below. RTL decides the template file: 460.fr3 for Arabic,
  // 460e.fr3 otherwise.
  std::unique_ptr<DocSession> session(bool arabic) {
    auto s = std::make_unique<DocSession>(*database);
    s->event([&] {
      s->module->AppPath = files.string() + "/";
      s->module->RTL = arabic;
    });
    return s;
  }
  // The object's geometry as the template file holds it: "left top width height".
  std::string placed(const std::string& file, const std::string& object) {
    // A file that cannot be opened reads as empty text and so also answers "missing". The pattern
    // wants name, left, top, width and height side by side in this order, and the object's name
    // enters it unescaped, so pass plain names.
    std::ifstream in(files / "Reports" / file);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::regex re("name=\"" + object + "\" left=\"([^\"]*)\" top=\"([^\"]*)\" width=\"([^\"]*)\" height=\"([^\"]*)\"");
    const std::string s = text.str();
    if (!std::regex_search(s, m, re)) return "missing";
    return m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str();
  }
  // Answers null when the event stops before the assignment, so callers check the pointer before
  // they use it.
  TBarcodeoptions* openOptions(DocSession& s) {
    TBarcodeoptions* f = nullptr;
    s.event([&] {
      ShowBarcodeSetupOptions();
      f = OpenDocumentScreen<TBarcodeoptions>();
    });
    return f;
  }
  // The PDFs shown so far in the session.
  std::vector<std::string> pdfs(DocSession& s) {
    std::vector<std::string> out;
    for (ui::Form* f : s.t->session().forms())
      if (auto* v = dynamic_cast<TFormUrlView*>(f)) {
        // Only the part of the URL after its last slash is kept and looked up in the session's
        // file folder. Without a slash, rfind gives npos, npos + 1 wraps to 0, and the whole text
        // is taken as the file name.
        const std::string url = v->URLFrame->Url;
        out.push_back((s.t->session().filesDir() / url.substr(url.rfind('/') + 1)).string());
      }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
  fs::path files;
};

TEST_F(LabelTest, OptionsKeepSettingsAndTemplateInStep) {
  TBarcodeoptions* f = openOptions(*one);
  ASSERT_NE(f, nullptr) << one->lastMessage();
  // Opening lays out and stores the layout: a template made from the built-in label.
  EXPECT_EQ(placed("460e.fr3", "Bar1"), "87 45 272 23");
  EXPECT_EQ(pdfs(*one).size(), 1u) << "the sample label";
  // Default on a fresh installation.
  ASSERT_TRUE(one->event([&] { f->SetDefaults(); })) << one->lastMessage();
  // A reference, not a copy: the checks further down read through it what ApplyLayout has stored
  // since.
  const TBarcodeLabel& stored = one->settings->BarcodeLabel;
  EXPECT_EQ(stored.LabelWidth, "100");
  EXPECT_EQ(stored.LabelHeight, "45");
  // These are the millimetres behind the geometry read above, at 96 units to the inch: 23 x 96 /
  // 25.4 = 86.9, placed as 87; 12 gives 45, 72 gives 272 and 6 gives 23.
  EXPECT_EQ(stored.HzBarcode + "," + stored.VerBarcode + "," + stored.WidthBarcode + "," + stored.HeightBarcode, "23,12,72,6");
  // 10 mm is 38 units; the price takes its own width and height.
  ASSERT_TRUE(one->event([&] {
    f->SetBox("edtHzBarcode", "10");
    f->SetBox("edtWidthItemPrice", "40");
    f->SetBox("edtHeightItemPrice", "8");
    f->SetBox("edtLabelWidth", "60");
    f->ApplyLayout();
  })) << one->lastMessage();
  EXPECT_EQ(placed("460e.fr3", "Bar1"), "38 45 272 23");
  // 40 mm is 151.2 units and 8 mm is 30.2, hence 151 and 30. The currency object checked next
  // stays 113 wide, so the price's boxes do not resize it.
  EXPECT_EQ(placed("460e.fr3", "MPriceValue"), "125 125 151 30");
  EXPECT_EQ(placed("460e.fr3", "MCurrency"), "87 125 113 113");
  // Read back with the report loader instead of the pattern search, which shows that the rewritten
  // file is still a whole template and that its page took the new label width.
  const auto t = report::LoadTemplateFile((files / "Reports" / "460e.fr3").string());
  ASSERT_TRUE(t.value);
  EXPECT_DOUBLE_EQ(t.value->page.pageWidth(), 60);
  EXPECT_EQ(stored.WidthItemPrice, "40");

  // A box holding letters changes nothing.
  const std::string before = placed("460e.fr3", "Bar1");
  EXPECT_FALSE(one->event([&] {
    // This box is valid and the next one is not. Had the boxes been applied one by one, the
    // barcode would have moved to 5 mm before the refusal; the checks below find it still at 10 in
    // both places.
    f->SetBox("edtHzBarcode", "5");
    f->SetBox("edtVerItemNo", "1a");
    f->ApplyLayout();
  }));
  EXPECT_EQ(one->lastMessage(), "Not a whole number in the box: Item no. : Top");
  EXPECT_EQ(placed("460e.fr3", "Bar1"), before);
  EXPECT_EQ(stored.HzBarcode, "10");

  // An Arabic session lays out its own template; the settings are shared.
  auto arabic = session(true);
  // Both the helper's settings and the module's are replaced before the screen opens, as the boxes
  // are filled on opening: the 10 expected below was set by the English session.
  arabic->settings = one->settings;
  arabic->event([&] { arabic->module->SetupData = one->settings; });
  TBarcodeoptions* g = openOptions(*arabic);
  ASSERT_NE(g, nullptr) << arabic->lastMessage();
  EXPECT_EQ(g->Box("edtHzBarcode"), "10");
  EXPECT_EQ(placed("460.fr3", "Bar1"), "38 45 272 23");
  ASSERT_TRUE(arabic->event([&] {
    g->SetBox("edtHzBarcode", "20");
    g->ApplyLayout();
  }));
  // 20 mm is 75.6 units, placed as 76. The English template keeps its 38, because applying in an
  // Arabic session writes only the Arabic file.
  EXPECT_EQ(placed("460.fr3", "Bar1"), "76 45 272 23");
  EXPECT_EQ(placed("460e.fr3", "Bar1"), "38 45 272 23");
}

TEST_F(LabelTest, TwoLayoutsSavedAtOnceLeaveATemplateThatLoads) {
  TBarcodeLabel a, b;
  // Fills every field that has a box with its default through the member pointer, so the two
  // layouts differ only in the barcode's left edge set below.
  for (const TLabelBox& box : LabelBoxes()) {
    a.*(box.Field) = box.Default;
    b.*(box.Field) = box.Default;
  }
  b.HzBarcode = "40";
  const std::string path = (files / "Reports" / "460e.fr3").string();
  // Both threads write the same path 50 times with no lock here. Either layout may be the last
  // one, so the test asks only that the file loads and still holds the barcode.
  std::thread ta([&] {
    for (int i = 0; i < 50; ++i) ApplyLabelLayout(a, path);
  });
  std::thread tb([&] {
    for (int i = 0; i < 50; ++i) ApplyLabelLayout(b, path);
  });
  ta.join();
  tb.join();
  auto t = report::LoadTemplateFile(path);
  ASSERT_TRUE(t.value) << t.error.en;
  EXPECT_NE(t.value->findObject("Bar1"), nullptr);
}

// The purchase invoice's Barcode button opens the label screen with the invoice's lines,
// as the receiving voucher's does.
TEST_F(LabelTest, ThePurchaseInvoicesBarcodeButtonFillsTheLabelScreen) {
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Deleted) VALUES "
             "(1, 5, 9, 20260110, 0, 0)");
  // B200's line costs 1.25 here while its unit is priced 0, so the 1.25 expected on the label
  // screen can only come from the invoice line.
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Price, Cost, Deleted) VALUES "
             "(1, 5, 9, 1, 'A100', 0, 0, 20260110, 1, 1, 4, 4, 3.5, 2, 0), "
             "(1, 5, 9, 2, 'B200', 0, 0, 20260110, 1, 1, 6, 6, 1.25, 1, 0)");
  TPurchaseInvoice* inv = one->open<TPurchaseInvoice>(false);
  ASSERT_NE(inv, nullptr);
  ASSERT_TRUE(one->event([&] { inv->GotoKey({1, 5, 9}); }));
  // Counted after the invoice is open, so that only a message raised by the button itself fails
  // the check.
  const std::size_t shown = one->t->messages().size();
  ASSERT_TRUE(one->t->click(*inv, "btnBarcode").ok());
  EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
  TBarCodePrint* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = OpenDocumentScreen<TBarCodePrint>(); }));
  ASSERT_NE(f, nullptr);
  std::string lines;
  db::Dataset& l = f->List();
  for (l.First(); !l.Eof(); l.Next())
    lines += l.FieldByName("Item_id").AsString() + ":" + l.FieldByName("Qty").AsCurrency().toString() + ":" +
             l.FieldByName("Price").AsCurrency().toString() + " ";
  EXPECT_EQ(lines, "A100:4:3.5 B200:6:1.25 ");
}

TEST_F(LabelTest, PrintingGivesEachPricedLineItsLabel) {
  // Both documents have number 9 and differ only in type, so the screen must go by the type as
  // well.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 1, 9, 20260110, 0), "
             "(1, 5, 9, 20260110, 0)");
  // The receiving voucher's prices are all 99, which no label may show. Its first line is 2 boxes
  // of 12, 24 pieces in all, and must give 2 copies, not 24.
  seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
             "Unit_id, Unit_qty, Qty, Qty_in, Price, Deleted) VALUES "
             "(1, 1, 9, 1, 'A100', 0, 0, 20260110, 2, 12, 2, 24, 99, 0), "
             "(1, 1, 9, 2, 'B200', 0, 0, 20260110, 1, 1, 5, 5, 99, 0), "
             "(1, 1, 9, 3, 'A100', 0, 0, 20260110, 1, 1, 3, 3, 99, 0), "
             "(1, 5, 9, 1, 'A100', 0, 0, 20260110, 1, 1, 1, 1, 7.25, 0)");
  TBarCodePrint* f = nullptr;
  ASSERT_TRUE(one->event([&] {
    CallPrint("PrintVoucherBarcodes", {9, 1});
    f = OpenDocumentScreen<TBarCodePrint>();
  }));
  ASSERT_NE(f, nullptr);
  // One line per voucher line: its quantity as copies, its unit's sales price.
  std::string lines;
  db::Dataset& l = f->List();
  for (l.First(); !l.Eof(); l.Next())
    lines += l.FieldByName("Item_id").AsString() + ":" + l.FieldByName("Qty").AsCurrency().toString() + ":" +
             l.FieldByName("Price").AsCurrency().toString() + " ";
  EXPECT_EQ(lines, "A100:2:40 B200:5:0 A100:3:3.5 ");
  // The Barcode button of another voucher while the screen is open only brings it up.
  ASSERT_TRUE(one->event([&] { CallPrint("PrintVoucherBarcodes", {9, 5}); }));
  EXPECT_EQ(l.RecordCount(), 3);
  // Filling adds to the list and does not replace it, so the invoice's line is the fourth and
  // last, with its own price of 7.25 where the voucher's lines took the unit's.
  ASSERT_TRUE(one->event([&] { f->FillFromDocument(9, 5); }));
  l.Last();
  EXPECT_EQ(l.FieldByName("Price").AsCurrency(), C("7.25"));

  // Lines: priced, price 0, priced; 0.5, 0.6 and an unknown item added by hand.
  ASSERT_TRUE(one->event([&] {
    // 0.5 gets no label and 0.6 does, which pins the lowest price that prints. ZZ has a good price
    // but is not among the items, so it is passed over too.
    for (auto [item, price] : {std::pair<const char*, const char*>{"A100", "0.5"}, {"A100", "0.6"}, {"ZZ", "5"}}) {
      l.Append();
      l.FieldByName("Item_id").setAsString(item);
      l.FieldByName("Qty").setAsInteger(1);
      l.FieldByName("Price").setAsString(price);
      l.Post();
    }
  }));
  int shown = 0;
  ASSERT_TRUE(one->event([&] { shown = f->PrintLabels(); })) << one->lastMessage();
  // Of the seven lines, three drop out: B200 at price 0, the one at 0.5, and ZZ.
  EXPECT_EQ(shown, 4) << "A100 x2, A100 x3, the invoice's A100 and the 0.6 one";
  const std::vector<std::string> files = pdfs(*one);
  ASSERT_EQ(files.size(), 4u);
  // The first PDF belongs to the first line, 2 copies of A100 by the box, hence the price 40.00
  // and the two pages.
  const std::string text = run("pdftotext -layout '" + files[0] + "' -");
  EXPECT_NE(text.find("Aspirin"), std::string::npos) << text;
  EXPECT_NE(text.find("A100"), std::string::npos) << text;
  EXPECT_NE(text.find("40.00"), std::string::npos) << text;
  const std::string info = run("pdfinfo '" + files[0] + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // A point is 1/72 inch: 100 / 25.4 x 72 = 283.465 and 45 / 25.4 x 72 = 127.559.
  EXPECT_NE(info.find("283.465 x 127.559 pts"), std::string::npos) << info;  // 100 x 45 mm
  // The barcode is read back only where zbarimg is installed. pdftotext and pdfinfo have no such
  // check, and the test fails without them.
  if (!run("command -v zbarimg").empty()) {
    // The PDF's path serves as the root of the picture's name, to which pdftoppm adds the page
    // number. That number is padded to the digits of the page count, so "-1.png" holds for fewer
    // than 10 copies.
    run("pdftoppm -r 300 -f 1 -l 1 -png '" + files[0] + "' '" + files[0] + "'");
    const std::string decoded = run("zbarimg -q --raw '" + files[0] + "-1.png' 2>/dev/null");
    EXPECT_EQ(decoded, "A100\n");
  }

  // A line in edit is saved first.
  ASSERT_TRUE(one->event([&] {
    l.First();
    l.Edit();
  }));
  EXPECT_FALSE(one->event([&] { f->PrintLabels(); }));
  EXPECT_EQ(one->lastMessage(), "must save changes before print");
}

}  // namespace
}  // namespace docstest
