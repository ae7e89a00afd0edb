#pragma once
// Internal: what the session remembers of a component's properties, worked out straight from
// writeProps without building them as JSON: a hash of each top-level property's name and one
// of its value, sorted by name. Include only from .cpp files.
//
// Scalars are hashed from a tagged byte form; a nested array or object is built as JSON and
// hashed from its text, so that its members compare the way the JSON sent for it reads
// (sorted, a repeated key keeping its last value). A repeated top-level key keeps its last
// value too, as it does in the JSON built for the reply.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/detail/Json.h"

namespace ui::detail {

using PropHash = std::pair<std::uint64_t, std::uint64_t>;  // (name hash, value hash)

inline std::uint64_t propKeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

// The value hash of a string property, as PropHashWriter computes it.
inline std::uint64_t propTextHash(std::string_view text) {
  std::string b;
  b.reserve(text.size() + 1);
  b.push_back('s');
  b.append(text);
  return std::hash<std::string>{}(b);
}

class PropHashWriter : public Writer {
 public:
  void key(std::string_view k) override {
    if (nested_) {
      nestedWriter_->key(k);
      return;
    }
    key_.assign(k);
    hasKey_ = true;
  }
  void value(std::string_view v) override {
    if (nested_) return nestedWriter_->value(v);
    buf_.assign(1, 's');
    buf_.append(v);
    put();
  }
  void value(std::int64_t v) override {
    if (nested_) return nestedWriter_->value(v);
    buf_.assign(1, 'i');
    buf_.append(reinterpret_cast<const char*>(&v), sizeof v);
    put();
  }
  void value(bool v) override {
    if (nested_) return nestedWriter_->value(v);
    buf_.assign(1, v ? 'T' : 'F');
    put();
  }
  void null() override {
    if (nested_) return nestedWriter_->null();
    buf_.assign(1, 'n');
    put();
  }
  void beginObject() override { begin(json::object()); }
  void beginArray() override { begin(json::array()); }
  void endObject() override { end(); }
  void endArray() override { end(); }
  using Writer::value;

  // Forgets what a writeProps that threw left half written.
  void reset() {
    out_.clear();
    hasKey_ = false;
    depth_ = 0;
    nestedWriter_.reset();
    nested_.reset();
  }

  // The hashes written, sorted by name, one per name (its last value).
  std::vector<PropHash> take() {
    std::stable_sort(out_.begin(), out_.end(), [](const PropHash& a, const PropHash& b) { return a.first < b.first; });
    std::vector<PropHash> unique;
    unique.reserve(out_.size());
    for (const PropHash& h : out_) {
      if (!unique.empty() && unique.back().first == h.first)
        unique.back() = h;
      else
        unique.push_back(h);
    }
    out_.clear();
    return unique;
  }

 private:
  void begin(json root) {
    if (depth_++ > 0) {
      if (root.is_object())
        nestedWriter_->beginObject();
      else
        nestedWriter_->beginArray();
      return;
    }
    nested_.emplace(std::move(root));
    nestedWriter_.emplace(*nested_);
  }
  void end() {
    if (depth_ == 0) return;
    if (--depth_ > 0) {
      // JsonWriter closes objects and arrays alike.
      nestedWriter_->endObject();
      return;
    }
    nestedWriter_.reset();
    buf_.assign(1, 'j');
    buf_.append(nested_->dump(-1, ' ', false, json::error_handler_t::replace));
    nested_.reset();
    put();
  }
  void put() {
    const std::uint64_t k = hasKey_ ? propKeyHash(key_) : propKeyHash("?");
    hasKey_ = false;
    out_.emplace_back(k, std::hash<std::string>{}(buf_));
  }

  std::vector<PropHash> out_;
  std::string key_;
  bool hasKey_ = false;
  std::string buf_;
  int depth_ = 0;
  std::optional<json> nested_;
  std::optional<JsonWriter> nestedWriter_;
};

}  // namespace ui::detail
