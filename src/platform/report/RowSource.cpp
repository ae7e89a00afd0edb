/*
 * Turns field text into fixed-point numbers and finds fields by name. A source that does not
 * override number() has its text() run through ParseFixed4, which works on integers throughout and
 * answers nullopt rather than a wrapped value.
 */
#include "platform/report/RowSource.h"

#include <strings.h>

namespace report {

std::optional<std::int64_t> ParseFixed4(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s.front() == '-' || s.front() == '+') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t whole = 0;
  std::int64_t frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  bool seenDigit = false, seenPoint = false;
  for (char c : s) {
    if (c == '.') {
      if (seenPoint) return std::nullopt;
      seenPoint = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    seenDigit = true;
    int d = c - '0';
    if (!seenPoint) {
      // Tested before each digit is added, so whole * 10 + d stays within int64 however long the
      // input is.
      if (whole > (INT64_MAX / 10 - 9) / 10000) return std::nullopt;
      whole = whole * 10 + d;
    } else if (fracDigits < 4) {
      frac = frac * 10 + d;
      ++fracDigits;
    } else if (fracDigits == 4) {
      // The fifth decimal alone decides: 0.99995 gives frac 9999 plus 1, and that 10000 carries
      // into the whole part. Further decimals change nothing but must still be digits.
      roundUp = d >= 5;
      ++fracDigits;
    }
  }
  if (!seenDigit) return std::nullopt;
  for (int i = fracDigits; i < 4; ++i) frac *= 10;
  // The last digits may still carry the scaled value past the range of int64.
  std::int64_t v = 0;
  if (__builtin_mul_overflow(whole, std::int64_t{10000}, &v) || __builtin_add_overflow(v, frac + (roundUp ? 1 : 0), &v))
    return std::nullopt;
  // v is never negative here, so the negation cannot overflow.
  return negative ? -v : v;
}

std::optional<std::int64_t> RowSource::number(int row, int field) const {
  return ParseFixed4(text(row, field));
}

int RowSource::fieldIndex(std::string_view name) const {
  int n = fieldCount();
  for (int i = 0; i < n; ++i) {
    std::string f = fieldName(i);
    if (f.size() == name.size() && strncasecmp(f.data(), name.data(), f.size()) == 0) return i;
  }
  return -1;
}

}  // namespace report
