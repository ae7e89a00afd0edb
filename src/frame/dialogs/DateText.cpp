/*
 * Writes dates held as yyyymmdd integers as text, in the format and separator of the session's
 * setup or in defaults without one. A stored day is first turned into the session's calendar, then
 * its digits are laid out along the format string.
 */
#include "frame/dialogs/DateText.h"

#include "foundation/library/DateInt.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"

namespace {

constexpr const char* kDefaultFormat = "dd/mm/yyyy";

std::string padded(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

}  // namespace

std::string FormatDateText(int date, const std::string& format, const std::string& separator) {
  if (date <= 0) return {};
  // 20260305 splits into 2026, 3 and 5; with "d/m/yy" that gives "5/3/26".
  const int year = date / 10000, month = date / 100 % 100, day = date % 100;
  const std::string& f = format.empty() ? std::string(kDefaultFormat) : format;
  const std::string sep = separator.empty() ? std::string("/") : separator;
  std::string out;
  for (std::size_t i = 0; i < f.size();) {
    const char c = static_cast<char>(f[i] | 0x20);  // the letters in either case
    std::size_t run = 1;
    while (i + run < f.size() && static_cast<char>(f[i + run] | 0x20) == c) ++run;
    if (c == 'd') {
      out += run >= 2 ? padded(day, 2) : std::to_string(day);
    } else if (c == 'm') {
      out += run >= 2 ? padded(month, 2) : std::to_string(month);
    } else if (c == 'y') {
      // Three or more letters write the full year, one or two its last two digits.
      out += run >= 3 ? padded(year, 4) : padded(year % 100, 2);
    } else if (f[i] == '/') {
      out += sep;
      // Separators and other characters are written one at a time, so a repeated one is not
      // swallowed as a run.
      run = 1;
    } else {
      out += f[i];
      run = 1;
    }
    i += run;
  }
  return out;
}

std::string FormatDateText(int date) {
  const TUniMainModule* m = UniMainModule();
  if (m && m->SetupData) return FormatDateText(date, m->SetupData->DateFormat, m->SetupData->DateSeparator);
  return FormatDateText(date, kDefaultFormat, "/");
}

std::string SessionDateText(int storedDate) {
  if (storedDate <= 0) return {};
  const TUniMainModule* m = UniMainModule();
  const bool hijri = m && m->SetupData && m->SetupData->UseHijri;
  int shown = storedDate;
  // Only a valid Gregorian day is converted; a date already Hijri is shown as it is.
  if (hijri && !IsHijriDateInt(storedDate) && IsValidDateInt(storedDate)) shown = ConvertCalendarInt(storedDate);
  // A conversion that yields no date falls back to the stored day rather than to blank text.
  return FormatDateText(shown > 0 ? shown : storedDate);
}
