#pragma once
// One database value: null, integer, floating, money, UTF-8 text or bytes.
// The As* conversions never throw: null reads as "", 0, 0.0, false; text that is not a
// number reads as 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/db/Money.h"

namespace db {

enum class ValueType { Null, Integer, Float, Currency, Text, Blob };

using Blob = std::vector<uint8_t>;

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(int64_t(b ? 1 : 0)) {}  // flags are integers 0/1
  Value(int i) : v_(int64_t(i)) {}
  Value(unsigned i) : v_(int64_t(i)) {}
  Value(long i) : v_(int64_t(i)) {}
  Value(long long i) : v_(int64_t(i)) {}
  Value(double d) : v_(d) {}
  Value(db::Currency c) : v_(c) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(Blob b) : v_(std::move(b)) {}

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isNull() const { return type() == ValueType::Null; }
  bool isNumber() const;  // Integer, Float or Currency
  bool isText() const { return type() == ValueType::Text; }

  // Integer "12", floating shortest round-trip with "." ("0.1", "1e+20"), money "12.5",
  // text as is, bytes as they are, null "".
  std::string AsString() const;
  // Floating and money round half to even; text is parsed (an integer, or a decimal number
  // that is then rounded); anything else 0.
  int64_t AsInteger() const;
  double AsFloat() const;
  // Floating rounds half away from zero to 4 decimals; text is parsed; else 0.
  db::Currency AsCurrency() const;
  // Numbers: non-zero. Text: "true"/"yes" (any case) or a non-zero number. Null: false.
  bool AsBoolean() const;
  const Blob& AsBlob() const;  // empty for anything but a blob

  // Raw access when the type is known.
  const std::string& text() const;  // empty string unless Text

  // Null equals null; numbers compare by value across Integer/Float/Currency;
  // text compares bytewise; a number never equals a text.
  bool operator==(const Value& o) const;

 private:
  std::variant<std::monostate, int64_t, double, db::Currency, std::string, Blob> v_;
};

using Params = std::vector<Value>;

}  // namespace db
