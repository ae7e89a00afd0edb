#pragma once
// Pango layouts of text objects, shared by the PDF painter and the measuring of
// stretching bands so that both break lines alike. Internal to the report engine:
// it includes Pango, so no public header may include it.
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/report/ShapedLine.h"
#include "platform/report/Template.h"

namespace report {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kTextPadMm = 0.5;  // between a text and its frame

// Room left and right of a text in a box w points wide.
double TextPadPoints(double w);
// True when the paragraph starts with a right-to-left letter.
bool StartsRightToLeft(const std::string& text);

// A context whose unit is the point, with hinting off: rounded or hinted glyph
// positions would shift letters visibly and break words apart for text extraction.
// With cr, the context renders to it; without, it only measures.
PangoContext* NewReportPangoContext(cairo_t* cr);

class TextLayouts {
 public:
  // Texts laid out for cr (see NewReportPangoContext).
  explicit TextLayouts(cairo_t* cr);
  ~TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;

  // A laid-out text and where its lines start: dx points right of the box's inner
  // left edge, for a one-line text laid out without a width (see text()). Such a text
  // is mostly shaped without a layout (line); any other has its layout. Its logical
  // extents and first baseline (Pango units) are kept from the laying out, so that
  // drawing it asks Pango for nothing again.
  struct Laid {
    PangoLayout* layout = nullptr;
    std::shared_ptr<const ShapedLine> line;
    double dx = 0;
    PangoRectangle logical{};
    int baseline = 0;
    bool oneLine = false;
  };
  // The laid-out text of object o in a box w points wide. Owned here; valid until
  // the next call. A text met before in the same object is not shaped again.
  Laid text(const ReportObject& o, const std::string& text, double w);
  // A plain layout in font f, one unwrapped line.
  PangoLayout* plain(const Font& f, const std::string& text);
  PangoFontDescription* font(const Font& f);

 private:
  struct PerObject {
    double width = -1;
    PangoFontDescription* font = nullptr;
    std::unordered_map<std::string, Laid> byText;
  };
  PangoContext* context_;
  PangoContext* shaping_;  // its font is the one of the text shaped last
  const PangoFontDescription* shapingFont_ = nullptr;
  PangoLayout* plain_;
  std::map<std::string, PangoFontDescription*> fonts_;
  std::unordered_map<const ReportObject*, PerObject> objects_;

  static void clear(PerObject& p);
  void fitLongestWord(PangoLayout* layout, const Font& f, double innerW);
  static std::optional<double> OneLineOffset(const PangoRectangle& logical, HAlign align, double innerW);
};

// Heights of texts as the PDF painter lays them out, without a page to draw on.
class TextMeasure {
 public:
  TextMeasure();
  // Millimetres from the top of o's box to the foot of the text's last line.
  double height(const ReportObject& o, const std::string& text);

 private:
  TextLayouts layouts_;
};

}  // namespace report
