/*
 * Turns integer minutes, hhmm times and yyyymmdd dates into display text and weekday numbers, for
 * C++ callers and for SQL on SQLite. Each SQL wrapper answers NULL when an argument is NULL,
 * otherwise reads its arguments and calls the public function that does the work. A weekday name
 * goes from the date to a Julian day number, then to a day number and its text. Registration has
 * to come before a connection is opened, because SQLite runs AddFunctions while opening each later
 * one.
 */
#include "foundation/schema/FormatFunctions.h"

#include <sqlite3.h>

#include <cstdio>
#include <mutex>

namespace schema {
namespace {

std::string Pad2(long long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

// The suffix is chosen before the hour is reduced, since the test needs the 24-hour value: 13:05
// becomes 01:05 with the afternoon letter, 12:05 keeps its 12, and hour 0 stays 00.
std::string HourMinute(long long h, long long m, int showAM, int rightLeft) {
  std::string suffix;
  if (showAM == 1) {
    if (h > 11)
      suffix = rightLeft == 1 ? "م" : "p";
    else
      suffix = rightLeft == 1 ? "ص" : "a";
    if (h > 12) h -= 12;
  }
  return Pad2(h) + ":" + Pad2(m) + suffix;
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Julian day number of a Gregorian date (valid dates only).
long long GregorianJdn(long long y, long long m, long long d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the end of the counted year. For 2000-01-01, a is 1, yy 6799 and mm 10, and the sum is
  // 2451545.
  const long long a = (14 - m) / 12;
  const long long yy = y + 4800 - a;
  const long long mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Julian day number of a date of the tabular Hijri calendar.
long long HijriJdn(long long y, long long m, long long d) {
  // The month term gives 0, 30, 59 and 89 days before months 1 to 4, so months alternate between
  // 30 and 29 days. (3 + 11 * y) / 30 adds the leap days of the earlier years, 11 in every 30.
  return d + (295 * (m - 1) + 9) / 10 + (y - 1) * 354 + (3 + 11 * y) / 30 + 1948439;
}

// --- SQLite bindings ---

int ArgInt(sqlite3_value* v) { return sqlite3_value_int(v); }
long long ArgInt64(sqlite3_value* v) { return sqlite3_value_int64(v); }

void ResultText(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite take its own copy; the wrappers pass a temporary string that is
  // gone once they return.
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  return false;
}

void FnMinIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, MinIndexToTimeStr(ArgInt64(argv[0]), ArgInt(argv[1]), ArgInt(argv[2])));
}
void FnIntToTime(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, IntToTimeStr(ArgInt64(argv[0]), ArgInt(argv[1]), ArgInt(argv[2])));
}
void FnDayName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, DayNameText(ArgInt64(argv[0]), ArgInt(argv[1])));
}
void FnDateDayNo(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, DateDayNo(ArgInt64(argv[0]), ArgInt(argv[1])));
}
void FnDateDayName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, DateDayName(ArgInt64(argv[0]), ArgInt(argv[1]), ArgInt(argv[2])));
}
void FnIntToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx, IntToDateStr(ArgInt64(argv[0]), ArgInt(argv[1])));
}

int AddFunctions(sqlite3* db, char** /*errMsg*/, const sqlite3_api_routines* /*api*/) {
  // Deterministic means equal arguments give equal results, which lets SQLite reuse a result and
  // accept the functions in index expressions.
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
  };
  const Fn fns[] = {{"sp_MinIndexToTimeStr", 3, FnMinIndex}, {"sp_IntToTimeStr", 3, FnIntToTime},
                    {"DayName", 2, FnDayName},                {"DateDayNo", 2, FnDateDayNo},
                    {"DateDayName", 3, FnDateDayName},        {"IntToDateStr", 2, FnIntToDate}};
  for (const auto& f : fns) {
    // SQLite enforces the registered argument count, so it must cover each argv index the wrapper
    // reads. A code other than SQLITE_OK, returned below, makes opening the connection fail.
    const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace

std::string MinIndexToTimeStr(long long minutes, int showAM, int rightLeft) {
  if (minutes <= 0) return {};
  return HourMinute(minutes / 60, minutes % 60, showAM, rightLeft);
}

std::string IntToTimeStr(long long hhmm, int showAM, int rightLeft) {
  if (hhmm <= 0) return {};
  return HourMinute(hhmm / 100, hhmm % 100, showAM, rightLeft);
}

std::string DayNameText(long long dayNo, int rightLeft) {
  static const char* const en[] = {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
  static const char* const ar[] = {"السبت", "الاحد", "الاثنين", "الثلاثاء", "الاربعاء", "الخميس", "الجمعة"};
  if (dayNo < 1 || dayNo > 7) return {};
  return rightLeft == 1 ? ar[dayNo - 1] : en[dayNo - 1];
}

int DateDayNo(long long date, int hijri) {
  const long long y = date / 10000, m = (date / 100) % 100, d = date % 100;
  // The month has to be in range before it indexes the days table below.
  if (date <= 0 || y < 1 || m < 1 || m > 12 || d < 1) return 0;
  long long jdn;
  if (hijri == 1) {
    if (d > 30) return 0;
    jdn = HijriJdn(y, m, d);
  } else {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const long long last = days[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
    // 20230229 is refused because February 2023 ends at 28, while 20240229 passes.
    if (d > last) return 0;
    jdn = GregorianJdn(y, m, d);
  }
  // Julian day 0 was a Monday: (jdn + 2) mod 7 is 0 on a Saturday.
  return static_cast<int>((jdn + 2) % 7) + 1;
}

std::string DateDayName(long long date, int hijri, int rightLeft) {
  // A date that DateDayNo refuses arrives as 0, outside 1 to 7, and so gives an empty name.
  return DayNameText(DateDayNo(date, hijri), rightLeft);
}

std::string IntToDateStr(long long date, int rightLeft) {
  char buf[48];
  // The parts are split without checking the date: 20240305 gives 05/03/2024 or 2024/03/05, and 0
  // gives 00/00/0000.
  const long long y = date / 10000, m = (date / 100) % 100, d = date % 100;
  if (rightLeft == 1)
    std::snprintf(buf, sizeof buf, "%04lld/%02lld/%02lld", y, m, d);
  else
    std::snprintf(buf, sizeof buf, "%02lld/%02lld/%04lld", d, m, y);
  return buf;
}

void RegisterSqliteFormatFunctions() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(AddFunctions));
  });
}

}  // namespace schema
