/*
 * Converts report values to numbers, truth values and printed text, working on integers so that
 * decimals stay exact. ValueToText chooses the form by kind and hands numbers to FormatFixed4 and
 * dates to FormatDate. Dates and times share ExpandPattern, which splits a pattern into runs of
 * one letter and asks the caller's function what each run prints. The installed date writer is the
 * shared state here: FormatDate tries it first for whole dates and falls back to the pattern.
 */
#include "platform/report/Value.h"

#include <cstdlib>

#include "platform/report/RowSource.h"

namespace report {
namespace {

// Zero fails on its year. The century rule makes 20000229 valid and 19000229 not.
bool ValidDate(int d) {
  int y = d / 10000, m = d / 100 % 100, day = d % 100;
  if (y < 1 || m < 1 || m > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) last = 29;
  return day <= last;
}

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Replaces runs of one letter (case-insensitive) by the matching part.
template <typename Part>
std::string ExpandPattern(std::string_view pattern, Part part) {
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    // Setting bit 0x20 folds ASCII capitals to small letters, so "DD" and "dd" are the same run.
    char lower = static_cast<char>(c | 0x20);
    size_t run = 1;
    while (i + run < pattern.size() && (pattern[i + run] | 0x20) == lower) ++run;
    std::string piece;
    if (part(lower, run, piece)) {
      out += piece;
    } else {
      // A run the function refuses is copied from the pattern with its case kept, which is how
      // separators get through.
      out.append(pattern.substr(i, run));
    }
    i += run;
  }
  return out;
}

}  // namespace

// Null and unreadable text give false but still set out to 0, so a sum can go on.
bool Value::toFixed4(std::int64_t& out) const {
  switch (kind) {
    case Kind::Number:
    case Kind::Bool:
      out = kind == Kind::Bool ? num * 10000 : num;
      return true;
    case Kind::Text:
      if (auto v = ParseFixed4(text)) {
        out = *v;
        return true;
      }
      out = 0;
      return false;
    case Kind::Date:
      // A date counts as the whole number yyyymmdd, so later dates compare greater.
      out = num * 10000;
      return true;
    case Kind::Null:
      out = 0;
      return false;
  }
  return false;
}

bool Value::truthy() const {
  switch (kind) {
    case Kind::Null:
      return false;
    case Kind::Text:
      // "False" is what ValueToText writes for a false Bool, so that text stays false.
      return !text.empty() && text != "0" && text != "False" && text != "false";
    default:
      return num != 0;
  }
}

std::string FormatFixed4(std::int64_t v) {
  bool negative = v < 0;
  // Negated as unsigned, because the lowest int64 has no positive counterpart.
  unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string s = std::to_string(a / 10000);
  unsigned long long frac = a % 10000;
  if (frac) {
    // The padding keeps zeros after the point: 10500 leaves 500, padded to "0500", trimmed to
    // "05", giving "1.05".
    std::string f = Pad(static_cast<int>(frac), 4);
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return negative ? "-" + s : s;
}

std::string FormatNumber(std::int64_t v, std::string_view pattern) {
  int decimals = 0;
  size_t point = pattern.find('.');
  if (point != std::string_view::npos) {
    for (size_t i = point + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i)
      ++decimals;
  }
  if (decimals > 4) decimals = 4;
  bool grouping = pattern.find(',') != std::string_view::npos;
  bool negative = v < 0;
  unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  unsigned long long unit = 1;
  for (int i = decimals; i < 4; ++i) unit *= 10;
  // With "0.00" unit is 100, so -12350 becomes (12350 + 50) / 100 = 124 and prints "-1.24".
  a = (a + unit / 2) / unit;  // half away from zero
  unsigned long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  std::string whole = std::to_string(a / scale);
  if (grouping) {
    // Going from the right keeps the remaining positions valid: 1234567 gets commas at 4, then at
    // 1.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  }
  std::string s = whole;
  if (decimals > 0) s += "." + Pad(static_cast<int>(a % scale), decimals);
  // Tested after rounding, so -40 under "0.00" prints "0.00" without a minus.
  if (negative && a != 0) s = "-" + s;
  return s;
}

namespace {

// Built at the first call, so it exists whenever a writer is installed.
std::function<std::string(int)>& DateWriter() {
  static std::function<std::string(int)> writer;
  return writer;
}

// A pattern that writes a day, a month and a year.
bool WholeDate(std::string_view pattern) {
  auto has = [&](char c) { return pattern.find(c) != std::string_view::npos; };
  return has('d') && has('m') && has('y');
}

}  // namespace

void SetDateWriter(std::function<std::string(int)> writer) { DateWriter() = std::move(writer); }

std::string FormatDate(int d, std::string_view pattern) {
  // Checked before the writer is called, so it receives real dates only.
  if (!ValidDate(d)) return {};
  if (DateWriter() && WholeDate(pattern)) {
    std::string written = DateWriter()(d);
    if (!written.empty()) return written;
  }
  int y = d / 10000, m = d / 100 % 100, day = d % 100;
  return ExpandPattern(pattern, [&](char c, size_t run, std::string& out) {
    if (c == 'd' && run <= 2) out = run == 2 ? Pad(day, 2) : std::to_string(day);
    else if (c == 'm' && run <= 2) out = run == 2 ? Pad(m, 2) : std::to_string(m);
    else if (c == 'y' && run == 4) out = Pad(y, 4);
    else if (c == 'y' && run == 2) out = Pad(y % 100, 2);
    else return false;
    return true;
  });
}

std::string FormatTime(int t, std::string_view pattern) {
  int h = t / 10000, n = t / 100 % 100, s = t % 100;
  return ExpandPattern(pattern, [&](char c, size_t run, std::string& out) {
    if (run > 2) return false;
    // 93005 splits into 9, 30 and 5, so "hh:nn" gives "09:30" and "h:nn" gives "9:30". Minutes are
    // n; an m is copied as it stands.
    if (c == 'h') out = run == 2 ? Pad(h, 2) : std::to_string(h);
    else if (c == 'n') out = run == 2 ? Pad(n, 2) : std::to_string(n);
    else if (c == 's') out = run == 2 ? Pad(s, 2) : std::to_string(s);
    else return false;
    return true;
  });
}

std::string ValueToText(const Value& v, std::string_view datePattern) {
  switch (v.kind) {
    case Value::Kind::Null:
      return {};
    case Value::Kind::Number:
      return FormatFixed4(v.num);
    case Value::Kind::Text:
      return v.text;
    case Value::Kind::Date:
      return FormatDate(static_cast<int>(v.num), datePattern);
    case Value::Kind::Bool:
      return v.num ? "True" : "False";
  }
  return {};
}

}  // namespace report
