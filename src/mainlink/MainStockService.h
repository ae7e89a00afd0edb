#pragma once
// The main stock's side of the link: answers the calls branches post to
// /rpc/<Class>.<Method> on this server's web port. Each call is checked first (the branch's
// user, TLinkAuthenticator), then runs the served method of that name on a connection of
// its own to this installation's database. Only what the link needs is served; every other
// method of the proxies (the lookups and SQL of TMethodAdmin, the stock, ledger and user
// security methods) is refused as not served, so a branch never runs its own SQL here and
// never changes the main stock outside a package.
//
// Wire format: the body {"params": [...]} holds the parameters by ordinal (texts, numbers,
// true/false, amounts as decimal text, files as {"base64": ...}, null for out and callback
// parameters). The answer {"result": ..., "params": {"<ordinal>": ...}} holds the result and
// the var and out values by ordinal, plus "token" after a login with name and password; a
// refusal answers its HTTP status and {"error": {"ar": ..., "en": ...}}.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/web/Server.h"

namespace db {
class Connection;
}
class TServedCall;

using TServedMethod = std::function<void(TServedCall&)>;

class TMainStockService {
 public:
  // Opens a new connection to this installation's database (null when it cannot).
  using ConnectionOpener = std::function<std::unique_ptr<db::Connection>()>;

  explicit TMainStockService(ConnectionOpener open);
  ~TMainStockService();
  TMainStockService(const TMainStockService&) = delete;
  TMainStockService& operator=(const TMainStockService&) = delete;

  // Serves a method ("TMethodAdmin.GetVersion"). Set up before the server starts.
  void Serve(const std::string& methodText, TServedMethod method);
  bool Serves(const std::string& methodText) const;

  // How long a login's token lasts (ten minutes unless set).
  void SetTokenLifetime(std::chrono::seconds lifetime);

  // One posted call, answered. Never throws.
  web::RpcResponse Answer(const web::RpcRequest& call);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What every main stock serves: "TMethodAdmin.GetVersion" (the version of its database, the
// test of a branch's connection) and "TMethodAdmin.GetStoresList" (its stores: number, both
// names, main and expiry flags).
void ServeLinkMethods(TMainStockService& service);

// The package methods of a main stock: "TMethodAdmin.DownloadStoresData",
// "TMethodAdmin.Download_Items_Data", "TMethodAdmin.Download_Items_data_Update" send the
// stores, all item data and the item changes as package files; "TMethodAdmin.UploadAllItemStock",
// "TMethodAdmin.UploadItemStockChanges" and "TMethodAdmin.Upload_ItemLacking_Request" read a
// branch store's stock, its stock changes and a lacking request. Each acts only for the calling
// user's allowed stores; a refusal changes nothing. filesFolder (trailing "/") holds the
// operation log and the "Temp" folder of the package files ("" for none and the system's
// temporary folder).
void ServePackageMethods(TMainStockService& service, const std::string& filesFolder);
