// Two browsers adding representatives at the same moment get two numbers: the next
// number is drawn inside the save's unit of work under the next-number lock.
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "MasterSession.h"
#include "masters/CommEdit.h"
#include "masters/frame/MasterOpener.h"

namespace masterstest {
namespace {

class NewIds : public BothEngines {};

TEST_P(NewIds, TwoSessionsAddingAtOnceGetTwoNumbers) {
  MasterSession s(GetParam());
  if (!s.available()) GTEST_SKIP();
  auto other = s.anotherBrowser();
  ui::testing::TestSession* browsers[2] = {&s.t(), other.get()};
  TCommEdit* screens[2] = {};
  // Both screens are opened one after the other before any thread starts, so the race is confined
  // to the saves.
  for (int i = 0; i < 2; ++i) {
    browsers[i]->run([&] { masters::OpenMasterScreen<TCommEdit>("Comm_Edit", ""); });
    ui::Form* f = browsers[i]->session().formOfType(typeid(TCommEdit));
    ASSERT_NE(f, nullptr);
    screens[i] = static_cast<TCommEdit*>(f);
  }
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    // A latch can be used once, so each round needs its own. Both threads have typed their name
    // before either may click Save.
    std::latch start(2);
    std::string refused[2];
    // Each thread touches its own browser, screen and slot of refused; the main thread reads the
    // slots after the joins.
    auto add = [&](int i) {
      browsers[i]->setText(*screens[i], "xComm_name", "Rep " + std::to_string(round) + "-" + std::to_string(i));
      start.arrive_and_wait();
      refused[i] = browsers[i]->click(*screens[i], "btnSave").refused;
      // Starts the row the next round will name; the one begun after the last round is never
      // saved, so it adds nothing to the counts.
      browsers[i]->click(*screens[i], "btnAdd");
    };
    std::thread a(add, 0), b(add, 1);
    a.join();
    b.join();
    EXPECT_EQ(refused[0], "");
    EXPECT_EQ(refused[1], "");
  }
  EXPECT_TRUE(s.t().messages().empty());
  EXPECT_TRUE(other->messages().empty());
  EXPECT_EQ(s.count("Select Count(*) From Commissary"), 2 * kRounds);
  EXPECT_EQ(s.count("Select Count(Distinct Comm_id) From Commissary"), 2 * kRounds);
  // Five rounds of two saves give 10 rows with 10 distinct numbers; a highest of 10 shows that
  // none was skipped.
  EXPECT_EQ(s.scalar("Select Max(Comm_id) From Commissary").AsInteger(), 2 * kRounds);
}

INSTANTIATE_TEST_SUITE_P(Engines, NewIds, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
