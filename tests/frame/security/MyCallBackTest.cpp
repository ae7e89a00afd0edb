// The progress callback of long operations.
#include <gtest/gtest.h>

#include "frame/security/MyCallBack.h"
#include "platform/ui/testing/TestSession.h"

namespace {

TEST(MyCallBack, ResetUpdateAndBareNumbersMoveTheBar) {
  ui::testing::TestSession t;
  std::vector<std::pair<int, int>> seen;
  t.run([&] {
    TMyCallBack_ cb;
    struct Step {
      const char* message;
      int pos, max;
    } steps[] = {{"Reset:10", 0, 10}, {"Update:3", 3, 10}, {"Update:3", 6, 10}, {"2", 8, 10},
                 {"Update:x", 8, 10}, {"junk", 8, 10},     {"Reset:250", 0, 250}, {"Reset:oops", 0, 250},
                 {"Update:5:extra", 5, 250}};
    for (const auto& s : steps) {
      cb.Execute(s.message);
      EXPECT_EQ(cb.Position(), s.pos) << s.message;
      EXPECT_EQ(cb.Max(), s.max) << s.message;
    }
  });
  // The browser heard the first step and the last state (the steps came faster than a
  // few a second), and the window closed at the end.
  const auto progress = t.ops("progress");
  ASSERT_GE(progress.size(), 3u);
  EXPECT_NE(progress[progress.size() - 2].find("\"pos\":5,"), std::string::npos) << progress[progress.size() - 2];
  EXPECT_NE(progress[progress.size() - 2].find("\"max\":250"), std::string::npos) << progress[progress.size() - 2];
  EXPECT_NE(progress.back().find("\"done\":true"), std::string::npos) << progress.back();
}

}  // namespace
