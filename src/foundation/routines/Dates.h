#pragma once
// Dates, times and calendars for screens and reports, on the integer dates of the library
// (yyyymmdd, 0 = no date; a year from 1300 to 1499 is a Hijri year) and its TDateTime
// (days since 30 December 1899). The Hijri conversion itself is the library's
// (GregorianToHijri, HijriToGregorian, ConvertCalendarInt in foundation/library).
#include <string>

#include "foundation/library/DateInt.h"

namespace db {
class Field;
}

// hours * 10000 + minutes * 100 + seconds of the time of day; 0 when it cannot be decoded.
int TimeToIntTime(TDateTime Value);
// An hhmm time as "h:nn" or, with TimeAM_PM, "h:nn AM"/"h:nn PM"; a value that is no
// valid time (2590) gives the text of midnight.
std::string IntTimeToStr(int Time, bool TimeAM_PM);

// The first three items of Text, split at blank, "-", ".", "/", ":" or "\", read as day,
// month and year: "5/3/2021" gives 20210305. No range is checked (31/2/2020 gives 20200231,
// 1/2/20 gives 200201), but a day or month above 99 or a year above 9999 cannot be encoded
// and gives 0.
int StrToIntDate(const std::string& Text);
inline int StrToIntDate2(const std::string& Text) { return StrToIntDate(Text); }

// A date typed by a person or written by IntDateToStr: its parts in the order the session
// writes dates (year first in Arabic sessions, day first in English ones), unless a first
// or last part above 31 shows the year is at the other end: "2020-03-05" and "5/3/2020"
// both give 20200305 in either language. Unchecked and encoded like StrToIntDate.
int EnteredDateToInt(const std::string& Text);

// One date, or two separated by blanks: "1/1/2020 31/1/2020", each read by
// EnteredDateToInt (a Hijri date then converted to the stored Gregorian one). One date
// gives the same date twice. Refused with the session's message and the silent abort: a blank text, or
// neither one nor two dates.
void ParseDateRange(const std::string& Text, int& FromDate, int& ToDate);

// The date-time of an integer date (a Hijri date converted first); 0 when it is no real date.
TDateTime IntDateToDateTime(int IntDate);
// A Hijri date converted to Gregorian, any other to Hijri; 0 when it is no real date.
int ConvertIntDateCalendar(int IntDate);
// Today by the server's clock.
int TodayIntDate();

// The long form of a date. Without UseHijri: the library's long date text. With it:
// day name, day, Gregorian month name and year in the session's language ("Thu 5 March
// 2020"), the day name taken DayShift days earlier; WithTime adds " (00:00:00)".
std::string FormatIntDateLong(int IntDate, int DayShift, bool WithTime, bool UseHijri);

// "yyyy-mm-dd" in Arabic sessions, "dd-mm-yyyy" in English ones; 0 gives "".
std::string IntDateToStr(int IntDate);
// The same, ordered by the library's language (year first right to left).
std::string IntDateToStrBiDi(int IntDate);

int YearOfDate(TDateTime Value);
int MonthOfDate(TDateTime Value);
int DayOfDate(TDateTime Value);
inline int IntDateYear(int IntDate) { return IntDate / 10000; }
inline int IntDateMonth(int IntDate) { return IntDate % 10000 / 100; }
// Year or month of a field holding an integer date (its value before the current edit
// with UseOld); 0 when the field holds no real Gregorian date.
int FieldYear(const db::Field& Field, bool UseOld = false);
int FieldMonth(const db::Field& Field, bool UseOld = false);
// The date-time moved by Days days.
TDateTime AddDays(int Days, TDateTime Value);
