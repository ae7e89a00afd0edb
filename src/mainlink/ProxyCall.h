#pragma once
// Internal to the proxies' .cpp files: one call of a server method from its typed C++
// arguments. The argument types give the parameter types (std::string, int, int16_t,
// bool, Currency, TDateTime, TLinkStream, TDBXCallback*, const TLinkObject*); Var(x) marks a
// parameter sent and read back, Out(x) one only read back. The command is made and prepared
// at the first call and reused after that.
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "mainlink/DSAdminClient.h"
#include "mainlink/LinkCommand.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/LinkValue.h"

namespace linkproxy {

template <class T>
struct VarArg {
  T& ref;
};
template <class T>
struct OutArg {
  T& ref;
};
template <class T>
VarArg<T> Var(T& r) {
  return {r};
}
template <class T>
OutArg<T> Out(T& r) {
  return {r};
}

template <class T>
struct TypeOf;
template <>
struct TypeOf<std::string> {
  static constexpr TLinkType value = TLinkType::String;
};
template <>
struct TypeOf<std::int32_t> {
  static constexpr TLinkType value = TLinkType::Integer;
};
template <>
struct TypeOf<std::int16_t> {
  static constexpr TLinkType value = TLinkType::SmallInt;
};
template <>
struct TypeOf<bool> {
  static constexpr TLinkType value = TLinkType::Boolean;
};
template <>
struct TypeOf<Currency> {
  static constexpr TLinkType value = TLinkType::Currency;
};
template <>
struct TypeOf<TDateTime> {
  static constexpr TLinkType value = TLinkType::DateTime;
};
template <>
struct TypeOf<TLinkStream> {
  static constexpr TLinkType value = TLinkType::Stream;
};
template <>
struct TypeOf<TDBXCallback*> {
  static constexpr TLinkType value = TLinkType::Callback;
};
template <>
struct TypeOf<const TLinkObject*> {
  static constexpr TLinkType value = TLinkType::Object;
};
template <>
struct TypeOf<TLinkObject> {  // a result
  static constexpr TLinkType value = TLinkType::Object;
};

// The slot of one argument.
template <class A>
struct Slot {
  using T = std::decay_t<A>;
  static constexpr TLinkType type = TypeOf<T>::value;
  static constexpr TLinkDirection direction = TLinkDirection::In;
};
template <class T>
struct Slot<VarArg<T>> {
  static constexpr TLinkType type = TypeOf<T>::value;
  static constexpr TLinkDirection direction = TLinkDirection::Var;
};
template <class T>
struct Slot<OutArg<T>> {
  static constexpr TLinkType type = TypeOf<T>::value;
  static constexpr TLinkDirection direction = TLinkDirection::Out;
};

inline void Put(TLinkParam& p, const std::string& v) { p.SetString(v); }
inline void Put(TLinkParam& p, std::int32_t v) { p.SetInt32(v); }
inline void Put(TLinkParam& p, std::int16_t v) { p.SetInt16(v); }
inline void Put(TLinkParam& p, bool v) { p.SetBoolean(v); }
inline void Put(TLinkParam& p, Currency v) { p.SetCurrency(v); }
inline void Put(TLinkParam& p, TDateTime v) { p.SetDateTime(v); }
inline void Put(TLinkParam& p, const TLinkStream& v) { p.SetStream(v.Data); }
inline void Put(TLinkParam& p, TDBXCallback*) { p.SetNull(); }
inline void Put(TLinkParam& p, const TLinkObject* v) { p.SetObject(v); }

inline void Take(const TLinkParam& p, std::string& v) { v = p.Null ? std::string() : p.GetString(); }
inline void Take(const TLinkParam& p, std::int32_t& v) { v = p.GetInt32(); }
inline void Take(const TLinkParam& p, std::int16_t& v) { v = p.GetInt16(); }
inline void Take(const TLinkParam& p, bool& v) { v = p.GetBoolean(); }
inline void Take(const TLinkParam& p, Currency& v) { v = p.GetCurrency(); }
inline void Take(const TLinkParam& p, TDateTime& v) { v = p.GetDateTime(); }
inline void Take(const TLinkParam& p, TLinkStream& v) { v.Data = p.Null ? std::string() : p.GetString(); }
inline void Take(const TLinkParam& p, TLinkObject& v) { v.Json = p.Null ? std::string() : p.GetString(); }

template <class A>
struct IsVar : std::false_type {};
template <class T>
struct IsVar<VarArg<T>> : std::true_type {};
template <class A>
struct IsOut : std::false_type {};
template <class T>
struct IsOut<OutArg<T>> : std::true_type {};

template <class A>
void SetArg(TLinkParam& p, const A& a) {
  if constexpr (IsVar<A>::value) {
    Put(p, a.ref);
  } else if constexpr (IsOut<A>::value) {
    // Nothing is sent; a text is emptied before the call.
    if constexpr (std::is_same_v<std::decay_t<decltype(a.ref)>, std::string>) a.ref.clear();
    p.SetNull();
  } else {
    Put(p, a);
  }
}

template <class A>
void ReadBack(const TLinkParam& p, const A& a) {
  if constexpr (IsVar<A>::value || IsOut<A>::value) Take(p, a.ref);
}

// Runs ServerClass.Method on the proxy's connection with these arguments; R is the
// result's type, void for a method without one.
template <class R, class... A>
R Call(TDSAdminClient& proxy, std::unique_ptr<TLinkCommand>& command, const char* methodText, const A&... args) {
  constexpr std::size_t n = sizeof...(A);
  if (!command) {
    command = proxy.DBXConnection().CreateCommand(methodText);
    std::vector<std::pair<TLinkType, TLinkDirection>> slots = {{Slot<A>::type, Slot<A>::direction}...};
    if constexpr (!std::is_void_v<R>) slots.push_back({TypeOf<R>::value, TLinkDirection::Result});
    command->Prepare(std::move(slots));
  }
  std::size_t i = 0;
  (SetArg(command->Param(i++), args), ...);
  proxy.SetLastMessage(TLinkMessage{});
  command->ExecuteUpdate();
  proxy.SetLastMessage(command->Message());
  i = 0;
  (ReadBack(command->Param(i++), args), ...);
  if constexpr (!std::is_void_v<R>) {
    R result{};
    Take(command->Param(n), result);
    return result;
  }
}

}  // namespace linkproxy
