#pragma once
// The HTTP + WebSocket server that carries the whole browser user interface.
//
//   GET  /                    index.html of the client folder
//   GET  /<file>              the client's bundled files (gzip where it helps, cached by hash)
//   GET  /files/<session>/<n> a file of the caller's own session folder (403 for anyone else)
//   POST /upload?form=&comp=  multipart upload into the caller's session (413 over its limit)
//   GET  /ws                  one WebSocket per browser tab carrying the JSON protocol
//   POST /rpc/<name>          a call of another program (ServerOptions::rpc), answered off
//                             the I/O threads; 404 when no handler is installed
//
// Sessions themselves live in platform/ui; this layer only finds or creates them by the
// session cookie and moves bytes. Boost.Beast stays inside the .cpp files.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace web {

// One call posted to /rpc/<name>. The platform only carries it: what a name means, who may
// call it and what the body holds are the installed handler's business.
struct RpcRequest {
  std::string name;           // <name>, percent-decoded
  std::string body;
  std::string authorization;  // the Authorization header, as sent
  std::string peer;           // the caller's address
};
struct RpcResponse {
  unsigned status = 200;
  std::string body;
  std::string contentType = "application/json";
};
using RpcHandler = std::function<RpcResponse(const RpcRequest&)>;

struct ServerOptions {
  std::uint16_t port = 8078;            // 0 asks the system for a free port: see Server::port()
  std::string bindAddress = "0.0.0.0";
  std::filesystem::path clientDir;      // the bundled browser client (index.html, *.js, *.css)
  std::filesystem::path filesRoot;      // the files folder ("files/"); session folders live below it
  std::filesystem::path tempDir;        // uploads are written here, then moved into the session
  std::string title;                    // the <title> of the client's pages ("" keeps theirs)
  // TLS: when on, the certificate chain and key are read from these files (relative paths
  // are taken from certDir).
  bool https = false;
  std::filesystem::path certDir;
  std::string rootCertFile = "root.pem";
  std::string certFile = "cert.pem";
  std::string keyFile = "key.pem";
  // A session without a connection ends after idleTimeout, one in which nobody logged in
  // after anonymousIdleTimeout; the sweep looks every sweepEvery.
  std::chrono::seconds idleTimeout = std::chrono::minutes(30);
  std::chrono::seconds anonymousIdleTimeout = std::chrono::minutes(1);
  std::chrono::milliseconds sweepEvery = std::chrono::seconds(30);
  // Caps (0: none). Sessions, per client address and overall: at a cap the session left
  // longest ago without a login makes room, else the browser is told to try again later.
  // Open connections (HTTP and WebSocket), per client address and overall: one over a cap
  // is answered "503" and closed.
  std::size_t maxSessions = 0;
  std::size_t maxSessionsPerAddress = 0;
  std::size_t maxSockets = 0;
  std::size_t maxSocketsPerAddress = 0;
  // Replies a client has not read yet, per connection; past this it is closed.
  std::size_t maxUnsentBytes = 4u << 20;
  // A WebSocket that says nothing is pinged half-way through this and closed when nothing
  // (not even the answer to the ping) came by its end.
  std::chrono::milliseconds wsIdleTimeout = std::chrono::seconds(60);
  int ioThreads = 2;
  std::size_t maxMessageBytes = 1 << 20;  // one WebSocket message; larger ones are refused
  std::size_t maxRequestBodyBytes = 64u << 20;  // any upload, whatever the control allows
  // Calls posted to /rpc/<name>: run one at a time per worker on rpcThreads threads of
  // their own (a handler may hash passwords or read the database), bodies up to
  // maxRpcBodyBytes. A handler that throws answers 500.
  RpcHandler rpc;
  int rpcThreads = 2;
  std::size_t maxRpcBodyBytes = 64u << 20;
  // Where refusals and failures are reported (one line each); stderr when empty.
  std::function<void(const std::string&)> log;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds, listens and starts the I/O threads; returns once connections are accepted.
  // Throws std::runtime_error when the address cannot be bound or the TLS files cannot be read.
  void start();
  // Closes the listener and every connection and joins the threads. Safe to call twice.
  void stop();
  // Blocks until stop() was called (from another thread or a signal handler thread).
  void wait();
  // Blocks until SIGINT or SIGTERM arrives, then stops.
  void runUntilSignalled();

  std::uint16_t port() const;  // the port actually bound (after start())
  const ServerOptions& options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web
