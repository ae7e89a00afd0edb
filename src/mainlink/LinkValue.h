#pragma once
// The values a main-stock call carries, by the types of the server methods: texts, 32- and
// 16-bit integers, Booleans, money (Currency), date-times (days since 30 December 1899 with
// the time as the fraction), file contents (streams), and objects in their JSON form.
// Callback parameters stay on the branch: they are never sent.
#include <cstdint>
#include <string>

#include "platform/db/Money.h"

using TDateTime = double;

// The bytes of a file sent to or received from the main stock.
struct TLinkStream {
  std::string Data;
};

// An object (a field, a record) in its JSON form; a null pointer is sent as null.
struct TLinkObject {
  std::string Json;
};

// A progress callback of a long server method. The main stock cannot call back over the
// link, so the branch keeps it and nothing of it is sent.
// A reason the main stock gives with an answer, in both languages.
struct TLinkMessage {
  std::string Arabic, English;
  bool Empty() const { return Arabic.empty() && English.empty(); }
};

class TDBXCallback {
 public:
  virtual ~TDBXCallback() = default;
};

enum class TLinkType { String, Integer, SmallInt, Boolean, Currency, DateTime, Stream, Callback, Object };
enum class TLinkDirection {
  In,      // sent only
  Var,     // sent, and read back changed
  Out,     // read back only
  Result,  // the method's result, at the ordinal after its parameters
};

// One parameter slot of a call, by ordinal.
struct TLinkParam {
  TLinkType Type = TLinkType::String;
  TLinkDirection Direction = TLinkDirection::In;
  bool Null = true;
  std::string Text;       // String; Stream bytes; Object JSON
  std::int64_t Int = 0;   // Integer, SmallInt, Boolean (0/1); Currency as its raw count
  double Float = 0;       // DateTime

  void SetString(std::string v) { Null = false; Text = std::move(v); }
  void SetInt32(std::int32_t v) { Null = false; Int = v; }
  void SetInt16(std::int16_t v) { Null = false; Int = v; }
  void SetBoolean(bool v) { Null = false; Int = v ? 1 : 0; }
  void SetCurrency(Currency v) { Null = false; Int = v.raw(); }
  void SetDateTime(TDateTime v) { Null = false; Float = v; }
  void SetStream(std::string bytes) { Null = false; Text = std::move(bytes); }
  void SetObject(const TLinkObject* v) {
    Null = v == nullptr;
    Text = v ? v->Json : std::string();
  }
  void SetNull() { Null = true; Text.clear(); Int = 0; Float = 0; }

  const std::string& GetString() const { return Text; }
  std::int32_t GetInt32() const { return static_cast<std::int32_t>(Int); }
  std::int16_t GetInt16() const { return static_cast<std::int16_t>(Int); }
  bool GetBoolean() const { return Int != 0; }
  Currency GetCurrency() const { return Currency::fromRaw(Int); }
  TDateTime GetDateTime() const { return Float; }
};
