#pragma once
// Integer dates yyyymmdd (0 = no date) and integer times hhmm. A year from
// 1300 to 1499 marks a Hijri date; dates are stored Gregorian.
#include <string>
#include <string_view>

// A date-time as days since 30 December 1899, the time as the fraction.
using TDateTime = double;

// 0 for a value not above 0.
int DateToInt(TDateTime value);
// The date-time of a Gregorian integer date; 0 when it is no real date.
TDateTime IntToDate(int date);
int EncodeDateInt(int year, int month, int day);  // unchecked
void DecodeDateInt(int date, int& year, int& month, int& day);
// The month names: English Gregorian (0-11), Arabic Gregorian (12-23), English Hijri
// (24-35) and Arabic Hijri (36-47), so the index is the text direction (right to left 1)
// times 12 plus the month's position, plus 24 for the Hijri calendar.
extern const char* const MonthNames[48];
// The name of month 1-12 of that calendar in that direction's language; "" for another.
const char* MonthName(int month, bool hijri, bool rightToLeft);

int DayOfDateInt(int date);
int MonthOfDateInt(int date);
void SetDayOfDateInt(int& date, int day);
// The first three tokens at '-', '.', '/', ':', '\' as day, month, year (a
// token that is no number reads 0), encoded unchecked; 0 when a day or month
// above 99 or a year above 9999 cannot be encoded.
int StrToDateInt(std::string_view text);
// A real date: year 1900..2099 (Gregorian) or 1300..1499 (Hijri), month
// 1..12, and a day that exists in that month of that calendar.
bool IsValidDateInt(int date);
bool IsHijriDateInt(int date);
// Hijri to Gregorian or Gregorian to Hijri, by the year. Callers check the
// value first: something that is no date converts to a meaningless number.
int ConvertCalendarInt(int date);
// Shifts in Gregorian days, months (day clipped to the target month) and
// years; a Hijri date is shifted through its Gregorian equivalent. A shift
// that would leave the years 1..9999 gives the date unchanged.
int IncDayInt(int date, int days);
int IncMonthInt(int date, int months);
int IncYearInt(int date, int years);
// Days of the date's month in its own calendar.
int DaysInMonthInt(int date);
// "Sun. 10 March, 2024": week day, day, month name and year; the names in
// the caller's language. Hijri dates take Hijri month names.
void DateIntToLongStr(int date, std::string& text);
std::string DateIntToLongStr(int date);
// hours * 100 + minutes of the time part; 0 when it cannot be decoded.
int TimeToInt(TDateTime value);
// The time of hhmm; 0 when hours or minutes are out of range.
TDateTime IntToTime(int time);
