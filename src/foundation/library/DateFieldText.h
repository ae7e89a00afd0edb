#pragma once
// Text of the integer date field of the datasets (yyyymmdd in a 32-bit
// integer column): shown as day-month-year with day and month unpadded
// ("5-1-2024"), typed as three numbers split by '-', '.', '/', ':' or '\'.
// A year of 1300..1500 is a Hijri year: such a date is checked against the
// Hijri month and stored as its Gregorian equivalent.
#include <string>
#include <string_view>

struct DateFieldParse {
  enum class Status { Empty, Value, Invalid };
  Status status = Status::Empty;
  int value = 0;       // Gregorian yyyymmdd when status is Value
  std::string error;   // in the caller's language when status is Invalid
  std::string errorArabic, errorEnglish;  // both texts of the same error
};

// The separators a date may be typed with.
inline constexpr std::string_view kDateFieldSeparators = "-./:\\";

DateFieldParse ParseDateFieldText(std::string_view text);
// day-month-year; a stored 0 (no date) shows as an empty text.
std::string FormatDateFieldText(int value);

// The field's texts, in the caller's language.
std::string InvalidDateValueText();       // "Invalid date value."
std::string InvalidHijriDateText();       // "Invalid Hijri date."
std::string IncorrectNumberText();        // "Incorrect number."
