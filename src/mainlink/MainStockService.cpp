/*
 * Turns a posted call into a reply in fixed stages: parse the JSON body, open a database
 * connection, check the caller, find the method, run it, commit, and write the reply. A stage that
 * fails ends the call with a refusal, so later stages can rely on the earlier ones. The
 * authenticator and the method table are shared by the calls, while the connection belongs to one
 * call.
 */
#include "mainlink/MainStockService.h"

#include <map>
#include <mutex>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "mainlink/LinkAuth.h"
#include "mainlink/ServedCall.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"

using json = nlohmann::json;

namespace {

web::RpcResponse refusal(const EServedRefusal& r) {
  web::RpcResponse res;
  res.status = r.Status;
  // Invalid UTF-8 in a message is replaced instead of making dump throw, which matters because
  // Answer also builds a refusal inside its catch block.
  res.body = json{{"error", {{"ar", r.Arabic}, {"en", r.English}}}}.dump(-1, ' ', false, json::error_handler_t::replace);
  return res;
}

}  // namespace

struct TMainStockService::Impl {
  ConnectionOpener open;
  std::map<std::string, TServedMethod> methods;
  TLinkAuthenticator auth;
};

TMainStockService::TMainStockService(ConnectionOpener open) : impl_(std::make_unique<Impl>()) {
  impl_->open = std::move(open);
}

TMainStockService::~TMainStockService() = default;

void TMainStockService::Serve(const std::string& methodText, TServedMethod method) {
  // A second registration under the same name replaces the first.
  impl_->methods[methodText] = std::move(method);
}

bool TMainStockService::Serves(const std::string& methodText) const { return impl_->methods.count(methodText) != 0; }

void TMainStockService::SetTokenLifetime(std::chrono::seconds lifetime) { impl_->auth.SetTokenLifetime(lifetime); }

web::RpcResponse TMainStockService::Answer(const web::RpcRequest& call) {
  try {
    // Parsing without exceptions gives a discarded value for bad JSON, which fails the is_object
    // test and becomes a 400.
    const json body = json::parse(call.body, nullptr, false);
    if (!body.is_object() || (body.contains("params") && !body["params"].is_array()))
      return refusal({400, "طلب غير مفهوم.", "The request could not be read."});
    static const json noParams = json::array();
    const json& params = body.contains("params") ? body["params"] : noParams;

    // A missing opener counts as a database that cannot be opened.
    std::unique_ptr<db::Connection> db = impl_->open ? impl_->open() : nullptr;
    if (!db || !db->isOpen())
      return refusal({503, "تعذر فتح قاعدة بيانات المستودع الرئيسي.", "The main stock's database cannot be opened."});
    Tx11AdoConnection conn(std::move(db));

    TLinkAuthenticator::TOutcome who = impl_->auth.Check(call.authorization, call.peer, conn, TodayIntDate());
    if (!who.User) return refusal(who.Refusal);
    // A login may have stored a stronger hash of the password: kept whatever the call does.
    if (conn.Db()->inUnitOfWork()) conn.Db()->commit();

    auto method = impl_->methods.find(call.name);
    if (method == impl_->methods.end()) {
      ui::LogLine("Main-stock link: " + call.peer + " (" + who.User->User_name + ") called " +
                  json(call.name).dump(-1, ' ', false, json::error_handler_t::replace) + ", which is not served");
      return refusal({404, "المستودع الرئيسي لا يقدم هذه العملية: " + call.name,
                      "The main stock does not serve this method: " + call.name});
    }
    TServedCall served(params, *conn.Db(), *who.User, &conn);
    try {
      method->second(served);
    } catch (const EServedRefusal& r) {
      // A package refusal has already committed its failure row before throwing, so this rollback
      // does not remove it.
      if (conn.Db()->inUnitOfWork()) conn.Db()->rollback();
      return refusal(r);
    }
    // The reply is sent only after the commit, so a failed commit does not report the method's
    // result as done.
    if (conn.Db()->inUnitOfWork() && !conn.Db()->commit())
      return refusal({500, "تعذر حفظ التغييرات في المستودع الرئيسي.", "The main stock could not save the changes."});
    json& reply = served.Reply();
    if (!who.NewToken.empty()) reply["token"] = who.NewToken;
    web::RpcResponse res;
    res.body = reply.dump(-1, ' ', false, json::error_handler_t::replace);
    return res;
  } catch (const std::exception& e) {
    // The exception text goes to the log; the branch gets a general message.
    ui::LogLine("Main-stock link: call " + call.name + " from " + call.peer + " failed: " + e.what());
    return refusal({500, "فشل المستودع الرئيسي في تنفيذ العملية.", "The main stock failed to run the call."});
  }
}
