#pragma once
// Internal: what the session remembers of a component's properties, worked out straight from
// writeProps without building them as JSON. Include only from .cpp files.
//
// Two views of the same writeProps call:
// - WritePropsHash: one hash of everything written, in the order written. Equal hashes mean
//   equal JSON, so a component whose hash did not move since the last reply is passed over
//   at the price of one writeProps call and no allocation. The converse does not hold (the
//   same members written in another order, or a repeated key's overwritten value), so a
//   differing hash only says: look closer.
// - PropHashWriter: a hash of each top-level property's name and one of its value, sorted
//   by name, which tells which members changed. A value's hash follows the JSON that is sent
//   for it: a nested object hashes its members sorted by name, a repeated name keeping its
//   last value, so the order the members were written in does not count, as it does not in
//   the JSON. A repeated top-level name keeps its last value too.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/detail/Json.h"

namespace ui::detail {

// A 64-bit hash fed eight bytes at a time: each word goes through a 64x64->128-bit multiply
// whose halves are folded together. Nothing is copied or allocated.
class StreamHash {
 public:
  void word(std::uint64_t w) { h_ = mix(h_ ^ w ^ kIn); }
  // A tag and a length in one word, then the bytes eight at a time; the last 1 to 7 bytes
  // are read into one word in a way that, for a given length, loses none of them.
  void text(char tag, std::string_view v) {
    const char* p = v.data();
    std::size_t n = v.size();
    word(static_cast<unsigned char>(tag) | (static_cast<std::uint64_t>(n) << 8));
    for (; n >= 8; n -= 8, p += 8) word(load8(p));
    if (n >= 4) {
      word((load4(p) << 32) | load4(p + n - 4));
    } else if (n > 0) {
      const auto b = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
      word((b(0) << 16) | (b(n >> 1) << 8) | b(n - 1));
    }
  }
  std::uint64_t finish() const { return mix(h_ ^ kFinal); }
  void reset() { h_ = kStart; }

 private:
  static constexpr std::uint64_t kStart = 0x243f6a8885a308d3ull, kIn = 0xa0761d6478bd642full,
                                 kMul = 0xe7037ed1a0b428dbull, kFinal = 0x8ebc6af09c88c6e3ull;
  __extension__ using U128 = unsigned __int128;
  static std::uint64_t mix(std::uint64_t x) {
    const U128 r = static_cast<U128>(x) * kMul;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  }
  static std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }
  std::uint64_t h_ = kStart;
};

using PropHash = std::pair<std::uint64_t, std::uint64_t>;  // (name hash, value hash)

inline std::uint64_t propKeyHash(std::string_view key) {
  StreamHash h;
  h.text('k', key);
  return h.finish();
}

// The value hash of a string property, as PropHashWriter computes it.
inline std::uint64_t propTextHash(std::string_view text) {
  StreamHash h;
  h.text('s', text);
  return h.finish();
}

// Feeds the members of Writer::commonProps into h (defined beside them, in Component.cpp).
void hashCommonProps(const Component& c, StreamHash& h);

// Hashes the calls of a writeProps as a stream of tagged, length-prefixed tokens, so that two
// call sequences hash alike only when they are the same sequence (barring a 64-bit
// collision). The common members of a component are one token: a tag, then their values in
// their fixed order.
class WritePropsHash : public Writer {
 public:
  void commonProps(const Component& c) override {
    h_.word('C');
    hashCommonProps(c, h_);
  }
  void key(std::string_view k) override { h_.text('k', k); }
  void value(std::string_view v) override { h_.text('s', v); }
  void value(std::int64_t v) override {
    h_.word('i');
    h_.word(static_cast<std::uint64_t>(v));
  }
  void value(bool v) override { h_.word(v ? 'T' : 'F'); }
  void null() override { h_.word('n'); }
  void beginObject() override { h_.word('{'); }
  void endObject() override { h_.word('}'); }
  void beginArray() override { h_.word('['); }
  void endArray() override { h_.word(']'); }
  using Writer::value;

  // The hash of what was written since the last take (or reset), and a fresh start.
  std::uint64_t take() {
    const std::uint64_t h = h_.finish();
    h_.reset();
    return h;
  }
  void reset() { h_.reset(); }

 private:
  StreamHash h_;
};

class PropHashWriter : public Writer {
 public:
  void key(std::string_view k) override {
    Member& m = depth_ == 0 ? top_ : frames_[depth_ - 1].next;
    m.key = propKeyHash(k);
    m.named = true;
  }
  void value(std::string_view v) override { put(propTextHash(v)); }
  void value(std::int64_t v) override {
    StreamHash h;
    h.word('i');
    h.word(static_cast<std::uint64_t>(v));
    put(h.finish());
  }
  void value(bool v) override { put(scalar(v ? 'T' : 'F')); }
  void null() override { put(scalar('n')); }
  void beginObject() override { open(true); }
  void beginArray() override { open(false); }
  // JsonWriter closes objects and arrays alike.
  void endObject() override { close(); }
  void endArray() override { close(); }
  using Writer::value;

  // Forgets what a writeProps that threw left half written.
  void reset() {
    out_.clear();
    top_ = Member{};
    depth_ = 0;
  }

  // The hashes written, sorted by name, one per name (its last value).
  std::vector<PropHash> take() {
    // A nested value left open is in the JSON as far as it was written.
    while (depth_ > 0) close();
    sortUnique(out_);
    std::vector<PropHash> unique(out_.begin(), out_.end());
    reset();
    return unique;
  }

 private:
  // The name the next member is written under; JsonWriter names a member written without
  // one "?".
  struct Member {
    std::uint64_t key = 0;
    bool named = false;
    std::uint64_t take() {
      const std::uint64_t k = named ? key : propKeyHash("?");
      named = false;
      return k;
    }
  };
  // An open nested object (its members) or array (a running hash of its items).
  struct Frame {
    bool object = false;
    std::vector<PropHash> members;
    StreamHash items;
    std::uint64_t count = 0;
    Member next;
  };

  static std::uint64_t scalar(char tag) {
    StreamHash h;
    h.word(static_cast<unsigned char>(tag));
    return h.finish();
  }
  // Sorted by name, one per name: the last one written, as in the JSON. An insertion sort:
  // stable, no scratch memory, and a component writes a few dozen members at most.
  static void sortUnique(std::vector<PropHash>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const PropHash h = v[i];
      std::size_t j = i;
      for (; j > 0 && v[j - 1].first > h.first; --j) v[j] = v[j - 1];
      v[j] = h;
    }
    std::size_t n = 0;
    for (const PropHash& h : v) {
      if (n > 0 && v[n - 1].first == h.first)
        v[n - 1] = h;
      else
        v[n++] = h;
    }
    v.resize(n);
  }
  void put(std::uint64_t valueHash) {
    if (depth_ == 0) {
      out_.emplace_back(top_.take(), valueHash);
      return;
    }
    Frame& f = frames_[depth_ - 1];
    if (f.object) {
      f.members.emplace_back(f.next.take(), valueHash);
    } else {
      f.items.word(valueHash);
      ++f.count;
    }
  }
  void open(bool object) {
    // Frames are kept, with their members' room, from one component to the next.
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.object = object;
    f.members.clear();
    f.items.reset();
    f.count = 0;
    f.next = Member{};
  }
  void close() {
    if (depth_ == 0) return;
    Frame& f = frames_[depth_ - 1];
    StreamHash h;
    if (f.object) {
      sortUnique(f.members);
      h.word('{');
      for (const PropHash& m : f.members) {
        h.word(m.first);
        h.word(m.second);
      }
      h.word(f.members.size());
    } else {
      h.word('[');
      h.word(f.items.finish());
      h.word(f.count);
    }
    --depth_;
    put(h.finish());
  }

  std::vector<PropHash> out_;
  Member top_;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
};

// Writes into a JSON object only the top-level members whose name hash is among `keys`
// (sorted): the members of a reply's "set" op, without building the others.
class ChangedPropsWriter : public Writer {
 public:
  ChangedPropsWriter(json& out, const std::vector<std::uint64_t>& keys) : out_(out), keys_(keys) {}
  void key(std::string_view k) override {
    if (skipping_) return;
    if (depth_ == 0) {
      keep_ = wanted(k);
      hasKey_ = true;
    }
    if (keep_) out_.key(k);
  }
  void value(std::string_view v) override {
    if (kept()) out_.value(v);
  }
  void value(std::int64_t v) override {
    if (kept()) out_.value(v);
  }
  void value(bool v) override {
    if (kept()) out_.value(v);
  }
  void null() override {
    if (kept()) out_.null();
  }
  void beginObject() override {
    if (open()) out_.beginObject();
  }
  void beginArray() override {
    if (open()) out_.beginArray();
  }
  void endObject() override {
    if (close()) out_.endObject();
  }
  void endArray() override {
    if (close()) out_.endArray();
  }
  using Writer::value;

 private:
  bool wanted(std::string_view k) const { return std::binary_search(keys_.begin(), keys_.end(), propKeyHash(k)); }
  // Whether a value at the current place goes out. A member written without a name is
  // named "?", as JsonWriter names it.
  bool kept() {
    if (skipping_) return false;
    if (depth_ == 0) {
      if (!hasKey_) keep_ = wanted("?");
      hasKey_ = false;
    }
    return keep_;
  }
  bool open() {
    const bool k = kept();
    if (!k) skipping_ = true;
    ++depth_;
    if (!k) ++skipDepth_;
    return k;
  }
  bool close() {
    if (depth_ > 0) --depth_;
    if (skipDepth_ > 0) {
      if (--skipDepth_ == 0) skipping_ = false;
      return false;
    }
    return keep_;
  }

  JsonWriter out_;
  const std::vector<std::uint64_t>& keys_;
  int depth_ = 0, skipDepth_ = 0;
  bool keep_ = false, skipping_ = false, hasKey_ = false;
};

}  // namespace ui::detail
