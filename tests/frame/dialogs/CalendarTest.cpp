#include <gtest/gtest.h>

#include "DialogsSession.h"
#include "foundation/routines/Dates.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/dialogs/CalendarMonth.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"

namespace {

using dialogstest::DialogsSession;
using dialogstest::OpenForm;

TEST(CalendarMonthGrid, FirstWeekDayAndLengthInBothCalendars) {
  struct Case {
    int year, month;
    bool hijri;
    int firstRow, days;
  };
  const Case cases[] = {
      {2024, 6, false, 1, 30},   // 1 June 2024 is a Saturday: W11
      {2024, 3, false, 7, 31},   // 1 March 2024 is a Friday: W17
      {2024, 2, false, 6, 29},   // Thursday, leap February
      {2023, 2, false, 5, 28},   // Wednesday
      {2000, 2, false, 4, 29},   // Tuesday; 2000 is a leap year
      {2099, 12, false, 4, 31},   // Tuesday
      {1445, 9, true, 2, 30},    // 1 Ramadan 1445 fell on Sunday 10 March 2024
      {1445, 1, true, 4, 30},    // Tuesday 18 July 2023
      {1445, 8, true, 1, 29},    // Saturday 10 February 2024
      {1445, 12, true, 7, 30},   // Friday 7 June 2024; the year's last month has 30 days
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
    const TCalendarMonth m = CalendarMonthGrid(c.year, c.month, c.hijri);
    EXPECT_EQ(m.FirstRow, c.firstRow);
    EXPECT_EQ(m.Days, c.days);
    // Blank before day 1, consecutive days after it, blank after the last day.
    for (int row = 1; row < c.firstRow; ++row) EXPECT_EQ(m.DayAt(1, row), 0);
    EXPECT_EQ(m.DayAt(1, c.firstRow), 1);
    int week = 0, row = 0;
    ASSERT_TRUE(m.CellOf(c.days, week, row));
    EXPECT_EQ(m.DayAt(week, row), c.days);
    int blanks = 0, shown = 0;
    for (int w = 1; w <= 6; ++w)
      for (int r = 1; r <= 7; ++r) (m.DayAt(w, r) ? shown : blanks)++;
    EXPECT_EQ(shown, c.days);
    EXPECT_EQ(blanks, 42 - c.days);
  }
  // A 31-day month starting on Friday ends in week 6, row 2 (Sunday).
  const TCalendarMonth march = CalendarMonthGrid(2024, 3, false);
  EXPECT_EQ(march.DayAt(6, 2), 31);
  EXPECT_EQ(march.DayAt(6, 3), 0);
}

TEST(CalendarSteps, HijriMonthsStepByHijriMonthsNotGregorianOnes) {
  // From the 29th of every month of 1445, one step lands on the 29th of the next month.
  for (int m = 1; m <= 12; ++m) {
    const int from = 1445 * 10000 + m * 100 + 29;
    const int want = m == 12 ? 14460129 : 1445 * 10000 + (m + 1) * 100 + 29;
    EXPECT_EQ(CalendarAddMonths(from, 1, true), want) << from;
    EXPECT_EQ(CalendarAddMonths(want, -1, true), from) << want;
  }
  // The 30th of a 30-day month clips to the 29th of a 29-day one.
  EXPECT_EQ(CalendarAddMonths(14450130, 1, true), 14450229);
  EXPECT_EQ(CalendarAddYears(14450930, 1, true) / 100, 144609);
  EXPECT_EQ(CalendarAddMonths(20240131, 1, false), 20240229);
  EXPECT_EQ(CalendarAddYears(20240229, 1, false), 20250228);
}

TEST(CalendarSteps, DayExistsInItsOwnCalendar) {
  EXPECT_TRUE(CalendarDayExists(2024, 2, 29, false));
  EXPECT_FALSE(CalendarDayExists(2023, 2, 29, false));
  EXPECT_FALSE(CalendarDayExists(2024, 4, 31, false));
  EXPECT_TRUE(CalendarDayExists(1445, 9, 30, true));
  EXPECT_FALSE(CalendarDayExists(1445, 8, 30, true));
  EXPECT_FALSE(CalendarDayExists(2024, 13, 1, false));
  EXPECT_FALSE(CalendarDayExists(1445, 1, 1, false));  // a Hijri year is no Gregorian one
}

class CalendarDialog : public ::testing::Test {
 protected:
  // Opens the dialog and puts it on a known date.
  TTUniFormCalendar& open(int date, bool hijri = false) {
    s.t->run([&] {
      ShowCalendar(
          [this](TTUniFormCalendar& f, int result) {
            results.push_back(result);
            dates.push_back(f.SelDate);
          },
          false, 0);
    });
    TTUniFormCalendar* f = OpenForm<TTUniFormCalendar>(*s.t);
    EXPECT_NE(f, nullptr);
    s.t->run([&] {
      f->Hijri = hijri;
      f->SelDate = date;
      f->DrawCalendar();
    });
    return *f;
  }
  std::string text(TTUniFormCalendar& f, const char* edit) { return s.t->comp<ui::Edit>(f, edit).Text; }

  DialogsSession s;
  std::vector<int> results, dates;
};

TEST_F(CalendarDialog, OpensOnTodayAndMarksIt) {
  s.t->run([&] { ShowCalendar({}, false, 0); });
  TTUniFormCalendar* f = OpenForm<TTUniFormCalendar>(*s.t);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->SelDate, TodayIntDate());
  EXPECT_FALSE(f->Hijri);
  ASSERT_NE(f->BoxWeek(), 0);
  EXPECT_EQ(f->DayButton(f->BoxWeek(), f->BoxRow()).caption(), std::to_string(TodayIntDate() % 100));
}

TEST_F(CalendarDialog, DayButtonsShowTheMonthAndPickADay) {
  TTUniFormCalendar& f = open(20240315);
  EXPECT_EQ(f.DayButton(1, 6).caption(), "");
  EXPECT_FALSE(f.DayButton(1, 6).Enabled);
  EXPECT_EQ(f.DayButton(1, 7).caption(), "1");
  EXPECT_EQ(f.DayButton(6, 2).caption(), "31");
  EXPECT_FALSE(f.DayButton(6, 3).Enabled);
  ASSERT_TRUE(s.t->click(f, "W47").ok());  // week 4, Friday: the 22nd
  EXPECT_EQ(f.SelDate, 20240322);
  EXPECT_EQ(text(f, "edtDay"), "22");
  EXPECT_EQ(f.BoxWeek(), 4);
  EXPECT_EQ(f.BoxRow(), 7);
  EXPECT_EQ(s.t->comp<ui::Panel>(f, "ToolBar").caption(), "22/03/2024");  // the session's date format
  // A blank button is disabled: the browser cannot click it.
  EXPECT_FALSE(s.t->click(f, "W66").ok());
  EXPECT_EQ(f.SelDate, 20240322);
}

TEST_F(CalendarDialog, MonthAndYearArrows) {
  TTUniFormCalendar& f = open(20240131);
  s.t->click(f, "UniButton2");
  EXPECT_EQ(f.SelDate, 20240229);
  EXPECT_EQ(f.Grid().Days, 29);
  s.t->click(f, "UniButton4");
  EXPECT_EQ(f.SelDate, 20250228);
  s.t->click(f, "UniButton1");
  EXPECT_EQ(f.SelDate, 20250128);
  s.t->click(f, "UniButton3");
  EXPECT_EQ(f.SelDate, 20240128);
  EXPECT_EQ(text(f, "edtMonth"), "1");
  EXPECT_EQ(text(f, "edtYear"), "2024");
}

TEST_F(CalendarDialog, SwitchingToHijriAndBackGivesTheSameDay) {
  TTUniFormCalendar& f = open(20240311);
  ASSERT_TRUE(s.t->change(f, "G", "1").ok());
  EXPECT_TRUE(f.Hijri);
  EXPECT_EQ(f.SelDate, 14450902);
  EXPECT_EQ(f.Grid().Days, 30);
  EXPECT_EQ(f.Grid().FirstRow, 2);
  s.t->click(f, "UniButton2");  // next Hijri month: Shawwal
  EXPECT_EQ(f.SelDate, 14451002);
  ASSERT_TRUE(s.t->change(f, "G", "0").ok());
  EXPECT_FALSE(f.Hijri);
  EXPECT_EQ(f.SelDate, 20240410);  // 2 Shawwal 1445 = 10 April 2024 (tabular)
  // Choosing the calendar already shown changes nothing.
  ASSERT_TRUE(s.t->change(f, "G", "0").ok());
  EXPECT_EQ(f.SelDate, 20240410);
}

// A typed day, month or year that does not exist is refused with a message and the edit
// shows the chosen day again; nothing else changes.
TEST_F(CalendarDialog, ATypedDateThatDoesNotExistIsRefused) {
  TTUniFormCalendar& f = open(20240312);
  struct Case {
    const char* edit;
    const char* typed;
    const char* message;
    const char* shown;
  } cases[] = {
      {"edtDay", "40", "This day does not exist in the chosen month.", "12"},
      {"edtDay", "00", "This day does not exist in the chosen month.", "12"},
      {"edtMonth", "13", "This month does not exist: type a number from 1 to 12.", "3"},
      {"edtMonth", "00", "This month does not exist: type a number from 1 to 12.", "3"},
      {"edtYear", "2050", "This year is outside the calendar's years, 1911 to 2049.", "2024"},
      {"edtYear", "1910", "This year is outside the calendar's years, 1911 to 2049.", "2024"},
  };
  for (const Case& c : cases) {
    const std::size_t before = s.t->messages().size();
    ASSERT_TRUE(s.t->change(f, c.edit, std::string("\"") + c.typed + "\"").ok());
    ASSERT_EQ(s.t->messages().size(), before + 1) << c.edit << " " << c.typed;
    EXPECT_EQ(s.t->messages().back(), c.message);
    EXPECT_EQ(text(f, c.edit), c.shown) << c.typed;
    EXPECT_EQ(f.SelDate, 20240312) << c.typed;
    EXPECT_EQ(f.DayButton(f.BoxWeek(), f.BoxRow()).caption(), "12") << c.typed;
  }
  for (const char* year : {"2049", "1911"}) {
    s.t->change(f, "edtYear", std::string("\"") + year + "\"");
    EXPECT_EQ(text(f, "edtYear"), year);
  }
  EXPECT_EQ(f.SelDate, 19110312);
}

// The framed day follows what is typed, so OK returns the day the grid shows.
TEST_F(CalendarDialog, TheFramedDayIsTheDayOkReturns) {
  TTUniFormCalendar& f = open(20240312);
  s.t->change(f, "edtDay", "\"4\"");  // one digit may still become 40
  EXPECT_EQ(f.DayButton(f.BoxWeek(), f.BoxRow()).caption(), "4");
  s.t->change(f, "edtDay", "\"40\"");
  EXPECT_EQ(s.t->messages().back(), "This day does not exist in the chosen month.");
  EXPECT_EQ(text(f, "edtDay"), "4");
  // The browser reports the refused text again as the message takes the focus: one box.
  const std::size_t shown = s.t->messages().size();
  s.t->event(f, "edtDay", "exit", "{\"value\":\"40\"}");
  EXPECT_EQ(s.t->messages().size(), shown);
  EXPECT_EQ(text(f, "edtDay"), "4");
  EXPECT_EQ(f.DayButton(f.BoxWeek(), f.BoxRow()).caption(), "4");
  s.t->change(f, "edtDay", "\"31\"");
  s.t->change(f, "edtMonth", "\"4\"");  // April has 30 days: the last one is chosen
  EXPECT_EQ(text(f, "edtDay"), "30");
  EXPECT_EQ(f.DayButton(f.BoxWeek(), f.BoxRow()).caption(), "30");
  EXPECT_EQ(s.t->comp<ui::Panel>(f, "ToolBar").caption(), "30/04/2024");
  s.t->click(f, "btnOk");
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(dates, std::vector<int>{20240430});
}

TEST_F(CalendarDialog, HijriYearBounds) {
  TTUniFormCalendar& f = open(14450902, true);
  s.t->change(f, "edtYear", "\"1483\"");
  EXPECT_EQ(text(f, "edtYear"), "1445");
  EXPECT_EQ(s.t->messages().back(), "This year is outside the calendar's years, 1334 to 1482.");
  s.t->change(f, "edtYear", "\"1333\"");
  EXPECT_EQ(text(f, "edtYear"), "1445");
  s.t->change(f, "edtYear", "\"1482\"");
  EXPECT_EQ(text(f, "edtYear"), "1482");
  EXPECT_EQ(f.SelDate, 14820902);
}

TEST_F(CalendarDialog, OkRefusesADayTheMonthDoesNotHave) {
  TTUniFormCalendar& f = open(20240415);
  s.t->setText(f, "edtDay", "0");  // one digit: not refused while typing
  s.t->click(f, "btnOk");
  EXPECT_FALSE(f.closed());
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(s.t->lastDialog().text, "This day does not exist in the chosen month.");
  s.t->setText(f, "edtDay", "");
  s.t->click(f, "btnOk");
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(s.t->lastDialog().text, "Please enter the day, month and year as numbers.");
  s.t->setText(f, "edtDay", "30");
  s.t->click(f, "btnOk");
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(dates, std::vector<int>{20240430});
}

TEST_F(CalendarDialog, HijriDaysAreCheckedInTheHijriMonth) {
  TTUniFormCalendar& f = open(14450815, true);  // Sha'ban 1445 has 29 days
  s.t->setText(f, "edtDay", "30");
  EXPECT_EQ(s.t->messages().back(), "This day does not exist in the chosen month.");
  EXPECT_EQ(text(f, "edtDay"), "15");
  s.t->setText(f, "edtDay", "29");
  s.t->click(f, "btnOk");
  EXPECT_EQ(dates, std::vector<int>{14450829});
}

// The caption of the month's name as the session shows it.
std::string MonthShown(DialogsSession& s, TTUniFormCalendar& f) {
  std::string name;
  s.t->run([&] { name = s.t->comp<ui::Label>(f, "lblMonthName").caption(); });
  return name;
}

// The month's name, in the session's language and in the calendar shown.
TEST(CalendarMonthName, FollowsTheLanguageAndTheCalendar) {
  struct Case {
    bool arabic;
    bool hijri;
    int date;
    const char* name;
  } cases[] = {{false, false, 20240315, "March"},
               {true, false, 20240315, "مارس"},
               {false, true, 14450902, "Ramadan"},
               {true, true, 14450902, "رمضان"}};
  for (const Case& c : cases) {
    DialogsSession s({.arabic = c.arabic});
    s.t->run([] { ShowCalendar({}, false, 0); });
    TTUniFormCalendar* f = OpenForm<TTUniFormCalendar>(*s.t);
    ASSERT_NE(f, nullptr);
    s.t->run([&] {
      f->Hijri = c.hijri;
      f->SelDate = c.date;
      f->DrawCalendar();
    });
    EXPECT_EQ(MonthShown(s, *f), c.name) << c.date << " " << c.arabic;
  }
  DialogsSession s;
  s.t->run([] { ShowCalendar({}, false, 0); });
  TTUniFormCalendar* f = OpenForm<TTUniFormCalendar>(*s.t);
  ASSERT_NE(f, nullptr);
  s.t->run([&] {
    f->SelDate = 20240131;
    f->DrawCalendar();
  });
  s.t->click(*f, "UniButton2");  // the arrows rename the month too
  EXPECT_EQ(MonthShown(s, *f), "February");
}

TEST_F(CalendarDialog, CancelKeepsTheDate) {
  TTUniFormCalendar& f = open(20240315);
  s.t->click(f, "btnCancel");
  EXPECT_EQ(results, std::vector<int>{2});
  EXPECT_EQ(dates, std::vector<int>{20240315});
  EXPECT_EQ(OpenForm<TTUniFormCalendar>(*s.t), nullptr);
}

TEST_F(CalendarDialog, OpensInHijriWhenAsked) {
  s.t->run([&] { ShowCalendar({}, true, 5); });
  TTUniFormCalendar* f = OpenForm<TTUniFormCalendar>(*s.t);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Hijri);
  EXPECT_EQ(f->Reserved, 5);
  EXPECT_EQ(f->SelDate, CalendarConvert(TodayIntDate(), false));
  EXPECT_EQ(s.t->comp<ui::RadioGroup>(*f, "G").ItemIndex, 1);
}

}  // namespace
