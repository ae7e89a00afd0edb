/*
 * Fits one source value to one target column. DescribeColumn first reduces the column's
 * declaration to a type family, a length and a scale; ConvertForColumn then picks a converter by
 * that family. Each converter returns either a value to send or a refusal with its reason, and
 * none of them rounds a fraction to make it fit an integer column. Nothing is kept between calls.
 */
#include "foundation/migration/ValueConversion.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace migration {
namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ParseInt(const std::string& text, int64_t& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  // from_chars takes no leading plus sign, so it is stepped over here. The end check then refuses
  // trailing text: "12 kg" is not read as 12.
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, t.data() + t.size(), out);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseDouble(const std::string& text, double& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, t.data() + t.size(), out);
  // from_chars also reads "inf" and "nan", which the last test turns away.
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(out);
}

bool WholeNumber(double d, int64_t& out) {
  if (!std::isfinite(d) || std::floor(d) != d) return false;
  // The bounds lie just inside the range of int64_t (about 9.22e18), since casting a double
  // outside it is undefined.
  if (d < -9.2e18 || d > 9.2e18) return false;
  out = static_cast<int64_t>(d);
  return true;
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Converted Refused(std::string reason) { return Converted{false, db::Value(), std::move(reason)}; }

Converted ToInteger(const db::Value& v) {
  int64_t i = 0;
  switch (v.type()) {
    case db::ValueType::Integer:
      return {true, v, {}};
    case db::ValueType::Float:
      if (WholeNumber(v.AsFloat(), i)) return {true, db::Value(static_cast<long long>(i)), {}};
      return Refused("not a whole number");
    case db::ValueType::Currency: {
      const int64_t raw = v.AsCurrency().raw();
      // raw is the amount times kScale, so a remainder means decimals: 12.5 is refused, 12 passes.
      if (raw % db::Currency::kScale == 0)
        return {true, db::Value(static_cast<long long>(raw / db::Currency::kScale)), {}};
      return Refused("not a whole number");
    }
    case db::ValueType::Text: {
      double d = 0;
      // Tried as an integer first, because a double cannot hold every whole number above 2^53. The
      // second attempt accepts forms such as "7.0" or "1e3".
      if (ParseInt(v.text(), i)) return {true, db::Value(static_cast<long long>(i)), {}};
      if (ParseDouble(v.text(), d) && WholeNumber(d, i)) return {true, db::Value(static_cast<long long>(i)), {}};
      return Refused("not a whole number");
    }
    default:
      return Refused("binary data in a number column");
  }
}

Converted ToReal(const db::Value& v) {
  double d = 0;
  switch (v.type()) {
    case db::ValueType::Integer:
    case db::ValueType::Currency:
      return {true, v, {}};
    case db::ValueType::Float:
      if (std::isfinite(v.AsFloat())) return {true, v, {}};
      return Refused("not a finite number");
    case db::ValueType::Text:
      if (ParseDouble(v.text(), d)) return {true, db::Value(d), {}};
      return Refused("not a number");
    default:
      return Refused("binary data in a number column");
  }
}

// A money column of a fixed scale (NUMERIC(19,4)). The server turns a floating parameter
// into such a number through 15 significant digits, which cuts the decimals of amounts
// from 10^11 up: an amount that fits money travels as money instead, exact to its scale.
Converted ToFixedPoint(const db::Value& v) {
  constexpr double kMoneyLimit = 9.2e14;  // beyond it money saturates: left to the server
  switch (v.type()) {
    case db::ValueType::Float:
      if (std::isfinite(v.AsFloat()) && std::fabs(v.AsFloat()) < kMoneyLimit)
        return {true, db::Value(v.AsCurrency()), {}};
      break;
    case db::ValueType::Text:
      if (auto c = db::Currency::parseStored(Trim(v.text()))) return {true, db::Value(*c), {}};
      break;
    default:
      break;
  }
  // What money cannot carry arrives here: an amount at or above the limit, or a text parseStored
  // does not read. It then goes as a floating number or is refused.
  return ToReal(v);
}

}  // namespace

TargetColumn DescribeColumn(const db::ColumnInfo& info, bool postgres) {
  TargetColumn c;
  c.name = info.name;
  c.family = db::typeFamily(info.declaredType);
  c.notNull = !info.nullable;
  // A column that numbers itself counts as having a default, so CopyTables leaves out a null for
  // it when it is NOT NULL.
  c.hasDefault = !info.defaultExpr.empty() || info.autoIncrement;
  if (c.family == db::TypeFamily::Numeric) {
    // "NUMERIC(19, 4)" gives 4, while "NUMERIC(10)" has no comma and keeps -1. The reads through b
    // and r.ptr may reach the end of the string, where std::string holds a NUL that stops them.
    const size_t comma = info.declaredType.find(',');
    if (comma != std::string::npos) {
      int n = 0;
      const char* b = info.declaredType.data() + comma + 1;
      while (*b == ' ') ++b;
      const auto r = std::from_chars(b, info.declaredType.data() + info.declaredType.size(), n);
      if (r.ec == std::errc() && *r.ptr == ')') c.scale = n;
    }
  }
  c.textHoldsNul = !postgres;
  if (postgres && c.family == db::TypeFamily::Text) {
    // "VARCHAR(50)" gives 50; a type without a readable positive length stays at 0, which means no
    // limit.
    const size_t open = info.declaredType.find('(');
    if (open != std::string::npos) {
      int n = 0;
      const char* b = info.declaredType.data() + open + 1;
      const auto r = std::from_chars(b, info.declaredType.data() + info.declaredType.size(), n);
      if (r.ec == std::errc() && n > 0) c.maxChars = n;
    }
  }
  return c;
}

Converted ConvertForColumn(const db::Value& v, const TargetColumn& column) {
  // Null is never refused here; whether it gives way to the column's default is decided in
  // CopyTables.
  if (v.isNull()) return {true, v, {}};
  switch (column.family) {
    case db::TypeFamily::Integer:
    case db::TypeFamily::Boolean:
      return ToInteger(v);
    case db::TypeFamily::Float:
      return ToReal(v);
    case db::TypeFamily::Numeric:
      // Money keeps four decimals, so a scale of 6 would lose its last two that way and goes
      // through ToReal.
      return column.scale >= 0 && column.scale <= 4 ? ToFixedPoint(v) : ToReal(v);
    case db::TypeFamily::Text: {
      if (v.type() == db::ValueType::Blob) return Refused("binary data in a text column");
      std::string s = v.isText() ? v.text() : v.AsString();
      // Sent on, the text would silently end at its first NUL: refused whole and logged.
      if (!column.textHoldsNul && s.find('\0') != std::string::npos) return Refused("a NUL character in a text");
      if (column.maxChars > 0 && CodePoints(s) > static_cast<size_t>(column.maxChars))
        return Refused("longer than " + std::to_string(column.maxChars) + " characters");
      return {true, db::Value(std::move(s)), {}};
    }
    case db::TypeFamily::Blob:
      if (v.type() == db::ValueType::Blob) return {true, v, {}};
      if (v.isText()) {
        const std::string& s = v.text();
        // The text's bytes are taken as they are, with no decoding.
        return {true, db::Value(db::Blob(s.begin(), s.end())), {}};
      }
      return Refused("a number in a binary column");
    default:
      if (v.type() == db::ValueType::Blob) return Refused("binary data in a column of another type");
      // For the remaining families the value travels as text, and the database judges whether it
      // suits the column.
      return {true, v.isText() ? v : db::Value(v.AsString()), {}};
  }
}

}  // namespace migration
