#pragma once
// A streaming writer of JSON values, so controls can describe themselves without their
// headers knowing the JSON library. Calls nest like the JSON text: beginObject, then for
// each member key(...) followed by one value; beginArray, then values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Component;

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void key(std::string_view k) = 0;
  virtual void value(std::string_view v) = 0;
  virtual void value(std::int64_t v) = 0;
  virtual void value(bool v) = 0;
  virtual void null() = 0;
  virtual void beginObject() = 0;
  virtual void endObject() = 0;
  virtual void beginArray() = 0;
  virtual void endArray() = 0;

  void value(const char* v) { value(std::string_view(v)); }
  void value(const std::string& v) { value(std::string_view(v)); }
  void value(int v) { value(static_cast<std::int64_t>(v)); }

  // Members of the current object.
  void prop(std::string_view k, std::string_view v) { key(k); value(v); }
  void prop(std::string_view k, const char* v) { key(k); value(std::string_view(v)); }
  void prop(std::string_view k, const std::string& v) { key(k); value(std::string_view(v)); }
  void prop(std::string_view k, std::int64_t v) { key(k); value(v); }
  void prop(std::string_view k, int v) { key(k); value(static_cast<std::int64_t>(v)); }
  void prop(std::string_view k, bool v) { key(k); value(v); }
  void prop(std::string_view k, const std::vector<std::string>& list) {
    key(k);
    beginArray();
    for (const auto& s : list) value(std::string_view(s));
    endArray();
  }

  // The members every component writes first (caption, hint, font, layout ...), as
  // Component::writeProps writes them. A writer that only compares what is written may
  // read them in one go instead.
  virtual void commonProps(const Component& c);
};

// Read access to the arguments of a client event ("args" of an "ev" message).
class Args {
 public:
  virtual ~Args() = default;
  virtual bool has(std::string_view k) const = 0;
  // Text of a member: strings as they are, numbers in decimal, booleans "true"/"false".
  virtual std::string str(std::string_view k) const = 0;
  // Number of a member: numbers, numeric strings, booleans as 1/0; fallback otherwise.
  virtual std::int64_t num(std::string_view k, std::int64_t fallback = 0) const = 0;
  virtual bool flag(std::string_view k) const = 0;
};

}  // namespace ui
