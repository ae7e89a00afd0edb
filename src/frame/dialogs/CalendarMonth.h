#pragma once
// The month grid of the calendar dialog and its date steps, in the Gregorian or the Hijri
// calendar. The grid has 6 weeks (columns, left to right) of 7 week days (rows, top to
// bottom), Saturday first and Friday last.

// Days of the month laid out on the 42 buttons W11 .. W67 (W<week><row>).
struct TCalendarMonth {
  int FirstRow = 1;  // week-day row of day 1: 1 Saturday .. 7 Friday
  int Days = 0;      // length of the month in its calendar
  // Day number shown on button W<week><row> (week 1..6, row 1..7); 0 = blank and disabled.
  int DayAt(int week, int row) const;
  // Week and row of a day of the month; false when the month has no such day.
  bool CellOf(int day, int& week, int& row) const;
};

// Week-day row (1 Saturday .. 7 Friday) of a Gregorian date yyyymmdd; 0 when it is none.
int CalendarWeekRow(int gregorianDate);
// The grid of a month: Hijri when Hijri is set (its first day placed on the week day of
// the Gregorian date it falls on).
TCalendarMonth CalendarMonthGrid(int year, int month, bool Hijri);
// Length of a month in either calendar (0 for a month that is not 1..12).
int CalendarMonthDays(int year, int month, bool Hijri);

// True when day, month and year name a day that exists in that calendar and lies in the
// years the calendar converts (Gregorian 1900..2099, Hijri 1300..1499).
bool CalendarDayExists(int year, int month, int day, bool Hijri);

// Steps a date of the shown calendar by whole months or years, in that calendar's own
// months: the day is kept, or clipped to the last day of a shorter month.
int CalendarAddMonths(int date, int months, bool Hijri);
int CalendarAddYears(int date, int years, bool Hijri);

// The same day in the other calendar (Gregorian to Hijri when FromHijri is false).
int CalendarConvert(int date, bool FromHijri);
