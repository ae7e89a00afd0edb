/*
 * Packs dates into yyyymmdd integers and checks, converts, shifts and names them. The year alone
 * tells the calendar, so IsHijriDateInt decides the path: a Hijri date is turned into its
 * Gregorian equivalent, worked on there with std::chrono day counts, and turned back if a date is
 * returned. Bad input to the shifting and text functions gives the unchanged date or an empty
 * text, not an exception. Encoding and calendar conversion check nothing, so their input has to be
 * validated first.
 */
#include "foundation/library/DateInt.h"

#include "foundation/library/HijriCalendar.h"
#include "foundation/library/Language.h"
#include "foundation/library/StringRoutines.h"

#include <chrono>
#include <cmath>

namespace {

namespace chr = std::chrono;

// TDateTime day 0 is 30 December 1899.
const chr::sys_days kDateTimeEpoch = chr::sys_days(chr::year(1899) / 12 / 30);

// The ranges are tested first because the chrono types hold only small values and the unsigned
// casts would distort negative ones. ok() then refuses days such as 30 February.
bool realGregorian(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  return chr::year_month_day(chr::year(year), chr::month(static_cast<unsigned>(month)),
                             chr::day(static_cast<unsigned>(day)))
      .ok();
}

// Needs a date that realGregorian accepts; 31 April would silently become 1 May.
chr::sys_days toDays(int year, int month, int day) {
  return chr::sys_days(chr::year(year) / chr::month(static_cast<unsigned>(month)) / chr::day(static_cast<unsigned>(day)));
}

int fromDays(chr::sys_days days) {
  chr::year_month_day ymd(days);
  return EncodeDateInt(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
}

// The month must be 1 to 12. Leap years are covered: February 2024 gives 29.
int gregorianDaysInMonth(int year, int month) {
  auto last = chr::year_month_day_last(chr::year(year), chr::month_day_last(chr::month(static_cast<unsigned>(month))));
  return int(unsigned(last.day()));
}

// A Hijri integer date to its Gregorian integer date, and back.
int hijriToGregorianInt(int date) {
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  HijriToGregorian(y, m, d);
  return EncodeDateInt(y, m, d);
}

int gregorianToHijriInt(int date) {
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  GregorianToHijri(y, m, d);
  return EncodeDateInt(y, m, d);
}

// Both lists start at Saturday to match the index computed in DateIntToLongStr.
const char* const kWeekDaysE[] = {"Sat.", "Sun.", "Mon.", "Tue.", "Wed.", "Thu.", "Fri."};
const char* const kWeekDaysA[] = {"السبت", "الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة"};
}  // namespace

const char* const MonthNames[48] = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
    "December",
    "يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو", "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر",
    "Muharram", "Safar", "Rabei 1st", "Rabei 2nd", "Jumada 1st", "Jumada 2nd", "Rajab", "Sha'ban", "Ramadan",
    "Shawwal", "Dul-Quida", "Dul-Hija",
    "محرم", "صفر", "ربيع أول", "ربيع ثان", "جماد أول", "جماد ثان", "رجب", "شعبان", "رمضان", "شوال", "ذوالقعدة",
    "ذوالحجة"};

const char* MonthName(int month, bool hijri, bool rightToLeft) {
  if (month < 1 || month > 12) return "";
  // Month 9 in Hijri, right to left, is 24 + 12 + 9 - 1 = 44, the Arabic Ramadan.
  return MonthNames[(hijri ? 24 : 0) + (rightToLeft ? 12 : 0) + month - 1];
}

// 2024, 3, 5 gives 20240305. A day above 99 spills into the month: 2024, 1, 100 gives 20240200.
int EncodeDateInt(int year, int month, int day) { return year * 10000 + month * 100 + day; }

void DecodeDateInt(int date, int& year, int& month, int& day) {
  // For 20240315 the year is 2024, the remainder 315 gives month 3, and the last two digits give
  // day 15.
  year = date / 10000;
  month = (date % 10000) / 100;
  day = date % 100;
}

int DayOfDateInt(int date) { return date % 100; }
int MonthOfDateInt(int date) { return (date % 10000) / 100; }

void SetDayOfDateInt(int& date, int day) { date = (date / 100) * 100 + day; }

int StrToDateInt(std::string_view text) {
  constexpr CharSet kSeparators = "-./:\\";
  // A working copy, because each ExtractTokenInt call takes its token off the front.
  std::string rest(text);
  long long day = ExtractTokenInt(rest, kSeparators);
  long long month = ExtractTokenInt(rest, kSeparators);
  long long year = ExtractTokenInt(rest, kSeparators);
  // A part too large for its digits would spill into the next part (or past
  // an int): such a text is no date.
  if (day < 0 || month < 0 || year < 0 || day > 99 || month > 99 || year > 9999) return 0;
  // Only the width of the parts has been checked: "45-13-2024" gives 20241345, so IsValidDateInt
  // is still needed to know whether it is a real date.
  return EncodeDateInt(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

bool IsHijriDateInt(int date) {
  int year = date / 10000;
  return year >= 1300 && year <= 1499;
}

bool IsValidDateInt(int date) {
  if (date < 1) return false;
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  bool hijri = y >= 1300 && y <= 1499;
  if (!hijri && (y < 1900 || y > 2099)) return false;
  if (m < 1 || m > 12 || d < 1) return false;
  // 20230229 fails here, since February 2023 has 28 days.
  return d <= (hijri ? HijriMonthDays(y, m) : gregorianDaysInMonth(y, m));
}

int ConvertCalendarInt(int date) { return IsHijriDateInt(date) ? hijriToGregorianInt(date) : gregorianToHijriInt(date); }

int IncDayInt(int date, int days) {
  bool hijri = IsHijriDateInt(date);
  int g = hijri ? hijriToGregorianInt(date) : date;
  int y, m, d;
  DecodeDateInt(g, y, m, d);
  // Something that is no real date is handed back unchanged.
  if (!realGregorian(y, m, d)) return date;
  // A shift past the years a date can hold (1..9999) leaves the date as it is.
  auto moved = toDays(y, m, d) + chr::days(days);
  if (moved < toDays(1, 1, 1) || moved > toDays(9999, 12, 31)) return date;
  int result = fromDays(moved);
  return hijri ? gregorianToHijriInt(result) : result;
}

namespace {

// In 64 bits: a count of years given in months does not fit an int.
int shiftMonths(int date, long long months) {
  bool hijri = IsHijriDateInt(date);
  int g = hijri ? hijriToGregorianInt(date) : date;
  int y, m, d;
  DecodeDateInt(g, y, m, d);
  if (!realGregorian(y, m, d)) return date;
  // Months are counted from January of year 0. For 20240131 plus one month the total is 24289,
  // which splits into year 2024 and month 2, and the day is clipped from 31 to 29: 20240229.
  long long total = y * 12LL + (m - 1) + months;
  long long ny = total / 12;
  int nm = static_cast<int>(total % 12) + 1;
  // Division truncates towards zero, so a total of -1 gives year 0 and month 0. This turns it into
  // December of year -1, which the range check below refuses.
  if (nm < 1) {
    nm += 12;
    ny -= 1;
  }
  if (ny < 1 || ny > 9999) return date;  // past the years a date can hold
  int nd = std::min(d, gregorianDaysInMonth(static_cast<int>(ny), nm));
  int moved = EncodeDateInt(static_cast<int>(ny), nm, nd);
  return hijri ? gregorianToHijriInt(moved) : moved;
}

}  // namespace

int IncMonthInt(int date, int months) { return shiftMonths(date, months); }

// 12LL makes the product 64-bit before it can overflow. 20240229 plus one year gives 20250228.
int IncYearInt(int date, int years) { return shiftMonths(date, 12LL * years); }

// The day part is ignored, so 20240200 still gives 29; a month outside 1 to 12 gives 0.
int DaysInMonthInt(int date) {
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  if (m < 1 || m > 12) return 0;
  if (IsHijriDateInt(date)) return HijriMonthDays(y, m);
  if (y < 1 || y > 9999) return 0;
  return gregorianDaysInMonth(y, m);
}

void DateIntToLongStr(int date, std::string& text) {
  text.clear();
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  // The Gregorian equivalent serves only the validity check and the week day; the day, month and
  // year shown stay in the date's own calendar.
  int g = IsHijriDateInt(date) ? hijriToGregorianInt(date) : date;
  int gy, gm, gd;
  DecodeDateInt(g, gy, gm, gd);
  if (m < 1 || m > 12 || !realGregorian(gy, gm, gd)) return;
  // Saturday first: 1 January 2000 was a Saturday.
  auto since = (toDays(gy, gm, gd) - toDays(2000, 1, 1)).count();
  // Adding 7 keeps the index from going negative before 2000: 31 December 1999 is -1 day, which
  // becomes 6, Friday.
  int weekDay = static_cast<int>(((since % 7) + 7) % 7);
  bool rtl = LibraryIsRTL();
  const char* weekName = rtl ? kWeekDaysA[weekDay] : kWeekDaysE[weekDay];
  const char* monthName = MonthName(m, IsHijriDateInt(date), rtl);
  text = std::string(weekName) + " " + std::to_string(d) + " " + monthName + ", " + std::to_string(y);
}

std::string DateIntToLongStr(int date) {
  std::string text;
  DateIntToLongStr(date, text);
  return text;
}

int DateToInt(TDateTime value) {
  // Written as !(value > 0) so that NaN, which fails every ordering comparison, also gives 0.
  if (!(value > 0) || !std::isfinite(value) || value > 2958465.0) return 0;  // 2958465 = 31 December 9999
  // The floor drops the time: 45292.75 becomes day 45292, 20240101.
  auto days = kDateTimeEpoch + chr::days(static_cast<long>(std::floor(value)));
  return fromDays(days);
}

TDateTime IntToDate(int date) {
  int y, m, d;
  DecodeDateInt(date, y, m, d);
  if (!realGregorian(y, m, d)) return 0;
  // A day before 30 December 1899 comes out negative, and DateToInt gives 0 for it.
  return static_cast<TDateTime>((toDays(y, m, d) - kDateTimeEpoch).count());
}

int TimeToInt(TDateTime value) {
  if (!std::isfinite(value)) return 0;
  // The time is the size of the fraction whatever the sign, so -1.25 reads as 06:00.
  double fraction = std::fabs(value - std::trunc(value));
  // Rounding to milliseconds keeps a fraction stored slightly too low from losing a minute.
  long long ms = std::llround(fraction * 86400000.0);
  // Rounding can reach a full day; the cap keeps the result at 2359 instead of 2400.
  if (ms >= 86400000) ms = 86400000 - 1;
  int hours = static_cast<int>(ms / 3600000);
  int minutes = static_cast<int>((ms / 60000) % 60);
  return hours * 100 + minutes;
}

TDateTime IntToTime(int time) {
  if (time < 0) return 0;
  int hours = time / 100, minutes = time % 100;
  if (hours > 23 || minutes > 59) return 0;
  // 1830 is 1110 minutes, and 1110 / 1440.0 is about 0.7708; the decimal divisor avoids integer
  // division.
  return (hours * 60 + minutes) / 1440.0;
}
