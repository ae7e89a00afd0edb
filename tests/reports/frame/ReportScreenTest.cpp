// The criteria screen frame, through its model member (purchases & rejections) and a small
// screen declared here: defaults and reset, logged-out sessions, rights, pickers and who may
// answer them, keys, a missing template, the design download, the spreadsheet, and pictures
// named by a field.
#include "reports/frame/ReportScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/Log.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/frame/ReportPickers.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep402.h"

namespace {

namespace fs = std::filesystem;
using reportkit::ReportRun;
using reportkit::ReportSession;

// Both readers find a control by its component name, so a test checks what the edit or box holds
// on the open screen and not a value kept beside it.
std::string Text(ReportSession& s, const ui::Form& f, const char* name) { return s.t().comp<ui::Edit>(f, name).Text; }
bool Ticked(ReportSession& s, const ui::Form& f, const char* name) { return s.t().comp<ui::CheckBox>(f, name).Checked; }

// A picker that keeps its callback, to be answered later by the test.
struct HeldPicker {
  // The registered function captures this, so a HeldPicker must stay where it was made for as long
  // as its kind is registered. Opening only counts the request and keeps the callback; nothing is
  // chosen until answer is called.
  explicit HeldPicker(TReportPicker kind) : kind_(kind) {
    SetReportPicker(kind, [this](const std::string&, TPickedCallback pick) {
      ++opened;
      callback = std::move(pick);
    });
  }
  // Takes the registration away with the object, so that a later click cannot reach a picker that
  // is gone.
  ~HeldPicker() { SetReportPicker(kind_, nullptr); }
  // Answers the latest opening. The key "2" gives the row {"2", "c2", "", ""}: both names are
  // blank, so a name that then appears on the screen was found by the screen itself. The callback
  // is kept after the call.
  void answer(ReportSession& s, const std::string& key) {
    ASSERT_TRUE(callback);
    s.t().run([&] { callback({key, "c" + key, "", ""}); });
  }
  int opened = 0;
  TPickedCallback callback;

 private:
  TReportPicker kind_;
};

// Each language opens the screen twice in one session: the second round repeats the same checks
// after the first has changed the criteria, so a value left over from the first would fail there.
TEST(ReportScreen, OpensWithItsDefaultsAndStartsAgainFromThemWhenReopened) {
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    ReportSession s({.arabic = arabic, .store = 4});
    for (int round = 0; round < 2; ++round) {
      TRep402& rep = s.open<TRep402>();
      EXPECT_EQ(Text(s, rep, "F1"), "4");
      EXPECT_EQ(Text(s, rep, "StoreName"), arabic ? "فرع الشمال" : "North branch");
      // C1 is ticked yet hidden, so the user has no box with which to take the criterion off.
      EXPECT_TRUE(Ticked(s, rep, "C1"));
      EXPECT_FALSE(s.t().comp<ui::CheckBox>(rep, "C1").Visible);
      const auto& status = s.t().comp<ui::ComboBox>(rep, "F5");
      // An assertion, not an expectation, because the next line reads Items[1].
      ASSERT_EQ(status.Items.size(), 3u);
      EXPECT_EQ(status.Items[1].text, arabic ? "السجلات الملغية" : "Deleted records");
      EXPECT_EQ(status.ItemIndex, 0);
      for (const char* box : {"C2", "C3", "C4", "C5", "C6"}) EXPECT_FALSE(Ticked(s, rep, box)) << box;
      for (const char* edit : {"F2", "DateRange_a", "DateRange_b", "VendorCode", "F4"})
        EXPECT_EQ(Text(s, rep, edit), "") << edit;
      EXPECT_FALSE(rep.CbDesign->Visible);
      // Change everything, close, and the next opening starts afresh.
      s.t().change(rep, "C2", "true");
      s.t().setText(rep, "F2", "5");
      s.t().change(rep, "C5", "true");
      s.t().setText(rep, "F1", "1");
      s.t().change(rep, "F5", "2");
      s.t().setText(rep, "DateRange_a", "01-01-2024");
      ASSERT_TRUE(s.t().click(rep, "btnCancel").ok());
      EXPECT_TRUE(rep.closed());
    }
  }
}

// User 0 stands for nobody logged in. Opening still hands back a form, but one already closed, and
// no message tells why.
TEST(ReportScreen, ALoggedOutSessionGetsNoScreen) {
  ReportSession s({.user = 0});
  TRep402& rep = s.open<TRep402>();
  EXPECT_TRUE(rep.closed());
  EXPECT_TRUE(s.takeMessages().empty());
}

// Goes through PrintRep402 instead of s.open, because the right is asked on the opener's path.
// Each pass has its own session with the right given or withheld.
TEST(ReportScreen, TheOpenerAsksTheOpenRightAndSaysNothingWhenRefused) {
  for (bool open : {false, true}) {
    ReportSession s({.rights = {reportkit::OpenRight("Rep402_Purchases_Rejections", open)}});
    s.t().run([] { PrintRep402(); });
    ui::Form* f = s.t().session().formOfType(typeid(TRep402));
    // A refusal may leave no form at all or a closed one; both count as not open, and the null
    // test comes first so that closed() is not called on nothing.
    EXPECT_EQ(f && !f->closed(), open);
    if (f && !f->closed()) {
      EXPECT_TRUE(f->modal());
    }
    EXPECT_TRUE(s.takeMessages().empty());
  }
}

TEST(ReportScreen, NamesFollowTheNumbersTypedAndPicked) {
  ReportSession s;
  TRep402& rep = s.open<TRep402>();
  s.t().setText(rep, "F1", "4");
  EXPECT_EQ(Text(s, rep, "StoreName"), "North branch");
  // Two stores have no single name, so the name that "4" had brought is emptied and not left
  // beside the list.
  s.t().setText(rep, "F1", "1,4");
  EXPECT_EQ(Text(s, rep, "StoreName"), "");
  // Takes away what has gathered so far, so the single message counted below belongs to the
  // malformed list alone.
  s.takeMessages();
  s.t().setText(rep, "F1", "1;x'4");
  EXPECT_EQ(Text(s, rep, "F1"), "1;x'4") << "kept as typed, to be mended";
  const auto refused = s.takeMessages();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("1;x'4"), std::string::npos) << refused[0];

  HeldPicker stores(TReportPicker::Store);
  ASSERT_TRUE(s.t().click(rep, "B1").ok());
  stores.answer(s, "1");
  EXPECT_EQ(Text(s, rep, "F1"), "1");
  EXPECT_EQ(Text(s, rep, "StoreName"), "Main branch");

  HeldPicker vendors(TReportPicker::Vendor);
  // The click itself succeeds while C4 is unticked; only the count of openings shows that no
  // picker was asked for.
  ASSERT_TRUE(s.t().click(rep, "B4").ok());
  EXPECT_EQ(vendors.opened, 0) << "the vendor button waits for its box";
  s.t().change(rep, "C4", "true");
  // Space in the store, vendor number and vendor code edits opens the vendor picker too.
  for (const char* edit : {"B4", "F1", "VendorCode"}) {
    // The count is read afresh for each control, so each action must open exactly one picker. None
    // of the three is answered here: each opening replaces the held callback, and the answer below
    // goes to the last, from VendorCode.
    const int before = vendors.opened;
    if (std::string(edit) == "B4") s.t().click(rep, edit);
    else s.t().key(rep, edit, " ");
    EXPECT_EQ(vendors.opened, before + 1) << edit;
  }
  vendors.answer(s, "2");
  EXPECT_EQ(Text(s, rep, "F4"), "2");
  EXPECT_EQ(Text(s, rep, "VendorCode"), "c2");
  // The picked row carried no name, so this one was looked up from the vendor; its apostrophe also
  // shows that such a name passes through the lookup whole.
  EXPECT_EQ(Text(s, rep, "VendorName"), "O'Neil Pharma");
  // Emptying the code forgets the vendor.
  s.t().setText(rep, "VendorCode", "");
  // The number and the name are emptied together with the code, so the vendor number does not stay
  // behind as a criterion the user believes is gone.
  EXPECT_EQ(Text(s, rep, "F4"), "");
  EXPECT_EQ(Text(s, rep, "VendorName"), "");
}

TEST(ReportScreen, AnswersActOnlyForTheScreenAndUserWhoAsked) {
  ReportSession s;
  HeldPicker stores(TReportPicker::Store);
  TRep402& rep = s.open<TRep402>();
  // Another user logs in while the picker is open: the answer does nothing.
  s.t().click(rep, "B1");
  // The user changes between the click and the answer, while the screen stays open. F1 must keep
  // "1"; an accepted answer would have put "4" there.
  s.module().UserInfo->User_ID = 3;
  stores.answer(s, "4");
  EXPECT_EQ(Text(s, rep, "F1"), "1");
  // The screen closed meanwhile: nothing either (and nothing breaks).
  s.module().UserInfo->User_ID = 2;
  // User 2 asks and is still the user when the answer comes, so this time only the closed screen
  // can stop it. The click also replaces the callback held from the first part.
  s.t().click(rep, "B1");
  s.t().click(rep, "btnCancel");
  stores.answer(s, "4");
  EXPECT_TRUE(s.takeMessages().empty());
}

TEST(ReportScreen, F12RunsTheReportAndEscapeCloses) {
  ReportSession s;
  TRep402& rep = s.open<TRep402>();
  // The keys are sent to the F2 edit, not to a button, so they must work while the user is typing
  // in a criterion. The dataset "dbx" exists afterwards only if the run got as far as its data.
  ASSERT_TRUE(s.t().key(rep, "F2", "F12").ok());
  EXPECT_NE(rep.Data("dbx"), nullptr);
  EXPECT_FALSE(rep.closed()) << "the screen stays open for the next run";
  ASSERT_TRUE(s.t().key(rep, "F2", "Escape").ok());
  EXPECT_TRUE(rep.closed());
}

TEST(ReportScreen, ATemplateThatCannotBeLoadedEndsTheRunAfterItsMessage) {
  ReportSession s;
  // With the English template removed, only the plain 402.fr3 written next is left, and its band
  // kind is not a known one. The temporary stream closes at the end of its statement, so the file
  // is complete before the run.
  fs::remove(s.files() + "Reports/402e.fr3");
  std::ofstream(s.files() + "Reports/402.fr3") << "<Report><Bands><Band kind=\"Nonsense\"/></Bands></Report>";
  TRep402& rep = s.open<TRep402>();
  const ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_EQ(run.messages.size(), 1u);
  // rfind from position 0 compares the beginning only, so the details after the sentence are free
  // to differ.
  EXPECT_EQ(run.messages[0].rfind("Can't load report file.", 0), 0u) << run.messages[0];
  EXPECT_FALSE(run.shown());
  EXPECT_TRUE(run.downloads.empty());
}

// A run whose data the database cannot give shows, in the session's language, that the data
// could not be read: never the database's text or the statement, which go to the log.
TEST(ReportScreen, DataThatCannotBeReadIsSaidWithoutTheStatement) {
  ReportSession s;
  TRep402& rep = s.open<TRep402>();
  // Renaming a table that the report's statement reads makes the database refuse it, while the
  // screen and its criteria stay as they were.
  s.t().run([&] { s.module().Conn->Exec("ALTER TABLE LTType RENAME TO LTType_away"); });
  std::vector<std::string> logged;
  ui::SetLogSink([&](const std::string& l) { logged.push_back(l); });
  for (const bool arabic : {false, true}) {
    // The language is kept in two places, the module and the UI session, and both are switched
    // together on the screen already open; the message must follow without reopening it.
    s.module().RTL = arabic;
    s.t().session().setRtl(arabic);
    const ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], arabic ? "تعذر فتح البيانات: رفضت قاعدة البيانات الطلب. التفاصيل في سجل البرنامج."
                                      : "The data could not be opened: the database refused the request. The "
                                        "details are in the program's log.");
    EXPECT_FALSE(run.shown());
  }
  // The sink refers to the local vector, so it is taken off before the log is read and before the
  // vector ends.
  ui::SetLogSink(nullptr);
  // The fixture's database is shared with the next tests: the table comes back.
  s.t().run([&] { s.module().Conn->Exec("ALTER TABLE LTType_away RENAME TO LTType"); });
  std::string log;
  for (const auto& l : logged) log += l + "\n";
  EXPECT_NE(log.find("LTType"), std::string::npos) << "the statement is in the log: " << log;
  s.module().RTL = false;
  s.t().session().setRtl(false);
  EXPECT_TRUE(reportkit::RunReport(s, rep).shown()) << "the same run shows the report again";
}

// The setting is on before the screen opens, which makes the box visible; ticking it turns the run
// into two downloads, the template first and then the listing of its data.
TEST(ReportScreen, DesignSendsTheTemplateAndWhatItCanPrintInsteadOfTheReport) {
  ReportSession s;
  s.setup().ShowDesign = true;
  TRep402& rep = s.open<TRep402>();
  EXPECT_TRUE(rep.CbDesign->Visible);
  s.t().change(rep, "CbDesign", "true");
  const ReportRun run = reportkit::RunReport(s, rep);
  EXPECT_FALSE(run.shown());
  EXPECT_EQ(run.downloads, (std::vector<std::string>{"402e.fr3", "402e-data.txt"}));
  std::string listing;
  // The session's folder holds the files sent, so they are told apart by extension: the text is
  // kept for the checks below, and the template must be as long as the one it was taken from.
  for (const auto& entry : fs::directory_iterator(s.t().session().filesDir())) {
    if (entry.path().extension() == ".txt") {
      std::ifstream in(entry.path());
      listing.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (entry.path().extension() == ".fr3") {
      EXPECT_EQ(fs::file_size(entry.path()), fs::file_size(s.files() + "Reports/402e.fr3"));
    }
  }
  EXPECT_NE(listing.find("dbx (4 rows): "), std::string::npos) << listing;
  EXPECT_NE(listing.find("Vendor_nameE"), std::string::npos) << listing;
  EXPECT_NE(listing.find("StoreName = 'Main branch'"), std::string::npos) << listing;
  // Text values are listed in quotes with an inner apostrophe doubled, so Al Noor's is looked for
  // as Al Noor''s.
  EXPECT_NE(listing.find("_FirmName = 'Al Noor''s Pharmacy'"), std::string::npos) << listing;
  // Without the setting the box is hidden again and the report is shown.
  s.setup().ShowDesign = false;
  // The tick set above was never taken back, so it is the setting, asked again at the run, that
  // decides; the box is hidden on the same open screen.
  EXPECT_TRUE(reportkit::RunReport(s, rep).shown());
  EXPECT_FALSE(rep.CbDesign->Visible);
}

TEST(ReportScreen, TheSameRunGivesASpreadsheet) {
  ReportSession s;
  TRep402& rep = s.open<TRep402>();
  // Downloads are counted before the run, so only the file it adds is judged.
  const std::size_t before = s.t().ops("download").size();
  s.t().run([&] { rep.RunReport(TReportOutput::Spreadsheet); });
  const std::vector<std::string> downloads = s.t().ops("download");
  ASSERT_EQ(downloads.size(), before + 1);
  EXPECT_NE(downloads.back().find(".xlsx"), std::string::npos) << downloads.back();
}

// A screen declared with nothing but its setup: every item with its photo, read from the
// pictures folder only.
class TPhotoList : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Photo_List_Test";
  TPhotoList()
      : TReportScreen({.FormName = "PhotoList",
                       .ScreenKey = kScreenKey,
                       .Title = {"الصور", "Photos"},
                       .Template = "PhotoList",
                       .Select = "Select Item_id, Name_e, Photo From Items",
                       .OrderBy = " Order By Item_id"}) {}
};

TEST(ReportScreen, PicturesNamedByAFieldComeOnlyFromThePicturesFolder) {
  ReportSession s;
  // A one-by-one PNG for the item whose photo is a file of the folder.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                               0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
                               0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // Binary mode and an explicit length keep the bytes as they are: they include zeros and line
  // ends, which a text write could cut short or change.
  std::ofstream(s.files() + "items/p500.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  // The setup names the template "PhotoList"; the file carries the added "e" of an English
  // session, as 402e.fr3 does.
  std::ofstream(s.files() + "Reports/PhotoListe.fr3")
      << R"(<Report name="PhotoList"><Bands><Band kind="MasterData" name="MD" dataset="dbx" height="12">
           <Text name="n" width="60" height="6">[dbx."Name_e"]</Text>
           <Picture name="p" left="70" width="10" height="10">[dbx."Photo"]</Picture>
           </Band></Bands></Report>)";
  std::vector<std::string> log;
  std::mutex logLock;
  // The lock lets lines arrive from more than one thread. Once the sink is removed after the run,
  // the log is read without it.
  ui::SetLogSink([&](const std::string& line) {
    std::lock_guard lk(logLock);
    log.push_back(line);
  });
  TPhotoList& screen = s.open<TPhotoList>();
  const ReportRun run = reportkit::RunReport(s, screen);
  ui::SetLogSink({});
  ASSERT_TRUE(run.shown());
  for (const char* name : {"Panadol 500", "Amoxil 250", "Vitamin C"})
    EXPECT_NE(run.text.find(name), std::string::npos) << name;
  // pdfimages lists a picture as an "image" line (and its transparency as an "smask" one).
  const std::string images = report_test::Run("pdfimages -list '" + run.pdf + "' | awk '$3 == \"image\"'");
  EXPECT_EQ(report_test::Count(images, "\n"), 1) << "only the photo inside the folder prints:\n" << images;
  std::string logged;
  for (const std::string& line : log) logged += line + "\n";
  // A path that climbs out of the folder and an absolute one are both refused, each with its own
  // line in the log, while the report itself still prints.
  EXPECT_NE(logged.find("not in the pictures folder: ../../etc/passwd"), std::string::npos) << logged;
  EXPECT_NE(logged.find("not in the pictures folder: /etc/passwd"), std::string::npos) << logged;
}

// The criteria's date boxes take dates as every date box does: the options' order with any
// separator a person types, year first, the stored form, in either calendar and language;
// a day that does not exist is no date.
TEST(ReportScreen, DateCriteriaTakeTheSessionsDateFormat) {
  // Dates come back as the number year * 10000 + month * 100 + day, Gregorian even when typed as
  // Hijri: 30/06/2028 is 20280630, and 1/9/1441 is 20200423.
  struct Case {
    const char* format;
    bool hijri;
    const char* from;
    const char* to;
    int fromDate, toDate;  // 0: no date
  } cases[] = {
      {"dd/mm/yyyy", false, "30/06/2028", "31-12-2028", 20280630, 20281231},
      {"mm/dd/yyyy", false, "06.30.2028", "2028/12/31", 20280630, 20281231},
      {"yyyy/mm/dd", false, "2028-6-30", "20281231", 20280630, 20281231},
      {"dd/mm/yyyy", false, "31/02/2027", "30/06/2028", 0, 20280630},
      {"dd/mm/yyyy", true, "1/9/1441", "1441.9.2", 20200423, 20200424},
      {"dd/mm/yyyy", true, "30/2/1445", "1/1/2100", 0, 0},
  };
  for (bool arabic : {false, true}) {
    ReportSession s({.arabic = arabic});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.format) + " " + c.from + (arabic ? " arabic" : ""));
      // The format, separator and calendar are set before the screen opens, and each case closes
      // its screen at the end, so the next one opens under its own settings.
      s.setup().DateFormat = c.format;
      s.setup().DateSeparator = "/";
      s.setup().UseHijri = c.hijri;
      TRep402& rep = s.open<TRep402>();
      s.t().change(rep, "C3", "true");
      s.t().setText(rep, "DateRange_a", c.from);
      s.t().setText(rep, "DateRange_b", c.to);
      // Starting from -1 keeps a read that never happened from passing for 0, the answer for no
      // date.
      int from = -1, to = -1;
      s.t().run([&] {
        from = rep.Dates->FromDate();
        to = rep.Dates->ToDate();
      });
      EXPECT_EQ(from, c.fromDate);
      EXPECT_EQ(to, c.toDate);
      ASSERT_TRUE(s.t().click(rep, "btnCancel").ok());
    }
  }
}

}  // namespace

