#pragma once
// Internal to platform/web: the Boost.Beast connection classes. Only the .cpp files of this
// folder include it; nothing outside sees Beast.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/web/Server.h"
#include "platform/web/StaticFiles.h"

namespace ui {
class Session;
}

namespace web::detail {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

using Request = http::request<http::string_body>;
using StringResponse = http::response<http::string_body>;

// What all connections of one server share.
struct Shared {
  ServerOptions options;
  StaticFiles files;
  bool secure = false;

  explicit Shared(ServerOptions o)
      : options(std::move(o)), files(options.clientDir, options.title), secure(options.https) {}

  void log(const std::string& line) const;
  // The same, at most once every few seconds per key (the rest are counted and the count
  // goes with the next line): a flood of refusals must not become a flood of log lines.
  void logSome(const std::string& key, const std::string& line);

  // The WebSocket currently attached to each session: a second tab of the same browser
  // session takes the session over and the first is told so.
  struct Attached {
    std::weak_ptr<void> socket;
    std::function<void()> evict;  // closes that socket with the "taken over" code
  };
  std::mutex attachMutex;
  std::unordered_map<std::string, Attached> attached;
  std::atomic<bool> stopping{false};
  // Runs the calls posted to /rpc/ (only when a handler is installed).
  std::unique_ptr<net::thread_pool> rpcPool;

  // A session's sink reaches its connection only while this gate is open. stop() closes it
  // under the exclusive lock, so once it returns no session worker is inside a sink and
  // none will touch a connection (or its I/O context) again.
  std::shared_mutex sinkGate;
  bool sinksOpen = true;

  // Every open connection, with what closes it on its own executor: stop() closes them all
  // and waits for them to go before the I/O threads stop. Counted per client address for
  // the caps.
  struct Open {
    std::string address;
    std::function<void()> closer;
  };
  std::mutex connMutex;
  std::condition_variable connGone;
  std::uint64_t lastConn = 0;
  std::unordered_map<std::uint64_t, Open> open;
  std::unordered_map<std::string, std::size_t> openByAddress;

  // A new connection from the address, or 0 when a cap on open connections refuses it.
  std::uint64_t track(const std::string& address);
  void retarget(std::uint64_t id, std::function<void()> closer);
  void untrack(std::uint64_t id);
  void closeAll();
  // Waits until no connection is open or the time is up; true when none is left.
  bool waitAllClosed(std::chrono::milliseconds limit);

  std::mutex logMutex;
  struct Quiet {
    std::chrono::steady_clock::time_point last{};
    std::size_t held = 0;
  };
  std::unordered_map<std::string, Quiet> quiet;
};

// Writes a short plain answer on a socket that is not served further, and closes it. The
// text fits the socket's buffer, so nothing waits.
void refuseAndClose(tcp::socket& socket, std::string_view status, std::string_view text);

// The bilingual texts of the refusals.
inline constexpr std::string_view kTooManyConnections =
    "اتصالات كثيرة جداً بالخادم. حاول مرة أخرى بعد قليل. / Too many connections to the server. Try again in a moment.";
inline constexpr std::string_view kTooManySessions =
    "عدد الجلسات المفتوحة كبير جداً. حاول مرة أخرى بعد قليل. / Too many sessions are open. Try again in a moment.";

// One connection's entry in Shared::open, removed when the connection goes. It passes from
// the HTTP connection to the WebSocket made from it.
class Tracked {
 public:
  Tracked() = default;
  Tracked(std::shared_ptr<Shared> shared, std::uint64_t id) : shared_(std::move(shared)), id_(id) {}
  Tracked(Tracked&& o) noexcept : shared_(std::move(o.shared_)), id_(std::exchange(o.id_, 0)) {}
  Tracked& operator=(Tracked&& o) noexcept {
    if (this != &o) {
      release();
      shared_ = std::move(o.shared_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Tracked() { release(); }
  void retarget(std::function<void()> closer) {
    if (id_) shared_->retarget(id_, std::move(closer));
  }

 private:
  void release() {
    if (id_) shared_->untrack(std::exchange(id_, 0));
  }
  std::shared_ptr<Shared> shared_;
  std::uint64_t id_ = 0;
};

// A string response with the usual headers.
StringResponse textResponse(const Request& req, http::status status, std::string text);

// Answers one complete HTTP request that is not a WebSocket upgrade and not an upload.
StringResponse handleRequest(Shared& shared, const Request& req, const std::string& peer);

// Answers an upload whose whole body has been read: stores the file in the session's folder
// and hands it to its upload control.
StringResponse handleUpload(Shared& shared, const Request& req, const std::string& peer);

// Checks the header of an upload before its body is read: the caller's session and the
// control's limit, and the announced length against it. Returns the limit in bytes, or a refusal in `refusal`.
std::int64_t uploadAllowance(Shared& shared, const Request& header, const std::string& peer,
                             std::optional<std::uint64_t> contentLength,
                             std::optional<StringResponse>& refusal);

// POST /rpc/<name>: a call for the installed handler.
bool isRpcCall(const Request& header);
// Runs the installed handler on the calling thread and builds its answer (404 without one).
StringResponse answerRpc(Shared& shared, const Request& req, const std::string& peer);

// The session id in the request's cookie, when it is well formed ("" otherwise).
std::string sessionIdOf(const Request& req);

// The WebSocket close code for a session taken over by another tab, and for a session
// that no longer exists on the server.
inline constexpr std::uint16_t kCloseTakenOver = 4000;

}  // namespace web::detail
