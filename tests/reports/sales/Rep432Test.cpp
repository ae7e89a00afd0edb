// Sales & rejections: which sales invoices and returns each criterion lists (and the same
// rows on PostgreSQL), the refusals, and template "432" printed in both languages.
#include "reports/sales/Rep432.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/routines/Dates.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/kit/ReportKit.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;

// The ASSERT returns from this helper alone; after a failed tick the test still runs the report,
// so later failures of the same case may only follow from the first.
void Tick(ReportSession& s, TRep432& r, const char* box) { ASSERT_TRUE(s.t().change(r, box, "true").ok()) << box; }
void Type(ReportSession& s, TRep432& r, const char* edit, const std::string& text) {
  ASSERT_TRUE(s.t().setText(r, edit, text).ok()) << edit;
}

// Splits the converted date, an integer of the form yyyymmdd, into the dd-mm-yyyy text a user
// types: 14450720 gives 20 (d % 100), 07 (d / 100 % 100) and 1445 (d / 10000), so "20-07-1445".
std::string TypedHijri(int gregorian) {
  const int d = ConvertCalendarInt(gregorian);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d % 100, d / 100 % 100, d / 10000);
  return text;
}

// `criteria` works on the opened screen before the run, and an empty one leaves the screen's
// defaults. `listed` is compared in order; `refusal`, when set, is the only message the run may
// give.
struct Case {
  const char* name;
  std::function<void(ReportSession&, TRep432&)> criteria;
  Ids listed;
  const char* refusal = nullptr;
  bool restrictUser = false;
  int user = 2;
};

TEST(Rep432, EachCriterionListsTheDocumentsMeantOnBothEngines) {
  // Document numbers repeat between stores, so 21 is expected twice for stores 1 and 4. Store 1
  // alone gives 21, 22, 24, 23 and store 4 alone 21, 106; together they give 21, 21, 106, 22, 24,
  // 23, merged inside the type groups rather than one store after the other.
  const std::vector<Case> cases = {
      // Grouped by type, cancelled documents last in their group.
      {"no type ticked leaves postponed out", [](ReportSession&, TRep432&) {}, {21, 22, 24, 23}},
      {"store 4 without a type: postponed bills left out",
       [](ReportSession& s, TRep432& r) { Type(s, r, "F1", "4"); }, {21, 106}},
      {"store 4 invoices: postponed bills in",
       [](ReportSession& s, TRep432& r) {
         Type(s, r, "F1", "4");
         Tick(s, r, "C5");
       },
       {21, 101, 103, 105, 106, 104}},
      {"rejections", [](ReportSession& s, TRep432& r) { Tick(s, r, "C6"); }, {23}},
      {"stores 1 and 4", [](ReportSession& s, TRep432& r) { Type(s, r, "F1", "1,4"); }, {21, 21, 106, 22, 24, 23}},
      {"store range refused", [](ReportSession& s, TRep432& r) { Type(s, r, "F1", "1-4"); }, {}, "No numbers."},
      {"no store", [](ReportSession& s, TRep432& r) { Type(s, r, "F1", ""); }, {}, "Please,Enter the store number."},
      {"deleted records", [](ReportSession& s, TRep432& r) { s.t().change(r, "F5", "1"); }, {24}},
      {"undeleted records", [](ReportSession& s, TRep432& r) { s.t().change(r, "F5", "2"); }, {21, 22, 23}},
      {"restricted to user 3", [](ReportSession&, TRep432&) {}, {22}, nullptr, true, 3},
      {"numbers 21,23",
       [](ReportSession& s, TRep432& r) {
         // The typed numbers go with the C2 tick; ticking it and typing nothing is refused in a
         // case of its own below.
         Tick(s, r, "C2");
         Type(s, r, "F2", "21,23");
       },
       {21, 23}},
      {"numbers 5-9 refused",
       [](ReportSession& s, TRep432& r) {
         Tick(s, r, "C2");
         Type(s, r, "F2", "5-9");
       },
       {}, "No numbers."},
      {"numbers missing", [](ReportSession& s, TRep432& r) { Tick(s, r, "C2"); }, {},
       "Please enter transaction(s) number(s)."},
      {"no customer chosen", [](ReportSession& s, TRep432& r) { Tick(s, r, "C4"); }, {},
       "Incorrect customer number."},
      {"customer 2",
       [](ReportSession& s, TRep432& r) {
         Tick(s, r, "C4");
         // The customer is set on the control itself, not typed; with C4 ticked and no such choice
         // the run is refused.
         r.Customer->Choose(2, "202");
       },
       {22}},
      {"typed period",
       [](ReportSession& s, TRep432& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", "01-02-2024");
         Type(s, r, "DateRange_b", "17-02-2024");
       },
       {22}},
      {"typed Hijri period",
       [](ReportSession& s, TRep432& r) {
         Tick(s, r, "C3");
         // The same days as the case before, written in Hijri, must give the same row. No setting
         // of the session is changed for it, so the screen has only the typed text to tell the
         // calendar by.
         Type(s, r, "DateRange_a", TypedHijri(20240201));
         Type(s, r, "DateRange_b", TypedHijri(20240217));
       },
       {22}},
      {"end left empty",
       [](ReportSession& s, TRep432& r) {
         Tick(s, r, "C3");
         Type(s, r, "DateRange_a", "01-02-2024");
       },
       {}, "Please enter date or date range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own session and screen, so ticks and texts of one case cannot reach the
    // next.
    ReportSession s({.user = c.user});
    s.setup().RestrictUser = c.restrictUser;
    TRep432& rep = s.open<TRep432>();
    c.criteria(s, rep);
    // Takes away whatever messages the typing raised, so that the check below concerns the run
    // itself.
    s.takeMessages();
    const ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      EXPECT_EQ(rep.Data("dbX"), nullptr) << "nothing is queried";
      // Goes on to the next case, since a refused run has no rows or statement to compare.
      continue;
    }
    EXPECT_TRUE(run.messages.empty()) << run.messages[0];
    EXPECT_TRUE(run.shown());
    EXPECT_EQ(reportkit::Listed(rep, "dbX"), c.listed);
    // Dates must not stand in the SQL text. The typed periods fall in 2024, so a date written into
    // the statement instead of being passed beside it would show up here, for the Hijri period as
    // well once it is converted.
    EXPECT_EQ(rep.LastStatement().sql.find("2024"), std::string::npos);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST(Rep432, PrintsInArabicAndEnglish) {
  struct Lang {
    bool arabic;
    std::vector<std::string> texts;
  };
  // Sales of 420.00 less the return of 30.00 leave 390.00. Adding everything up regardless, 420.00
  // + 30.00 + 45.00, would give the 495.00 that must not be printed.
  const Lang langs[] = {
      {false,
       {"Sales & rejections", "Store : 1 Main branch", "Al Amal Pharmacy", "D'Souza Clinic", "Cash", "Credit",
        "Documents : 4", "Deleted", "420.00", "30.00", "390.00"}},
      {true, {"المبيعات والمرتجعات", "الفرع الرئيسي", "عيادة دي سوزا", "نقدي", "آجل", "420.00", "30.00", "390.00", "ملغي"}},
  };
  for (const Lang& l : langs) {
    SCOPED_TRACE(l.arabic ? "Arabic" : "English");
    ReportSession s({.arabic = l.arabic});
    TRep432& rep = s.open<TRep432>();
    const ReportRun run = reportkit::RunReport(s, rep);
    // This ASSERT stands in the test body, so a print that is not shown ends the whole test and
    // the other language is not tried. The message is picked with a test for empty because a run
    // can fail to show without saying why.
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : l.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
    // Sales less the return, the cancelled invoice (45.00) listed but not counted.
    EXPECT_EQ(run.text.find("495.00"), std::string::npos) << run.text;
  }
}

}  // namespace
