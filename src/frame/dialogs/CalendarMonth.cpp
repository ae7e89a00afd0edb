/*
 * Computes the month grid and the date steps for both calendars, chosen by a Hijri flag. Cells are
 * numbered 0 to 41, week after week, and DayAt and CellOf map in opposite directions over that
 * numbering, using the FirstRow and Days that CalendarMonthGrid sets.
 */
#include "frame/dialogs/CalendarMonth.h"

#include "foundation/library/DateInt.h"
#include "foundation/library/HijriCalendar.h"

namespace {

bool gregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int gregorianDays(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; CalendarMonthDays checks that before calling.
  return m == 2 && gregorianLeap(y) ? 29 : days[m - 1];
}

bool yearInRange(int y, bool Hijri) { return Hijri ? (y >= 1300 && y <= 1499) : (y >= 1900 && y <= 2099); }

}  // namespace

int TCalendarMonth::DayAt(int week, int row) const {
  if (week < 1 || week > 6 || row < 1 || row > 7) return 0;
  const int cell = (week - 1) * 7 + (row - 1);
  // With FirstRow 3, week 2 row 1 is cell 7, and 7 - 2 + 1 gives day 6. Cells before day 1 come
  // out as 0 or less.
  const int day = cell - (FirstRow - 1) + 1;
  return day >= 1 && day <= Days ? day : 0;
}

bool TCalendarMonth::CellOf(int day, int& week, int& row) const {
  if (day < 1 || day > Days) return false;
  const int cell = FirstRow - 1 + day - 1;
  week = cell / 7 + 1;
  row = cell % 7 + 1;
  return true;
}

int CalendarWeekRow(int gregorianDate) {
  const TDateTime d = IntToDate(gregorianDate);
  if (d == 0) return 0;
  // Day 0 of the date-time numbering, 30 December 1899, was a Saturday.
  const long long n = static_cast<long long>(d);
  // Adding 7 keeps the remainder from being negative for dates before day 0. Day 2, 1 January
  // 1900, gives row 3, Monday.
  return static_cast<int>(((n % 7) + 7) % 7) + 1;
}

int CalendarMonthDays(int year, int month, bool Hijri) {
  if (month < 1 || month > 12) return 0;
  return Hijri ? HijriMonthDays(year, month) : gregorianDays(year, month);
}

bool CalendarDayExists(int year, int month, int day, bool Hijri) {
  if (!yearInRange(year, Hijri)) return false;
  const int days = CalendarMonthDays(year, month, Hijri);
  return days > 0 && day >= 1 && day <= days;
}

TCalendarMonth CalendarMonthGrid(int year, int month, bool Hijri) {
  TCalendarMonth m;
  m.Days = CalendarMonthDays(year, month, Hijri);
  int gy = year, gm = month, gd = 1;
  if (Hijri) HijriToGregorian(gy, gm, gd);
  const int row = CalendarWeekRow(gy * 10000 + gm * 100 + gd);
  // A first day that is no valid date gives row 0; row 1 then keeps the cell arithmetic in range.
  m.FirstRow = row > 0 ? row : 1;
  return m;
}

int CalendarAddMonths(int date, int months, bool Hijri) {
  if (!Hijri) return IncMonthInt(date, months);
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  // Counting in months carries the year over: 1445 month 12 plus 1 is 17352, which gives year
  // 1446, month 1.
  int index = y * 12 + (m - 1) + months;
  y = index / 12;
  m = index % 12 + 1;
  const int days = CalendarMonthDays(y, m, true);
  if (d > days) d = days;
  return y * 10000 + m * 100 + d;
}

int CalendarAddYears(int date, int years, bool Hijri) {
  if (!Hijri) return IncYearInt(date, years);
  return CalendarAddMonths(date, years * 12, true);
}

int CalendarConvert(int date, bool FromHijri) {
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  if (FromHijri)
    HijriToGregorian(y, m, d);
  else
    GregorianToHijri(y, m, d);
  return y * 10000 + m * 100 + d;
}
