#pragma once
// Fixed-point money: an int64 count of ten-thousandths. Never a double in C++ code.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace db {

enum class Rounding {
  HalfAwayFromZero,  // 0.00005 -> 0.0001, -0.00005 -> -0.0001
  HalfEven           // banker's rounding: 0.00005 -> 0.0000, 0.00015 -> 0.0002
};

class Currency {
 public:
  static constexpr int64_t kScale = 10000;
  // The largest amount a user may type or a document may carry: 999,999,999,999.9999.
  // Parsing refuses anything beyond it; arithmetic between amounts in range cannot wrap.
  static constexpr int64_t kLimitRaw = 1'000'000'000'000LL * kScale - 1;

  constexpr Currency() = default;

  // From the scaled count itself: fromRaw(12345) is 1.2345.
  static constexpr Currency fromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
  // Whole units: fromInt(3) is 3.0000.
  static constexpr Currency fromInt(int64_t units) { return fromRaw(checkedMul(units, kScale)); }
  // Nearest value at 4 decimals. NaN gives 0; values beyond the range saturate.
  static Currency fromDouble(double v, Rounding r = Rounding::HalfAwayFromZero);
  // Text with "." as decimal separator, optional sign, no grouping ("-12.5", "3", ".25",
  // "1e3" is refused). More than 4 decimals round by `r`. Blank or malformed text, or an
  // amount beyond kLimitRaw either way: nullopt.
  static std::optional<Currency> parse(std::string_view text, Rounding r = Rounding::HalfAwayFromZero);
  // The same over the whole count Currency holds: for amounts already stored or sent by
  // another installation (a database's numbers, packages, migration), which were bounded
  // when they were typed and must arrive value for value.
  static std::optional<Currency> parseStored(std::string_view text, Rounding r = Rounding::HalfAwayFromZero);

  constexpr int64_t raw() const { return raw_; }
  double toDouble() const { return static_cast<double>(raw_) / kScale; }
  // Whole units, the fraction dropped toward zero.
  constexpr int64_t truncated() const { return raw_ / kScale; }
  bool isZero() const { return raw_ == 0; }
  // Within the amounts a user may type (kLimitRaw either way).
  constexpr bool inRange() const { return raw_ <= kLimitRaw && raw_ >= -kLimitRaw; }

  // Shortest exact text with "." and no grouping: "12.5", "-3", "0.0001".
  std::string toString() const;
  // Exactly `decimals` (0..4) decimals, rounded by `r`: toFixed(2) of 1.005 is "1.01".
  std::string toFixed(int decimals, Rounding r = Rounding::HalfAwayFromZero) const;

  // The value rounded to `decimals` (0..4) decimals.
  Currency rounded(int decimals, Rounding r = Rounding::HalfAwayFromZero) const;

  // Arithmetic below never wraps: a result beyond the int64 count throws a bilingual
  // db::DatasetError, which aborts the unit of work it happens in.
  // Price times a fixed-point quantity (itself 4 decimals), rounded back to 4 decimals.
  Currency mul(Currency quantity, Rounding r = Rounding::HalfAwayFromZero) const;
  // Times a floating factor (rates, percentages), rounded to 4 decimals.
  Currency mul(double factor, Rounding r = Rounding::HalfAwayFromZero) const;
  // Divided by a fixed-point divisor, rounded to 4 decimals. A zero divisor gives 0.
  Currency div(Currency divisor, Rounding r = Rounding::HalfAwayFromZero) const;
  // Times a fixed-point figure and divided by another, rounded once to 4 decimals: 280 of
  // a box of 28 at 18.80 is 280 x 18.80 / 28 = 188.00 exactly. A zero divisor gives 0.
  Currency mulDiv(Currency times, Currency divisor, Rounding r = Rounding::HalfAwayFromZero) const;

  constexpr Currency operator-() const { return fromRaw(checkedSub(0, raw_)); }
  constexpr Currency operator+(Currency o) const { return fromRaw(checkedAdd(raw_, o.raw_)); }
  constexpr Currency operator-(Currency o) const { return fromRaw(checkedSub(raw_, o.raw_)); }
  constexpr Currency operator*(int64_t n) const { return fromRaw(checkedMul(raw_, n)); }
  Currency& operator+=(Currency o) { raw_ = checkedAdd(raw_, o.raw_); return *this; }
  Currency& operator-=(Currency o) { raw_ = checkedSub(raw_, o.raw_); return *this; }
  Currency& operator*=(int64_t n) { raw_ = checkedMul(raw_, n); return *this; }

  constexpr auto operator<=>(const Currency&) const = default;
  constexpr bool operator==(const Currency&) const = default;

 private:
  // Throws the bilingual overflow error; out of line so the checked paths stay small.
  [[noreturn]] static void overflowed();
  static constexpr int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) [[unlikely]] overflowed();
    return r;
  }
  static constexpr int64_t checkedSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) [[unlikely]] overflowed();
    return r;
  }
  static constexpr int64_t checkedMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) [[unlikely]] overflowed();
    return r;
  }

  int64_t raw_ = 0;
};

}  // namespace db

using Currency = db::Currency;
