#pragma once
// The base of the four client proxies of the main stock's server classes: the connection a
// proxy calls through and its instance-owner flag. Each proxy keeps one command per server
// method, made and prepared at the method's first call and reused afterwards.
#include <memory>
#include <string>

#include "mainlink/LinkValue.h"

class TLinkConnection;

class TDSAdminClient {
 public:
  // Refuses a missing connection (std::invalid_argument).
  explicit TDSAdminClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner = true);
  virtual ~TDSAdminClient();
  TDSAdminClient(const TDSAdminClient&) = delete;
  TDSAdminClient& operator=(const TDSAdminClient&) = delete;

  TLinkConnection& DBXConnection() const { return *FDBXConnection; }
  bool InstanceOwner() const { return FInstanceOwner; }
  // The main stock's reason for its last "no" (see TLinkCommand::Message); empty when it gave
  // none.
  const TLinkMessage& LastMessage() const { return FLastMessage; }
  void SetLastMessage(TLinkMessage message) { FLastMessage = std::move(message); }

 protected:
  std::shared_ptr<TLinkConnection> FDBXConnection;
  bool FInstanceOwner;
  TLinkMessage FLastMessage;
};
