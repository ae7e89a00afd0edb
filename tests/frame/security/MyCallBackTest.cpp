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
  // Each step went to the browser as it happened, and the window closed at the end.
  const auto progress = t.ops("progress");
  ASSERT_GE(progress.size(), 10u);
  EXPECT_NE(progress[1].find("\"max\":10"), std::string::npos) << progress[1];
  EXPECT_NE(progress.back().find("\"done\":true"), std::string::npos) << progress.back();
}

}  // namespace
