// POST /rpc/<name>: the installed handler gets the name, body, Authorization and caller's
// address, runs off the I/O threads (a slow call does not hold up the static files), and
// its status and body come back; without a handler the route is not there; a body over
// the limit is refused unread; a handler that throws answers 500 and the server goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "TestClient.h"
#include "platform/web/Server.h"
#include "support/Patience.h"

using namespace webtest;

namespace {

class RpcRoute : public ::testing::Test {
 protected:
  void start(web::RpcHandler handler) {
    web::ServerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.ioThreads = 1;
    o.maxRpcBodyBytes = 1000;
    o.log = [](const std::string&) {};
    o.rpc = std::move(handler);
    server_ = std::make_unique<web::Server>(o);
    server_->start();
  }
  Response post(const std::string& target, const std::string& body,
                const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    return request(server_->port(), http::verb::post, target, {}, headers, body);
  }
  std::unique_ptr<web::Server> server_;
};

TEST_F(RpcRoute, TheHandlerAnswersTheCall) {
  web::RpcRequest seen;
  start([&](const web::RpcRequest& r) {
    seen = r;
    return web::RpcResponse{r.body == "boom" ? 418u : 200u, "{\"ok\":1}"};
  });
  Response res = post("/rpc/TMethodAdmin.Get%56ersion", "{\"params\":[]}", {{"Authorization", "Bearer abc"}});
  EXPECT_EQ(res.result_int(), 200);
  EXPECT_EQ(res.body(), "{\"ok\":1}");
  EXPECT_EQ(res[http::field::content_type], "application/json");
  EXPECT_EQ(seen.name, "TMethodAdmin.GetVersion");
  EXPECT_EQ(seen.body, "{\"params\":[]}");
  EXPECT_EQ(seen.authorization, "Bearer abc");
  EXPECT_EQ(seen.peer, "127.0.0.1");
  EXPECT_EQ(post("/rpc/X", "boom").result_int(), 418);
  // Names with a path, and no name at all, are no calls.
  EXPECT_EQ(post("/rpc/a/b", "{}").result_int(), 404);
  EXPECT_EQ(post("/rpc/", "{}").result_int(), 404);
  EXPECT_EQ(get(server_->port(), "/rpc/X").result_int(), 404) << "only POST calls";
}

TEST_F(RpcRoute, ASlowCallDoesNotHoldUpTheServer) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  start([released, &entered](const web::RpcRequest&) {
    entered.set_value();
    released.wait_for(testlimits::Patient(std::chrono::seconds(60)));  // until the test lets it go
    return web::RpcResponse{200, "{}"};
  });
  auto slow = std::async(std::launch::async, [&] { return post("/rpc/Slow", "{}"); });
  entered.get_future().wait();
  // One I/O thread only: it still answers while the call waits.
  EXPECT_EQ(get(server_->port(), "/ws").result_int(), 426);
  EXPECT_NE(slow.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  release.set_value();
  EXPECT_EQ(slow.get().result_int(), 200);
}

TEST_F(RpcRoute, RefusalsAndFailures) {
  std::atomic<int> calls{0};
  start([&](const web::RpcRequest& r) -> web::RpcResponse {
    ++calls;
    if (r.name == "Throws") throw std::runtime_error("broken");
    return {200, "{}"};
  });
  EXPECT_EQ(post("/rpc/Big", std::string(1001, 'x')).result_int(), 413);
  EXPECT_EQ(post("/rpc/Throws", "{}").result_int(), 500);
  EXPECT_EQ(post("/rpc/Fine", std::string(1000, 'x')).result_int(), 200);
  EXPECT_EQ(calls.load(), 2) << "the refused body never reached the handler";
}

TEST(RpcRouteWithoutHandler, IsNotThere) {
  web::ServerOptions o;
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  o.log = [](const std::string&) {};
  web::Server server(o);
  server.start();
  EXPECT_EQ(request(server.port(), http::verb::post, "/rpc/TMethodAdmin.GetVersion", {}, {}, "{}").result_int(), 404);
}

}  // namespace
