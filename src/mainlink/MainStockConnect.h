#pragma once
// The branch's side of the session's link: what ConnectDataSnap runs to open it, and the
// main stock's stores for the options screen.
#include <memory>
#include <string>
#include <vector>

#include "frame/admin/MainStockStore.h"

class TLinkConnection;
class TUniMainModule;

// Opens the link on the parameter lines as the stored user of the main stock (the
// certificate file of the files folder trusted over HTTPS), then makes the four client
// proxies on it, in the order TUserSecurityClient, TMethodAdminClient, TTStockClient,
// TCashLedgerClient, replacing the module's earlier ones. Throws (ELinkError) without
// touching the module when the link does not open.
void OpenMainStockLink(TUniMainModule& module, const std::vector<std::string>& params);

// Makes the session's link `connection` (open), with the four client proxies on it,
// replacing the module's earlier ones.
void UseMainStockLink(TUniMainModule& module, std::shared_ptr<TLinkConnection> connection);

// Installs OpenMainStockLink as the session module's connector (once, at program start).
void InstallMainStockLink();

// The main stock's stores through the session's open link. False with the reason (after
// "Can't connect to  server due to the following error:") when the link is not open or
// the main stock does not answer.
bool MainStockStores(std::vector<TMainStockStore>& stores, std::string& error);
