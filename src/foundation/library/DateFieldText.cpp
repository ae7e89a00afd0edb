#include "foundation/library/DateFieldText.h"

#include "foundation/library/DateInt.h"
#include "foundation/library/HijriCalendar.h"
#include "foundation/library/Language.h"
#include "foundation/library/StringRoutines.h"
#include "platform/ui/controls/Edit.h"

#include <charconv>

namespace {

constexpr const char* kInvalidDateA = "قيمة التاريخ غير صحيحة.";
constexpr const char* kInvalidDateE = "Invalid date value.";
constexpr const char* kInvalidHijriA = "قيمة التاريخ الهجري غير صحيحة.";
constexpr const char* kInvalidHijriE = "Invalid Hijri date.";

DateFieldParse invalid(const char* arabic, const char* english) {
  DateFieldParse result;
  result.status = DateFieldParse::Status::Invalid;
  result.errorArabic = arabic;
  result.errorEnglish = english;
  result.error = BiDiText(arabic, english);
  return result;
}
DateFieldParse invalidDate() { return invalid(kInvalidDateA, kInvalidDateE); }
DateFieldParse invalidHijri() { return invalid(kInvalidHijriA, kInvalidHijriE); }

// A word of digits only, read as a full integer (no 16-bit wrap: 65537 is
// 65537). False for an empty word, a sign, letters or an overflow.
bool readNumber(std::string_view word, long long& value) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && ptr == word.data() + word.size();
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string InvalidDateValueText() { return BiDiText(kInvalidDateA, kInvalidDateE); }
std::string InvalidHijriDateText() { return BiDiText(kInvalidHijriA, kInvalidHijriE); }
std::string IncorrectNumberText() { return BiDiText("الرقم غير صحيح.", "Incorrect number."); }

DateFieldParse ParseDateFieldText(std::string_view input) {
  const std::string latin = ui::LatinDigits(std::string(input));
  std::string_view text = trimBlanks(latin);
  if (text.empty()) return {};
  if (WordCount(text, kDateFieldSeparators) != 3) return invalidDate();

  // One separator is skipped before each word, so a doubled separator gives
  // an empty word, which is refused like any other word that is no number.
  std::string rest(text);
  long long day = 0, month = 0, year = 0;
  if (!readNumber(ExtractToken(rest, kDateFieldSeparators), day) ||
      !readNumber(ExtractToken(rest, kDateFieldSeparators), month) ||
      !readNumber(ExtractToken(rest, kDateFieldSeparators), year))
    return invalidDate();

  if (day < 1 || day > 31 || month < 1 || month > 12) return invalidDate();
  bool gregorian = year >= 1900 && year <= 2100;
  bool hijri = year >= 1300 && year <= 1500;
  if (!gregorian && !hijri) return invalidDate();

  int y = static_cast<int>(year), m = static_cast<int>(month), d = static_cast<int>(day);
  if (hijri) {
    if (d > HijriMonthDays(y, m)) return invalidHijri();
    HijriToGregorian(y, m, d);
    // The first Hijri years fall before 1900, where no stored date can lie: such a date
    // would be saved and then refused as soon as it was shown and typed again.
    if (y < 1900) return invalidHijri();
  } else if (IntToDate(EncodeDateInt(y, m, d)) == 0) {
    return invalidDate();
  }
  DateFieldParse result;
  result.status = DateFieldParse::Status::Value;
  result.value = EncodeDateInt(y, m, d);
  return result;
}

std::string FormatDateFieldText(int value) {
  if (value == 0) return {};
  int y, m, d;
  DecodeDateInt(value, y, m, d);
  return std::to_string(d) + "-" + std::to_string(m) + "-" + IntToStrPadded(4, y);
}
