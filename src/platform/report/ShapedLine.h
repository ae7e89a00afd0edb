#pragma once
// A one-line text shaped by Pango without a layout. A layout also finds where lines may
// break (a walk over every letter's properties) and measures itself twice over; a text
// that fits one line of its box needs neither. The runs and extents are the ones a
// layout without a width gives the same text. Internal to the report engine (it
// includes Pango).
#include <pango/pangocairo.h>

#include <memory>
#include <string>

namespace report {

class ShapedLine {
 public:
  // The text shaped in the font description set on context; nothing for a text that only
  // a layout shows as it should: empty (its height is the font's), with a tab, or with a
  // letter none of the fonts has (Pango draws it as a box of hex digits).
  static std::shared_ptr<const ShapedLine> Shape(PangoContext* context, std::string text);
  ~ShapedLine();
  ShapedLine(const ShapedLine&) = delete;
  ShapedLine& operator=(const ShapedLine&) = delete;

  const std::string& text() const { return text_; }
  GSList* runs() const { return runs_; }  // PangoGlyphItem*, left to right on the page
  // From the start of the line at its top: x, width and height; the baseline below the top.
  const PangoRectangle& logical() const { return logical_; }
  int baseline() const { return baseline_; }

 private:
  explicit ShapedLine(std::string text) : text_(std::move(text)) {}
  std::string text_;
  GSList* runs_ = nullptr;
  PangoRectangle logical_{};
  int baseline_ = 0;
};

}  // namespace report
