/*
 * Turns a link's Name=value lines into a checked address and builds the URL of a server method
 * from it. LinkAddressOf checks protocol, port and host in that order and stops at the first
 * fault, leaving a message in reason and returning nothing. UrlOf relies on those checks: it
 * escapes the path and method text but puts the host in as it stands, apart from IPv6 brackets.
 */
#include "mainlink/LinkAddress.h"

#include <charconv>

#include "foundation/routines/Messages.h"

namespace {

// The value of "Name=value" (names compare without case); nothing when absent.
std::optional<std::string> valueOf(const std::vector<std::string>& params, const std::string& name) {
  for (const std::string& line : params) {
    const auto eq = line.find('=');
    // Comparing lengths first keeps both indexes below in range and stops Port from matching a
    // longer name such as PortX.
    if (eq == std::string::npos || eq != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < eq && same; ++i)
      same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return line.substr(eq + 1);
  }
  return std::nullopt;
}

std::string trimSlashes(std::string s) {
  while (!s.empty() && (s.front() == '/' || s.front() == '\\')) s.erase(s.begin());
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  // With this step \a\b/ ends up as a/b. A path of slashes only is already empty, and UrlOf then
  // leaves the segment out.
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Characters a URL path segment may hold as they are.
bool plainInPath(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string encodePath(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // unsigned char keeps the shifted index within 0 to 15; a space, 0x20, gives hex[2] and hex[0],
  // so %20.
  for (unsigned char c : s) {
    if (plainInPath(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string TLinkAddress::UrlOf(const std::string& methodText) const {
  // An IPv6 address goes in brackets.
  const std::string host = Host.find(':') != std::string::npos && Host.front() != '[' ? "[" + Host + "]" : Host;
  std::string url = std::string(Secure ? "https://" : "http://") + host + ":" + std::to_string(Port) + "/";
  if (!Path.empty()) url += encodePath(Path) + "/";
  return url + "rpc/" + encodePath(methodText);
}

std::optional<TLinkAddress> LinkAddressOf(const std::vector<std::string>& params, std::string& reason) {
  const auto protocol = valueOf(params, "CommunicationProtocol");
  if (!protocol) {
    reason = LangText("لم يحدد نوع الإتصال ولا منفذه.", "The connection settings name no protocol and port.");
    return std::nullopt;
  }
  TLinkAddress a;
  // Values are compared exactly, unlike the names, so HTTP in capitals is refused.
  if (*protocol == "tcp/ip") {
    a.Secure = false;
  } else if (*protocol == "http") {
    a.Secure = true;
  } else {
    reason = LangText("نوع الإتصال غير معروف: ", "Unknown communication protocol: ") + *protocol;
    return std::nullopt;
  }
  const std::string port = valueOf(params, "Port").value_or("");
  const char* end = port.data() + port.size();
  auto [p, ec] = std::from_chars(port.data(), end, a.Port);
  // The p != end test refuses trailing characters, as in 80x; 70000 parses but fails the range
  // check.
  if (port.empty() || ec != std::errc() || p != end || a.Port <= 0 || a.Port > 65535) {
    reason = LangText("رقم المنفذ غير صحيح.", "Incorrect port number.");
    return std::nullopt;
  }
  a.Host = valueOf(params, "HostName").value_or("");
  while (!a.Host.empty() && a.Host.back() == ' ') a.Host.pop_back();
  while (!a.Host.empty() && a.Host.front() == ' ') a.Host.erase(a.Host.begin());
  // These characters would end or split the host part of the URL; a colon is let through for IPv6.
  if (a.Host.empty() || a.Host.find_first_of("/?#@ ") != std::string::npos) {
    reason = LangText("اسم الجهاز المضيف غير صحيح.", "Incorrect host name.");
    return std::nullopt;
  }
  if (a.Secure) a.Path = trimSlashes(valueOf(params, "URLPath").value_or(""));
  return a;
}
