// Loading templates by name in the session's language, and the variables every template
// receives.
#include "frame/reports/ReportLoader.h"

#include <gtest/gtest.h>

#include <vector>

#include "ReportViewSession.h"
#include "frame/reports/ServerPrinters.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/TemplateFiles.h"

namespace {

using reportview_test::VariableOf;
using reportview_test::ViewSession;

enum class Loader { First, Second, Ex };

// Each row lists the file stems to write, the call to make and the stem expected back.
// writeTemplate puts the stem into the report's name attribute, so comparing the layout name with
// `loaded` tells which file was read.
struct ChoiceCase {
  const char* what;
  bool rtl;
  Loader loader;
  // Passed by the second and Ex calls; the first form has no such parameter, so its rows carry 0.
  int kind;
  std::vector<const char*> files;
  const char* loaded;
  bool found;  // second form only
};

// The entry points search in different orders. In an English session the first form takes 406e,
// then 406_e, then 406, while the second takes 406_e before 406e. kReportFileEnglish overrides the
// session's language: the second form then looks for 406_e and ignores 406e, and Ex looks for 406e
// and ignores 406_e. Ending at plain 406 still counts as a successful load.
TEST(ReportLoader, ChoosesTheLanguageFileWithItsFallbacks) {
  const ChoiceCase cases[] = {
      {"first, English, e beside the Arabic", false, Loader::First, 0, {"406", "406e"}, "406e", true},
      {"first, English, only _e", false, Loader::First, 0, {"406", "406_e"}, "406_e", true},
      {"first, English, both variants", false, Loader::First, 0, {"406", "406e", "406_e"}, "406e", true},
      {"first, English, Arabic only", false, Loader::First, 0, {"406"}, "406", true},
      {"first, Arabic session ignores English", true, Loader::First, 0, {"406", "406e", "406_e"}, "406", true},
      {"second, Kind 2 without _e", false, Loader::Second, kReportFileEnglish, {"406", "406e"}, "406", false},
      {"second, Kind 2 with _e", true, Loader::Second, kReportFileEnglish, {"406", "406_e"}, "406_e", true},
      {"second, Kind 1 in English", false, Loader::Second, kReportFileArabic, {"406", "406_e"}, "406", true},
      {"second, English tries _e first", false, Loader::Second, 0, {"406", "406e", "406_e"}, "406_e", true},
      {"second, English then e", false, Loader::Second, 0, {"406", "406e"}, "406e", true},
      {"second, English, Arabic only", false, Loader::Second, 0, {"406"}, "406", false},
      {"second, Arabic session", true, Loader::Second, 0, {"406", "406_e"}, "406", true},
      {"Ex, Kind 2 reads e, not _e", true, Loader::Ex, kReportFileEnglish, {"406", "406_e"}, "406", true},
      {"Ex, Kind 2 with e", true, Loader::Ex, kReportFileEnglish, {"406", "406e"}, "406e", true},
      {"Ex, English session", false, Loader::Ex, 0, {"406", "406e"}, "406e", true},
      {"Ex, Kind 1 in English", false, Loader::Ex, kReportFileArabic, {"406", "406e"}, "406", true},
  };
  for (const ChoiceCase& c : cases) {
    // A new session per row gives a new Reports folder, so a file left by an earlier row can't
    // satisfy a later fallback.
    ViewSession v(c.rtl);
    for (const char* f : c.files) v.files().writeTemplate(f);
    TfrxReport r;
    // Starts as true because the first form and Ex don't take it, which is why their rows expect
    // true. The second form clears it when it had to settle for 406 in place of the English file,
    // even though the load succeeds.
    bool ok = false, found = true;
    v.t().run([&] {
      switch (c.loader) {
        case Loader::First: ok = LoadReportFile(r, "406", -1); break;
        case Loader::Second: ok = LoadReportFile(r, "406", nullptr, c.kind, found); break;
        case Loader::Ex:
          ok = LoadReportFileEx(r, "406", report::Orientation::Portrait, c.kind, -1, 29.7, 21);
          break;
      }
    });
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(r.layout().name, c.loaded) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
    // Falling back to another language's file is silent; the user gets no box as long as some file
    // loads.
    EXPECT_TRUE(v.t().messages().empty()) << c.what;
  }
}

// No template is written, so all three forms fail in both languages. A failed load must leave the
// report as the caller had it.
TEST(ReportLoader, MissingTemplateShowsOneBilingualBoxAndSetsNothing) {
  for (bool rtl : {false, true}) {
    for (Loader loader : {Loader::First, Loader::Second, Loader::Ex}) {
      ViewSession v(rtl);
      TfrxReport r;
      r.PrinterName = "Own";
      // With index 0 and this list a successful load would pick "P0". The name still being "Own"
      // afterwards shows that a failed load doesn't reach the printer choice.
      SetServerPrinterSource([] { return std::vector<std::string>{"P0"}; });
      // The starting values are the opposite of what is expected, so a call that leaves them
      // untouched fails the test.
      bool ok = true, found = true, after = false;
      v.t().run([&] {
        switch (loader) {
          case Loader::First: ok = LoadReportFile(r, "406", 0); break;
          case Loader::Second: ok = LoadReportFile(r, "406", nullptr, 0, found); break;
          case Loader::Ex: ok = LoadReportFileEx(r, "406", report::Orientation::Portrait, 0, 0, 10, 8); break;
        }
        after = true;  // the box does not end the caller's event
      });
      EXPECT_FALSE(ok);
      EXPECT_TRUE(after);
      ASSERT_EQ(v.t().messages().size(), 1u);
      const std::string head = rtl ? "لم يمكن تحميل ملف التقرير." : "Can't load report file.";
      // The path shown is the folder plus the name as requested, without a language suffix or the
      // .fr3 extension.
      EXPECT_EQ(v.t().messages()[0], head + "\r\n" + v.files().reports() + "406");
      EXPECT_EQ(v.t().lastDialog().kind, "error");
      EXPECT_TRUE(r.layout().variables.empty());
      EXPECT_EQ(r.PrinterName, "Own");
      if (loader == Loader::Second) {
        EXPECT_FALSE(found);
      }
    }
  }
}

TEST(ReportLoader, UnreadableTemplateIsRefusedLikeAMissingOne) {
  ViewSession v(false);
  // writeFile takes the full file name, unlike writeTemplate, which adds .fr3 itself. The text
  // breaks off inside a tag, so the file is found but can't be parsed.
  v.files().writeFile("406e.fr3", "<Report><Bands><Band kind=");
  v.files().writeTemplate("406");
  TfrxReport r;
  bool ok = true;
  v.t().run([&] { ok = LoadReportFile(r, "406", -1); });
  // The English file exists, so it is the one loaded: no silent switch to Arabic.
  EXPECT_FALSE(ok);
  ASSERT_EQ(v.t().messages().size(), 1u);
  EXPECT_NE(v.t().messages()[0].find("Can't load report file."), std::string::npos);
}

// `contact` is the expected expression with its apostrophes: a variable holds an expression, so a
// text value is stored as a quoted literal.
struct FirmCase {
  bool rtl;
  const char *phone, *fax, *contact;
};

// The first form merges both numbers into one labelled Phone text with two blanks between the
// parts. A part that is empty or blank is dropped with its label, so "  " and "0456" give 'Fax:
// 0456', and two empty parts give an empty literal.
TEST(ReportLoader, PublishesTheFirmVariables) {
  const FirmCase cases[] = {
      {false, "0123", "", "'Phone: 0123'"},
      {false, "0123", "0456", "'Phone: 0123  Fax: 0456'"},
      {false, "  ", "0456", "'Fax: 0456'"},
      {false, "", "", "''"},
      {true, "0123", "0456", "'هاتف: 0123  فاكس: 0456'"},
  };
  for (const FirmCase& c : cases) {
    ViewSession v(c.rtl);
    v.files().writeTemplate("406");
    TFirmInfo& firm = v.setup().FirmInfo;
    firm.FirmName = "صيدلية النور";
    firm.Address = "Riyadh";
    firm.Phone = c.phone;
    firm.Fax = c.fax;
    firm.CRFooter.Footer1 = "Credit one";
    firm.CRFooter.Footer5 = "Credit five";
    firm.DebFoorer.Footer3 = "Debit three";
    TfrxReport r;
    bool ok = false;
    v.t().run([&] { ok = LoadReportFile(r, "406", -1); });
    ASSERT_TRUE(ok);
    // The firm's values are published under three spellings, and a template may use any of them,
    // so the three must stay equal.
    for (const char* n : {"FirmName", "_FirmName", "FirmName_"}) EXPECT_EQ(VariableOf(r, n), "'صيدلية النور'") << n;
    for (const char* n : {"Address", "_Address", "Address_"}) EXPECT_EQ(VariableOf(r, n), "'Riyadh'") << n;
    for (const char* n : {"Phone", "_Phone", "Phone_"}) EXPECT_EQ(VariableOf(r, n), c.contact) << n;
    for (const char* n : {"AppName", "_AppName", "AppName_"}) {
      std::optional<std::string> app = VariableOf(r, n);
      ASSERT_TRUE(app) << n;
      // Just the ending is compared, closing apostrophe included; whatever stands before it is
      // left open.
      EXPECT_TRUE(app->ends_with("نظام ادارة المخازن'")) << *app;
    }
    EXPECT_EQ(VariableOf(r, "CRFooter1"), "'Credit one'");
    // An unset footer is still published as an empty literal. VariableOf would return no value for
    // a missing variable, so this tells the two apart.
    EXPECT_EQ(VariableOf(r, "CRFooter2"), "''");
    EXPECT_EQ(VariableOf(r, "CRFooter5"), "'Credit five'");
    EXPECT_EQ(VariableOf(r, "DebFooter3"), "'Debit three'");
    EXPECT_EQ(VariableOf(r, "DebFooter1"), "''");
  }
}

TEST(ReportLoader, FirmTextsWithQuotesPrintAsTyped) {
  // A quote in a firm's name must not end the text value early and break the report.
  ViewSession v(false);
  v.files().writeTemplate("406");
  v.setup().FirmInfo.FirmName = "Al-Nour's Pharmacy";
  TfrxReport r;
  bool ok = false;
  v.t().run([&] { ok = LoadReportFile(r, "406", -1); });
  ASSERT_TRUE(ok);
  // Preparing evaluates [FirmName], which is where a badly quoted literal would show up. The text
  // after << is evaluated on failure alone, so front() isn't called on an empty problem list.
  ASSERT_TRUE(r.prepare()) << r.problems().front().en;
  ASSERT_EQ(r.pageCount(), 1);
  bool printed = false;
  for (const report::PreparedItem& item : r.prepared().pages[0].items)
    printed = printed || item.text == "Al-Nour's Pharmacy";
  EXPECT_TRUE(printed);
}

TEST(ReportLoader, SecondFormAddsExtraVariablesByPosition) {
  ViewSession v(false);
  v.files().writeTemplate("406");
  // Names and values pair up by index. "00123" keeps its leading zeros because it is passed on as
  // text.
  TReportVariables extra{{"_ItemNo", "_ItemName", "FirmName"}, {"00123", "Panadol 500", "Override"}};
  // There are two values for one name; the surplus value must not stop the load or disturb the
  // first pair.
  TReportVariables unmatched{{"_Only"}, {"one", "two without a name"}};
  TfrxReport r, r2;
  bool found = true, ok = false, ok2 = false;
  v.t().run([&] {
    ok = LoadReportFile(r, "406", &extra, 0, found);
    ok2 = LoadReportFile(r2, "406", &unmatched, 0, found);
  });
  ASSERT_TRUE(ok && ok2);
  EXPECT_EQ(VariableOf(r, "_ItemNo"), "'00123'");
  EXPECT_EQ(VariableOf(r, "_ItemName"), "'Panadol 500'");
  EXPECT_EQ(VariableOf(r, "FirmName"), "'Override'");  // set after the firm's
  EXPECT_EQ(VariableOf(r2, "_Only"), "'one'");
}

// The index is zero-based: 1 picks "Receipt". One past the end, such as 7, falls back to the first
// printer, while -1 or an empty list leaves the report's own printer alone.
TEST(ReportLoader, PrinterChoice) {
  struct Case {
    std::vector<std::string> printers;
    int index;
    const char* expected;
  } cases[] = {
      {{"Laser", "Receipt"}, -1, "Own"},
      {{"Laser", "Receipt"}, 1, "Receipt"},
      {{"Laser", "Receipt"}, 7, "Laser"},
      {{}, 0, "Own"},
  };
  for (const Case& c : cases) {
    for (bool ex : {false, true}) {
      ViewSession v(false);
      v.files().writeTemplate("406");
      // Set again in every round, because the previous round's ViewSession clears the source when
      // it is destroyed.
      SetServerPrinterSource([p = c.printers] { return p; });
      TfrxReport r;
      r.PrinterName = "Own";
      bool ok = false;
      v.t().run([&] {
        ok = ex ? LoadReportFileEx(r, "406", report::Orientation::Portrait, 0, c.index, 29.7, 21)
                : LoadReportFile(r, "406", c.index);
      });
      ASSERT_TRUE(ok);
      EXPECT_EQ(r.PrinterName, c.expected) << c.index << (ex ? " Ex" : "");
    }
  }
  // The second form never touches the printer.
  ViewSession v(false);
  v.files().writeTemplate("406");
  SetServerPrinterSource([] { return std::vector<std::string>{"Laser"}; });
  TfrxReport r;
  bool found = true;
  v.t().run([&] { LoadReportFile(r, "406", nullptr, 0, found); });
  EXPECT_EQ(r.PrinterName, "");
}

// Ex takes height before width, in centimetres, and the page reports millimetres: 20 by 8 becomes
// 80 wide and 200 high. Landscape doesn't swap the sides, so 14.8 by 21 stays 210 wide and 148
// high. A height of 0 gives 297.
TEST(ReportLoader, ExSetsThePageAndItsOwnVariables) {
  struct Case {
    bool rtl;
    report::Orientation orientation;
    double height, width;  // centimetres
    const char *phone, *fax;
    double pageWidth, pageHeight;  // millimetres as the page stands
    // No value means the variable must be absent. With both numbers empty Ex leaves Phone out,
    // where the first form publishes an empty literal.
    std::optional<std::string> contact;
    const char* title;
  } cases[] = {
      {false, report::Orientation::Portrait, 20, 8, "0123", "", 80, 200, "'Phone: 0123'", "'Dravik  System 6'"},
      {true, report::Orientation::Landscape, 14.8, 21, "", "", 210, 148, std::nullopt, "'نظام ادارة الصيدليات'"},
      {false, report::Orientation::Portrait, 0, 8, "", "0456", 80, 297, "'Fax: 0456'", "'Dravik  System 6'"},
  };
  for (const Case& c : cases) {
    ViewSession v(c.rtl);
    v.files().writeTemplate("406");
    v.setup().FirmInfo = {"Firm", "Addr", c.phone, c.fax, {}, {}};
    TfrxReport r;
    bool ok = false;
    v.t().run([&] { ok = LoadReportFileEx(r, "406", c.orientation, 0, -1, c.height, c.width); });
    ASSERT_TRUE(ok);
    const report::PageSetup& page = r.layout().page;
    EXPECT_EQ(page.orientation, c.orientation);
    EXPECT_EQ(page.paper, "Custom");
    EXPECT_DOUBLE_EQ(page.pageWidth(), c.pageWidth);
    EXPECT_DOUBLE_EQ(page.pageHeight(), c.pageHeight);
    EXPECT_EQ(VariableOf(r, "_FirmName"), "'Firm'");
    EXPECT_EQ(VariableOf(r, "_Address"), "'Addr'");
    // The underscored names carry the bare numbers, even when empty; the labelled text is under
    // Phone.
    EXPECT_EQ(VariableOf(r, "_Phone"), "'" + std::string(c.phone) + "'");
    EXPECT_EQ(VariableOf(r, "_Fax"), "'" + std::string(c.fax) + "'");
    EXPECT_EQ(VariableOf(r, "Phone"), c.contact);
    EXPECT_EQ(VariableOf(r, "AppName"), c.title);
    EXPECT_EQ(VariableOf(r, "_AppName"), c.title);
    EXPECT_EQ(VariableOf(r, "FirmName"), std::nullopt);  // not part of this set
    // The template prints [FirmName], which Ex doesn't set, so this also checks that an unknown
    // name doesn't make preparing fail.
    ASSERT_TRUE(r.prepare());
    EXPECT_DOUBLE_EQ(r.prepared().pages[0].width, c.pageWidth);
  }
}

}  // namespace
