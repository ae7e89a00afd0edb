#pragma once
// One server method of the main stock as the branch calls it: its text ("Class.Method"),
// its parameter slots by ordinal (the result after the last parameter), made and prepared
// once by a proxy and reused for every later call of that method.
#include <string>
#include <utility>
#include <vector>

#include "mainlink/LinkValue.h"

class TLinkConnection;

class TLinkCommand {
 public:
  TLinkCommand(TLinkConnection& connection, std::string methodText);

  const std::string& Text() const { return text_; }
  // The slots, in declaration order; a result comes last.
  void Prepare(std::vector<std::pair<TLinkType, TLinkDirection>> slots);
  bool Prepared() const { return prepared_; }
  std::size_t ParamCount() const { return params_.size(); }
  TLinkParam& Param(std::size_t ordinal);

  // Sends the call: every In and Var value by ordinal (Out and callback slots as null).
  // When the main stock answers, the Var and Out slots take the values it sent back by
  // ordinal and the result slot its result. Throws ELinkError; the slots are unchanged
  // then.
  void ExecuteUpdate();
  // Why the main stock said no in its last answer ({"message": {"ar": ..., "en": ...}} beside
  // a false result), in both languages; empty when the answer gave no reason (an older main
  // stock's).
  const TLinkMessage& Message() const { return message_; }

 private:
  TLinkConnection& connection_;
  std::string text_;
  bool prepared_ = false;
  std::vector<TLinkParam> params_;
  TLinkMessage message_;
};
