#pragma once
// Dates as a session writes them on screen: every date edit and every date column shows
// the one format the program options choose ("Date format" with its separator, "/" in the
// format standing for the separator) in the calendar the options choose.
#include <string>

// A date of either calendar (yyyymmdd; a year 1300..1499 is Hijri) in the session's format,
// as it is; 0 gives "".
std::string FormatDateText(int date);
// A stored (Gregorian) date as the session shows it: converted to the Hijri calendar when
// the options use it; 0 gives "".
std::string SessionDateText(int storedDate);
// The same date written in an explicit format and separator ("dd/mm/yyyy", "-").
std::string FormatDateText(int date, const std::string& format, const std::string& separator);
