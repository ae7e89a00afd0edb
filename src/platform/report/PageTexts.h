#pragma once
// The texts of a page, gathered into few drawings. Cairo's PDF output pays for every
// drawing it is handed (it records it, replays it twice and checks its clip), and Pango
// hands it one drawing per run of a text (letters of one font and direction): a list row
// of Arabic and English columns made seven. Here the runs of one font, direction and
// color join one drawing, which shows the same letters at the same places with the same
// text behind them; a page of one color is a handful of drawings.
//
// A text whose letters reach outside its box is cut at the box. Every change of clip
// ends the PDF's text object and sets clip, color, font and position anew, so only the
// runs whose letters leave the box are cut (a run inside its box loses nothing to the
// clip), and the runs of one box that are cut share one drawing, drawn after the page's
// other texts.
//
// Drawings of different colors keep their order where they could touch: a text over
// another color's box first puts down what is waiting. Internal to the report engine
// (it includes Pango).
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/report/Template.h"
#include "platform/report/TextLayouts.h"

namespace report {

struct TextBox {
  double x = 0, y = 0, w = 0, h = 0;  // points
};

void SetColor(cairo_t* cr, Color c);
// Whether extents of a layout drawn from (left, top) reach outside box.
bool Outside(const PangoRectangle& extents, double left, double top, const TextBox& box);

class PageTexts {
 public:
  PageTexts() = default;
  ~PageTexts();
  PageTexts(const PageTexts&) = delete;
  PageTexts& operator=(const PageTexts&) = delete;

  // Adds a laid-out text, its top left corner at (left, top), in color; with cut, the
  // runs whose letters leave box are cut at it.
  void add(cairo_t* cr, const TextLayouts::Laid& laid, double left, double top, const TextBox& box, Color color, bool cut);
  // Draws what was added and forgets it: at the end of a page and before anything that
  // paints over an area.
  void flush(cairo_t* cr);

 private:
  struct Drawing {
    cairo_scaled_font_t* font = nullptr;
    bool backward = false;  // right to left: its clusters run from the last glyph
    Color color = 0;
    bool cut = false;
    TextBox box;                 // the box it is cut at (cut) or the first of its boxes
    std::vector<TextBox> boxes;  // of the texts in it, for drawings of other colors
    std::vector<std::vector<cairo_glyph_t>> runs;  // each in its own order
    std::vector<cairo_text_cluster_t> clusters;    // in text order
    std::string text;
  };
  std::vector<Drawing> drawings_;

  void forget();
  bool under(const TextBox& box, Color color) const;
  Drawing& drawing(cairo_scaled_font_t* font, bool backward, Color color, bool cut, const TextBox& box);
  static bool Plain(PangoLayout* layout);
  void addLine(GSList* runs, const char* text, double left, int x, double baseline, const TextBox& box, Color color, bool cut);
  void addRun(PangoGlyphItem* run, const char* text, double x, double baseline, const TextBox& box, Color color, bool cut);
  static void Draw(cairo_t* cr, const Drawing& d);
};

}  // namespace report
