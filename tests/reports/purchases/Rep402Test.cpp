// Purchases & rejections: which documents each criterion lists (and the same rows on
// PostgreSQL), the refusals, and template "402" printed in both languages.
#include "reports/purchases/Rep402.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/dialogs/CalendarForm.h"
#include "foundation/routines/Dates.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportPickers.h"
#include "reports/kit/ReportKit.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;

// The document numbers the last run listed, in the report's order.
Ids Listed(const TRep402& rep) {
  Ids ids;
  db::Dataset* ds = rep.Data("dbx");
  if (!ds) return ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(static_cast<int>(ds->FieldByName("Trans_id").AsInteger()));
  return ids;
}

// The vendor picker answers with the vendor a test names.
struct FakeVendorPicker {
  explicit FakeVendorPicker(std::string key) {
    SetReportPicker(TReportPicker::Vendor, [key](const std::string&, TPickedCallback pick) {
      pick({key, "code-" + key, "", ""});
    });
  }
  ~FakeVendorPicker() { SetReportPicker(TReportPicker::Vendor, nullptr); }
};

// A date of the fixture written as an English session types it, in either calendar.
std::string Typed(int gregorian, bool hijri) {
  const int d = hijri ? ConvertCalendarInt(gregorian) : gregorian;
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d % 100, d / 100 % 100, d / 10000);
  return text;
}

using Criteria = std::function<void(ReportSession&, TRep402&)>;

void Tick(ReportSession& s, TRep402& r, const char* box) { ASSERT_TRUE(s.t().change(r, box, "true").ok()) << box; }
void Type(ReportSession& s, TRep402& r, const char* edit, const std::string& text) {
  ASSERT_TRUE(s.t().setText(r, edit, text).ok()) << edit;
}

struct Case {
  const char* name;
  Criteria criteria;
  Ids listed;             // when no refusal
  const char* refusal;    // the message shown instead, or null
  bool restrictUser = false;
  int user = 2;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"no type ticked leaves postponed out", [](ReportSession&, TRep402&) {}, {5, 9, 12, 7}, nullptr},
      {"invoices", [](ReportSession& s, TRep402& r) { Tick(s, r, "C5"); }, {5, 9, 12, 14}, nullptr},
      {"rejections", [](ReportSession& s, TRep402& r) { Tick(s, r, "C6"); }, {7}, nullptr},
      {"both types", [](ReportSession& s, TRep402& r) { Tick(s, r, "C5"); Tick(s, r, "C6"); }, {5, 9, 12, 14, 7},
       nullptr},
      {"all records", [](ReportSession& s, TRep402& r) { s.t().change(r, "F5", "0"); }, {5, 9, 12, 7}, nullptr},
      {"deleted records", [](ReportSession& s, TRep402& r) { s.t().change(r, "F5", "1"); }, {12}, nullptr},
      {"undeleted records", [](ReportSession& s, TRep402& r) { s.t().change(r, "F5", "2"); }, {5, 9, 7}, nullptr},
      {"restricted to user 2", [](ReportSession&, TRep402&) {}, {5, 12, 7}, nullptr, true, 2},
      {"restricted to user 3", [](ReportSession& s, TRep402& r) { Type(s, r, "F1", "1,3-5"); }, {9, 16, 17}, nullptr,
       true, 3},
      {"stores 1,3-5", [](ReportSession& s, TRep402& r) { Type(s, r, "F1", "1,3-5"); }, {5, 9, 12, 16, 7, 17}, nullptr},
      {"store 4", [](ReportSession& s, TRep402& r) { Type(s, r, "F1", "4"); }, {16, 17}, nullptr},
      {"no store", [](ReportSession& s, TRep402& r) { Type(s, r, "F1", ""); }, {}, "Incorrect Store number."},
      {"store list of separators", [](ReportSession& s, TRep402& r) { Type(s, r, "F1", ",,"); }, {}, "No numbers."},
      {"numbers 5,9", [](ReportSession& s, TRep402& r) { Tick(s, r, "C2"); Type(s, r, "F2", "5,9"); }, {5, 9},
       nullptr},
      {"numbers 5-9", [](ReportSession& s, TRep402& r) { Tick(s, r, "C2"); Type(s, r, "F2", "5-9"); }, {},
       "No numbers."},
      {"numbers missing", [](ReportSession& s, TRep402& r) { Tick(s, r, "C2"); }, {},
       "Please enter transaction(s) number(s)."},
      {"no vendor chosen", [](ReportSession& s, TRep402& r) { Tick(s, r, "C4"); }, {}, "Incorrect vendor number."},
      {"vendor without a row",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C4");
         FakeVendorPicker picker("99");
         s.t().click(r, "B4");
       },
       {}, "Incorrect vendor number."},
      {"vendor 2",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C4");
         FakeVendorPicker picker("2");
         s.t().click(r, "B4");
       },
       {9}, nullptr},
      {"typed period",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", "25-01-2024");
         Type(s, r, "DateRange_b", "5/2/2024");
       },
       {9, 12, 7}, nullptr},
      {"typed Hijri period",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", Typed(20240125, true));
         Type(s, r, "DateRange_b", Typed(20240205, true));
       },
       {9, 12, 7}, nullptr},
      {"end left empty",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", "25-01-2024");
       },
       {}, "Please enter date or date range."},
      {"impossible end",
       [](ReportSession& s, TRep402& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", "25-01-2024");
         Type(s, r, "DateRange_b", "30-02-2024");
       },
       // Refused at the box (a day February lacks); OK then names the box.
       {}, "To still shows '30-02-2024', which was refused: type a value it takes, or press Escape to give up the change."},
  };
  return cases;
}

TEST(Rep402, EachCriterionListsTheDocumentsMeantOnBothEngines) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ReportSession s({.user = c.user});
    s.setup().RestrictUser = c.restrictUser;
    TRep402& rep = s.open<TRep402>();
    c.criteria(s, rep);
    s.takeMessages();
    const ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      EXPECT_EQ(rep.Data("dbx"), nullptr) << "nothing is queried";
      continue;
    }
    EXPECT_TRUE(run.messages.empty()) << run.messages[0];
    EXPECT_TRUE(run.shown());
    EXPECT_EQ(Listed(rep), c.listed);
    // Every value the user gave is bound, none is written into the statement.
    EXPECT_EQ(rep.LastStatement().sql.find("2024"), std::string::npos);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

// The calendar puts the picked day into the date edit in the calendar it shows at OK; a
// period picked in the Hijri calendar lists the documents of the same Gregorian days.
TEST(Rep402, DatesPickedInTheHijriCalendarSelectTheirGregorianDays) {
  for (bool hijri : {false, true}) {
    SCOPED_TRACE(hijri ? "Hijri" : "Gregorian");
    ReportSession s;
    TRep402& rep = s.open<TRep402>();
    Tick(s, rep, "C3");
    for (auto [button, day] : {std::pair{"btnPickDate_a", 20240125}, std::pair{"btnPickDate_b", 20240205}}) {
      ASSERT_TRUE(s.t().click(rep, button).ok());
      auto* calendar = dynamic_cast<TTUniFormCalendar*>(s.t().session().formOfType(typeid(TTUniFormCalendar)));
      ASSERT_NE(calendar, nullptr);
      EXPECT_FALSE(calendar->Hijri) << "the calendar opens Gregorian";
      if (hijri) {
        ASSERT_TRUE(s.t().change(*calendar, "G", "1").ok());
      }
      const int shown = hijri ? ConvertCalendarInt(day) : day;
      s.t().setText(*calendar, "edtYear", std::to_string(shown / 10000));
      s.t().setText(*calendar, "edtMonth", std::to_string(shown / 100 % 100));
      s.t().setText(*calendar, "edtDay", std::to_string(shown % 100));
      ASSERT_TRUE(s.t().click(*calendar, "btnOk").ok());
      EXPECT_TRUE(calendar->closed());
    }
    // Written in the session's format (day/month/year with "/") in the calendar it was picked in.
    EXPECT_EQ(s.t().comp<ui::Edit>(rep, "DateRange_a").Text, hijri ? "15/07/1445" : "25/01/2024");
    const ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_TRUE(run.shown());
    EXPECT_EQ(Listed(rep), (Ids{9, 12, 7}));
  }
}

// The printed report: the numbers listed, the vendors' names as they read, the store in the
// header, the period and the total of the net costs, in each language's template.
TEST(Rep402, PrintsInArabicAndEnglish) {
  struct Lang {
    bool arabic;
    std::vector<std::string> texts;
  };
  const Lang langs[] = {
      {false,
       {"Al Noor's Pharmacy", "Purchases & rejections", "Store : 1 Main branch", "United Medicine Co.",
        "O'Neil Pharma", "Period from 01/01/2024 to 29/02/2024", "2,320.75", "120.00", "2,200.75", "Page 1 From 1",
        "Deleted"}},
      {true,
       {"فواتير المشتريات والمرتجعات", "الفرع الرئيسي", "شركة الدواء المتحدة", "مؤسسة أونيل الطبية", "2,320.75",
        "120.00", "2,200.75", "ملغي"}},
  };
  for (const Lang& l : langs) {
    SCOPED_TRACE(l.arabic ? "Arabic" : "English");
    ReportSession s({.arabic = l.arabic});
    TRep402& rep = s.open<TRep402>();
    Tick(s, rep, "C3");
    Type(s, rep, "DateRange_a", l.arabic ? "2024-01-01" : "01-01-2024");
    Type(s, rep, "DateRange_b", l.arabic ? "2024-02-29" : "29-02-2024");
    const ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : l.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
    for (const char* number : {"9001", "9002", "9003"})
      EXPECT_NE(run.text.find(number), std::string::npos) << number;
    // The postponed invoice and the other store's documents are not listed.
    EXPECT_EQ(run.text.find("9004"), std::string::npos);
    // Purchases 1,500.50 + 820.25 less the return 120; the cancelled 300 counts nothing.
    EXPECT_EQ(run.text.find("2,740.75"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("9005"), std::string::npos);
  }
}

// The whole run on the database server: its own read unit, bound values, the same print.
TEST(Rep402, RunsOnPostgres) {
  ReportSession s({.engine = reportkit::Engine::Postgres});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  TRep402& rep = s.open<TRep402>();
  Type(s, rep, "F1", "1,3-5");
  Tick(s, rep, "C3");
  Type(s, rep, "DateRange_a", "20-01-2024");
  Type(s, rep, "DateRange_b", "20-02-2024");
  const ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  EXPECT_EQ(Listed(rep), (Ids{9, 12, 16, 7, 17}));
  // Purchases 820.25 + 999.75 less returns 120 + 45.50; the cancelled 300 counts nothing.
  for (const char* total : {"1,820.00", "165.50", "1,654.50"})
    EXPECT_NE(run.text.find(total), std::string::npos) << total << "\n" << run.text;
  EXPECT_FALSE(s.module().Conn->Db()->inUnitOfWork()) << "the run's read unit is over";
}

}  // namespace
