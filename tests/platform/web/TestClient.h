#pragma once
// A small synchronous HTTP and WebSocket client over loopback for the web layer's tests.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/web/SessionCookie.h"
#include "support/Patience.h"

namespace webtest {

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

using Response = http::response<http::string_body>;

inline Response request(std::uint16_t port, http::verb verb, const std::string& target,
                        const std::string& cookie = {},
                        const std::vector<std::pair<std::string, std::string>>& headers = {},
                        std::string body = {}) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  stream.expires_after(testlimits::Patient(std::chrono::seconds(20)));
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  if (!cookie.empty()) req.set(http::field::cookie, std::string(web::kSessionCookieName) + "=" + cookie);
  for (const auto& [k, v] : headers) req.set(k, v);
  req.body() = std::move(body);
  req.prepare_payload();
  beast::error_code ec;
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(256u << 20);
  // The server may answer before reading a refused body, so a failed write still has a
  // response to read.
  http::read(stream, buffer, parser, ec);
  if (ec && !parser.is_header_done()) throw beast::system_error(ec);
  return parser.release();
}

inline Response get(std::uint16_t port, const std::string& target, const std::string& cookie = {},
                    const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  return request(port, http::verb::get, target, cookie, headers);
}

// The session id of a Set-Cookie header ("" when none).
inline std::string cookieOf(const std::string& setCookie) {
  auto semi = setCookie.find(';');
  return web::cookieValue(setCookie.substr(0, semi), web::kSessionCookieName);
}

class Ws {
 public:
  // Connects to /ws, with a session cookie when given; remembers the cookie the server set.
  explicit Ws(std::uint16_t port, const std::string& cookie = {}) : ws_(ioc_) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    ws_.set_option(websocket::stream_base::decorator([cookie](websocket::request_type& req) {
      if (!cookie.empty())
        req.set(http::field::cookie, std::string(web::kSessionCookieName) + "=" + cookie);
    }));
    websocket::response_type res;
    ws_.handshake(res, "127.0.0.1:" + std::to_string(port), "/ws");
    setCookie_ = std::string(res[http::field::set_cookie]);
    session_ = setCookie_.empty() ? cookie : cookieOf(setCookie_);
  }

  void send(const std::string& text, bool binary = false) {
    ws_.binary(binary);
    ws_.write(net::buffer(text));
  }

  // The next message, or nullopt when none came within the timeout (made this machine's) or
  // the socket closed. The stream's timeout only covers asynchronous reads, so a silent
  // server would otherwise block a synchronous read for ever; after a timeout the connection
  // is unusable.
  std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return readWithin(testlimits::Patient(timeout));
  }
  std::optional<std::string> readWithin(std::chrono::milliseconds timeout) {
    beast::get_lowest_layer(ws_).expires_after(timeout);
    beast::flat_buffer b;
    beast::error_code ec;
    ws_.async_read(b, [&](beast::error_code e, std::size_t) { ec = e; });
    ioc_.restart();
    ioc_.run();
    if (ec) {
      lastError_ = ec;
      return std::nullopt;
    }
    return beast::buffers_to_string(b.data());
  }

  // Waits as an idle browser does, with a read pending, so that pings are answered; after
  // `quiet`, runs `then` (which should make the server send something) and answers the
  // next message, or nullopt when none came within the timeout or the socket closed.
  std::optional<std::string> readAfterQuiet(std::chrono::milliseconds quiet, const std::function<void()>& then,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    beast::get_lowest_layer(ws_).expires_never();
    beast::flat_buffer b;
    beast::error_code ec;
    bool done = false;
    ws_.async_read(b, [&](beast::error_code e, std::size_t) {
      ec = e;
      done = true;
    });
    ioc_.restart();
    ioc_.run_for(quiet);
    if (!done) then();
    const auto until = std::chrono::steady_clock::now() + testlimits::Patient(timeout);
    while (!done && std::chrono::steady_clock::now() < until) ioc_.run_for(std::chrono::milliseconds(20));
    if (!done) {
      // Nothing came: give up on the connection (a pending read cannot be taken back).
      beast::get_lowest_layer(ws_).close();
      ioc_.restart();
      ioc_.run();
      lastError_ = beast::error::timeout;
      return std::nullopt;
    }
    if (ec) {
      lastError_ = ec;
      return std::nullopt;
    }
    return beast::buffers_to_string(b.data());
  }

  // Reads until a message containing `needle` arrives.
  std::optional<std::string> readUntil(const std::string& needle,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + testlimits::Patient(timeout);
    while (std::chrono::steady_clock::now() < until) {
      auto m = readWithin(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
      if (!m) return std::nullopt;
      if (m->find(needle) != std::string::npos) return m;
    }
    return std::nullopt;
  }

  const std::string& session() const { return session_; }
  const std::string& setCookie() const { return setCookie_; }
  beast::error_code lastError() const { return lastError_; }
  websocket::close_reason closeReason() const { return ws_.reason(); }
  void close() {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
  }
  // Closes with the code given, whatever it is, and waits for the server's close.
  void closeWith(std::uint16_t code) {
    beast::get_lowest_layer(ws_).expires_after(testlimits::Patient(std::chrono::seconds(10)));
    beast::error_code ec;
    ws_.close(websocket::close_reason(code), ec);
  }

 private:
  net::io_context ioc_;
  websocket::stream<beast::tcp_stream> ws_;
  std::string setCookie_, session_;
  beast::error_code lastError_;
};

}  // namespace webtest
