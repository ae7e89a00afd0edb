/*
 * Carries out a remote call: the parameter slots become a JSON array, the connection posts it, and
 * the reply is written back into the slots. Prepare must lay out the slots first; then the caller
 * sets values through Param, runs ExecuteUpdate and reads results through Param again. encode and
 * decode are the two halves of the value format and must change together. The slots stay between
 * calls and no lock guards them, so calls of one command must not overlap.
 */
#include "mainlink/LinkCommand.h"

#include <nlohmann/json.hpp>

#include "foundation/routines/Messages.h"
#include "foundation/session/ServerDialogs.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/LinkError.h"

using json = nlohmann::json;

namespace {

[[noreturn]] void unreadable() {
  throw ELinkError(ELinkError::Kind::Transport,
                   LangText("تعذرت قراءة رد الخادم.", "The server's reply could not be read."));
}

void checkStreamSize(const TLinkParam& p, std::size_t limit) {
  // A stream of exactly the limit passes. The check runs both before sending and after receiving.
  if (p.Type != TLinkType::Stream || p.Text.size() <= limit) return;
  const std::string n = std::to_string(limit);
  throw ELinkError(ELinkError::Kind::Failed, LangText("الملف أكبر من " + n + " بايت التي يحملها الربط.",
                                                      "The file is larger than the " + n + " bytes the link carries."));
}

json encode(const TLinkParam& p) {
  // Null holds the position, so later values stay at their ordinals.
  if (p.Null || p.Direction == TLinkDirection::Out || p.Type == TLinkType::Callback) return nullptr;
  switch (p.Type) {
    case TLinkType::String:
      return p.Text;
    case TLinkType::Integer:
    case TLinkType::SmallInt:
      return p.Int;
    case TLinkType::Boolean:
      return p.Int != 0;
    case TLinkType::Currency:
      // Exact, as text: a JSON number would pass through a double.
      return Currency::fromRaw(p.Int).toFixed(4);
    case TLinkType::DateTime:
      return p.Float;
    case TLinkType::Stream:
      return json{{"base64", Base64Encode(p.Text)}};
    case TLinkType::Object: {
      // Object text that is not valid JSON is sent as null rather than throwing.
      json v = json::parse(p.Text, nullptr, false);
      return v.is_discarded() ? json(nullptr) : v;
    }
    case TLinkType::Callback:
      break;
  }
  return nullptr;
}

void decode(const json& v, TLinkParam& p, std::size_t streamLimit) {
  if (v.is_null()) {
    p.SetNull();
    return;
  }
  switch (p.Type) {
    case TLinkType::String:
      if (!v.is_string()) unreadable();
      p.SetString(v.get<std::string>());
      return;
    case TLinkType::Integer:
    case TLinkType::SmallInt:
      // A number written with a fraction, even 3.0, is refused here.
      if (!v.is_number_integer()) unreadable();
      p.Null = false;
      p.Int = v.get<std::int64_t>();
      return;
    case TLinkType::Boolean:
      if (!v.is_boolean()) unreadable();
      p.SetBoolean(v.get<bool>());
      return;
    case TLinkType::Currency: {
      // An amount must arrive as text, as encode sends it; a JSON number leaves c empty and is
      // refused.
      auto c = v.is_string() ? Currency::parseStored(v.get<std::string>()) : std::nullopt;
      if (!c) unreadable();
      p.SetCurrency(*c);
      return;
    }
    case TLinkType::DateTime:
      if (!v.is_number()) unreadable();
      p.SetDateTime(v.get<double>());
      return;
    case TLinkType::Stream: {
      if (!v.is_object() || !v.contains("base64") || !v["base64"].is_string()) unreadable();
      try {
        p.SetStream(Base64Decode(v["base64"].get_ref<const std::string&>()));
      } catch (const std::exception&) {
        unreadable();
      }
      checkStreamSize(p, streamLimit);
      return;
    }
    case TLinkType::Object:
      // Kept as JSON text, which encode parses again when the slot is sent.
      p.SetString(v.dump());
      return;
    case TLinkType::Callback:
      return;
  }
}

}  // namespace

TLinkCommand::TLinkCommand(TLinkConnection& connection, std::string methodText)
    : connection_(connection), text_(std::move(methodText)) {}

void TLinkCommand::Prepare(std::vector<std::pair<TLinkType, TLinkDirection>> slots) {
  // A second Prepare starts afresh and drops the values set before.
  params_.clear();
  for (const auto& [type, direction] : slots) {
    TLinkParam p;
    p.Type = type;
    p.Direction = direction;
    params_.push_back(p);
  }
  prepared_ = true;
}

TLinkParam& TLinkCommand::Param(std::size_t ordinal) {
  if (ordinal >= params_.size()) throw std::out_of_range(text_ + ": no parameter " + std::to_string(ordinal));
  return params_[ordinal];
}

void TLinkCommand::ExecuteUpdate() {
  const std::size_t streamLimit = connection_.Limits().MaxStreamBytes;
  json sent = json::array();
  for (const TLinkParam& p : params_) {
    // With slots In, Var, Out and Result the array has three entries, the third null. Skipping the
    // result shifts nothing because it comes last.
    if (p.Direction == TLinkDirection::Result) continue;
    checkStreamSize(p, streamLimit);
    sent.push_back(encode(p));
  }
  // Invalid UTF-8 in a text is replaced; the default handler would throw.
  const std::string replyText =
      connection_.Post(text_, json{{"params", std::move(sent)}}.dump(-1, ' ', false, json::error_handler_t::replace));
  json reply = json::parse(replyText, nullptr, false);
  if (!reply.is_object()) unreadable();
  // Stored before the slots are decoded, so the new token is kept even when the rest proves
  // unreadable.
  if (auto t = reply.find("token"); t != reply.end() && t->is_string()) connection_.SetToken(t->get<std::string>());
  // The slots that come back are decoded aside first, so a reply that cannot be read
  // changes no slot.
  std::vector<std::pair<std::size_t, TLinkParam>> back;
  const json* returned = reply.contains("params") && reply["params"].is_object() ? &reply["params"] : nullptr;
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const TLinkParam& slot = params_[i];
    if (slot.Direction == TLinkDirection::In) continue;
    TLinkParam p;
    p.Type = slot.Type;
    p.Direction = slot.Direction;
    if (slot.Direction == TLinkDirection::Result) {
      // Without a result in the reply the slot gets this fresh p, so the result of an earlier call
      // does not linger.
      if (auto r = reply.find("result"); r != reply.end()) decode(*r, p, streamLimit);
    } else if (const std::string key = std::to_string(i); returned && returned->contains(key)) {
      // Keys are ordinals written as text: the slot at index 2 is looked up under "2".
      decode((*returned)[key], p, streamLimit);
    } else if (slot.Direction == TLinkDirection::Var) {
      continue;  // not sent back: keeps what was sent
    }
    back.emplace_back(i, std::move(p));
  }
  for (auto& [i, p] : back) params_[i] = std::move(p);
  // Cleared on each readable answer, so an old reason does not outlive its call; when the call
  // throws earlier, the previous message stays.
  message_ = {};
  if (auto m = reply.find("message"); m != reply.end() && m->is_object()) {
    const json ar = m->value("ar", json()), en = m->value("en", json());
    if (ar.is_string()) message_.Arabic = ar.get<std::string>();
    if (en.is_string()) message_.English = en.get<std::string>();
  }
}
