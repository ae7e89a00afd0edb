// POST /rpc/<name>: hands the call to the installed handler and turns its answer into a
// response. The handler's meaning stays outside the platform.
#include "platform/web/Connection.h"
#include "platform/web/SafePath.h"

namespace web::detail {

namespace {
constexpr std::string_view kRpcPrefix = "/rpc/";

std::string_view targetPath(const Request& req) {
  std::string_view target(req.target().data(), req.target().size());
  // Without a '?' find gives npos, and substr then returns the whole target.
  return target.substr(0, target.find('?'));
}
}  // namespace

// Asked twice by HttpConnection: on the header, to choose the body limit, and on the full request,
// to route it.
bool isRpcCall(const Request& header) {
  return header.method() == http::verb::post && targetPath(header).starts_with(kRpcPrefix);
}

// Runs on a worker of rpcPool when there is one, so it must not touch the connection; the caller
// takes the result back to the connection's strand.
StringResponse answerRpc(Shared& shared, const Request& req, const std::string& peer) {
  if (!shared.options.rpc) return textResponse(req, http::status::not_found, "Not found");
  RpcRequest call;
  auto name = percentDecode(targetPath(req).substr(kRpcPrefix.size()));
  // Tested after decoding, so "/rpc/a%2Fb" is refused just like "/rpc/a/b".
  if (!name || name->empty() || name->find('/') != std::string::npos)
    return textResponse(req, http::status::not_found, "Not found");
  call.name = std::move(*name);
  call.body = req.body();
  call.peer = peer;
  if (auto it = req.find(http::field::authorization); it != req.end()) call.authorization = std::string(it->value());
  RpcResponse answer;
  // An exception that left a pool thread would end the process. The details go to the log; the
  // client gets a general text.
  try {
    answer = shared.options.rpc(call);
  } catch (const std::exception& e) {
    shared.log("web: call " + call.name + " from " + peer + " failed: " + e.what());
    return textResponse(req, http::status::internal_server_error, "The call failed on the server.");
  } catch (...) {
    shared.log("web: call " + call.name + " from " + peer + " failed");
    return textResponse(req, http::status::internal_server_error, "The call failed on the server.");
  }
  StringResponse res{static_cast<http::status>(answer.status), req.version()};
  res.set(http::field::server, "Kestrum");
  res.set(http::field::content_type, answer.contentType);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(answer.body);
  res.prepare_payload();
  return res;
}

}  // namespace web::detail
