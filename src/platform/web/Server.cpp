#include "platform/web/Server.h"

#include <boost/asio/signal_set.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/ui/Session.h"
#include "platform/ui/SessionManager.h"
#include "platform/web/Connection.h"
#include "platform/web/SessionCookie.h"

namespace web {
namespace detail {
namespace {

std::string peerOf(const tcp::socket& s) {
  beast::error_code ec;
  auto ep = s.remote_endpoint(ec);
  return ec ? std::string("?") : ep.address().to_string();
}

bool isLoopback(const tcp::socket& s) {
  beast::error_code ec;
  auto ep = s.remote_endpoint(ec);
  return !ec && ep.address().is_loopback();
}

tcp::socket& lowestSocket(beast::tcp_stream& s) { return s.socket(); }
tcp::socket& lowestSocket(beast::ssl_stream<beast::tcp_stream>& s) {
  return beast::get_lowest_layer(s).socket();
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "scheme://host[:port]" with the scheme's own port left out, in lower case.
std::string normalOrigin(std::string_view scheme, std::string_view hostAndPort) {
  std::string h = lowered(hostAndPort);
  const std::string defaultPort = scheme == "https" ? ":443" : ":80";
  if (h.size() > defaultPort.size() && h.ends_with(defaultPort)) h.resize(h.size() - defaultPort.size());
  return std::string(scheme) + "://" + h;
}

// The Origin a browser sends for a page of this server: the server's scheme and the host
// (and port) the browser asked for.
bool isOwnOrigin(std::string_view origin, std::string_view host, bool secure) {
  const std::string o = lowered(origin);
  const auto sep = o.find("://");
  if (sep == std::string::npos || host.empty()) return false;
  const std::string scheme = o.substr(0, sep);
  if (scheme != (secure ? "https" : "http")) return false;
  return normalOrigin(scheme, std::string_view(o).substr(sep + 3)) == normalOrigin(scheme, host);
}

// The names of this computer that no DNS answer can change.
bool isLoopbackHost(std::string_view hostAndPort) {
  std::string h = lowered(hostAndPort);
  if (h.starts_with("[")) {
    const auto end = h.find(']');
    if (end == std::string::npos) return false;
    h = h.substr(0, end + 1);
  } else if (const auto colon = h.find(':'); colon != std::string::npos) {
    h = h.substr(0, colon);
  }
  return h == "localhost" || h == "127.0.0.1" || h == "[::1]";
}

// ---------------------------------------------------------------------------------------
// One WebSocket: reads client messages into the session, writes the session's replies.
template <class Stream>
class WsConnection : public std::enable_shared_from_this<WsConnection<Stream>> {
 public:
  WsConnection(std::shared_ptr<Shared> shared, Stream&& stream, std::string peer, Tracked tracked)
      : shared_(std::move(shared)), tracked_(std::move(tracked)), ws_(std::move(stream)), peer_(std::move(peer)) {}

  void run(Request req, std::shared_ptr<ui::Session> session, std::string setCookie) {
    session_ = std::move(session);
    tracked_.retarget([weak = std::weak_ptr<WsConnection>(this->shared_from_this()), ex = ws_.get_executor()] {
      net::post(ex, [weak] {
        if (auto c = weak.lock()) c->abort();
      });
    });
    beast::get_lowest_layer(ws_).expires_never();
    // A socket that says nothing is pinged half-way through the idle time (a browser
    // answers by itself) and closed when not even the answer came: silent sockets must not
    // hold handles for ever.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = shared_->options.wsIdleTimeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator([setCookie](websocket::response_type& res) {
      res.set(http::field::server, "Kestrum");
      if (!setCookie.empty()) res.set(http::field::set_cookie, setCookie);
    }));
    // The refusal of large messages is ours (a clear message, the socket stays open); this
    // is only the point where a runaway client is disconnected.
    ws_.read_message_max(std::max<std::size_t>(shared_->options.maxMessageBytes * 16, 16u << 20));
    // The library answers a close by sending its code back, also a code no endpoint may send
    // (1012 and up to 2999, 5000 and above): such a close is a protocol error, answered so.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close && !ValidPeerCloseCode(ws_.reason().code)) closeAsProtocolError();
    });
    ws_.async_accept(req, beast::bind_front_handler(&WsConnection::onAccept, this->shared_from_this()));
  }

  // Any thread: queues one text message. The caller's reference goes with it to the
  // connection's executor, so the connection is never released on the caller's thread
  // (a session worker), where its stream's I/O context may be gone.
  static void send(std::shared_ptr<WsConnection> self, std::string text) {
    auto ex = self->ws_.get_executor();
    net::post(ex, [self = std::move(self), t = std::move(text)]() mutable { self->queueWrite(std::move(t)); });
  }

  // Any thread: closes with a code and reason (the session was taken over, or the server stops).
  void closeWith(std::uint16_t code, std::string reason) {
    net::post(ws_.get_executor(), [self = this->shared_from_this(), code, r = std::move(reason)] {
      if (self->closing_) return;
      self->closing_ = true;
      self->detached_ = true;  // the new owner of the session keeps its sink
      self->ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), r), [self](beast::error_code) {});
    });
  }

 private:
  void onAccept(beast::error_code ec) {
    if (ec) return;
    if (!session_) {
      // No room for a new session: the browser is told why and tries again later.
      queueWrite(refusal(std::string(kTooManySessions)));
      closing_ = true;
      return;
    }
    attach();
    read();
  }

  void attach() {
    std::weak_ptr<WsConnection> weak = this->shared_from_this();
    std::function<void()> evictOld;
    {
      std::lock_guard lock(shared_->attachMutex);
      auto& slot = shared_->attached[session_->id()];
      if (auto old = slot.socket.lock(); old && slot.evict) evictOld = slot.evict;
      slot.socket = this->shared_from_this();
      slot.evict = [weak] {
        if (auto c = weak.lock())
          c->closeWith(kCloseTakenOver, "The session was opened in another tab.");
      };
      // Set under the lock, so that the session's sink always belongs to the connection
      // the table names (stop() detaches the sessions by it).
      session_->setSink([weak, shared = shared_](std::string json) {
        std::shared_lock gate(shared->sinkGate);
        if (!shared->sinksOpen) return;
        if (auto c = weak.lock()) send(std::move(c), std::move(json));
      });
    }
    if (evictOld) evictOld();
  }

  void detach() {
    if (detachDone_) return;
    detachDone_ = true;
    std::lock_guard lock(shared_->attachMutex);
    auto it = shared_->attached.find(session_->id());
    if (it != shared_->attached.end() && it->second.socket.lock().get() == this) {
      shared_->attached.erase(it);
      if (!detached_) session_->setSink(nullptr);
    }
  }

  // A close the peer may send: none (no code), 1000-1003, 1007-1011, 3000-4999.
  static bool ValidPeerCloseCode(std::uint16_t code) {
    return code == 0 || (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
           (code >= 3000 && code <= 4999);
  }

  // Inside the read that brought the peer's close: our close with 1002 goes first, and the
  // socket is shut so the library's echo of the peer's code never leaves.
  void closeAsProtocolError() {
    shared_->log("web: WebSocket of " + peer_ + " closed: the browser sent the close code " +
                 std::to_string(ws_.reason().code) + ", which no endpoint may send");
    closeRefused_ = true;
    // A reply being written goes out whole first: its end (onWrite) comes before the
    // library may write anything else.
    if (writing_) return;
    sendProtocolClose();
  }

  void sendProtocolClose() {
    beast::error_code ec;
    static const unsigned char frame[] = {0x88, 0x02, 0x03, 0xEA};  // close, 1002, unmasked
    net::write(ws_.next_layer(), net::buffer(frame, sizeof frame), ec);
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
  }

  // On the executor: the server stops; the socket closes and the pending operations end.
  void abort() {
    closing_ = true;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

  void read() {
    ws_.async_read_some(buffer_, 64 * 1024,
                        beast::bind_front_handler(&WsConnection::onRead, this->shared_from_this()));
  }

  void onRead(beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec == beast::error::timeout)
        shared_->logSome("idle:" + peer_, "web: WebSocket of " + peer_ + " closed: no answer within " +
                                              std::to_string(shared_->options.wsIdleTimeout.count()) + " ms");
      else if (!closeRefused_ && ec != websocket::error::closed && ec != net::error::operation_aborted &&
               ec != net::error::eof && ec != net::error::connection_reset)
        shared_->log("web: WebSocket of " + peer_ + " failed: " + ec.message());
      detach();
      return;
    }
    if (oversized_ || buffer_.size() > shared_->options.maxMessageBytes) {
      oversized_ = true;
      buffer_.consume(buffer_.size());
    }
    if (ws_.is_message_done()) {
      if (oversized_) {
        shared_->log("web: message refused (" + peer_ + ", session " + session_->id().substr(0, 8) +
                     "): larger than " + std::to_string(shared_->options.maxMessageBytes) + " bytes");
        queueWrite(refusal("The message is larger than " +
                           std::to_string(shared_->options.maxMessageBytes) + " bytes."));
      } else if (!ws_.got_text()) {
        shared_->log("web: message refused (" + peer_ + "): binary frame");
        queueWrite(refusal("Only JSON text messages are accepted."));
      } else {
        session_->deliver(beast::buffers_to_string(buffer_.data()));
      }
      buffer_.consume(buffer_.size());
      oversized_ = false;
    }
    read();
  }

  static std::string refusal(const std::string& text) {
    // The texts are ours and hold no quotes or backslashes.
    return "{\"t\":\"refused\",\"text\":\"" + text + "\"}";
  }

  void queueWrite(std::string text) {
    if (closing_ && session_) return;
    queued_ += text.size();
    // A browser that stopped reading must not make the server keep its replies without
    // end: past the cap the connection goes, and with it what it held.
    if (queued_ > shared_->options.maxUnsentBytes) {
      shared_->logSome("unread:" + peer_, "web: WebSocket of " + peer_ + " closed: client does not read its replies (" +
                                              std::to_string(queued_ >> 10) + " KiB unsent)");
      closing_ = true;
      dropUnsent();
      returnMemory_ = true;
      abort();
      return;
    }
    outbox_.push_back(std::move(text));
    if (!writing_) write();
  }

  // Lets go of the replies not yet handed to the socket. The one being written stays until
  // its write ends: the socket still reads from it.
  void dropUnsent() {
    if (writing_ && !outbox_.empty()) {
      outbox_.erase(outbox_.begin() + 1, outbox_.end());  // leaves the front where it is
      queued_ = outbox_.front().size();
    } else {
      outbox_.clear();
      queued_ = 0;
    }
  }

  void write() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(net::buffer(outbox_.front()),
                    beast::bind_front_handler(&WsConnection::onWrite, this->shared_from_this()));
  }

  void onWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (closeRefused_) {
      outbox_.clear();
      queued_ = 0;
      return sendProtocolClose();
    }
    if (!outbox_.empty()) {
      queued_ -= outbox_.front().size();
      outbox_.pop_front();
    }
    if (ec) {
      outbox_.clear();
      queued_ = 0;
      return;  // the read side notices and detaches
    }
    if (!outbox_.empty()) return write();
    if (!session_ && closing_) {
      // The refusal is out: close now.
      ws_.async_close(websocket::close_reason(websocket::close_code::try_again_later),
                      [self = this->shared_from_this()](beast::error_code) {});
    }
  }

  std::shared_ptr<Shared> shared_;
  Tracked tracked_;  // released last, once the socket is gone
  websocket::stream<Stream> ws_;
  std::string peer_;
  std::shared_ptr<ui::Session> session_;
  beast::flat_buffer buffer_;
  bool oversized_ = false;
  bool closeRefused_ = false;  // the peer's close code was refused (closeAsProtocolError)
  std::deque<std::string> outbox_;
  std::size_t queued_ = 0;
  bool writing_ = false;  // an async_write of outbox_.front() is under way
  bool closing_ = false;
  bool detached_ = false;
  bool detachDone_ = false;
  bool returnMemory_ = false;  // held many unsent replies: the allocator gives them back

 public:
  ~WsConnection() {
    if (returnMemory_) {
      outbox_.clear();
      outbox_.shrink_to_fit();
      ::malloc_trim(0);
    }
  }
};

// ---------------------------------------------------------------------------------------
// One HTTP connection: keep-alive requests until it is upgraded to a WebSocket or closed.
template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
 public:
  HttpConnection(std::shared_ptr<Shared> shared, Stream&& stream, std::string peer, Tracked tracked)
      : shared_(std::move(shared)), tracked_(std::move(tracked)), stream_(std::move(stream)), peer_(std::move(peer)) {
    peerLoopback_ = isLoopback(lowestSocket(stream_));
  }

  void run() {
    tracked_.retarget([weak = std::weak_ptr<HttpConnection>(this->shared_from_this()), ex = stream_.get_executor()] {
      net::post(ex, [weak] {
        if (auto c = weak.lock()) c->abort();
      });
    });
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      readHeader();
    } else {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(30));
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec) self->readHeader();
                              });
    }
  }

 private:
  void readHeader() {
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    // The body's limit depends on the request: it is set once the header is known (a
    // limit set now would fail the header itself on a large Content-Length). Boost 1.74
    // treats "no limit" (none) as a zero limit, hence the largest number instead.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(60));
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpConnection::onHeader, this->shared_from_this()));
  }

  void onHeader(beast::error_code ec, std::size_t) {
    if (ec == http::error::header_limit) {
      shared_->logSome("header:" + peer_, "web: request refused (" + peer_ + "): header over 16 KiB");
      auto res = textResponse(Request{}, http::status::request_header_fields_too_large,
                              "Request header fields too large.");
      res.keep_alive(false);
      return send(std::move(res));
    }
    if (ec) return closeQuietly(ec);
    const Request& header = parser_->get();
    std::string_view target(header.target().data(), header.target().size());
    if (header.method() == http::verb::post && target.starts_with("/upload")) {
      std::optional<StringResponse> refusal;
      std::optional<std::uint64_t> length;
      if (auto l = parser_->content_length()) length = *l;
      std::int64_t allowance = uploadAllowance(*shared_, header, peer_, length, refusal);
      if (refusal) {
        // The body is not read: answer and close, so the browser stops sending.
        refusal->keep_alive(false);
        return send(std::move(*refusal));
      }
      parser_->body_limit(static_cast<std::uint64_t>(allowance));
    } else if (isRpcCall(header) && shared_->options.rpc) {
      const std::uint64_t limit = shared_->options.maxRpcBodyBytes;
      if (auto len = parser_->content_length(); len && *len > limit) {
        shared_->log("web: call refused (" + peer_ + "): body of " + std::to_string(*len) + " bytes");
        auto res = textResponse(header, http::status::payload_too_large, "Request body too large.");
        res.keep_alive(false);
        return send(std::move(res));
      }
      parser_->body_limit(limit);
    } else {
      constexpr std::uint64_t kPlainBodyLimit = 64 * 1024;
      if (auto len = parser_->content_length(); len && *len > kPlainBodyLimit) {
        shared_->log("web: request refused (" + peer_ + "): body of " + std::to_string(*len) + " bytes");
        auto res = textResponse(header, http::status::payload_too_large, "Request body too large.");
        res.keep_alive(false);
        return send(std::move(res));
      }
      parser_->body_limit(kPlainBodyLimit);
    }
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(300));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpConnection::onRequest, this->shared_from_this()));
  }

  void onRequest(beast::error_code ec, std::size_t) {
    if (ec == http::error::body_limit) {
      const Request& header = parser_->get();
      shared_->log("web: request refused (" + peer_ + "): body of " +
                   std::string(header.target()) + " over its limit");
      auto res = textResponse(header, http::status::payload_too_large,
                              "Upload refused: the file is larger than allowed.");
      res.keep_alive(false);
      return send(std::move(res));
    }
    if (ec) return closeQuietly(ec);
    Request req = parser_->release();
    std::string_view target(req.target().data(), req.target().size());
    if (websocket::is_upgrade(req)) {
      if (target != "/ws" && !target.starts_with("/ws?"))
        return send(textResponse(req, http::status::not_found, "Not found"));
      return upgrade(std::move(req));
    }
    if (req.method() == http::verb::post && target.starts_with("/upload"))
      return send(handleUpload(*shared_, req, peer_));
    if (isRpcCall(req)) return callRpc(std::move(req));
    send(handleRequest(*shared_, req, peer_));
  }

  // The handler may take its time (a password hash, the database): it runs on the call
  // workers and its answer is written back on this connection's strand.
  void callRpc(Request req) {
    if (!shared_->rpcPool) return send(answerRpc(*shared_, req, peer_));
    net::post(*shared_->rpcPool, [self = this->shared_from_this(), req = std::move(req)]() mutable {
      StringResponse res = answerRpc(*self->shared_, req, self->peer_);
      net::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable {
        beast::get_lowest_layer(self->stream_).expires_after(std::chrono::seconds(60));
        self->send(std::move(res));
      });
    });
  }

  void upgrade(Request req) {
    // A page of another site must not drive a session: the browser always sends Origin
    // with a WebSocket handshake, and it must be this server's own, scheme and port too.
    auto origin = req.find(http::field::origin);
    auto host = req.find(http::field::host);
    const std::string_view hostText =
        host == req.end() ? std::string_view{} : std::string_view(host->value().data(), host->value().size());
    if (origin != req.end() &&
        !isOwnOrigin(std::string_view(origin->value().data(), origin->value().size()), hostText, shared_->secure)) {
      shared_->logSome("origin:" + peer_, "web: WebSocket refused (" + peer_ + "): origin " +
                                              std::string(origin->value()) + " is not this server");
      auto res = textResponse(req, http::status::forbidden, "Cross-origin WebSocket refused.");
      res.keep_alive(false);
      return send(std::move(res));
    }
    // "A browser on the server computer" (the first password without the setup key, the
    // new-connection wizard): a loopback peer that asked for a loopback name. A Host the
    // page chose (a rebound DNS name pointing at 127.0.0.1) does not count.
    const bool local = peerLoopback_ && isLoopbackHost(hostText);
    std::string id = sessionIdOf(req);
    std::shared_ptr<ui::Session> session;
    if (!id.empty()) session = ui::Sessions().find(id);
    if (session && session->ended()) session.reset();
    std::string setCookie;
    if (!session) {
      // A new browser, or one whose session ended (idle timeout, language change): a new
      // session under a new id, never under one the browser offered.
      id = newSessionId();
      std::string agent;
      if (auto ua = req.find(http::field::user_agent); ua != req.end()) agent = std::string(ua->value());
      session = ui::Sessions().create(id, ui::ClientInfo{peer_, agent, local});
      if (!session) {
        shared_->logSome("sessions:" + peer_, "web: session refused (" + peer_ + "): too many sessions");
      } else {
        setCookie = sessionSetCookie(id, shared_->secure);
      }
    }
    // Refused, the socket still opens: the browser reads why, and its next try may find room.
    auto ws = std::make_shared<WsConnection<Stream>>(shared_, std::move(stream_), peer_, std::move(tracked_));
    ws->run(std::move(req), std::move(session), std::move(setCookie));
  }

  template <class Response>
  void send(Response&& res) {
    auto sp = std::make_shared<std::decay_t<Response>>(std::forward<Response>(res));
    const bool close = !sp->keep_alive();
    http::async_write(stream_, *sp,
                      [self = this->shared_from_this(), sp, close](beast::error_code ec, std::size_t) {
                        if (ec || close) return self->shutdown();
                        self->readHeader();
                      });
  }

  void closeQuietly(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::bad_target ||
        ec == http::error::bad_method || ec == http::error::bad_version)
      shared_->log("web: malformed request from " + peer_ + ": " + ec.message());
    shutdown();
  }

  void shutdown() {
    beast::error_code ec;
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      // Lingering close: a refused upload may still be arriving. Closing now would reset the
      // connection and the browser might never read the refusal, so the rest is read and
      // dropped until the client closes or a few seconds pass.
      stream_.expires_after(std::chrono::seconds(5));
      drain();
    } else {
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    }
  }

  // On the executor: the server stops.
  void abort() {
    beast::error_code ec;
    lowestSocket(stream_).shutdown(tcp::socket::shutdown_both, ec);
    lowestSocket(stream_).close(ec);
  }

  void drain() {
    stream_.async_read_some(net::buffer(scratch_), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  std::shared_ptr<Shared> shared_;
  Tracked tracked_;  // released last, once the socket is gone
  Stream stream_;
  std::array<char, 16384> scratch_{};
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  bool peerLoopback_ = false;
};

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::uint64_t Shared::track(const std::string& address) {
  std::lock_guard lock(connMutex);
  std::size_t& mine = openByAddress[address];
  if ((options.maxSockets && open.size() >= options.maxSockets) ||
      (options.maxSocketsPerAddress && mine >= options.maxSocketsPerAddress)) {
    if (mine == 0) openByAddress.erase(address);
    return 0;
  }
  ++mine;
  const std::uint64_t id = ++lastConn;
  open.emplace(id, Open{address, {}});
  return id;
}

void Shared::retarget(std::uint64_t id, std::function<void()> closer) {
  std::lock_guard lock(connMutex);
  if (auto it = open.find(id); it != open.end()) it->second.closer = std::move(closer);
}

void Shared::untrack(std::uint64_t id) {
  std::lock_guard lock(connMutex);
  auto it = open.find(id);
  if (it == open.end()) return;
  if (auto n = openByAddress.find(it->second.address); n != openByAddress.end() && --n->second == 0)
    openByAddress.erase(n);
  open.erase(it);
  if (open.empty()) connGone.notify_all();
}

void Shared::closeAll() {
  std::vector<std::function<void()>> closers;
  {
    std::lock_guard lock(connMutex);
    for (const auto& [id, o] : open)
      if (o.closer) closers.push_back(o.closer);
  }
  for (auto& c : closers) c();
}

void Shared::logSome(const std::string& key, const std::string& line) {
  constexpr auto kEvery = std::chrono::seconds(10);
  const auto now = std::chrono::steady_clock::now();
  std::size_t held = 0;
  {
    std::lock_guard lock(logMutex);
    if (quiet.size() > 10000) quiet.clear();  // bounded, whatever the keys
    Quiet& q = quiet[key];
    if (q.last != std::chrono::steady_clock::time_point{} && now - q.last < kEvery) {
      ++q.held;
      return;
    }
    q.last = now;
    held = std::exchange(q.held, 0);
  }
  log(held ? line + " (and " + std::to_string(held) + " more like it)" : line);
}

void refuseAndClose(tcp::socket& socket, std::string_view status, std::string_view text) {
  std::string answer = "HTTP/1.1 " + std::string(status) +
                       "\r\nServer: Kestrum\r\nContent-Type: text/plain; charset=utf-8\r\nRetry-After: 5\r\n"
                       "Connection: close\r\nContent-Length: " +
                       std::to_string(text.size()) + "\r\n\r\n" + std::string(text);
  beast::error_code ec;
  socket.non_blocking(true, ec);
  socket.write_some(net::buffer(answer), ec);
  socket.shutdown(tcp::socket::shutdown_both, ec);
  socket.close(ec);
}

bool Shared::waitAllClosed(std::chrono::milliseconds limit) {
  std::unique_lock lock(connMutex);
  return connGone.wait_for(lock, limit, [&] { return open.empty(); });
}

}  // namespace detail

using namespace detail;

struct Server::Impl {
  std::shared_ptr<Shared> shared;
  // Declared before the I/O context so that they outlive the handlers it may still hold.
  std::optional<ssl::context> tls;
  net::io_context ioc;
  // The listener runs on a strand of its own: stop() closes it from another thread.
  net::strand<net::io_context::executor_type> acceptStrand{net::make_strand(ioc)};
  tcp::acceptor acceptor{acceptStrand};
  std::vector<std::thread> threads;
  std::uint16_t port = 0;

  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool running = false;
  bool stopped = false;
  std::thread sweeper;

  explicit Impl(ServerOptions o) : shared(std::make_shared<Shared>(std::move(o))), ioc(std::max(1, shared->options.ioThreads)) {}
  ~Impl() {
    if (spare >= 0) ::close(spare);
  }

  // Accepting. A failure (handles used up, most often) starts an episode: one log line,
  // then the next try after a growing pause instead of at once, and the spare handle lets
  // the waiting connection be taken and told, not left hanging. Its end is logged too.
  net::steady_timer acceptPause{acceptStrand};
  std::chrono::milliseconds pause{0};
  std::size_t failedAccepts = 0;
  int spare = -1;

  void keepSpare() {
    if (spare < 0) spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  void accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (shared->stopping || !acceptor.is_open()) return;
      if (ec == net::error::operation_aborted) return;
      if (ec) return acceptFailed(ec);
      if (failedAccepts) {
        shared->log("web: accepting again after " + std::to_string(failedAccepts) + " failed accept(s)");
        failedAccepts = 0;
        pause = std::chrono::milliseconds(0);
      }
      serve(std::move(socket));
      accept();
    });
  }

  void acceptFailed(const beast::error_code& ec) {
    if (failedAccepts++ == 0) shared->log("web: accept failed: " + ec.message() + "; trying again with pauses");
    if (spare >= 0) {
      ::close(spare);
      spare = -1;
      beast::error_code e2;
      tcp::socket waiting(ioc);
      acceptor.accept(waiting, e2);  // the acceptor does not block: nothing waiting is fine
      if (!e2) refuseAndClose(waiting, "503 Service Unavailable", kTooManyConnections);
      keepSpare();
    }
    pause = std::clamp(pause * 2, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
    acceptPause.expires_after(pause);
    acceptPause.async_wait([this](beast::error_code e) {
      if (!e && !shared->stopping && acceptor.is_open()) accept();
    });
  }

  void serve(tcp::socket socket) {
    beast::error_code ec;
    const std::string peer = peerOf(socket);
    const std::uint64_t id = shared->track(peer);
    if (!id) {
      shared->logSome("sockets:" + peer, "web: connection refused (" + peer + "): too many open connections");
      refuseAndClose(socket, "503 Service Unavailable", kTooManyConnections);
      return;
    }
    Tracked tracked(shared, id);
    socket.set_option(tcp::no_delay(true), ec);
    if (tls) {
      auto c = std::make_shared<HttpConnection<beast::ssl_stream<beast::tcp_stream>>>(
          shared, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), peer,
          std::move(tracked));
      c->run();
    } else {
      auto c = std::make_shared<HttpConnection<beast::tcp_stream>>(shared, beast::tcp_stream(std::move(socket)), peer,
                                                                   std::move(tracked));
      c->run();
    }
  }

  void loadTls() {
    const auto& o = shared->options;
    auto at = [&](const std::string& name) {
      std::filesystem::path p(name);
      return p.is_absolute() ? p : o.certDir / p;
    };
    // Modern TLS only: 1.0 and 1.1 are broken and browsers refuse them anyway.
    tls.emplace(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                     ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                     ssl::context::single_dh_use);
    std::string chain = readFile(at(o.certFile));
    std::error_code ec;
    if (!o.rootCertFile.empty() && std::filesystem::exists(at(o.rootCertFile), ec))
      chain += "\n" + readFile(at(o.rootCertFile));
    tls->use_certificate_chain(net::buffer(chain));
    std::string key = readFile(at(o.keyFile));
    tls->use_private_key(net::buffer(key), ssl::context::pem);
  }

  void sweepLoop() {
    std::unique_lock lock(stateMutex);
    while (!stopped) {
      stateChanged.wait_for(lock, shared->options.sweepEvery);
      if (stopped) break;
      lock.unlock();
      try {
        std::size_t n = ui::Sessions().sweepIdle(shared->options.idleTimeout, shared->options.anonymousIdleTimeout);
        if (n) shared->log("web: " + std::to_string(n) + " idle session(s) ended");
      } catch (const std::exception& e) {
        shared->log(std::string("web: idle sweep failed: ") + e.what());
      } catch (...) {
        shared->log("web: idle sweep failed");
      }
      lock.lock();
    }
  }
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server() { stop(); }

const ServerOptions& Server::options() const { return impl_->shared->options; }

std::uint16_t Server::port() const { return impl_->port; }

void Server::start() {
  auto& im = *impl_;
  const auto& o = im.shared->options;
  if (!o.filesRoot.empty()) ui::Sessions().setFilesRoot(o.filesRoot);
  std::error_code missing;
  if (!std::filesystem::is_regular_file(o.clientDir / "index.html", missing))
    im.shared->log("web: no browser client in '" + o.clientDir.string() +
                   "' (index.html missing): build it with `npm run build` in client/");
  if (o.rpc) im.shared->rpcPool = std::make_unique<net::thread_pool>(std::max(1, o.rpcThreads));
  if (o.https) {
    try {
      im.loadTls();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("HTTPS could not be set up: ") + e.what());
    }
  }
  beast::error_code ec;
  auto address = net::ip::make_address(o.bindAddress, ec);
  if (ec) throw std::runtime_error("bad bind address '" + o.bindAddress + "': " + ec.message());
  // SO_REUSEADDR lets a restarted server take its port back while connections of the last
  // run linger in TIME_WAIT, also a port the system chose the first time (their TIME_WAIT
  // keeps the option the listener had). A free port asked for (port 0) may still be found
  // taken by listen(): some network stacks hand the same free port to two sockets bound
  // at the same moment (test programs starting together), and the second one's listen()
  // fails with "Address already in use". Such a port is given back and another asked for.
  tcp::endpoint endpoint(address, o.port);
  const int attempts = o.port == 0 ? 5 : 1;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    ec.clear();
    if (im.acceptor.is_open()) im.acceptor.close(ec);
    im.acceptor.open(endpoint.protocol(), ec);
    if (!ec) im.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) im.acceptor.bind(endpoint, ec);
    if (!ec) im.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec != net::error::address_in_use) break;
  }
  if (ec) {
    beast::error_code ignored;
    im.acceptor.close(ignored);
    throw std::runtime_error("cannot listen on " + o.bindAddress + ":" + std::to_string(o.port) +
                             ": " + ec.message());
  }
  im.port = im.acceptor.local_endpoint().port();
  im.acceptor.non_blocking(true, ec);
  im.keepSpare();
  ui::Sessions().setLimits(ui::SessionLimits{o.maxSessions, o.maxSessionsPerAddress});
  im.accept();
  {
    std::lock_guard lock(im.stateMutex);
    im.running = true;
  }
  for (int i = 0; i < std::max(1, o.ioThreads); ++i)
    im.threads.emplace_back([&im] {
      for (;;) {
        try {
          im.ioc.run();
          return;
        } catch (const std::exception& e) {
          // A handler that throws must not take the server down with it.
          im.shared->log(std::string("web: I/O handler failed: ") + e.what());
        } catch (...) {
          im.shared->log("web: I/O handler failed with an exception of an unknown kind");
        }
      }
    });
  im.sweeper = std::thread([&im] { im.sweepLoop(); });
}

void Server::stop() {
  auto& im = *impl_;
  {
    std::lock_guard lock(im.stateMutex);
    if (!im.running || im.stopped) {
      im.stopped = true;
      im.stateChanged.notify_all();
      return;
    }
    im.stopped = true;
  }
  im.stateChanged.notify_all();
  // In this order: no new connection; no session reaches a connection any more (a worker
  // sending at this moment finishes first); every session is detached, so it keeps what
  // it would send for the next hello; the connections close and go on their own threads;
  // only then do the I/O threads stop. A connection is thus released where its I/O
  // context still runs, never on a session's worker after the server is gone.
  im.shared->stopping = true;
  {
    std::promise<void> closed;
    net::post(im.acceptStrand, [&im, &closed] {
      beast::error_code ec;
      im.acceptor.close(ec);
      im.acceptPause.cancel();
      closed.set_value();
    });
    closed.get_future().wait();
  }
  {
    std::unique_lock gate(im.shared->sinkGate);
    im.shared->sinksOpen = false;
  }
  std::vector<std::string> ids;
  {
    std::lock_guard lock(im.shared->attachMutex);
    for (auto& [id, slot] : im.shared->attached) ids.push_back(id);
    im.shared->attached.clear();
    for (const auto& id : ids)
      if (auto s = ui::Sessions().find(id)) s->setSink(nullptr);
  }
  // Calls still queued are dropped; those running finish while the I/O still runs.
  if (im.shared->rpcPool) {
    im.shared->rpcPool->stop();
    im.shared->rpcPool->join();
  }
  im.shared->closeAll();
  if (!im.shared->waitAllClosed(std::chrono::seconds(5)))
    im.shared->log("web: connections still open at stop; their handlers are dropped");
  im.ioc.stop();
  for (auto& t : im.threads)
    if (t.joinable()) t.join();
  im.threads.clear();
  if (im.sweeper.joinable()) im.sweeper.join();
}

void Server::wait() {
  auto& im = *impl_;
  std::unique_lock lock(im.stateMutex);
  im.stateChanged.wait(lock, [&] { return im.stopped; });
}

void Server::runUntilSignalled() {
  net::io_context signals;
  net::signal_set set(signals, SIGINT, SIGTERM);
  set.async_wait([](beast::error_code, int) {});
  // Either a signal arrives, or stop() is called elsewhere: poll both cheaply.
  while (true) {
    signals.run_for(std::chrono::milliseconds(200));
    if (signals.stopped()) break;
    std::unique_lock lock(impl_->stateMutex);
    if (impl_->stopped) break;
  }
  stop();
}

}  // namespace web
