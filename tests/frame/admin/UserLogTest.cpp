// The user log: the period search, clearing a period through the date-range dialog, and
// the template the print loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "AdminSession.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/routines/Dates.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/AskForRange.h"
#include "frame/admin/UserLog.h"
#include "frame/dialogs/DateText.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"

namespace {

using admintest::AdminSession;

void AddLog(AdminSession& a, int user, int date, int time, const std::string& remark) {
  a.exec("Insert Into secLog (Log_date, Log_time, User_id, OP_Remarks) Values (?, ?, ?, ?)",
         {date, time, user, remark});
}

std::vector<int> ListedDates(TUserLog& f) {
  std::vector<int> out;
  if (!f.DB || !f.DB->Active()) return out;
  const int col = f.DB->FieldByName("Log_date").Index();
  for (int i = 0; i < f.DB->RecordCount(); ++i) out.push_back(static_cast<int>(f.DB->ValueAt(i, col).AsInteger()));
  return out;
}

struct LogFixture {
  LogFixture(int features = 4095, std::vector<TzSecUsersFormPreviliges> rights = {}) : a(features, rights) {
    a.addUser(3, 1, "Nour");
    AddLog(a, 3, 20260101, 900, "a");
    AddLog(a, 3, 20260115, 900, "b");
    AddLog(a, 3, 20260131, 900, "c");
    AddLog(a, 3, 20260201, 900, "d");
    AddLog(a, 2, 20260115, 901, "other user");
    a.t().run([] { ShowUserLog(3); });
  }
  TUserLog& form() { return *a.form<TUserLog>(); }
  AdminSession a;
};

TEST(UserLog, SearchesTheUsersRowsWithinInclusiveBounds) {
  LogFixture x;
  TUserLog& f = x.form();
  EXPECT_EQ(ListedDates(f), (std::vector<int>{20260101, 20260115, 20260131, 20260201}));
  EXPECT_EQ(f.lblUserName->Caption.en, "Nour");

  x.a.t().setText(f, "xDateFrom", "15-1-2026");
  x.a.t().setText(f, "xDateTo", "20260131");
  // A typed date reads back as the session writes dates, not as its stored digits.
  EXPECT_EQ(f.xDateFrom->Text, "15/01/2026");
  EXPECT_EQ(f.xDateTo->Text, "31/01/2026");
  x.a.t().click(f, "btnSearch");
  EXPECT_EQ(ListedDates(f), (std::vector<int>{20260115, 20260131}));

  // Emptying the lower bound: everything up to the upper one.
  x.a.t().setText(f, "xDateFrom", "");
  EXPECT_EQ(f.DateFrom, 0);
  EXPECT_EQ(f.xDateFrom->Text, "");
  x.a.t().click(f, "btnSearch");
  EXPECT_EQ(ListedDates(f), (std::vector<int>{20260101, 20260115, 20260131}));
  // So does the button beside the upper one: no bound at all.
  ASSERT_TRUE(x.a.t().click(f, "btnClearTo").ok());
  EXPECT_EQ(f.DateTo, 0);
  EXPECT_EQ(f.xDateTo->Text, "");
  x.a.t().click(f, "btnSearch");
  EXPECT_EQ(ListedDates(f).size(), 4u);
}

TEST(UserLog, ClearingTakesThePeriodOfTheDialogAndCancelKeepsEverything) {
  LogFixture x;
  const int today = TodayIntDate();
  AddLog(x.a, 3, today, 1000, "today");
  AddLog(x.a, 2, today, 1001, "today, other user");
  TUserLog& f = x.form();

  x.a.t().click(f, "btnClearLog");
  TAskForRangeF* d = x.a.form<TAskForRangeF>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DateFrom, today);
  EXPECT_EQ(d->DateTo, today);
  EXPECT_EQ(d->xDateFrom->Text, FormatDateText(today, "dd/mm/yyyy", "/"));
  x.a.t().click(*d, "btnCancel");
  EXPECT_EQ(x.a.count("Select Count(*) From secLog"), 7);

  x.a.t().click(f, "btnSearch");
  ASSERT_EQ(ListedDates(f).size(), 5u);
  x.a.t().click(f, "btnClearLog");
  x.a.t().click(*x.a.form<TAskForRangeF>(), "btnOk");
  EXPECT_EQ(x.a.count("Select Count(*) From secLog Where User_id = 3"), 4);
  EXPECT_EQ(x.a.count("Select Count(*) From secLog Where User_id = 2"), 2);
  EXPECT_EQ(x.a.count("Select Count(*) From secLog Where Log_date = ?", {today}), 1);
  // The list shows at once what the log holds now.
  EXPECT_EQ(ListedDates(f), (std::vector<int>{20260101, 20260115, 20260131, 20260201}));
}

TEST(UserLog, ClearingNeedsTheDeleteRight) {
  LogFixture x(4095, {admintest::Right("User_Log", true, true, true, false)});
  x.a.t().click(x.form(), "btnClearLog");
  EXPECT_EQ(x.a.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
  EXPECT_EQ(x.a.form<TAskForRangeF>(), nullptr);
  EXPECT_EQ(x.a.count("Select Count(*) From secLog"), 5);
}

// The list, the bounds and the range dialog show the stored yyyymmdd as a date in the
// session's one format (the options' format and separator, in either language), and hhmm
// as a time.
TEST(UserLog, EveryDateIsShownInTheSessionsFormat) {
  for (const bool arabic : {false, true}) {
    AdminSession a(4095, {}, arabic);
    a.s.module->SetupData = std::make_shared<TAppSetupDataRec>();
    a.s.module->SetupData->DateFormat = "yyyy/mm/dd";
    a.s.module->SetupData->DateSeparator = "-";
    a.addUser(3, 1, "Nour");
    AddLog(a, 3, 20260305, 905, "a");
    a.t().run([] { ShowUserLog(3); });
    TUserLog& f = *a.form<TUserLog>();
    ASSERT_TRUE(f.DB && f.DB->Active());
    std::string date, time;
    a.t().run([&] {
      date = f.DB->DisplayTextAt(0, f.DB->FieldByName("Log_date").Index());
      time = f.DB->DisplayTextAt(0, f.DB->FieldByName("Log_time").Index());
    });
    EXPECT_EQ(date, "2026-03-05") << arabic;
    EXPECT_EQ(time, "9:05");
    a.t().run([&] { f.SetDateFrom(20260305); });
    EXPECT_EQ(f.xDateFrom->Text, "2026-03-05");
    a.t().click(f, "btnClearLog");
    TAskForRangeF* d = a.form<TAskForRangeF>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->xDateTo->Text, FormatDateText(TodayIntDate(), "yyyy/mm/dd", "-"));
  }
}

TEST(UserLog, PrintsTheTemplateOfTheSessionLanguage) {
  const char* root = std::getenv("KESTRUM_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string before = ProgramDir();
  SetProgramDir(std::string(root) + "/files/");
  for (bool arabic : {false, true}) {
    AdminSession a(4095, {}, arabic);
    a.addUser(3, 1, "Nour");
    AddLog(a, 3, 20260101, 900, "Saved invoice 7");
    a.t().run([] { ShowUserLog(3); });
    TUserLog& f = *a.form<TUserLog>();
    EXPECT_EQ(f.TemplateFile(), std::string(root) + "/files/Reports/" + (arabic ? "" : "e") + "UserLog.fr3");
    a.t().click(f, "btnPrint");
    EXPECT_TRUE(a.takeMessages().empty());
    bool viewer = false;
    for (ui::Form* form : a.t().session().forms())
      if (dynamic_cast<TFormUrlView*>(form) && !form->closed()) viewer = true;
    EXPECT_TRUE(viewer) << arabic;
  }
  SetProgramDir(before);
}

}  // namespace

namespace {

// Without the calendar the date is asked for as text, prefilled with today as the session
// writes dates (year first in Arabic); accepting that text, or a date typed day first,
// picks the date in both languages.
TEST(AdminPickDate, TheTypedFallbackReadsWhatItWroteInBothLanguages) {
  SetAdminPickers({});
  for (const bool arabic : {false, true}) {
    AdminSession a(4095, {}, arabic);
    for (const bool prefilled : {true, false}) {
      int picked = -1;
      a.t().run([&] { PickDate([&](int d) { picked = d; }); });
      ASSERT_EQ(a.t().lastDialog().kind, "prompt");
      const auto dialogs = a.t().ops("dialog");
      ASSERT_FALSE(dialogs.empty());
      const std::string shown = nlohmann::json::parse(dialogs.back())["input"]["value"].get<std::string>();
      const int today = TodayIntDate();
      char expected[16];
      if (arabic)
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", today / 10000, today / 100 % 100, today % 100);
      else
        std::snprintf(expected, sizeof expected, "%02d-%02d-%04d", today % 100, today / 100 % 100, today / 10000);
      EXPECT_EQ(shown, expected);
      a.t().answerLast(ui::mrOk, prefilled ? shown : "5/3/2026");
      EXPECT_EQ(picked, prefilled ? TodayIntDate() : 20260305) << shown << (arabic ? " (Arabic)" : "");
    }
  }
}

}  // namespace
