#pragma once
// Small text routines called everywhere. Conversions never fail: they give
// 0 or the default. Texts are UTF-8; separator sets hold single bytes below
// 128, so a separator never splits a multi-byte character.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

template <class T>
T IIf(bool condition, T whenTrue, T whenFalse) {
  return condition ? std::move(whenTrue) : std::move(whenFalse);
}
inline std::string IIf(bool condition, const char* whenTrue, const char* whenFalse) {
  return condition ? whenTrue : whenFalse;
}

// A Boolean gives "TRUE" or "FALSE"; numbers their shortest decimal text.
std::string VarToString(bool value);
std::string VarToString(int value);
std::string VarToString(long long value);
std::string VarToString(double value);
std::string VarToString(std::string_view value);
inline std::string VarToString(const char* value) { return VarToString(std::string_view(value)); }

// "TRUE" in any letter case.
bool TextIsTrue(std::string_view text);
// Empty once blanks and control characters are trimmed from both ends.
bool IsEmptyStr(std::string_view text);
// The whole text as an integer (blanks around allowed), else 0.
long long StrToIntDef0(std::string_view text);
// The whole text as a number with "." as decimal separator, else 0.
double StrToFloatDef0(std::string_view text);
// Decimal text left-padded with '0' to (width mod 16) characters; never cut.
std::string IntToStrPadded(int width, long long value);

// Separators: any character of the set ends a word.
using CharSet = std::string_view;
// Number of maximal runs of non-separator characters.
int WordCount(std::string_view text, CharSet separators);
// Drops one separator at the head of text, then moves characters up to the
// next separator (which stays at the head of the rest) into the token.
void ExtractToken(std::string& text, CharSet separators, std::string& token);
std::string ExtractToken(std::string& text, CharSet separators);
long long ExtractTokenInt(std::string& text, CharSet separators);
bool ExtractTokenBool(std::string& text, CharSet separators);

enum ReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first (or, with rfReplaceAll, every) occurrence; rfIgnoreCase
// compares ASCII letters without case. An empty pattern changes nothing.
std::string ReplaceStr(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                       unsigned flags);
// Pair by pair, each on the result of the previous one. Lists of different
// lengths are a programming error: reported, and the caller is aborted.
std::string ReplaceMany(std::string_view text, const std::vector<std::string>& oldPatterns,
                        const std::vector<std::string>& newPatterns, unsigned flags);

// Colours as 0x00BBGGRR; negative values are system colours (0x80000000 | index).
using TColor = std::int32_t;
// Each of red, green and blue plus amount, clamped to 0..255.
TColor LightenColor(TColor color, int amount);
