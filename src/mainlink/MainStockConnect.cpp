/*
 * Connects a module to the main stock and reads the list of stores over that link. One connection
 * is shared by the four client proxies, and the module holds them all. InstallMainStockLink
 * registers OpenMainStockLink as the connector; MainStockStores then relies on the proxy it left
 * in the module.
 */
#include "mainlink/MainStockConnect.h"

#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/MainStockLogin.h"
#include "mainlink/ServerClasses.h"

void OpenMainStockLink(TUniMainModule& m, const std::vector<std::string>& params) {
  auto connection = std::make_shared<TLinkConnection>(params, ReadMainStockLogin(), LinkCertificateFile(m.AppPath));
  // Opened before the module is touched: if this throws, the earlier link and proxies stay in
  // place.
  connection->Open();
  UseMainStockLink(m, std::move(connection));
}

void UseMainStockLink(TUniMainModule& m, std::shared_ptr<TLinkConnection> connection) {
  auto userSecurity = std::make_shared<TUserSecurityClient>(connection);
  auto methodAdmin = std::make_shared<TMethodAdminClient>(connection);
  auto stock = std::make_shared<TTStockClient>(connection);
  auto cashLedger = std::make_shared<TCashLedgerClient>(connection);
  // The earlier link and its proxies go now (freed once nothing uses them).
  m.ConMain = std::move(connection);
  m.UserSecurityClient = std::move(userSecurity);
  m.MethodAdminClient = std::move(methodAdmin);
  m.StockClient = std::move(stock);
  m.CashLedgerClient = std::move(cashLedger);
}

void InstallMainStockLink() { TUniMainModule::SetDataSnapConnector(OpenMainStockLink); }

bool MainStockStores(std::vector<TMainStockStore>& stores, std::string& error) {
  TUniMainModule* m = UniMainModule();
  // Without a module this returns false and leaves error as the caller passed it.
  if (!m) return false;
  if (!m->MethodAdminClient) {
    error = m->ConnectFailureText(LangText("الربط مع المستودع الرئيسى غير متصل.", "The main stock link is not connected."));
    return false;
  }
  try {
    stores = m->MethodAdminClient->GetStoresList();
    return true;
  } catch (const std::exception& e) {
    // A failed call becomes false with its reason in error.
    error = m->ConnectFailureText(e.what());
    return false;
  }
}
