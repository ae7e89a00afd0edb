/*
 * Turns setting values into text and back. The readers trim blanks first and give no value when
 * the text cannot be read; the flag reader falls back on the amount reader, so a stored number
 * also serves as a flag.
 */
#include "foundation/settings/SettingValueText.h"

#include <charconv>
#include <cstdint>

#include "platform/db/AsciiCase.h"

namespace {

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string FlagToSettingText(bool v) { return v ? "True" : "False"; }
std::string IntToSettingText(int v) { return std::to_string(v); }
std::string AmountToSettingText(Currency v) { return v.toString(); }

std::optional<bool> SettingTextToFlag(std::string_view text) {
  const auto t = trimmed(text);
  if (db::SameName(t, "true")) return true;
  if (db::SameName(t, "false")) return false;
  if (auto n = SettingTextToAmount(t)) return !n->isZero();
  return std::nullopt;
}

std::optional<int> SettingTextToInt(std::string_view text) {
  auto t = trimmed(text);
  // std::from_chars takes a minus sign but no plus, so a leading plus is dropped here.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Both tests are needed: 2147483648 fails by range, while "12a" stops after 12 without an error.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<Currency> SettingTextToAmount(std::string_view text) {
  const auto t = trimmed(text);
  if (auto c = Currency::parse(t)) return c;
  const auto comma = t.find(',');
  // Exactly one comma and no point: "12,5" is tried as "12.5", while "1,234.5" and "1,2,3" are not
  // rewritten.
  if (comma != std::string_view::npos && t.find(',', comma + 1) == std::string_view::npos &&
      t.find('.') == std::string_view::npos) {
    std::string dotted(t);
    dotted[comma] = '.';
    return Currency::parse(dotted);
  }
  return std::nullopt;
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte Arabic letter
  // adds one.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
