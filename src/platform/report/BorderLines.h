#pragma once
// The frame lines of a page's boxes, gathered so that they are stroked together.
// Neighbouring boxes share their edges and a table's row of boxes lines up its
// tops: one stroke per pen of merged lines costs the PDF a fraction of a path and
// a stroke per box, and shows the same lines.
#include <cstdint>
#include <vector>

namespace report {

struct BorderLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // points; x1 <= x2 and y1 <= y2
  bool operator==(const BorderLine&) const = default;
};

struct BorderPen {
  std::uint32_t color = 0;  // 0xRRGGBB
  double width = 0;         // points
  std::vector<BorderLine> lines;
};

class BorderLines {
 public:
  // A line from (x1, y1) to (x2, y2) in the pen of this colour and width.
  void add(std::uint32_t color, double width, double x1, double y1, double x2, double y2);
  bool empty() const { return lines_.empty(); }
  // The lines gathered since the last take, grouped by pen in the order the pens
  // were first used; lines of one pen on one level or upright lines on one
  // abscissa that touch or overlap become one line. Leaves the gathering empty.
  std::vector<BorderPen> take();

 private:
  struct Pending {
    int pen;
    BorderLine line;
  };
  std::vector<BorderPen> pens_;
  std::vector<Pending> lines_;
};

}  // namespace report
