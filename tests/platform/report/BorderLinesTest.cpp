/*
 * Feeds border lines one by one into BorderLines and compares what take() gives back: one pen per
 * colour and width, holding its merged lines. A table of cases gives the input and the expected
 * pens, and ExpectPens walks both in step, so the order of pens and of lines is part of the
 * result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/report/BorderLines.h"

namespace report {
namespace {

struct In {
  std::uint32_t color;
  double width;
  BorderLine line;
};
struct Case {
  const char* name;
  std::vector<In> in;
  std::vector<BorderPen> out;
};

// A failed ASSERT leaves this function but not the calling test, so the remaining cases still run.
// The size checks must come before the indexing they protect.
void ExpectPens(const std::vector<BorderPen>& got, const std::vector<BorderPen>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t p = 0; p < want.size(); ++p) {
    EXPECT_EQ(got[p].color, want[p].color) << name;
    EXPECT_EQ(got[p].width, want[p].width) << name;
    ASSERT_EQ(got[p].lines.size(), want[p].lines.size()) << name << " pen " << p;
    for (size_t i = 0; i < want[p].lines.size(); ++i) {
      const BorderLine &g = got[p].lines[i], &w = want[p].lines[i];
      // Line ends may carry rounding from the inputs, so they are compared loosely; colour and
      // width must match exactly.
      EXPECT_NEAR(g.x1, w.x1, 1e-3) << name << " line " << i;
      EXPECT_NEAR(g.y1, w.y1, 1e-3) << name << " line " << i;
      EXPECT_NEAR(g.x2, w.x2, 1e-3) << name << " line " << i;
      EXPECT_NEAR(g.y2, w.y2, 1e-3) << name << " line " << i;
    }
  }
}

TEST(BorderLines, LinesThatTouchOnOneLevelBecomeOneAndOthersStayApart) {
  // In the column case the pieces cover y 0 to 10, 20 back to 10, and 15 to 30. They touch or
  // overlap, so one line from 0 to 30 remains.
  const std::vector<Case> cases = {
      {"neighbours' tops join, and their shared edge is one line",
       {{0, 1, {0, 0, 10, 0}}, {0, 1, {10.0000000001, 0, 25, 0}}, {0, 1, {10, 0, 10, 5}}, {0, 1, {10, 0, 10, 5}}},
       {{0, 1, {{0, 0, 25, 0}, {10, 0, 10, 5}}}}},
      {"a gap keeps two lines",
       {{0, 1, {0, 0, 10, 0}}, {0, 1, {12, 0, 20, 0}}},
       {{0, 1, {{0, 0, 10, 0}, {12, 0, 20, 0}}}}},
      {"lines on different levels stay apart",
       {{0, 1, {0, 0, 10, 0}}, {0, 1, {0, 0.5, 10, 0.5}}},
       {{0, 1, {{0, 0, 10, 0}, {0, 0.5, 10, 0.5}}}}},
      {"a column of cells gives one upright line, drawn either way",
       {{0, 1, {5, 0, 5, 10}}, {0, 1, {5, 20, 5, 10}}, {0, 1, {5, 15, 5, 30}}},
       {{0, 1, {{5, 0, 5, 30}}}}},
      {"a line inside another adds nothing",
       {{0, 1, {0, 0, 30, 0}}, {0, 1, {5, 0, 10, 0}}},
       {{0, 1, {{0, 0, 30, 0}}}}},
      {"pens of another colour or width keep their own lines, in the order first used",
       {{0xFF0000, 1, {0, 0, 10, 0}}, {0, 1, {10, 0, 20, 0}}, {0xFF0000, 2, {20, 0, 30, 0}}, {0xFF0000, 1, {10, 0, 20, 0}}},
       {{0xFF0000, 1, {{0, 0, 20, 0}}}, {0, 1, {{10, 0, 20, 0}}}, {0xFF0000, 2, {{20, 0, 30, 0}}}}},
  };
  for (const Case& c : cases) {
    BorderLines lines;
    for (const In& i : c.in) lines.add(i.color, i.width, i.line.x1, i.line.y1, i.line.x2, i.line.y2);
    ExpectPens(lines.take(), c.out, c.name);
    EXPECT_TRUE(lines.empty()) << c.name;
    EXPECT_TRUE(lines.take().empty()) << c.name << ": a take leaves nothing for the next";
  }
}

}  // namespace
}  // namespace report
