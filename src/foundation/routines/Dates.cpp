/*
 * Converts between yyyymmdd integers, typed text, display text and TDateTime values. Typed text is
 * split into three parts, put in day or year order and packed into an integer without a calendar
 * check, so a caller that needs a real date must test it. The conversions to TDateTime or to the
 * other calendar do that test themselves and give 0 on failure. The session's language decides the
 * order of ambiguous input and of most displayed dates.
 */
#include "foundation/routines/Dates.h"
#include "foundation/routines/TimeOfDay.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "foundation/library/Language.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "platform/ui/controls/Edit.h"

namespace {

// Days from 30 December 1899 (TDateTime 0) to 1 January 1970.
constexpr int kUnixEpochOffset = 25569;

// Both weeks start on Saturday, Arabic at index 0 and English at index 7; FormatIntDateLong
// computes its index from this layout.
const char* const kDayNames[14] = {"السبت", "الأحد", "الإثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة",
                                   "Sat",   "Sun",   "Mon",     "Tue",      "Wed",      "Thu",    "Fri"};

// Callers test Decodable first, because casting a NaN or a huge double to an integer is undefined.
std::chrono::year_month_day Civil(TDateTime value) {
  const auto days = static_cast<long long>(std::floor(value)) - kUnixEpochOffset;
  return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{days}}};
}

// Three million days is about 8,200 years either side of 1899, well inside what the integer casts
// can hold.
bool Decodable(TDateTime value) { return std::isfinite(value) && std::fabs(value) < 3e6; }

// Sunday 1 .. Saturday 7, as the platform counts week days.
int DayOfWeek(TDateTime value) {
  const long long d = static_cast<long long>(std::floor(value));
  // Day 0 was a Saturday: (0 + 6) % 7 + 1 = 7. The extra + 7 keeps the remainder from going
  // negative for days before it.
  return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

// Only 0 counts as no date; other values are cut into digits unchecked, so 20200231 still shows as
// day 31 of month 02.
std::string DateText(int IntDate, bool yearFirst) {
  if (IntDate == 0) return {};
  const std::string y = IntToStrPad(4, IntDate / 10000);
  const std::string m = IntToStrPad(2, IntDate % 10000 / 100);
  const std::string d = IntToStrPad(2, IntDate % 100);
  return yearFirst ? y + "-" + m + "-" + d : d + "-" + m + "-" + y;
}

// Whole number of a date item; anything else reads as 0.
long long DateItem(const std::string& item) {
  // A month typed as a word reads as 0 and does not stop the encoding: "5/Mar/2021" gives 20210005
  // in StrToIntDate.
  if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) return 0;
  if (item.size() > 9) return -1;  // cannot be encoded
  return std::stoll(item);
}

// The first three items of a date text, split at blank, "-", ".", "/", ":" or a backslash.
struct DateParts {
  long long first, middle, last;
};
DateParts ReadDateParts(const std::string& text) {
  // Arabic-Indic digits read as the digits they show.
  std::string rest = ui::NumericText(text);
  const CharSet separators = " -./:\\";
  DateParts p{};
  // The three calls must stay separate and in this order, as each takes the next item off rest.
  p.first = DateItem(ExtractToken(rest, separators));
  p.middle = DateItem(ExtractToken(rest, separators));
  p.last = DateItem(ExtractToken(rest, separators));
  return p;
}

// yyyymmdd unchecked, but 0 for parts that cannot be encoded.
int EncodeParts(long long year, long long month, long long day) {
  // A part wider than its digits would carry into its neighbour, so the whole date becomes 0
  // instead.
  if (day < 0 || month < 0 || year < 0 || day > 99 || month > 99 || year > 9999) return 0;
  return static_cast<int>(year * 10000 + month * 100 + day);
}

}  // namespace

int TimeToIntTime(TDateTime Value) {
  if (!Decodable(Value)) return 0;
  // The fraction is taken by size, without its sign: 0.25 and -1.25 both give 60000, six o'clock.
  const double fraction = std::fabs(Value - std::trunc(Value));
  long long ms = std::llround(fraction * 86400000.0);
  // Rounding just before midnight can reach a full day; this holds it at 235959 instead of 240000.
  if (ms >= 86400000) ms = 86399999;
  const long long seconds = ms / 1000;
  return static_cast<int>(seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60);
}

std::string IntTimeToStr(int Time, bool TimeAM_PM) {
  int h = Time / 100, n = Time % 100;
  if (Time < 0 || h > 23 || n > 59) h = n = 0;  // no valid time: midnight
  const std::string minutes = IntToStrPad(2, n);
  if (!TimeAM_PM) return std::to_string(h) + ":" + minutes;
  // Hours 0 and 12 both show as 12: 30 gives "12:30 AM" and 1230 gives "12:30 PM".
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  return std::to_string(h12) + ":" + minutes + (h < 12 ? " AM" : " PM");
}

int StrToIntDate(const std::string& Text) {
  const DateParts p = ReadDateParts(Text);
  return EncodeParts(p.last, p.middle, p.first);
}

int EnteredDateToInt(const std::string& Text) {
  const DateParts p = ReadDateParts(Text);
  // A first part above 31 can only be a year, and a last one above 31 too.
  bool yearFirst = SessionIsRTL();
  // The first part is tested first, so with both ends above 31 it is the year: "45/3/2020" then
  // has day 2020 and gives 0.
  if (p.first > 31) yearFirst = true;
  else if (p.last > 31) yearFirst = false;
  return yearFirst ? EncodeParts(p.first, p.middle, p.last) : EncodeParts(p.last, p.middle, p.first);
}

void ParseDateRange(const std::string& Text, int& FromDate, int& ToDate) {
  if (IsEmptyStr(Text)) RaiseError(LangText("لم يتم إدخال التاريخ.", "No date(s) enetered."));
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise never be stored.
  for (char c : Text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // RaiseError does not return, so words[0] exists below.
  if (words.size() != 1 && words.size() != 2)
    RaiseError(LangText("مجال التاريخ غير صحيح. يمكن فقط كتابة تاريخ واحد أو تاريخين يفصل بينهما مسافة.",
                        "Incorrect date range. You can only enter one date or two dates separated by blank space."));
  // Dates are stored Gregorian: a date typed in the Hijri calendar is compared as its
  // Gregorian equivalent.
  auto entered = [](const std::string& w) {
    const int d = EnteredDateToInt(w);
    // Only a real Hijri date is converted; an impossible date passes through as typed, "31/2/2020"
    // as 20200231.
    return IsHijriDateInt(d) && IsValidDateInt(d) ? ConvertCalendarInt(d) : d;
  };
  FromDate = entered(words[0]);
  // The dates keep their typed order, with no swap when the first is the later.
  ToDate = words.size() == 1 ? FromDate : entered(words[1]);
}

TDateTime IntDateToDateTime(int IntDate) {
  if (!IsValidDateInt(IntDate)) return 0;
  const int gregorian = IsHijriDateInt(IntDate) ? ConvertCalendarInt(IntDate) : IntDate;
  return IntToDate(gregorian);
}

int ConvertIntDateCalendar(int IntDate) {
  if (!IsValidDateInt(IntDate)) return 0;
  const int converted = ConvertCalendarInt(IntDate);
  return IsValidDateInt(converted) ? converted : 0;
}

int TodayIntDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int NowHhmm() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 100 + local.tm_min;
}

std::string FormatIntDateLong(int IntDate, int DayShift, bool WithTime, bool UseHijri) {
  // DayShift and WithTime have no effect on this path.
  if (!UseHijri) return DateIntToLongStr(IntDate);
  const bool arabic = SessionIsRTL();
  // The shift moves only the day name; the day, month and year shown still come from IntDate.
  const TDateTime t = AddDays(-DayShift, IntDateToDateTime(IntDate));
  // Turns Sunday-first numbering into the Saturday-first order of kDayNames: Thursday 5 becomes 6,
  // index 12 in English, and Saturday 7 becomes 8, then 1.
  int w = DayOfWeek(t) + 1;
  if (w == 8) w = 1;
  const int month = IntDate % 10000 / 100;
  const std::string monthName = MonthName(month, false, arabic);
  std::string text = std::string(kDayNames[(arabic ? 0 : 7) + w - 1]) + " " + std::to_string(IntDate % 100) +
                     " " + monthName + " " + std::to_string(IntDate / 10000);
  if (WithTime) text += " (00:00:00)";
  return text;
}

std::string IntDateToStr(int IntDate) { return DateText(IntDate, SessionIsRTL()); }

std::string IntDateToStrBiDi(int IntDate) { return DateText(IntDate, LibraryIsRTL()); }

int YearOfDate(TDateTime Value) {
  if (!Decodable(Value)) return 0;
  return static_cast<int>(Civil(Value).year());
}

int MonthOfDate(TDateTime Value) {
  if (!Decodable(Value)) return 0;
  return static_cast<int>(static_cast<unsigned>(Civil(Value).month()));
}

int DayOfDate(TDateTime Value) {
  if (!Decodable(Value)) return 0;
  return static_cast<int>(static_cast<unsigned>(Civil(Value).day()));
}

TDateTime AddDays(int Days, TDateTime Value) { return Value + Days; }
