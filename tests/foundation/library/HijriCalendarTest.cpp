/*
 * Checks the conversion between Gregorian and Hijri dates in both directions, first on fixed pairs
 * and then by walking a long range one day at a time. The walk takes its month ends from
 * HijriMonthDays, so the converter and the month table are tested against each other. Two further
 * tests pin the month lengths themselves and a day number one past the end of a month.
 */
#include "foundation/library/HijriCalendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Ymd {
  int y, m, d;
  bool operator==(const Ymd&) const = default;
};

// The library call overwrites its three arguments with the result. Taking the date by value leaves
// the caller's copy untouched, so it can still be compared and printed.
Ymd toHijri(Ymd g) {
  GregorianToHijri(g.y, g.m, g.d);
  return g;
}
Ymd toGregorian(Ymd h) {
  HijriToGregorian(h.y, h.m, h.d);
  return h;
}

TEST(HijriCalendar, WorkedValuesBothWays) {
  struct Case {
    Ymd gregorian, hijri;
  } cases[] = {
      {{2023, 7, 19}, {1445, 1, 2}},
      {{2024, 3, 10}, {1445, 9, 1}},
      {{1900, 1, 1}, {1317, 8, 29}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toHijri(c.gregorian), c.hijri) << c.gregorian.y << "-" << c.gregorian.m << "-" << c.gregorian.d;
    EXPECT_EQ(toGregorian(c.hijri), c.gregorian) << c.hijri.y << "-" << c.hijri.m << "-" << c.hijri.d;
  }
}

// Every day of the covered range converts there and back, and consecutive
// Gregorian days give consecutive Hijri days (so no day is skipped or doubled).
TEST(HijriCalendar, EveryDayFrom1900To2076RoundTripsAndAdvancesByOne) {
  using namespace std::chrono;
  sys_days first = sys_days(year(1900) / 1 / 1), last = sys_days(year(2076) / 11 / 25);
  Ymd previous = toHijri({1900, 1, 1});
  int checked = 0;
  for (sys_days day = first; day <= last; day += days(1)) {
    year_month_day ymd(day);
    Ymd g{int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
    Ymd h = toHijri(g);
    ASSERT_EQ(toGregorian(h), g) << g.y << "-" << g.m << "-" << g.d;
    ASSERT_TRUE(h.m >= 1 && h.m <= 12 && h.d >= 1 && h.d <= HijriMonthDays(h.y, h.m)) << h.y << "-" << h.m << "-" << h.d;
    if (day != first) {
      Ymd expected = previous;
      // Steps the previous Hijri day by hand: 1445/2/29 becomes day 30, which is over the 29 days
      // of that month, so 1445/3/1 is expected.
      if (++expected.d > HijriMonthDays(previous.y, previous.m)) {
        expected.d = 1;
        if (++expected.m > 12) {
          expected.m = 1;
          ++expected.y;
        }
      }
      ASSERT_EQ(h, expected) << g.y << "-" << g.m << "-" << g.d;
    }
    previous = h;
    ++checked;
  }
  EXPECT_EQ(previous, (Ymd{1499, 12, 29}));
  EXPECT_EQ(checked, (last - first).count() + 1);
}

TEST(HijriCalendar, MonthLengthsFollowTheThirtyYearCycle) {
  // Odd months have 30 days, even months 29, the last month 30 in the eleven
  // long years of each cycle of 30 years, which lasts 10631 days.
  int cycleDays = 0, longYears = 0;
  for (int y = 1411; y <= 1440; ++y) {
    for (int m = 1; m <= 11; ++m) EXPECT_EQ(HijriMonthDays(y, m), m % 2 ? 30 : 29) << y << "-" << m;
    int last = HijriMonthDays(y, 12);
    EXPECT_TRUE(last == 29 || last == 30);
    longYears += last == 30;
    for (int m = 1; m <= 12; ++m) cycleDays += HijriMonthDays(y, m);
  }
  EXPECT_EQ(longYears, 11);
  // Eleven months give 6 * 30 + 5 * 29 = 325 days, 9750 over 30 years; the last months add 30 * 29
  // + 11 = 881, together 10631.
  EXPECT_EQ(cycleDays, 10631);
}

TEST(HijriCalendar, ThirtiethOfAShortMonthIsTheFirstOfTheNext) {
  ASSERT_EQ(HijriMonthDays(1445, 2), 29);
  EXPECT_EQ(toGregorian({1445, 2, 30}), toGregorian({1445, 3, 1}));
  ASSERT_EQ(HijriMonthDays(1444, 12), 29);
  EXPECT_EQ(toGregorian({1444, 12, 30}), toGregorian({1445, 1, 1}));
}

}  // namespace
