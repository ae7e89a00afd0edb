/*
 * Builds JSON from Writer calls and reads named arguments back out of a JSON object. Every value
 * written, scalar or nested, goes through put, which places it in the innermost open container.
 * The reading side keeps only a reference to the caller's JSON, which must outlive it, and
 * converts between types where it can.
 */
#pragma once
// Internal: the JSON library behind Writer and Args. Include only from .cpp files.
#include <nlohmann/json.hpp>

#include <cstdint>

#include "platform/ui/Writer.h"

namespace ui::detail {

using json = nlohmann::json;

class JsonWriter : public Writer {
 public:
  explicit JsonWriter(json& root) { stack_.push_back(&root); }
  void key(std::string_view k) override {
    key_.assign(k);
    hasKey_ = true;
  }
  void value(std::string_view v) override { put(json(std::string(v))); }
  void value(std::int64_t v) override { put(json(v)); }
  void value(bool v) override { put(json(v)); }
  void null() override { put(json(nullptr)); }
  void beginObject() override { stack_.push_back(&put(json::object())); }
  void endObject() override { stack_.pop_back(); }
  void beginArray() override { stack_.push_back(&put(json::array())); }
  void endArray() override { stack_.pop_back(); }
  using Writer::value;

 private:
  json& put(json v) {
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return top.back();
    }
    if (!top.is_object()) top = json::object();
    // A name serves one value: after key("a"), a second value written without a key goes under
    // "?".
    json& slot = hasKey_ ? top[key_] : top["?"];
    hasKey_ = false;
    slot = std::move(v);
    return slot;
  }
  // The root first, the innermost open container last. Only the last one is written to, so a
  // parent array cannot reallocate while a pointer to its open child is held. Each end must match
  // a begin, or the root itself is popped.
  std::vector<json*> stack_;
  std::string key_;
  bool hasKey_ = false;
};

class JsonArgs : public Args {
 public:
  explicit JsonArgs(const json& j) : j_(j) {}
  bool has(std::string_view k) const override {
    // A null argument counts as absent. On a const json, operator[] with a missing name is
    // undefined, so the readers below call has first.
    return j_.is_object() && j_.contains(std::string(k)) && !j_[std::string(k)].is_null();
  }
  std::string str(std::string_view k) const override {
    if (!has(k)) return {};
    const json& v = j_[std::string(k)];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return v.dump();
  }
  std::int64_t num(std::string_view k, std::int64_t fallback) const override {
    if (!has(k)) return fallback;
    const json& v = j_[std::string(k)];
    // A number beyond the 64-bit range (1e300, 2^64-1) has no integer value: it counts as
    // absent rather than wrapping around or overflowing the conversion.
    if (v.is_number_unsigned())
      return v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX) ? fallback
                                                                            : v.get<std::int64_t>();
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // Truncates toward zero, so 2.9 gives 2. The bounds lie just inside the 64-bit range, where
      // the cast is defined; NaN fails both comparisons.
      return d >= -9.2e18 && d <= 9.2e18 ? static_cast<std::int64_t>(d) : fallback;
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      try {
        std::size_t used = 0;
        long long n = std::stoll(s, &used);
        // The whole text must be the number: "12abc" stops at 2 of 5 characters and yields the
        // fallback, as does text that makes stoll throw.
        if (used == s.size()) return n;
      } catch (...) {
      }
    }
    return fallback;
  }
  bool flag(std::string_view k) const override {
    if (!has(k)) return false;
    const json& v = j_[std::string(k)];
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "1";
    return false;
  }

 private:
  const json& j_;
};

}  // namespace ui::detail
