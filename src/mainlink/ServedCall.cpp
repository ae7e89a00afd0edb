/*
 * Reads the JSON parameters of one call as typed values and encodes amounts and bytes for the
 * reply. Each typed getter fetches its value through at(), checks the JSON type and leaves through
 * wrongParam when it does not fit, so a served method never goes on with a substituted default.
 */
#include "mainlink/ServedCall.h"

#include <limits>

#include "foundation/session/ServerDialogs.h"

namespace {
// The number in the message is the zero-based ordinal the getter was given. Being noreturn, it
// lets getters use the value right after the check.
[[noreturn]] void wrongParam(std::size_t i, const char* type) {
  throw EServedRefusal{400, "المعامل " + std::to_string(i) + " غير صحيح.",
                       "Parameter " + std::to_string(i) + " is not " + type + "."};
}
}  // namespace

// An ordinal past the end reads as null, so IsNull is true for it and the typed getters refuse it.
// The null is static because a reference to it is returned.
const nlohmann::json& TServedCall::at(std::size_t i) const {
  static const nlohmann::json null;
  return i < params_.size() ? params_[i] : null;
}

bool TServedCall::IsNull(std::size_t i) const { return at(i).is_null(); }

std::string TServedCall::String(std::size_t i) const {
  const auto& v = at(i);
  if (!v.is_string()) wrongParam(i, "a text");
  return v.get<std::string>();
}

std::int32_t TServedCall::Integer(std::size_t i) const {
  const auto& v = at(i);
  if (!v.is_number_integer()) wrongParam(i, "a whole number");
  // Read as 64 bits so the range test sees the value before it is narrowed: 2147483648 is refused
  // instead of wrapping to a negative number.
  const auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    wrongParam(i, "a 32-bit whole number");
  return static_cast<std::int32_t>(n);
}

std::int16_t TServedCall::SmallInt(std::size_t i) const {
  // Integer has already refused other types and wider numbers; 40000 passes there and is refused
  // here.
  const std::int32_t n = Integer(i);
  if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
    wrongParam(i, "a 16-bit whole number");
  return static_cast<std::int16_t>(n);
}

bool TServedCall::Boolean(std::size_t i) const {
  const auto& v = at(i);
  if (!v.is_boolean()) wrongParam(i, "true or false");
  return v.get<bool>();
}

Currency TServedCall::Money(std::size_t i) const {
  const auto& v = at(i);
  // Only text is parsed as an amount; a JSON number ends in the same refusal as text that cannot
  // be parsed.
  auto c = v.is_string() ? Currency::parseStored(v.get<std::string>()) : std::nullopt;
  if (!c) wrongParam(i, "an amount");
  return *c;
}

double TServedCall::DateTime(std::size_t i) const {
  const auto& v = at(i);
  if (!v.is_number()) wrongParam(i, "a date and time");
  return v.get<double>();
}

std::string TServedCall::Stream(std::size_t i) const {
  const auto& v = at(i);
  // The order matters: indexing a const JSON object by a key it lacks is undefined, so contains
  // has to come before the lookup.
  if (!v.is_object() || !v.contains("base64") || !v["base64"].is_string()) wrongParam(i, "a file");
  try {
    return Base64Decode(v["base64"].get<std::string>());
  } catch (const std::exception&) {
    // Undecodable text becomes a refusal like any other wrong parameter instead of letting the
    // decoder's exception escape.
    wrongParam(i, "a file");
  }
}

nlohmann::json TServedCall::MoneyValue(Currency c) { return c.toFixed(4); }

nlohmann::json TServedCall::StreamValue(const std::string& bytes) { return {{"base64", Base64Encode(bytes)}}; }
