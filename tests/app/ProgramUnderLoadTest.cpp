// The program itself, started in a folder of its own and driven as browsers drive it, under
// what a hostile network or an impatient administrator does to it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "app/ProgramClient.h"
#include "support/Patience.h"

namespace {

using namespace programtest;

// Browsers that open a session, say hello and go, again and again, with the program held to
// a few handles: sessions that nobody logged in to hold no database handles, so the program
// does not run out and the administrator still logs in.
TEST(ProgramUnderLoad, SessionsThatOnlySayHelloLeaveHandlesForTheLogin) {
  constexpr long kHandles = 96;
  Program p({}, kHandles);
  {
    Browser first(p.port());
    first.hello();
  }
  const long before = p.handles();
  // Each would have held two handles of the 96 until the sweep.
  for (int i = 0; i < 150; ++i) {
    Browser b(p.port());
    b.hello();
  }
  // The program lets each go once its browser closed.
  testlimits::WaitUntil([&] { return p.handles() < before + 16; });
  EXPECT_LT(p.handles(), before + 16) << p.console();

  Browser admin(p.port());
  admin.hello();
  admin.choosePassword("Admin", "the admin pw");
  EXPECT_EQ(p.console().find("Too many open files"), std::string::npos) << p.console();
}

// SIGTERM while sessions are in the middle of their events (logins, with the password hash
// still running): the program lets them finish or drops them, and ends with status 0.
TEST(ProgramUnderLoad, SigtermWhileSessionsAreMidEventEndsWithStatusZero) {
  Program p;
  Browser admin(p.port());
  admin.hello();
  admin.choosePassword("Admin", "the admin pw");
  std::vector<std::unique_ptr<Browser>> browsers;
  for (int i = 0; i < 20; ++i) {
    browsers.push_back(std::make_unique<Browser>(p.port()));
    browsers.back()->hello();
    browsers.back()->openLogin("Admin", "the admin pw");
  }
  std::atomic<int> pressed{0};
  std::vector<std::thread> ts;
  for (auto& b : browsers)
    ts.emplace_back([&b, &pressed] {
      ++pressed;
      try {
        b->pressOk();
      } catch (const std::exception&) {
        // the program went while the reply was on its way
      }
    });
  while (pressed < 20) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const int status = p.terminate();
  for (auto& t : ts) t.join();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A plain TCP connection from the given local address that asks for the start page; its
// status line, "" when none came.
struct RawHttp {
  int fd = -1;
  RawHttp(const char* from, std::uint16_t port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      throw std::runtime_error(std::string("no connection from ") + from);
  }
  ~RawHttp() {
    if (fd >= 0) ::close(fd);
  }
  RawHttp(const RawHttp&) = delete;
  RawHttp& operator=(const RawHttp&) = delete;
  std::string status() {
    const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    (void)::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    while (got.find("\r\n") == std::string::npos && ::poll(&p, 1, 5000) > 0) {
      const auto n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got.substr(0, got.find("\r\n"));
  }
};

// Under a limit of 1,024 handles the program takes 384 connections: one address that
// opens as many as it can gets a fair share of them, and another address still gets in.
TEST(ProgramUnderLoad, OneAddressCannotTakeEveryConnection) {
  rlimit mine{};
  ::getrlimit(RLIMIT_NOFILE, &mine);
  if (mine.rlim_cur < 1024 && mine.rlim_cur < mine.rlim_max) {
    mine.rlim_cur = std::min<rlim_t>(mine.rlim_max, 1024);
    ::setrlimit(RLIMIT_NOFILE, &mine);
  }
  Program p({}, 1024);
  std::vector<std::unique_ptr<RawHttp>> held;
  int served = 0, refused = 0;
  for (int i = 0; i < 400; ++i) {
    held.push_back(std::make_unique<RawHttp>("127.0.0.1", p.port()));
    const std::string status = held.back()->status();
    if (status.find(" 503") != std::string::npos)
      ++refused;
    else if (status.rfind("HTTP/1.1 ", 0) == 0)
      ++served;
  }
  EXPECT_GT(served, 0);
  EXPECT_LE(served, 384 / 4) << "one address held more than its share";
  EXPECT_EQ(served + refused, 400);
  RawHttp other("127.0.0.2", p.port());
  const std::string status = other.status();
  EXPECT_EQ(status.find(" 503"), std::string::npos) << status;
  EXPECT_EQ(status.rfind("HTTP/1.1 ", 0), 0u) << status;
}

}  // namespace
