/*
 * Converts a stored value to the type a caller asks for and compares two values. Each conversion
 * switches on the variant's current alternative and falls back to an empty or zero result where
 * none applies. Text goes through the strict parsers at the top, which accept a number only if it
 * fills the whole trimmed string. Equality uses the same conversions to bring mixed numbers to a
 * common type.
 */
#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/db/AsciiCase.h"

namespace db {
namespace {

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Works from the floor, so one rule serves both signs: 2.5 has floor 2, which is even, and stays
// 2; -2.5 has floor -3, which is odd, and goes up to -2.
int64_t roundHalfEven(double d) {
  if (std::isnan(d)) return 0;
  // Casting a double outside the range of int64_t is undefined, so large magnitudes and infinities
  // saturate just short of that range, before the cast is reached.
  if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
  double f = std::floor(d);
  double frac = d - f;
  int64_t i = static_cast<int64_t>(f);
  if (frac > 0.5 || (frac == 0.5 && (i & 1) != 0)) ++i;
  return i;
}

// One sign at most: from_chars takes a "-", so "+-5" must be refused before it.
bool dropPlus(std::string_view& t) {
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '-') return false;
  }
  // A lone "+" leaves nothing to parse and is refused here, as is empty text.
  return !t.empty();
}

// "nan" is text that is no number: it reads as 0 like any other.
bool parseDouble(std::string_view t, double& out) {
  t = trimmed(t);
  if (!dropPlus(t)) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  // Requiring the parse to stop at the end refuses "12abc", which from_chars alone would accept as
  // 12.
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && !std::isnan(out);
}

// An integer too large for int64_t fails here instead of wrapping; AsInteger then tries it as a
// double, which saturates.
bool parseInt(std::string_view t, int64_t& out) {
  t = trimmed(t);
  if (!dropPlus(t)) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

bool Value::isNumber() const {
  auto t = type();
  return t == ValueType::Integer || t == ValueType::Float || t == ValueType::Currency;
}

std::string Value::AsString() const {
  switch (type()) {
    case ValueType::Null: return {};
    case ValueType::Integer: return std::to_string(std::get<int64_t>(v_));
    case ValueType::Float: {
      double d = std::get<double>(v_);
      // Infinity and NaN get fixed spellings, so to_chars sees finite numbers only.
      if (std::isnan(d)) return "NAN";
      if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest round-trip, "." always
      return std::string(buf, r.ptr);
    }
    case ValueType::Currency: return std::get<db::Currency>(v_).toString();
    case ValueType::Text: return std::get<std::string>(v_);
    case ValueType::Blob: {
      const auto& b = std::get<Blob>(v_);
      return std::string(b.begin(), b.end());
    }
  }
  return {};
}

int64_t Value::AsInteger() const {
  switch (type()) {
    case ValueType::Integer: return std::get<int64_t>(v_);
    case ValueType::Float: return roundHalfEven(std::get<double>(v_));
    case ValueType::Currency: {
      // Rounding has to come before truncated(): 2.75 becomes 3 first, where truncating directly
      // would drop the fraction.
      auto c = std::get<db::Currency>(v_).rounded(0, Rounding::HalfEven);
      return c.truncated();
    }
    case ValueType::Text: {
      const auto& s = std::get<std::string>(v_);
      int64_t i;
      // The integer parse goes first because a double can't hold every integer above 2^53 exactly.
      // Text such as "2.5" stops at the point, fails here and is read as a double, giving 2.
      if (parseInt(s, i)) return i;
      double d;
      if (parseDouble(s, d)) return roundHalfEven(d);
      auto t = trimmed(s);
      if (SameName(t, "true")) return 1;
      return 0;
    }
    default: return 0;
  }
}

double Value::AsFloat() const {
  switch (type()) {
    case ValueType::Integer: return static_cast<double>(std::get<int64_t>(v_));
    case ValueType::Float: return std::get<double>(v_);
    case ValueType::Currency: return std::get<db::Currency>(v_).toDouble();
    case ValueType::Text: {
      double d;
      if (parseDouble(std::get<std::string>(v_), d)) return d;
      return 0.0;
    }
    default: return 0.0;
  }
}

db::Currency Value::AsCurrency() const {
  switch (type()) {
    case ValueType::Integer: {
      // Beyond the money range an integer saturates, as a floating value does; it
      // must never wrap round to an amount of the other sign.
      int64_t i = std::get<int64_t>(v_);
      // Division rounds down, so this is the largest whole amount that can be multiplied by kScale
      // without overflow.
      constexpr int64_t kMaxUnits = std::numeric_limits<int64_t>::max() / db::Currency::kScale;
      if (i > kMaxUnits) return db::Currency::fromRaw(std::numeric_limits<int64_t>::max());
      if (i < -kMaxUnits) return db::Currency::fromRaw(std::numeric_limits<int64_t>::min());
      return db::Currency::fromInt(i);
    }
    case ValueType::Float: return db::Currency::fromDouble(std::get<double>(v_));
    case ValueType::Currency: return std::get<db::Currency>(v_);
    case ValueType::Text: {
      const auto& s = std::get<std::string>(v_);
      // The money parser is tried first so that text it accepts never passes through binary
      // floating point; the double is a fallback for forms it refuses.
      if (auto c = db::Currency::parseStored(s)) return *c;
      double d;
      if (parseDouble(s, d)) return db::Currency::fromDouble(d);
      return {};
    }
    default: return {};
  }
}

bool Value::AsBoolean() const {
  switch (type()) {
    case ValueType::Integer: return std::get<int64_t>(v_) != 0;
    case ValueType::Float: return std::get<double>(v_) != 0.0;
    case ValueType::Currency: return !std::get<db::Currency>(v_).isZero();
    case ValueType::Text: {
      auto t = trimmed(std::get<std::string>(v_));
      if (SameName(t, "true") || SameName(t, "yes")) return true;
      double d;
      // Text that doesn't parse is false, and so is any spelling of zero, such as "0.00".
      return parseDouble(t, d) && d != 0.0;
    }
    default: return false;
  }
}

const Blob& Value::AsBlob() const {
  // The function returns a reference, so the empty result needs static storage; a local would
  // dangle.
  static const Blob empty;
  if (auto* b = std::get_if<Blob>(&v_)) return *b;
  return empty;
}

const std::string& Value::text() const {
  static const std::string empty;
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return empty;
}

bool Value::operator==(const Value& o) const {
  auto a = type(), b = o.type();
  // Null is settled first: it equals another null and nothing else, not even 0 or empty text,
  // though the conversions read it that way.
  if (a == ValueType::Null || b == ValueType::Null) return a == b;
  if (isNumber() && o.isNumber()) {
    // Two integers are compared directly, since large neighbours could become equal as doubles.
    if (a == ValueType::Integer && b == ValueType::Integer)
      return std::get<int64_t>(v_) == std::get<int64_t>(o.v_);
    // With no floating side, both are compared as money, which keeps decimal fractions exact. One
    // floating side is enough to compare both as doubles.
    if (a != ValueType::Float && b != ValueType::Float) return AsCurrency() == o.AsCurrency();
    return AsFloat() == o.AsFloat();
  }
  if (a != b) return false;
  if (a == ValueType::Text) return std::get<std::string>(v_) == std::get<std::string>(o.v_);
  // Nulls, numbers, differing types and text have all returned by now, so both sides hold blobs.
  return std::get<Blob>(v_) == std::get<Blob>(o.v_);
}

}  // namespace db
