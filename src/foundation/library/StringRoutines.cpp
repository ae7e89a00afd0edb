/*
 * Converts, splits, pads and replaces short texts, and lightens colours. The number parsers trim
 * first and then demand that the whole remaining text was consumed, which is how bad input turns
 * into 0. The token routines eat their input from the front, so repeated calls on the same string
 * walk through its fields. Letter case is ignored for ASCII only, so the bytes of multi-byte
 * characters are compared exactly.
 */
#include "foundation/library/StringRoutines.h"

#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

bool isSeparator(char c, CharSet separators) {
  // Bytes of multi-byte characters (128 and up) never separate.
  return static_cast<unsigned char>(c) < 128 && separators.find(c) != CharSet::npos;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Cuts every byte up to the space, control characters included. The unsigned cast keeps UTF-8
// bytes of 128 and up from looking negative and being trimmed. The result is a view into the
// caller's text.
std::string_view trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A leading "+" dropped; false when another sign follows it ("+-5" is no number,
// though from_chars would read the "-5").
bool dropPlus(std::string_view& t) {
  if (t.empty() || t.front() != '+') return true;
  t.remove_prefix(1);
  return t.empty() || t.front() != '-';
}

size_t findFrom(std::string_view text, std::string_view pattern, size_t from, bool ignoreCase) {
  if (!ignoreCase) return text.find(pattern, from);
  if (pattern.size() > text.size()) return std::string_view::npos;
  // Writing the bound as a sum avoids an unsigned subtraction that could wrap; a start too near
  // the end simply finds nothing.
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < pattern.size() && lower(text[i + j]) == lower(pattern[j])) ++j;
    if (j == pattern.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string VarToString(bool value) { return value ? "TRUE" : "FALSE"; }
std::string VarToString(int value) { return std::to_string(value); }
std::string VarToString(long long value) { return std::to_string(value); }
std::string VarToString(double value) {
  char buf[64];
  // Without a given precision to_chars writes the shortest text that reads back as the same value,
  // with "." whatever the locale: 0.1 gives "0.1".
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}
std::string VarToString(std::string_view value) { return std::string(value); }

bool TextIsTrue(std::string_view text) {
  constexpr std::string_view kTrue = "true";
  // The text is not trimmed, so " true" is false, and so is "1".
  if (text.size() != kTrue.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (lower(text[i]) != kTrue[i]) return false;
  return true;
}

bool IsEmptyStr(std::string_view text) { return trimBlanks(text).empty(); }

long long StrToIntDef0(std::string_view text) {
  auto t = trimBlanks(text);
  if (!dropPlus(t)) return 0;
  long long value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use, so the end pointer must be checked:
  // "12a" gives 0, not 12. A value too large for long long gives 0 as well.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return 0;
  return value;
}

double StrToFloatDef0(std::string_view text) {
  auto t = trimBlanks(text);
  if (!dropPlus(t)) return 0;
  double value = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars also accepts words such as "inf" and "nan"; the finite check turns them into 0.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(value)) return 0;
  return value;
}

std::string IntToStrPadded(int width, long long value) {
  std::string digits = std::to_string(value);
  if (width <= 0) return digits;
  // Width 18 pads to 2 characters, so 7 gives "07"; width 16 gives a target of 0 and no padding.
  size_t target = static_cast<size_t>(width % 16);
  if (digits.size() >= target) return digits;
  return std::string(target - digits.size(), '0') + digits;
}

int WordCount(std::string_view text, CharSet separators) {
  int count = 0;
  bool inWord = false;
  for (char c : text) {
    bool sep = isSeparator(c, separators);
    // A word is counted at its first character, so neighbouring separators add nothing: "a,,b"
    // split at "," gives 2.
    if (!sep && !inWord) ++count;
    inWord = !sep;
  }
  return count;
}

void ExtractToken(std::string& text, CharSet separators, std::string& token) {
  token.clear();
  // Only one separator is dropped, so empty fields survive: ",,c" gives an empty token and leaves
  // ",c", and the next call gives "c". The token must be a different string from text, since it is
  // cleared first.
  size_t start = (!text.empty() && isSeparator(text.front(), separators)) ? 1 : 0;
  size_t end = start;
  while (end < text.size() && !isSeparator(text[end], separators)) ++end;
  token.assign(text, start, end - start);
  text.erase(0, end);
}

std::string ExtractToken(std::string& text, CharSet separators) {
  std::string token;
  ExtractToken(text, separators, token);
  return token;
}

long long ExtractTokenInt(std::string& text, CharSet separators) {
  // The token is removed from text even when it is no number and 0 is returned.
  return StrToIntDef0(ExtractToken(text, separators));
}

bool ExtractTokenBool(std::string& text, CharSet separators) { return TextIsTrue(ExtractToken(text, separators)); }

std::string ReplaceStr(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                       unsigned flags) {
  // An empty pattern would match without moving pos forward, and replacing all would never end.
  if (oldPattern.empty()) return std::string(text);
  bool all = flags & rfReplaceAll;
  bool ignoreCase = flags & rfIgnoreCase;
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = findFrom(text, oldPattern, pos, ignoreCase);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(newPattern);
    // The search goes on in the original text behind the hit, so inserted text is never searched
    // again: "a" replaced by "aa" in "aba" gives "aabaa".
    pos = hit + oldPattern.size();
    if (!all) break;
  }
  out.append(text.substr(pos));
  return out;
}

std::string ReplaceMany(std::string_view text, const std::vector<std::string>& oldPatterns,
                        const std::vector<std::string>& newPatterns, unsigned flags) {
  if (oldPatterns.size() != newPatterns.size())
    LibraryShowErrorAndAbort(BiDiText("استبدال: عدد الأنماط لا يساوي عدد عناصر البيانات.",
                                      "Replace: number of patterns doesn't match number of data elements."));
  std::string result(text);
  // Order matters: with the pairs a to b and b to c, "a" ends up as "c".
  for (size_t i = 0; i < oldPatterns.size(); ++i) result = ReplaceStr(result, oldPatterns[i], newPatterns[i], flags);
  return result;
}

TColor LightenColor(TColor color, int amount) {
  if (color < 0) {
    // The system colours the screens use, as the default Windows scheme draws them.
    static constexpr TColor kSystem[] = {
        0xC8D0D4, 0x984E00, 0x6A240A, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x6A240A, 0xFFFFFF, 0xF0F0F0,
        0x808080, 0x808080, 0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xE3E3E3, 0x000000,
        0xE1FFFF};
    // The low byte is the index, so 0x80000005 picks entry 5, 0xFFFFFF. An index beyond the table
    // gives black.
    unsigned index = static_cast<unsigned>(color) & 0xFFu;
    color = index < std::size(kSystem) ? kSystem[index] : 0;
  }
  auto part = [&](int shift) {
    long long v = ((color >> shift) & 0xFF) + static_cast<long long>(amount);  // any amount clamps
    return static_cast<int>(std::clamp(v, 0LL, 255LL)) << shift;
  };
  // Each part is clamped before it is put back, so none spills into its neighbour: 0xF01020 plus
  // 32 gives 0xFF3040.
  return part(0) | part(8) | part(16);
}
