#pragma once
// Dates as a session writes and takes them, the same in every date box, grid column and
// criteria: the one format the program options choose ("Date format" with its separator, "/"
// in the format standing for the separator) in the calendar the options choose; typed with
// "/", "-", "." (or a blank) in the format's order in either calendar, and stored as the
// Gregorian yyyymmdd. The shared check applies: years 1900 to 2099, or 1300 to 1499 in the
// Hijri calendar, and a day the month has.
#include <string>

namespace db {
class Field;
}

// A date of either calendar (yyyymmdd; a year 1300..1499 is Hijri) in the session's format,
// as it is; 0 gives "".
std::string FormatDateText(int date);
// A stored (Gregorian) date as the session shows it: converted to the Hijri calendar when
// the options use it; 0 gives "".
std::string SessionDateText(int storedDate);
// The session's format as a person reads it, its separator in place ("dd-mm-yyyy").
std::string SessionDatePattern();
// The same date written in an explicit format and separator ("dd/mm/yyyy", "-").
std::string FormatDateText(int date, const std::string& format, const std::string& separator);

// A typed date's stored (Gregorian) value; 0 when the text is no real date in the range.
// Eight digits are taken as the stored form (yyyymmdd); a first or last part above 31 is
// the year whatever the format's order.
int SessionDateValue(const std::string& Text);
// Shows and takes the field's stored date the session's way; a blank text clears it, and a
// text that is no date is refused naming the field (db::FieldValueError) before anything
// changes.
void BindSessionDateField(db::Field& Field);
