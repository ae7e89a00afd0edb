/*
 * Converts values to the type a column holds and serves a column's reads and writes on the current
 * record. A Field keeps no value of its own: getters ask the Dataset for this field's value and
 * convert it on the way out, while setters wrap the argument in a Value and hand it back to the
 * Dataset. Text for integer and float columns goes through parsers that refuse leftover
 * characters. Hooks, when set, replace the default display and entry of text.
 */
#include "platform/db/Field.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

namespace db {

namespace {

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The integer parse comes first so that large keys keep all their digits, where a double would
// round above 2^53. It must consume the whole text: "12.0" stops at the point, is read again as a
// double and gives 12. On false, out may still hold a partial result ("12.5" leaves 12), so
// callers must not use it.
bool parseInteger(const std::string& t, int64_t& out) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  if (r.ec == std::errc() && r.ptr == e) return true;
  // "12.0" and similar: accept a decimal that is a whole number.
  double d = 0;
  auto r2 = std::from_chars(t.data(), e, d);
  if (r2.ec != std::errc() || r2.ptr != e || !std::isfinite(d) || d != std::floor(d)) return false;
  // Casting a double outside the int64 range is undefined, so the bound sits just under the
  // largest int64, about 9.223e18.
  if (std::fabs(d) > 9.2e18) return false;
  out = static_cast<int64_t>(d);
  return true;
}

bool parseFloat(const std::string& t, double& out) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, out);
  // from_chars also reads "inf" and "nan"; the finite test refuses them, and the pointer test
  // refuses "1.5x".
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

}  // namespace

bool MoneyOutOfRange(const Value& v) {
  constexpr double kLimit = 1e12;  // Currency::kLimitRaw in whole units, rounded up
  switch (v.type()) {
    case ValueType::Integer: {
      const int64_t i = v.AsInteger();
      return i >= 1'000'000'000'000LL || i <= -1'000'000'000'000LL;
    }
    // Negated so that NaN, which fails the comparison, counts as out of range.
    case ValueType::Float: return !(std::fabs(v.AsFloat()) < kLimit);
    case ValueType::Currency: return !v.AsCurrency().inRange();
    case ValueType::Text: {
      const std::string s = trimmed(v.text());
      // Only text refused as an amount is measured as a double. "abc" fails that parse too and
      // gives false: it is malformed, not too large.
      if (s.empty() || Currency::parse(s)) return false;
      double d = 0;
      return parseFloat(s, d) && !(std::fabs(d) < kLimit);
    }
    default: return false;
  }
}

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Integer: return "Integer";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::Text: return "Text";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Blob: return "Blob";
    case FieldType::Unknown: break;
  }
  return "Unknown";
}

FieldType FieldTypeFromDeclared(const std::string& declared) {
  if (trimmed(declared).empty()) return FieldType::Unknown;
  switch (typeFamily(declared)) {
    case TypeFamily::Integer: return FieldType::Integer;
    case TypeFamily::Float: return FieldType::Float;
    case TypeFamily::Numeric: return FieldType::Currency;
    case TypeFamily::Text: return FieldType::Text;
    case TypeFamily::Blob: return FieldType::Blob;
    case TypeFamily::Boolean: return FieldType::Boolean;
    case TypeFamily::DateTime: return FieldType::Text;
    case TypeFamily::Other: break;
  }
  return FieldType::Unknown;
}

bool ConvertToFieldType(FieldType t, const Value& v, Value& out) {
  if (v.isNull()) {
    out = Value();
    return true;
  }
  // Text, Unknown and Blob targets skip this branch, so for them blank text is not turned into
  // Null and surrounding spaces survive.
  if (t != FieldType::Text && t != FieldType::Unknown && t != FieldType::Blob && v.isText()) {
    std::string s = trimmed(v.text());
    if (s.empty()) {
      out = Value();
      return true;
    }
    switch (t) {
      case FieldType::Integer: {
        int64_t i = 0;
        if (!parseInteger(s, i)) return false;
        out = Value(static_cast<long long>(i));
        return true;
      }
      case FieldType::Float: {
        double d = 0;
        if (!parseFloat(s, d)) return false;
        out = Value(d);
        return true;
      }
      case FieldType::Currency: {
        auto c = Currency::parse(s);
        if (!c) return false;
        out = Value(*c);
        return true;
      }
      case FieldType::Boolean: {
        // "-1" is accepted beside "1" because old rows may hold it as a flag. Other numbers in
        // text form, such as "2", are refused.
        std::string l = AsciiLower(s);
        if (l == "true" || l == "yes" || l == "1" || l == "-1") out = Value(true);
        else if (l == "false" || l == "no" || l == "0") out = Value(false);
        else return false;
        return true;
      }
      default: break;
    }
  }
  switch (t) {
    case FieldType::Integer:
      if (v.type() == ValueType::Blob) return false;
      out = Value(static_cast<long long>(v.AsInteger()));
      return true;
    case FieldType::Float:
      if (v.type() == ValueType::Blob) return false;
      out = Value(v.AsFloat());
      return true;
    case FieldType::Currency:
      if (v.type() == ValueType::Blob) return false;
      out = Value(v.AsCurrency());
      return true;
    case FieldType::Boolean:
      if (v.type() == ValueType::Blob) return false;
      out = Value(v.AsBoolean());
      return true;
    case FieldType::Text:
      out = v.isText() ? v : Value(v.AsString());
      return true;
    case FieldType::Blob:
      if (v.isText()) out = Value(Blob(v.text().begin(), v.text().end()));
      else if (v.type() == ValueType::Blob) out = v;
      else return false;
      return true;
    case FieldType::Unknown:
      out = v;
      return true;
  }
  return false;
}

Field::Field(Dataset* ds, std::string name, FieldType type, FieldKind kind, int size)
    : dataset_(ds), name_(std::move(name)), type_(type), kind_(kind), size_(size) {}

bool Field::IsNull() const { return dataset_->fieldValue(*this).isNull(); }
Value Field::AsValue() const { return dataset_->fieldValue(*this); }

std::string Field::AsString() const {
  const Value& v = dataset_->fieldValue(*this);
  if (type_ == FieldType::Boolean && !v.isNull()) return v.AsBoolean() ? "True" : "False";
  return v.AsString();
}

int64_t Field::AsInteger() const { return dataset_->fieldValue(*this).AsInteger(); }
double Field::AsFloat() const { return dataset_->fieldValue(*this).AsFloat(); }
Currency Field::AsCurrency() const { return dataset_->fieldValue(*this).AsCurrency(); }
bool Field::AsBoolean() const { return dataset_->fieldValue(*this).AsBoolean(); }
Value Field::OldValue() const { return dataset_->fieldOldValue(*this); }

// A float read from the database carries binary noise (a sum of 1.11 and 4.44 reads back
// as 5.550000000000001). Amounts and quantities are kept to four decimals, so what a user
// sees is the value at six decimals, written in its shortest form: the noise never shows
// and nothing the user stored is hidden.
std::string Field::DisplayText() const {
  // The hook replaces all the formatting below. It must not call DisplayText on the same field,
  // which would call the hook again without end; AsString gives the plain reading.
  if (OnGetText) return OnGetText(*this);
  const Value v = dataset_->fieldValue(*this);
  if (v.type() == ValueType::Float) {
    const double d = v.AsFloat();
    if (std::isfinite(d) && std::fabs(d) < 1e12) {
      // 5.550000000000001 times 1e6 rounds to 5550000, and dividing gives the double nearest 5.55,
      // which to_chars writes as "5.55".
      double shown = std::round(d * 1e6) / 1e6;
      // -0.0000001 rounds to negative zero, which compares equal to 0 and is replaced by the
      // positive one.
      if (shown == 0) shown = 0;  // no "-0"
      // Ample for the shortest form of a number under 1e12 rounded to six decimals, so the error
      // code of to_chars is not tested.
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, shown);
      return std::string(buf, r.ptr);
    }
  }
  return v.AsString();
}

void Field::setValue(const Value& v) { dataset_->setFieldValue(*this, v); }
void Field::setAsString(const std::string& s) { dataset_->setFieldValue(*this, Value(s)); }
void Field::setAsInteger(int64_t v) { dataset_->setFieldValue(*this, Value(static_cast<long long>(v))); }
void Field::setAsFloat(double v) { dataset_->setFieldValue(*this, Value(v)); }
void Field::setAsCurrency(Currency v) { dataset_->setFieldValue(*this, Value(v)); }
void Field::setAsBoolean(bool v) { dataset_->setFieldValue(*this, Value(v)); }
void Field::Clear() { dataset_->setFieldValue(*this, Value()); }

void Field::setText(const std::string& s) {
  // A hook takes over entirely: this method stores nothing itself then, so the hook has to call a
  // setter such as setAsString. Calling setText from it would come straight back here.
  if (OnSetText) OnSetText(*this, s);
  else setAsString(s);
}

}  // namespace db
