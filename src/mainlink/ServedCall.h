#pragma once
// Internal to the main stock's side of the link (and its tests): one call a branch posted,
// as a served method sees it. Parameters are read by ordinal and type; the method sets its
// result and the var and out values it sends back by ordinal. A parameter of the wrong type
// refuses the call; a method refuses with EServedRefusal. No SQL ever arrives this way: a
// served method runs only its own statements.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "platform/db/Money.h"

namespace db {
class Connection;
}
class Tx11AdoConnection;

// The user of the main stock a call runs for.
struct TLinkUser {
  int User_id = 0;
  std::string User_name;
};

// A refusal of a served method, in both languages, with its HTTP status.
struct EServedRefusal {
  unsigned Status = 400;
  std::string Arabic;
  std::string English;
};

class TServedCall {
 public:
  // ado, when given, is the connection conn belongs to (what the package readers and
  // writers take).
  TServedCall(const nlohmann::json& params, db::Connection& conn, TLinkUser user, Tx11AdoConnection* ado = nullptr)
      : params_(params), conn_(conn), ado_(ado), user_(std::move(user)) {}

  std::size_t ParamCount() const { return params_.size(); }
  bool IsNull(std::size_t i) const;
  std::string String(std::size_t i) const;
  std::int32_t Integer(std::size_t i) const;
  std::int16_t SmallInt(std::size_t i) const;
  bool Boolean(std::size_t i) const;
  Currency Money(std::size_t i) const;
  double DateTime(std::size_t i) const;
  std::string Stream(std::size_t i) const;  // the file's bytes

  void SetResult(nlohmann::json value) { reply_["result"] = std::move(value); }
  // A var or out value sent back at its ordinal.
  void SetParam(std::size_t i, nlohmann::json value) { reply_["params"][std::to_string(i)] = std::move(value); }
  static nlohmann::json MoneyValue(Currency c);
  static nlohmann::json StreamValue(const std::string& bytes);

  db::Connection& Db() { return conn_; }
  Tx11AdoConnection* Ado() { return ado_; }
  const TLinkUser& User() const { return user_; }
  nlohmann::json& Reply() { return reply_; }

 private:
  const nlohmann::json& at(std::size_t i) const;
  const nlohmann::json& params_;
  db::Connection& conn_;
  Tx11AdoConnection* ado_;
  TLinkUser user_;
  nlohmann::json reply_ = nlohmann::json::object();
};
