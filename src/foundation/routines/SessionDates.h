#pragma once
// Dates as a session shows and takes them, the same in every box, grid column and criteria:
// in the session's order (year first in Arabic sessions, day first in English ones), in the
// Hijri calendar when the options ask for it, typed with "/", "-" or "." in either calendar,
// and stored as the Gregorian yyyymmdd. The shared check applies: years 1900 to 2099, or
// 1300 to 1499 in the Hijri calendar, and a day the month has.
#include <string>

namespace db {
class Field;
}

// The stored date as the session shows it ("" for none).
std::string SessionDateText(int StoredDate);
// A typed date's stored (Gregorian) value; 0 when the text is no real date in the range.
// Eight digits are taken as the stored form (yyyymmdd).
int SessionDateValue(const std::string& Text);
// Shows and takes the field's stored date the session's way; a blank text clears it, and a
// text that is no date is refused naming the field (db::FieldValueError) before anything
// changes.
void BindSessionDateField(db::Field& Field);
