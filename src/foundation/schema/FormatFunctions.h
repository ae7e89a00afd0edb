#pragma once
// Display routines over the integer dates and times of the schema. PostgreSQL databases
// carry them as SQL functions (the PostgreSQL script); SQLite connections get the same
// functions registered under the same names. rightLeft 1 gives Arabic, 0 English.
#include <string>

namespace schema {

// Minutes since midnight as "hh:mm", with "a"/"p" ("ص"/"م") when showAM is 1 (12-hour
// clock). 0 or less gives "".
std::string MinIndexToTimeStr(long long minutes, int showAM, int rightLeft);
// An hhmm time as "hh:mm", with the same suffix rule. 0 or less gives "".
std::string IntToTimeStr(long long hhmm, int showAM, int rightLeft);
// Day 1 (Saturday) .. 7 (Friday) by name; anything else "".
std::string DayNameText(long long dayNo, int rightLeft);
// The day number (1 = Saturday .. 7 = Friday) of a yyyymmdd date, read as Hijri (the
// tabular calendar) when hijri is 1; 0 for a date that does not exist.
int DateDayNo(long long date, int hijri);
std::string DateDayName(long long date, int hijri, int rightLeft);
// yyyymmdd as "dd/mm/yyyy" (rightLeft 0) or "yyyy/mm/dd" (rightLeft 1).
std::string IntToDateStr(long long date, int rightLeft);

// Makes every SQLite connection the process opens from now on carry the functions
// sp_MinIndexToTimeStr, sp_IntToTimeStr, DayName, DateDayNo, DateDayName and
// IntToDateStr. Safe to call more than once.
void RegisterSqliteFormatFunctions();

}  // namespace schema
