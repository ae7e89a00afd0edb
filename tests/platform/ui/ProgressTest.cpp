// The progress window of long tasks: a steady pace of updates whatever the task reports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/controls/Progress.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<json> progressOps(const ui::testing::TestSession& t) {
  std::vector<json> out;
  for (const auto& op : t.ops("progress")) out.push_back(json::parse(op));
  return out;
}

// A task of a million steps whose clock moves 10 µs a step: ten seconds of work. The
// browser hears of it a few times a second (kEvery is 250 ms: at most 4 updates a
// second, plus the first), never once per step, and always hears the last step before
// the window closes.
TEST(Progress, AMillionStepsSendAFewUpdatesASecondAndTheLastState) {
  ui::testing::TestSession t;
  Clock::time_point now{};
  const int steps = 1000000;
  t.run([&] {
    ui::Progress bar("Fill", [&] { return now; });
    for (int i = 1; i <= steps; ++i) {
      now += std::chrono::microseconds(10);
      bar.step(i, steps);
    }
  });
  const auto ops = progressOps(t);
  ASSERT_GE(ops.size(), 2u);
  // 10 s of work: 40 updates at 4 a second, the first step, the last state, the closing.
  EXPECT_LE(ops.size(), 43u);
  // The bar moved while the task ran: one update at least every second of it.
  EXPECT_GE(ops.size(), 10u);
  const json& last = ops[ops.size() - 2];
  EXPECT_EQ(last["pos"], steps);
  EXPECT_EQ(last["max"], steps);
  EXPECT_EQ(last["done"], false);
  EXPECT_EQ(ops.back()["done"], true);
  // No two updates came closer than the pace allows: 250 ms is 25,000 steps of 10 µs (the
  // last state, sent at the end, may follow its update sooner, but comes later in the task).
  for (std::size_t i = 1; i + 2 < ops.size(); ++i)
    EXPECT_GE(ops[i]["pos"].get<int>() - ops[i - 1]["pos"].get<int>(), 25000) << i;
  EXPECT_LT(ops[ops.size() - 3]["pos"].get<int>(), steps);
}

// A task that ends within the first quarter second: its first and last states are sent,
// nothing between, and an explicit flush sends what was held back once only.
TEST(Progress, AShortTaskSendsItsFirstAndLastStepOnly) {
  ui::testing::TestSession t;
  Clock::time_point now{};
  t.run([&] {
    ui::Progress bar("Import", [&] { return now; });
    for (int i = 0; i <= 500; ++i) bar.step(i, 500, "Read " + std::to_string(i));
    bar.flush();
    bar.flush();
  });
  const auto ops = progressOps(t);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0]["pos"], 0);
  EXPECT_EQ(ops[1]["pos"], 500);
  EXPECT_EQ(ops[1]["text"], "Read 500");
  EXPECT_EQ(ops[2]["done"], true);
}

}  // namespace
