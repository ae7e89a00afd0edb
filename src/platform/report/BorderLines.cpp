#include "platform/report/BorderLines.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace report {
namespace {

// Coordinates nearer than this are one: a box's right edge and its neighbour's left
// edge come from sums that may differ in the last bits. A thousandth of a point is
// below what the PDF itself writes.
constexpr double kSame = 1e-3;

bool Same(double a, double b) { return std::fabs(a - b) < kSame; }

// Lines of one pen, merged where they run on one level (or one abscissa) and touch.
std::vector<BorderLine> Merge(std::vector<BorderLine> lines) {
  std::vector<BorderLine> out;
  std::vector<BorderLine> flat, upright, other;
  for (const BorderLine& l : lines) {
    if (Same(l.y1, l.y2)) flat.push_back(l);
    else if (Same(l.x1, l.x2)) upright.push_back(l);
    else other.push_back(l);
  }
  // Along: the coordinate the line runs along; level: the one it keeps.
  auto mergeRun = [&out](std::vector<BorderLine>& v, bool horizontal) {
    auto level = [horizontal](const BorderLine& l) { return horizontal ? l.y1 : l.x1; };
    auto from = [horizontal](const BorderLine& l) { return horizontal ? l.x1 : l.y1; };
    auto to = [horizontal](const BorderLine& l) { return horizontal ? l.x2 : l.y2; };
    std::sort(v.begin(), v.end(), [&](const BorderLine& a, const BorderLine& b) {
      return std::make_tuple(level(a), from(a)) < std::make_tuple(level(b), from(b));
    });
    for (size_t i = 0; i < v.size();) {
      BorderLine cur = v[i];
      size_t j = i + 1;
      // Sorted by level, then start: a line on the same level starting at or
      // before the current end extends it.
      while (j < v.size() && Same(level(v[j]), level(cur)) && from(v[j]) <= to(cur) + kSame) {
        if (horizontal) {
          cur.x1 = std::min(cur.x1, v[j].x1);
          cur.x2 = std::max(cur.x2, v[j].x2);
        } else {
          cur.y1 = std::min(cur.y1, v[j].y1);
          cur.y2 = std::max(cur.y2, v[j].y2);
        }
        ++j;
      }
      out.push_back(cur);
      i = j;
    }
  };
  mergeRun(flat, true);
  mergeRun(upright, false);
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

}  // namespace

void BorderLines::add(std::uint32_t color, double width, double x1, double y1, double x2, double y2) {
  int pen = 0;
  while (pen < static_cast<int>(pens_.size()) && !(pens_[pen].color == color && pens_[pen].width == width)) ++pen;
  if (pen == static_cast<int>(pens_.size())) pens_.push_back({color, width, {}});
  lines_.push_back({pen, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}});
}

std::vector<BorderPen> BorderLines::take() {
  for (const Pending& p : lines_) pens_[p.pen].lines.push_back(p.line);
  lines_.clear();
  std::vector<BorderPen> out;
  for (BorderPen& pen : pens_) {
    if (pen.lines.empty()) continue;
    pen.lines = Merge(std::move(pen.lines));
    out.push_back(std::move(pen));
  }
  pens_.clear();
  return out;
}

}  // namespace report
