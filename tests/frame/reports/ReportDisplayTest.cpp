// Showing prepared reports: PDF files in the session's folder shown in viewer forms,
// spreadsheets as downloads, export failures as one bilingual box, and the shipped user
// log template through the whole chain.
#include "frame/reports/DataFrTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

#include "ReportViewSession.h"
#include "frame/reports/FormUrlView.h"
#include "frame/reports/ReportLoader.h"
#include "platform/db/Dataset.h"
#include "platform/report/DatasetRowSource.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/report/TemplateXml.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Media.h"

namespace {

namespace fs = std::filesystem;
using reportview_test::ViewSession;

// Drives the report display module inside a test session and checks what reaches the browser and
// the disk. A small template and in-memory rows make a report, which is shown or exported from
// within run(), where DataFrTools() finds the module of that session. The helpers then lead from
// an open viewer to its URL and on to the file behind it. Failures are read from the session's
// messages, with checks that neither a viewer nor a download came out. The last test swaps the
// small template for shipped ones and a filled dataset.
const char* kListTemplate = R"(<Report name="List"><Bands>
  <Band kind="ReportTitle" name="Title" height="10"><Text name="t" width="150" height="8">[Caption]</Text></Band>
  <Band kind="MasterData" name="Data" dataset="Rows" height="7">
    <Text name="n" width="60" height="6">[Rows."Name"]</Text>
    <Text name="q" left="60" width="30" height="6">[Rows."Qty"]</Text>
  </Band></Bands></Report>)";

// Throws the parser's English message on a broken template, so the calling test fails with the
// reason instead of reading an empty result.
report::Template ListTemplate() {
  report::TemplateLoad load = report::ParseTemplateXml(kListTemplate);
  if (!load.value) throw std::runtime_error(load.error.en);
  return *load.value;
}

// One Latin and one Arabic name, so the text checks on exported files cover both scripts. The
// dataset name and its fields must match what kListTemplate refers to, "Rows" with Name and Qty.
report::MemoryRowSource ListRows() {
  report::MemoryRowSource rows("Rows", {{"Name"}, {"Qty", report::FieldType::Number}});
  rows.addRow({"Panadol 500", "12"});
  rows.addRow({"بنادول", "7"});
  return rows;
}

// Keeps the order of forms(), which the tests rely on when they index the result. Closed viewers
// are left out even if the session still lists them. The pointers belong to the session, so the
// list is fetched again after each closing.
std::vector<TFormUrlView*> Viewers(ui::Session& s) {
  std::vector<TFormUrlView*> out;
  for (ui::Form* f : s.forms())
    if (auto* v = dynamic_cast<TFormUrlView*>(f); v && !v->closed()) out.push_back(v);
  return out;
}

// The file behind a URL of the session's folder.
fs::path FileOfUrl(ui::Session& s, const std::string& url) {
  // For example "/files/<id>/R-1.pdf" becomes R-1.pdf inside filesDir(). A URL with another
  // beginning gives an empty path, which then fails the caller's check for a regular file.
  const std::string prefix = "/files/" + s.id() + "/";
  if (url.rfind(prefix, 0) != 0) return {};
  return s.filesDir() / url.substr(prefix.size());
}

// Returns at most n bytes. A shorter file gives what it has and one that cannot be opened gives an
// empty string, because the result is cut to gcount().
std::string Head(const fs::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string out(n, '\0');
  in.read(out.data(), static_cast<std::streamsize>(n));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

TEST(ReportDisplay, EachShowWritesItsOwnPdfAndOpensAnotherViewer) {
  ViewSession v(false);
  report::MemoryRowSource rows = ListRows();
  TfrxReport r(ListTemplate());
  r.addDataset(rows);
  r.setTextVariable("Caption", "Stock list");
  std::string refusal = v.t().run([&] {
    DataFrTools().MyFrxShow(r);
    DataFrTools().MyFrxShow(r);
  });
  EXPECT_EQ(refusal, "");
  EXPECT_TRUE(v.t().messages().empty());

  ui::Session& s = v.t().session();
  std::vector<TFormUrlView*> viewers = Viewers(s);
  ASSERT_EQ(viewers.size(), 2u);
  EXPECT_EQ(v.t().ops("form.open").size(), 2u);
  // The session's id is part of the pattern, so a URL into another session's folder fails to
  // match, as does a name without exactly 32 upper-case hex digits.
  const std::regex name("/files/" + s.id() + "/R-[0-9A-F]{32}\\.pdf");
  std::set<std::string> urls;
  for (TFormUrlView* view : viewers) {
    const std::string url = view->URLFrame->Url;
    EXPECT_TRUE(std::regex_match(url, name)) << url;
    urls.insert(url);
    const fs::path file = FileOfUrl(s, url);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(Head(file, 5), "%PDF-");
    const std::string text = report_test::PdfText(file.string());
    EXPECT_NE(text.find("Stock list"), std::string::npos);
    EXPECT_NE(text.find("Panadol 500"), std::string::npos);
    EXPECT_NE(text.find("بنادول"), std::string::npos);
    EXPECT_EQ(view->caption(), "Report");
    // Not modal, so the first viewer does not block the second.
    EXPECT_FALSE(view->modal());
  }
  EXPECT_EQ(urls.size(), 2u);  // the second export never overwrites the first
}

TEST(ReportDisplay, EscapeOrTheCloseButtonClosesOneViewerOnly) {
  ViewSession v(true);
  report::MemoryRowSource rows = ListRows();
  TfrxReport r(ListTemplate());
  r.addDataset(rows);
  r.setTextVariable("Caption", "x");
  v.t().run([&] {
    for (int i = 0; i < 3; ++i) DataFrTools().MyFrxShow(r);
  });
  ui::Session& s = v.t().session();
  std::vector<TFormUrlView*> viewers = Viewers(s);
  ASSERT_EQ(viewers.size(), 3u);
  EXPECT_EQ(viewers[0]->caption(), "تقرير");
  // Taken before any closing, so that the survivor can be told by its URL and its file can still
  // be found once no viewer is left.
  const std::string kept = viewers[2]->URLFrame->Url;

  EXPECT_TRUE(v.t().key(*viewers[0], "", "Escape").ok());
  EXPECT_EQ(Viewers(s).size(), 2u);
  EXPECT_TRUE(v.t().key(*viewers[1], "URLFrame", "Escape").ok());  // the form sees keys first
  ASSERT_EQ(Viewers(s).size(), 1u);
  EXPECT_EQ(Viewers(s)[0]->URLFrame->Url, kept);
  EXPECT_TRUE(v.t().key(*Viewers(s)[0], "", "a").ok());  // other keys leave it open
  ASSERT_EQ(Viewers(s).size(), 1u);
  EXPECT_TRUE(Viewers(s)[0]->btnClose->Cancel);
  EXPECT_TRUE(v.t().click(*Viewers(s)[0], "btnClose").ok());
  EXPECT_TRUE(Viewers(s).empty());
  EXPECT_TRUE(fs::is_regular_file(FileOfUrl(s, kept)));  // the file stays with the session
}

TEST(ReportDisplay, ViewerOpenedWithoutALoggedInUserClosesAtOnce) {
  ViewSession v(false);
  // With the check answering no, the viewer is gone by the end of run(), without a form.open sent
  // to the browser and without a message.
  SetReportViewerLoginCheck([] { return false; });
  report::MemoryRowSource rows = ListRows();
  TfrxReport r(ListTemplate());
  r.addDataset(rows);
  v.t().run([&] { DataFrTools().MyFrxShow(r); });
  EXPECT_TRUE(Viewers(v.t().session()).empty());
  EXPECT_TRUE(v.t().ops("form.open").empty());
  EXPECT_TRUE(v.t().messages().empty());
}

// Bears the name MainForm and nothing more, which gives the viewer a main form to be measured
// against without opening the real one.
class TMainStandIn : public ui::Form {
 public:
  TMainStandIn() { setName("MainForm"); }
};

TEST(ReportDisplay, ViewerNeverOutgrowsTheMainForm) {
  struct Case {
    int mainW, mainH;
    int w, h, left, top;
  } cases[] = {
      {900, 500, 900, 500, 0, 0},
      {1200, 500, 1086, 500, -1, 0},
      {1200, 700, 1086, 558, -1, -1},
  };
  for (const Case& c : cases) {
    ViewSession v(false);
    v.t().run([&] {
      // The main form gets its size and is shown before the viewer is created, so the limits are
      // in place when the viewer opens.
      auto& main = ui::FormInstance<TMainStandIn>();
      main.Width = c.mainW;
      main.Height = c.mainH;
      main.Show();
      TFormUrlView& view = ui::CreateForm<TFormUrlView>();
      view.Left = view.Top = -1;  // where it was put; moved only when cut down
      view.Show();
    });
    std::vector<TFormUrlView*> viewers = Viewers(v.t().session());
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(viewers[0]->Width, c.w);
    EXPECT_EQ(viewers[0]->Height, c.h);
    EXPECT_EQ(viewers[0]->Left, c.left);
    EXPECT_EQ(viewers[0]->Top, c.top);
  }
}

TEST(ReportDisplay, SpreadsheetIsSentAsADownload) {
  ViewSession v(false);
  report::MemoryRowSource rows = ListRows();
  TfrxReport r(ListTemplate());
  r.addDataset(rows);
  r.setTextVariable("Caption", "Stock list");
  std::string name;
  v.t().run([&] { name = DataFrTools().MyFrxShowExcel(r); });
  EXPECT_TRUE(v.t().messages().empty());
  EXPECT_TRUE(std::regex_match(name, std::regex("R-[0-9A-F]{32}\\.xlsx"))) << name;
  ui::Session& s = v.t().session();
  const std::vector<std::string> downloads = v.t().ops("download");
  ASSERT_EQ(downloads.size(), 1u);
  // The quotes are part of the search, so the URL must end exactly at the returned name. That name
  // is a bare file name, used below to find the same file in the session's folder.
  EXPECT_NE(downloads[0].find("\"url\":\"/files/" + s.id() + "/" + name + "\""), std::string::npos) << downloads[0];
  EXPECT_TRUE(Viewers(s).empty());
  const fs::path file = s.filesDir() / name;
  ASSERT_TRUE(fs::is_regular_file(file));
  // Both sources are searched as one string, so the check does not depend on which of them holds a
  // given text.
  const std::string cells = report_test::XlsxTexts(file.string()) +
                            report_test::ZipEntry(file.string(), "xl/worksheets/sheet1.xml");
  for (const char* text : {"Stock list", "Panadol 500", "بنادول"})
    EXPECT_NE(cells.find(text), std::string::npos) << text;
}

TEST(ReportDisplay, ExportFailureShowsOneBilingualBoxAndNothingElse) {
  struct Case {
    const char* what;
    const char* xml;
    // Whether the rows are handed over. The first case passes them, so the broken expression is
    // the sole cause; the second leaves "Rows" unknown to a template that works elsewhere.
    bool addRows;
  } cases[] = {
      {"an expression that does not parse",
       R"(<Report><Bands><Band kind="ReportTitle" name="T" height="10"><Text name="t" width="50" height="8">[FORMATDATE(]</Text></Band></Bands></Report>)",
       true},
      {"a dataset that was not handed over", kListTemplate, false},
  };
  // Two causes, two languages and two kinds of export make eight runs, each in a fresh session so
  // that messages and files do not add up.
  for (const Case& c : cases) {
    for (bool rtl : {false, true}) {
      for (bool excel : {false, true}) {
        ViewSession v(rtl);
        report::TemplateLoad load = report::ParseTemplateXml(c.xml);
        // Both templates must parse, which proves that the failure arises later, during the
        // export.
        ASSERT_TRUE(load.value) << c.what;
        report::MemoryRowSource rows = ListRows();
        TfrxReport r(*load.value);
        if (c.addRows) r.addDataset(rows);
        bool after = false;
        v.t().run([&] {
          if (excel) DataFrTools().MyFrxShowExcel(r);
          else DataFrTools().MyFrxShow(r);
          // Not reached: a failed export leaves the whole lambda instead of returning, so
          // statements placed after a show do not run on failure.
          after = true;
        });
        EXPECT_FALSE(after) << c.what;
        ASSERT_EQ(v.t().messages().size(), 1u) << c.what;
        EXPECT_EQ(v.t().lastDialog().kind, "error");
        const std::string text = v.t().messages()[0];
        const std::string head = rtl ? "تعذر إنشاء ملف التقرير." : "The report file could not be created.";
        EXPECT_EQ(text.rfind(head + "\r\n", 0), 0u) << text;
        // The line break takes 2 bytes, so more than 4 beyond the heading means at least 3 bytes
        // of reason.
        EXPECT_GT(text.size(), head.size() + 4) << "the reason follows: " << text;
        ui::Session& s = v.t().session();
        EXPECT_TRUE(Viewers(s).empty());
        EXPECT_TRUE(v.t().ops("form.open").empty());
        EXPECT_TRUE(v.t().ops("download").empty());
        EXPECT_TRUE(fs::is_empty(s.filesDir())) << "no half-written report file is left";
      }
    }
  }
}

TEST(ReportDisplay, UnusableSessionFolderShowsTheBox) {
  ViewSession v(false);
  ui::Session& s = v.t().session();
  // Where the session's folder would go, a plain file stands in the way.
  const fs::path blocked = fs::temp_directory_path() / "kestrum-files" / s.id();
  fs::create_directories(blocked.parent_path());
  std::ofstream(blocked) << "not a folder";
  report::MemoryRowSource rows = ListRows();
  TfrxReport r(ListTemplate());
  r.addDataset(rows);
  v.t().run([&] { DataFrTools().MyFrxShow(r); });
  ASSERT_EQ(v.t().messages().size(), 1u);
  EXPECT_EQ(v.t().messages()[0], "The report file could not be created.\r\nThe server's folder for files cannot be "
                                 "used. Tell the system administrator.")
      << "no folder or session id is shown";
  EXPECT_TRUE(Viewers(s).empty());
  // The blocking file lies in the machine's shared temp folder, outside anything the test session
  // is seen to tidy.
  fs::remove(blocked);
}

// The module outlives a single run(): two runs of one session give the same address. The pointers
// are compared outside run() but not followed.
TEST(ReportDisplay, EachSessionHasItsOwnModule) {
  ViewSession a(false), b(false);
  TDataFrTools *a1 = nullptr, *a2 = nullptr, *b1 = nullptr;
  a.t().run([&] { a1 = &DataFrTools(); });
  a.t().run([&] { a2 = &DataFrTools(); });
  b.t().run([&] { b1 = &DataFrTools(); });
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b1);
}

TEST(ReportDisplay, LoadFromTheOldDesignerPlaceClearsTheReportAndNeverThrows) {
  ViewSession v(false);
  TfrxReport r(ListTemplate());
  // Starts as true, so the false below must come from the call. Likewise the report starts with
  // the two bands of ListTemplate(), so an empty layout proves it was cleared.
  bool loaded = true;
  v.t().run([&] { loaded = DataFrTools().MyFrxLoad(r, "UserLog.fr3"); });
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(r.layout().bands.empty());
  EXPECT_TRUE(v.t().messages().empty());
}

// The user log screen's search as a dataset.
void FillUserLogSearch(db::Dataset& ds, int rows) {
  ds.Name = "GeneralSearch";
  ds.AddField("Log_date", db::FieldType::Integer);
  ds.AddField("Log_time", db::FieldType::Integer);
  ds.AddField("User_id", db::FieldType::Integer);
  ds.AddField("OP_Remarks", db::FieldType::Text, 200);
  ds.AddField("User_name", db::FieldType::Text, 50);
  ds.CreateDataSet();
  // Row 1 gets date 20260302 and time 931, which the report prints as 02/03/2026 and 09:31. The
  // remainders keep days within 1 to 28 and times within 930 to 949, so each value stays valid.
  // Odd rows are English and even ones Arabic.
  for (int i = 0; i < rows; ++i)
    ds.AppendRecord({db::Value(20260301 + i % 28), db::Value(930 + i % 20), db::Value(7),
                     db::Value(i % 2 ? "Saved sales invoice " + std::to_string(100 + i)
                                     : "حفظ فاتورة مبيعات " + std::to_string(100 + i)),
                     db::Value("أحمد")});
  // Back to the first record, so that reading does not begin wherever appending left off.
  ds.First();
}

TEST(ReportDisplay, ShippedUserLogTemplateThroughTheWholeChain) {
  // Without the variable the templates are looked for under the working folder, so the test must
  // then be started from the source root.
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  const std::string filesFolder = std::string(root ? root : ".") + "/files/";
  struct Case {
    bool rtl;
    const char* name;
    const char* title;
    const char* count;
  } cases[] = {
      {true, "UserLog", "سجل مستخدم", "عدد العمليات"},
      {false, "eUserLog", "User Log", "Operations : 40"},
  };
  for (const Case& c : cases) {
    ViewSession v(c.rtl, filesFolder);
    // Set before the report is loaded; the name is expected in the finished PDF although no
    // dataset carries it.
    v.setup().FirmInfo.FirmName = "صيدلية الشفاء";
    db::Dataset search;
    FillUserLogSearch(search, 40);
    report::DatasetRowSource rows(search);
    TfrxReport r;
    std::string url;
    v.t().run([&] {
      // Leaving early keeps url empty, which the assertions after run() turn into a failure.
      if (!LoadReportFile(r, c.name, -1)) return;
      r.addDataset(rows);
      // The other tests show a report without calling prepare() first; here its result decides
      // whether there is anything to show.
      if (r.prepare()) url = DataFrTools().MyFrxShow(r).URLFrame->Url;
    });
    // The streamed part is evaluated just when the assertion fails, so messages()[0] is not read
    // from an empty list.
    ASSERT_TRUE(v.t().messages().empty()) << v.t().messages()[0];
    ASSERT_FALSE(url.empty()) << c.name;
    const fs::path pdf = FileOfUrl(v.t().session(), url);
    const std::string text = report_test::PdfText(pdf.string());
    EXPECT_NE(text.find("صيدلية الشفاء"), std::string::npos) << c.name;
    EXPECT_NE(text.find(c.title), std::string::npos) << c.name;
    EXPECT_FALSE(report_test::LineWith(text, c.count).empty()) << c.name;
    // Forty rows alternate between the two languages, hence 20 of each; a row lost or printed
    // twice would change a count.
    EXPECT_EQ(report_test::Count(text, "حفظ فاتورة مبيعات"), 20) << c.name;
    EXPECT_EQ(report_test::Count(text, "Saved sales invoice"), 20) << c.name;
    // Invoices 101 and 139 are rows 1 and 39, the first and last English ones.
    for (const char* row : {"Saved sales invoice 101", "Saved sales invoice 139", "02/03/2026", "09:31"})
      EXPECT_NE(text.find(row), std::string::npos) << c.name << ": " << row;
  }
}

}  // namespace
