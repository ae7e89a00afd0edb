// The parameter lines of a link and the address each gives: a fresh server's lines, the
// kinds' fall-backs from one port to the other, the path of the internet kind, and lines
// that lead nowhere.
#include <gtest/gtest.h>

#include "foundation/session/UniMainModule.h"
#include "mainlink/LinkAddress.h"

namespace {

using Lines = std::vector<std::string>;

// The lines are compared as a whole vector, so their order counts too: the network kind puts
// HostName last, the local kind puts it first.
TEST(LinkParams, EachKindGivesItsLinesAndAddress) {
  struct Case {
    const char* what;
    // A port of 0 means there is none. Kind 0 ignores the given host and never turns to the HTTP
    // port, kind 1 prefers TCP and kind 2 prefers HTTP, each taking the other port when its own is
    // 0.
    int kind, tcp, http;
    const char* host;
    const char* path;
    Lines lines;
    const char* url;  // "" when the lines lead nowhere
  } cases[] = {
      {"fresh server", 0, 8077, 8078, "", "", {"HostName=LocalHost", "CommunicationProtocol=tcp/ip", "Port=8077"},
       "http://LocalHost:8077/rpc/TMethodAdmin.GetVersion"},
      {"local without a TCP port", 0, 0, 8078, "hq", "p", {"HostName=LocalHost"}, ""},
      {"network on TCP", 1, 8077, 8080, "10.0.0.9", "p",
       {"CommunicationProtocol=tcp/ip", "Port=8077", "HostName=10.0.0.9"},
       "http://10.0.0.9:8077/rpc/TMethodAdmin.GetVersion"},
      {"network without TCP falls back to HTTP", 1, 0, 8080, "hq", "p",
       {"CommunicationProtocol=http", "Port=8080", "HostName=hq"}, "https://hq:8080/rpc/TMethodAdmin.GetVersion"},
      {"network without ports", 1, 0, 0, "hq", "", {"HostName=hq"}, ""},
      {"internet", 2, 8077, 443, "stock.example.com", "/head/office/",
       {"CommunicationProtocol=http", "Port=443", "HostName=stock.example.com", "URLPath=/head/office/"},
       "https://stock.example.com:443/head/office/rpc/TMethodAdmin.GetVersion"},
      {"internet without HTTP falls back to TCP", 2, 8077, 0, "hq", "office",
       {"CommunicationProtocol=tcp/ip", "Port=8077", "HostName=hq", "URLPath=office"},
       "http://hq:8077/rpc/TMethodAdmin.GetVersion"},
      {"internet without a host", 2, 0, 443, "", "", {"CommunicationProtocol=http", "Port=443", "HostName=", "URLPath="},
       ""},
      {"unknown kind", 3, 8077, 8078, "hq", "p", {}, ""},
  };
  for (const Case& c : cases) {
    // The stale line shows that the builder replaces what the list held, even for the unknown
    // kind, which must leave it empty.
    Lines lines = {"left over"};
    // The path comes before the host here, the reverse of their order in Case; both are strings,
    // so a swap would still compile.
    TUniMainModule::BuildDataSnapParams(lines, c.kind, c.path, c.host, {c.tcp, c.http});
    EXPECT_EQ(lines, c.lines) << c.what;
    std::string reason;
    auto address = LinkAddressOf(lines, reason);
    if (*c.url) {
      // ASSERT rather than EXPECT, because the next line dereferences address.
      ASSERT_TRUE(address) << c.what << ": " << reason;
      // A tcp/ip line gives an http address and an http line an https one. URLPath counts only
      // with the latter: "/head/office/" loses its outer slashes, while "office" is dropped once
      // the internet kind falls back to TCP.
      EXPECT_EQ(address->UrlOf("TMethodAdmin.GetVersion"), c.url) << c.what;
    } else {
      EXPECT_FALSE(address) << c.what;
      EXPECT_FALSE(reason.empty()) << c.what;
    }
  }
}

TEST(LinkParams, TheProcessWidePortsAreUsedWhenNoneAreGiven) {
  // With TCP at 0, the network kind must take 9443 from the shared ports.
  SetDataSnapPorts({0, 9443});
  Lines lines;
  TUniMainModule::BuildDataSnapParams(lines, 1, "office", "hq");
  EXPECT_EQ(lines, (Lines{"CommunicationProtocol=http", "Port=9443", "HostName=hq"}));
  // The ports outlive this test, so they are set again for whatever runs later in the process. The
  // check above is an EXPECT, so a mismatch doesn't skip this.
  SetDataSnapPorts({8077, 8078});
}

TEST(LinkParams, AddressesRefuseWhatIsNoAddress) {
  struct Case {
    const char* what;
    Lines lines;
    const char* reason;
  } cases[] = {
      {"no protocol", {"HostName=hq", "Port=1"}, "The connection settings name no protocol and port."},
      {"other protocol", {"CommunicationProtocol=ftp", "Port=1", "HostName=hq"}, "Unknown communication protocol: ftp"},
      {"port out of range", {"CommunicationProtocol=tcp/ip", "Port=70000", "HostName=hq"}, "Incorrect port number."},
      {"host with a path", {"CommunicationProtocol=tcp/ip", "Port=80", "HostName=hq/x"}, "Incorrect host name."},
      {"host with a user", {"CommunicationProtocol=tcp/ip", "Port=80", "HostName=me@hq"}, "Incorrect host name."},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(LinkAddressOf(c.lines, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
  }
  std::string reason;
  // A bare IPv6 host needs brackets in the URL, or its colons would run into the one before the
  // port.
  auto v6 = LinkAddressOf({"CommunicationProtocol=tcp/ip", "Port=80", "HostName=::1"}, reason);
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->UrlOf("TTStock.ItemExists"), "http://[::1]:80/rpc/TTStock.ItemExists");
}

}  // namespace
