/*
 * Builds the shared base of the proxies, refusing a null connection at construction because
 * DBXConnection() dereferences the pointer without a check.
 */
#include "mainlink/DSAdminClient.h"

#include <stdexcept>

#include "mainlink/LinkConnection.h"

TDSAdminClient::TDSAdminClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner)
    : FDBXConnection(std::move(ADBXConnection)), FInstanceOwner(AInstanceOwner) {
  if (!FDBXConnection) throw std::invalid_argument("A client proxy needs a connection to the main stock.");
}

TDSAdminClient::~TDSAdminClient() = default;
