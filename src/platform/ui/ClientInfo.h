#pragma once
#include <string>

namespace ui {

// What the web layer knows about the browser that opened a session.
struct ClientInfo {
  std::string ip;         // "127.0.0.1" for local clients
  std::string userAgent;
  bool loopback = false;
};

}  // namespace ui
