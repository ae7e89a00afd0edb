#pragma once
// Where a link's parameter lines lead: "CommunicationProtocol=tcp/ip" is plain HTTP to the
// host and port (this machine or the local network), "CommunicationProtocol=http" is HTTPS
// to the host, port and URL path (the internet, certificate checked). Lines without a
// protocol, a port or a host lead nowhere.
#include <optional>
#include <string>
#include <vector>

struct TLinkAddress {
  bool Secure = false;
  std::string Host;
  int Port = 0;
  std::string Path;  // without leading or trailing "/"
  // The address of a call: <scheme>://<host>:<port>/[<path>/]rpc/<Class.Method>.
  std::string UrlOf(const std::string& methodText) const;
};

// The address of the lines, or nothing with the reason (in the session's language).
std::optional<TLinkAddress> LinkAddressOf(const std::vector<std::string>& params, std::string& reason);
