/*
 * Checks the date routines, which carry a date as the integer year * 10000 + month * 100 + day, so
 * 5 March 2020 is 20200305. Text is parsed into that form, converted between the Gregorian and
 * Hijri calendars, and written back as short or long text. The order of the parts and the language
 * of names and messages follow the current session, so those tests set up a session first; without
 * one the English form applies. Refusals are checked both through the server log and through a
 * session's messages.
 */
#include "foundation/routines/Dates.h"

#include <gtest/gtest.h>

#include <ctime>

#include "foundation/routines/RefusalCapture.h"
#include "foundation/library/Language.h"
#include "platform/ui/Abort.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// Runs fn inside a session working in the given language.
template <class Fn>
void InSession(bool arabic, Fn fn) {
  // The scope points at the session inside t, so t is declared first and destroyed last. The
  // direction is set before fn runs, because the date routines look at it when called.
  ui::testing::TestSession t;
  t.session().setRtl(arabic);
  ui::SessionScope scope(&t.session());
  fn();
}

TEST(StrToIntDateTest, ReadsDayMonthYearUnchecked) {
  // The parts are combined with no calendar check: "31/2/2020" gives 20200231, "5.3" has no year
  // and gives 3 * 100 + 5 = 305, and the unreadable day in "x/3/2021" counts as 0. A two-digit
  // year is not expanded, while a part that is far too large turns the whole result into 0.
  struct Case { const char* text; int date; };
  const Case cases[] = {
      {"5/3/2021", 20210305}, {"05-03-2021", 20210305}, {"5.3", 305},        {"31/2/2020", 20200231},
      {"1/2/20", 200201},     {"1:2\\2020", 20200201},  {"x/3/2021", 20210300}, {"", 0},
      {"5 3 2021", 20210305}, {"65537-1-2024", 0},      {"1-1-99999", 0},      {"1-100-2020", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToIntDate(c.text), c.date) << c.text;
    EXPECT_EQ(StrToIntDate2(c.text), c.date) << c.text;
  }
}

TEST(ParseDateRangeTest, OneOrTwoDates) {
  int from = -1, to = -1;
  ParseDateRange("1/1/2020 31/1/2020", from, to);
  EXPECT_EQ(from, 20200101);
  EXPECT_EQ(to, 20200131);
  // A single date fills both ends of the range, and the blanks around it do not count as further
  // dates.
  ParseDateRange("  1/1/2020   ", from, to);
  EXPECT_EQ(from, 20200101);
  EXPECT_EQ(to, 20200101);
  ParseDateRange("1/1/2020     5-2-2020", from, to);
  EXPECT_EQ(to, 20200205);
  // A range typed in the Hijri calendar is compared with the stored Gregorian dates.
  ParseDateRange("1/9/1441 1-10-1441", from, to);
  EXPECT_EQ(from, 20200423);
  EXPECT_EQ(to, 20200523);
}

// The date edits hold what IntDateToStr wrote: year first in an Arabic session. A date
// typed the other way round is still read when a part above 31 shows where the year is.
TEST(ParseDateRangeTest, ReadsDatesInTheOrderTheSessionWritesThem) {
  // Each date of a range is read on its own, so the last case can mix day first with year first.
  struct Case { bool arabic; const char* text; int from, to; };
  const Case cases[] = {
      {true, "2020-03-05 2020-03-31", 20200305, 20200331},
      {true, "5/3/2020", 20200305, 20200305},
      {true, "1441-09-01", 20200423, 20200423},  // Hijri, compared as Gregorian
      {false, "05-03-2020 31-03-2020", 20200305, 20200331},
      {false, "2020-03-05", 20200305, 20200305},
      {false, "1/1/2020 2020-01-31", 20200101, 20200131},
  };
  for (const auto& c : cases)
    InSession(c.arabic, [&] {
      SCOPED_TRACE(c.text);
      int from = -1, to = -1;
      ParseDateRange(c.text, from, to);
      EXPECT_EQ(from, c.from);
      EXPECT_EQ(to, c.to);
    });
  // What the session writes reads back as the same date, in both languages.
  for (bool arabic : {true, false})
    InSession(arabic, [] {
      int from = -1, to = -1;
      // The two dates are joined by one blank, so this round trip also needs the written form to
      // contain no blank itself.
      ParseDateRange(IntDateToStr(20261212) + " " + IntDateToStr(20270101), from, to);
      EXPECT_EQ(from, 20261212);
      EXPECT_EQ(to, 20270101);
    });
}

TEST(ParseDateRangeTest, RefusesBlankAndTooManyDates) {
  struct Case { const char* text; const char* english; const char* arabic; };
  const Case cases[] = {
      {"", "No date(s) enetered.", "لم يتم إدخال التاريخ."},
      {"   ", "No date(s) enetered.", "لم يتم إدخال التاريخ."},
      {"1/1/2020 2/1/2020 3/1/2020",
       "Incorrect date range. You can only enter one date or two dates separated by blank space.",
       "مجال التاريخ غير صحيح. يمكن فقط كتابة تاريخ واحد أو تاريخين يفصل بينهما مسافة."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No session is current here, so the refusal's message box goes to the log, and the capture
    // has to be in place before the call.
    RefusalCapture capture;
    int from = -1, to = -1;
    EXPECT_THROW(ParseDateRange(c.text, from, to), ui::Abort);
    EXPECT_TRUE(capture.shown(c.english));
    // The outputs still hold -1: a refused text leaves the caller's range alone.
    EXPECT_EQ(from, -1);
    EXPECT_EQ(to, -1);
    for (bool arabic : {true, false}) {
      ui::testing::TestSession t;
      t.session().setRtl(arabic);
      // Inside a session, run absorbs the abort, so the refusal is seen through messages() instead
      // of a thrown exception.
      t.run([&] { ParseDateRange(c.text, from, to); });
      // This has to stop the test on failure, since back() on an empty list is undefined.
      ASSERT_FALSE(t.messages().empty());
      EXPECT_EQ(t.messages().back(), arabic ? c.arabic : c.english);
    }
  }
}

TEST(ConvertIntDateCalendarTest, ConvertsBothWaysAndRefusesWhatIsNoDate) {
  // The year decides the direction: 2020 is taken as Gregorian and 1441 as Hijri, so 20200423 and
  // 14410901 convert into each other. Dates that do not exist give 0, as does 18991231, one day
  // before the first accepted year.
  struct Case { int date; int converted; };
  const Case cases[] = {
      {20200101, 14410506}, {14410901, 20200423}, {20200423, 14410901}, {14410506, 20200101},
      {0, 0},               {20200230, 0},         {14410830, 0},         {20201301, 0},
      {18991231, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertIntDateCalendar(c.date), c.converted) << c.date;

  EXPECT_EQ(IntDateToDateTime(20200101), IntToDate(20200101));
  // A Hijri integer leads to the same TDateTime as its Gregorian equal.
  EXPECT_EQ(IntDateToDateTime(14410506), IntToDate(20200101));
  EXPECT_EQ(IntDateToDateTime(20210229), 0);
  EXPECT_EQ(IntDateToDateTime(0), 0);
}

TEST(DateTimePartsTest, PartsOfDateTimes) {
  const TDateTime d = IntToDate(20240229);
  EXPECT_EQ(YearOfDate(d), 2024);
  EXPECT_EQ(MonthOfDate(d), 2);
  EXPECT_EQ(DayOfDate(d), 29);
  // TDateTime counts days from 30 December 1899, so 0 is a real date to these functions and not an
  // empty one.
  EXPECT_EQ(YearOfDate(0), 1899);
  EXPECT_EQ(MonthOfDate(0), 12);
  EXPECT_EQ(DayOfDate(0), 30);
  EXPECT_EQ(DateToInt(AddDays(1, d)), 20240301);
  // 29 February is day 60 of the year, so going back 60 days lands on the last day of 2023.
  EXPECT_EQ(DateToInt(AddDays(-60, d)), 20231231);
  EXPECT_EQ(IntDateYear(20240229), 2024);
  EXPECT_EQ(IntDateMonth(20240229), 2);

  // The fraction of a TDateTime is the time of day, returned as hours, minutes and seconds in one
  // integer: half a day is 120000.
  EXPECT_EQ(TimeToIntTime(d + 0.5), 120000);
  EXPECT_EQ(TimeToIntTime(d + (13 * 3600 + 5 * 60 + 9) / 86400.0), 130509);
  // This is less than a thousandth of a second before midnight; rounding up would give a time
  // belonging to the next day.
  EXPECT_EQ(TimeToIntTime(d + 0.99999999), 235959);
  EXPECT_EQ(TimeToIntTime(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(DateTimePartsTest, TimesAsText) {
  // The time is hours * 100 + minutes, so 1405 is 14:05. Values with an impossible hour or minute,
  // such as 2590 or 2360, and negative ones are shown as midnight.
  struct Case { int time; const char* h24; const char* ampm; };
  const Case cases[] = {
      {1405, "14:05", "2:05 PM"}, {5, "0:05", "12:05 AM"},  {1200, "12:00", "12:00 PM"},
      {930, "9:30", "9:30 AM"},   {2590, "0:00", "12:00 AM"}, {2360, "0:00", "12:00 AM"},
      {-5, "0:00", "12:00 AM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntTimeToStr(c.time, false), c.h24) << c.time;
    EXPECT_EQ(IntTimeToStr(c.time, true), c.ampm) << c.time;
  }
}

TEST(DateTextTest, ShortFormFollowsTheSessionLanguage) {
  InSession(true, [] {
    EXPECT_EQ(IntDateToStr(20200305), "2020-03-05");
    EXPECT_EQ(IntDateToStr(0), "");
  });
  InSession(false, [] {
    EXPECT_EQ(IntDateToStr(20200305), "05-03-2020");
    EXPECT_EQ(IntDateToStr(0), "");
  });
  EXPECT_EQ(IntDateToStr(20200305), "05-03-2020");  // no session: English
}

TEST(DateTextTest, BiDiFormFollowsTheLibraryDirection) {
  SetLanguageProvider([] { return true; });
  EXPECT_EQ(IntDateToStrBiDi(20200305), "2020-03-05");
  // The provider stays in force until replaced, so it is cleared here; the same date then comes
  // out day first again.
  SetLanguageProvider({});
  EXPECT_EQ(IntDateToStrBiDi(20200305), "05-03-2020");
  EXPECT_EQ(IntDateToStrBiDi(0), "");
}

TEST(DateTextTest, LongFormWithWeekDayAndMonthNames) {
  InSession(false, [] {
    EXPECT_EQ(FormatIntDateLong(20200305, 0, false, true), "Thu 5 March 2020");
    EXPECT_EQ(FormatIntDateLong(20200307, 0, false, true), "Sat 7 March 2020");
    EXPECT_EQ(FormatIntDateLong(20200305, 1, false, true), "Wed 5 March 2020");  // day name a day back
    // An integer date holds no time, so the time part shows midnight.
    EXPECT_EQ(FormatIntDateLong(20200305, 0, true, true), "Thu 5 March 2020 (00:00:00)");
    EXPECT_EQ(FormatIntDateLong(20200305, 0, false, false), DateIntToLongStr(20200305));
  });
  InSession(true, [] {
    EXPECT_EQ(FormatIntDateLong(20200305, 0, false, true), "الخميس 5 مارس 2020");
    EXPECT_EQ(FormatIntDateLong(20201206, 0, false, true), "الأحد 6 ديسمبر 2020");
  });
}

TEST(DateTextTest, TodayIsTheServersDate) {
  // The clock is read before the routine is called, so if midnight falls between them, today can
  // only be the later day.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
  const int expected = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  const int today = TodayIntDate();
  // Tolerates the test running across midnight.
  EXPECT_TRUE(today == expected || today == DateToInt(AddDays(1, IntToDate(expected)))) << today;
  EXPECT_TRUE(IsValidDateInt(today));
}

}  // namespace
