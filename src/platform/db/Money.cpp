#include "platform/db/Money.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/db/DatasetError.h"

namespace db {
namespace {

using i128 = __int128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A computed amount: beyond the int64 count it is an error, never a wrapped or clipped value.
int64_t checked(i128 v) {
  if (v > i128(kMax) || v < i128(kMin)) [[unlikely]] throw AmountOverflow(
      "المبلغ الناتج يتجاوز الحد المسموح به للمبالغ.", "The resulting amount is beyond the range of money.");
  return static_cast<int64_t>(v);
}

// num / den rounded to an integer by `r` (den > 0).
i128 divRound(i128 num, i128 den, Rounding r) {
  bool neg = num < 0;
  i128 a = neg ? -num : num;
  i128 q = a / den, rem = a % den;
  i128 twice = rem * 2;
  if (twice > den || (twice == den && (r == Rounding::HalfAwayFromZero || (q & 1) != 0))) ++q;
  return neg ? -q : q;
}

constexpr int64_t pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Text as Currency::parse reads it, to the whole int64 count (the digits of a double
// are read here too, past the amounts a user types).
std::optional<int64_t> parseRaw(std::string_view t, Rounding r) {
  size_t i = 0, n = t.size();
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  while (n > i && (t[n - 1] == ' ' || t[n - 1] == '\t')) --n;
  if (i == n) return std::nullopt;
  bool neg = false;
  if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
  i128 whole = 0;
  int digits = 0;
  while (i < n && t[i] >= '0' && t[i] <= '9') {
    whole = whole * 10 + (t[i++] - '0');
    // Past the money range whatever the decimals; stopping here also keeps the
    // rounding below (raw times up to 10^18) inside 128 bits.
    if (whole > i128(kMax / Currency::kScale) + 1) return std::nullopt;
    ++digits;
  }
  i128 frac = 0;
  int fracDigits = 0;
  int extraDigits = 0;
  i128 extra = 0;  // digits beyond the 4th, kept to round (up to 18 of them)
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
      if (fracDigits < 4) {
        frac = frac * 10 + (t[i] - '0');
        ++fracDigits;
      } else if (extraDigits < 18) {
        extra = extra * 10 + (t[i] - '0');
        ++extraDigits;
      } else if (t[i] != '0') {
        extra = extra | 1;  // sticky: anything non-zero past the kept digits
      }
      ++i;
      ++digits;
    }
  }
  if (i != n || digits == 0) return std::nullopt;
  while (fracDigits < 4) { frac *= 10; ++fracDigits; }
  i128 raw = whole * Currency::kScale + frac;
  if (extraDigits > 0) {
    i128 full = raw * pow10(extraDigits) + extra;
    raw = divRound(full, pow10(extraDigits), r);
  }
  if (neg) raw = -raw;
  if (raw > i128(kMax) || raw < i128(kMin)) return std::nullopt;
  return static_cast<int64_t>(raw);
}

}  // namespace

void Currency::overflowed() {
  checked(i128(kMax) + 1);
  __builtin_unreachable();
}

Currency Currency::fromDouble(double v, Rounding r) {
  if (std::isnan(v)) return Currency();
  double scaled = v * kScale;
  if (scaled >= 9.2e18) return fromRaw(kMax);
  if (scaled <= -9.2e18) return fromRaw(kMin);
  // From 2^53 on the product is itself rounded (its step is two units of 10^-4 or more),
  // so the value's exact decimal digits decide instead; they all fit in twenty decimals.
  if (std::fabs(scaled) >= 9007199254740992.0) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.20f", v);
    if (auto c = parseRaw(exact, r)) return fromRaw(*c);
  }
  // Clear of a half, the nearest integer of the product is the answer.
  double nearest = std::nearbyint(scaled);
  double off = std::fabs(scaled - nearest);
  if (off < 0.4999) return fromRaw(static_cast<int64_t>(nearest));
  // Near a half the product carries binary noise (1.00005 * 10000 = 10000.499999...).
  // Decide the rounding on the shortest decimal form of v, which is what the user wrote.
  // Fifteen digits keep the four decimals (and the one that rounds them) only below
  // 10^10; above, all seventeen digits of the value decide rather than a text cut
  // short in its decimals.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", std::fabs(v) < 1e10 ? 15 : 17, v);
  if (auto c = parseRaw(buf, r)) return fromRaw(*c);
  double f = std::floor(scaled);
  double frac = scaled - f;
  int64_t base = static_cast<int64_t>(f);
  if (frac > 0.5 || (frac == 0.5 && (r == Rounding::HalfAwayFromZero ? base >= 0 : (base & 1) != 0)))
    ++base;
  return fromRaw(base);
}

std::optional<Currency> Currency::parse(std::string_view t, Rounding r) {
  const auto raw = parseRaw(t, r);
  if (!raw || *raw > kLimitRaw || *raw < -kLimitRaw) return std::nullopt;
  return fromRaw(*raw);
}

std::optional<Currency> Currency::parseStored(std::string_view t, Rounding r) {
  const auto raw = parseRaw(t, r);
  if (!raw) return std::nullopt;
  return fromRaw(*raw);
}

std::string Currency::toString() const {
  std::string s = toFixed(4, Rounding::HalfAwayFromZero);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string Currency::toFixed(int decimals, Rounding r) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  i128 unit = pow10(4 - decimals);
  i128 v = divRound(i128(raw_), unit, r);  // value in units of 10^-decimals
  bool neg = v < 0;
  if (neg) v = -v;
  i128 p = pow10(decimals);
  i128 whole = v / p, frac = v % p;
  std::string w;
  do { w.insert(w.begin(), char('0' + int(whole % 10))); whole /= 10; } while (whole > 0);
  std::string out = neg ? "-" + w : w;
  if (decimals > 0) {
    std::string f(decimals, '0');
    for (int k = decimals - 1; k >= 0; --k) { f[k] = char('0' + int(frac % 10)); frac /= 10; }
    out += "." + f;
  }
  return out;
}

Currency Currency::rounded(int decimals, Rounding r) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  i128 unit = pow10(4 - decimals);
  return fromRaw(checked(divRound(i128(raw_), unit, r) * unit));
}

Currency Currency::mul(Currency q, Rounding r) const {
  return fromRaw(checked(divRound(i128(raw_) * q.raw_, kScale, r)));
}

Currency Currency::mul(double factor, Rounding r) const {
  // Take the factor at 10 decimals from its decimal form, so 0.15 is exactly 15/100.
  if (std::isnan(factor)) return Currency();
  if (std::fabs(factor) >= 1e8) {
    const double product = toDouble() * factor;
    if (!(std::fabs(product) * kScale < 9.2e18)) overflowed();
    return fromDouble(product, r);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", std::fabs(factor));
  i128 f = 0;
  for (const char* c = buf; *c; ++c)
    if (*c >= '0' && *c <= '9') f = f * 10 + (*c - '0');
  if (factor < 0) f = -f;
  return fromRaw(checked(divRound(i128(raw_) * f, i128(pow10(10)), r)));
}

Currency Currency::div(Currency d, Rounding r) const {
  if (d.raw_ == 0) return Currency();
  i128 num = i128(raw_) * kScale;
  i128 den = d.raw_;
  if (den < 0) { num = -num; den = -den; }
  return fromRaw(checked(divRound(num, den, r)));
}

Currency Currency::mulDiv(Currency t, Currency d, Rounding r) const {
  if (d.raw_ == 0) return Currency();
  i128 num = i128(raw_) * t.raw_;
  i128 den = d.raw_;
  if (den < 0) { num = -num; den = -den; }
  return fromRaw(checked(divRound(num, den, r)));
}

}  // namespace db
