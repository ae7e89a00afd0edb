// The program itself, started in a folder of its own and driven as browsers drive it, under
// what a hostile network or an impatient administrator does to it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/ProgramClient.h"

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
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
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

}  // namespace
