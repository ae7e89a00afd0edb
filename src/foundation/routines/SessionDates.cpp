#include "foundation/routines/SessionDates.h"

#include <vector>

#include "foundation/library/DateInt.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/MissingDay.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/DatasetError.h"
#include "platform/db/Field.h"
#include "platform/ui/controls/DateColumn.h"
#include "platform/ui/controls/Edit.h"

namespace {

constexpr const char* kDefaultFormat = "dd/mm/yyyy";

std::string padded(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

const std::string& SessionFormat() {
  static const std::string fallback = kDefaultFormat;
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && !m->SetupData->DateFormat.empty() ? m->SetupData->DateFormat : fallback;
}

// The order of day, month and year in a format ("dmy" for "dd/mm/yyyy").
std::string PartsOrder(const std::string& format) {
  std::string order;
  for (char ch : format) {
    const char c = static_cast<char>(ch | 0x20);
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
  }
  return order.size() == 3 ? order : "dmy";
}

// The whole numbers of a typed date, split at blanks, "/", "-", ".", ":" or "\\".
std::vector<long long> Numbers(const std::string& text) {
  std::vector<long long> out;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    out.push_back(word.size() > 9 ? -1 : std::stoll(word));
    word.clear();
  };
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      word += c;
    } else if (c == '/' || c == '-' || c == '.' || c == ':' || c == '\\' || c == ' ' || c == '\t') {
      flush();
    } else {
      return {};
    }
  }
  flush();
  return out;
}

bool ShowsHijri() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijri;
}

}  // namespace

std::string FormatDateText(int date, const std::string& format, const std::string& separator) {
  if (date <= 0) return {};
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
      out += run >= 3 ? padded(year, 4) : padded(year % 100, 2);
    } else if (f[i] == '/') {
      out += sep;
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

std::string SessionDatePattern() {
  const TUniMainModule* m = UniMainModule();
  const std::string sep = m && m->SetupData && !m->SetupData->DateSeparator.empty() ? m->SetupData->DateSeparator : "/";
  std::string out;
  for (char c : SessionFormat()) out += c == '/' ? sep : std::string(1, c);
  return out;
}

std::string SessionDateText(int storedDate) {
  if (storedDate <= 0) return {};
  int shown = storedDate;
  if (ShowsHijri() && !IsHijriDateInt(storedDate) && IsValidDateInt(storedDate)) shown = ConvertCalendarInt(storedDate);
  return FormatDateText(shown > 0 ? shown : storedDate);
}

namespace {

// The date a text names, day, month and year read in the session's order (yyyymmdd, in the
// calendar its year belongs to), before any check of the month's length; 0 when the text
// is no date at all.
int TypedDate(const std::string& Text) {
  // A date typed on an Arabic keyboard ("١٣/١٢/٢٠٢٦") reads with the digits it shows.
  std::string t = ui::NumericText(Text);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.pop_back();
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.erase(0, 1);
  if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos) return std::stoi(t);  // yyyymmdd
  const std::vector<long long> n = Numbers(t);
  if (n.size() != 3) return 0;
  // The parts in the session format's order, unless a first or last part above 31 shows
  // the year stands at the other end.
  const std::string order = PartsOrder(SessionFormat());
  long long d = n[order.find('d')], m = n[order.find('m')], y = n[order.find('y')];
  if (y <= 31 && n[0] > 31) y = n[0], m = n[1], d = n[2];
  else if (y <= 31 && n[2] > 31) y = n[2], m = n[1], d = n[0];
  if (y >= 0 && y < 100) y += 2000;  // a two-digit year, as a "yy" format writes it
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1000 || y > 9999) return 0;
  return static_cast<int>(y * 10000 + m * 100 + d);
}

}  // namespace

int SessionDateValue(const std::string& Text) {
  const int date = TypedDate(Text);
  if (date <= 0 || !IsValidDateInt(date)) return 0;
  const int stored = IsHijriDateInt(date) ? ConvertCalendarInt(date) : date;
  return IsValidDateInt(stored) ? stored : 0;
}

ui::BiStr MissingDay(const std::string& Text) {
  const int date = TypedDate(Text);
  const int y = date / 10000, m = date / 100 % 100, d = date % 100;
  // Only a day past its month's end: the month itself, in a year the calendars hold.
  if (date <= 0 || IsValidDateInt(date) || !IsValidDateInt(y * 10000 + m * 100 + 1)) return {};
  const int days = DaysInMonthInt(y * 10000 + m * 100 + 1);
  if (d <= days) return {};
  const bool hijri = IsHijriDateInt(date);
  const std::string day = std::to_string(d), month = std::to_string(m), year = std::to_string(y);
  return {"اليوم " + day + " غير موجود في الشهر " + month + " من سنة " + year + (hijri ? " هـ" : " م") +
              "، فهذا الشهر " + std::to_string(days) + " يوماً.",
          "Day " + day + " does not exist in month " + month + " of " + year + (hijri ? " AH" : "") +
              ": that month has " + std::to_string(days) + " days."};
}

void BindSessionDateField(db::Field& Field) {
  Field.OnGetText = [](const db::Field& f) {
    return f.IsNull() ? std::string() : SessionDateText(static_cast<int>(f.AsInteger()));
  };
  Field.OnSetText = [](db::Field& f, const std::string& text) {
    if (IsEmptyStr(text)) {
      f.Clear();
      return;
    }
    const int date = SessionDateValue(text);
    if (date == 0) {
      if (const ui::BiStr missing = MissingDay(text); !missing.empty())
        throw db::FieldValueError(f.Label(), text, missing.ar, missing.en);
      throw db::FieldValueError(f.Label(), text, "التاريخ غير صحيح.", "Incorrect date.");
    }
    f.setAsInteger(date);
  };
}

namespace {
// The grids' date columns show and take dates as the date boxes do.
[[maybe_unused]] const bool kGridDates = [] {
  ui::SetDateTexts({[](std::int64_t stored) { return SessionDateText(static_cast<int>(stored)); },
                    [](const std::string& typed) -> std::int64_t { return SessionDateValue(typed); }});
  return true;
}();
}  // namespace
