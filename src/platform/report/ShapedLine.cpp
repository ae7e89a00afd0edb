/*
 * Shapes a text into glyph runs for one line. Shape() splits the text into items, shapes each in
 * text order, puts the runs into the order they stand on the page and joins their extents into one
 * box with a baseline. The finished line owns its runs and frees them when the last shared pointer
 * goes.
 */
#include "platform/report/ShapedLine.h"

#include <algorithm>
#include <vector>

namespace report {
namespace {

// The direction of a paragraph as a layout takes it: that of its first letter with a
// strong direction, else the context's. Pango marks the function deprecated, but its
// layouts use it alike and nothing replaces it.
PangoDirection BaseDirection(PangoContext* context, const std::string& text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const PangoDirection found = pango_find_base_dir(text.data(), static_cast<int>(text.size()));
#pragma GCC diagnostic pop
  return found == PANGO_DIRECTION_NEUTRAL ? pango_context_get_base_dir(context) : found;
}

// A space without a glyph (0x20 with the flag) passes; any other flagged glyph makes Shape() give
// up the line.
bool ShowsEveryLetter(const PangoGlyphString* glyphs) {
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    const PangoGlyph g = glyphs->glyphs[i].glyph;
    if ((g & PANGO_GLYPH_UNKNOWN_FLAG) && g != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) return false;
  }
  return true;
}

PangoRectangle Union(const PangoRectangle& a, const PangoRectangle& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::shared_ptr<const ShapedLine> ShapedLine::Shape(PangoContext* context, std::string text) {
  if (text.empty() || text.find('\t') != std::string::npos) return nullptr;
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<ShapedLine> line(new ShapedLine(std::move(text)));
  const std::string& t = line->text_;
  GList* items = pango_itemize_with_base_dir(context, BaseDirection(context, t), t.data(), 0, static_cast<int>(t.size()),
                                             nullptr, nullptr);
  std::vector<PangoGlyphItem*> shaped;
  bool shown = true;
  for (GList* l = items; l; l = l->next) {
    auto* run = g_slice_new0(PangoGlyphItem);
    run->item = static_cast<PangoItem*>(l->data);
    run->glyphs = pango_glyph_string_new();
    pango_shape_item(run->item, t.data(), static_cast<int>(t.size()), nullptr, run->glyphs, PANGO_SHAPE_NONE);
    shown = shown && ShowsEveryLetter(run->glyphs);
    shaped.push_back(run);
  }
  // The runs in the order the letters stand on the line, as a layout reorders them.
  GList* visual = pango_reorder_items(items);
  bool first = true;
  int x = 0;
  for (GList* l = visual; l; l = l->next) {
    // Reordering gives a new list of the same items, so the item pointer leads back to its run.
    auto run = std::find_if(shaped.begin(), shaped.end(), [&](PangoGlyphItem* r) { return r->item == l->data; });
    line->runs_ = g_slist_prepend(line->runs_, *run);
    PangoRectangle logical;
    pango_glyph_string_extents((*run)->glyphs, (*run)->item->analysis.font, nullptr, &logical);
    logical.x += x;
    line->logical_ = first ? logical : Union(line->logical_, logical);
    first = false;
    x += pango_glyph_string_get_width((*run)->glyphs);
  }
  line->runs_ = g_slist_reverse(line->runs_);
  g_list_free(visual);
  // Frees the list cells alone; the items now belong to the runs.
  g_list_free(items);
  // Extents count from the baseline, upwards negative: y -10 with height 13 and y -12 with height
  // 14 join to y -12 with height 15, so the baseline is 12.
  line->baseline_ = -line->logical_.y;
  line->logical_.y = 0;
  // Tested once the line holds the runs, so that its destructor frees them on this way out too.
  if (!shown) return nullptr;
  return line;
}

ShapedLine::~ShapedLine() { g_slist_free_full(runs_, reinterpret_cast<GDestroyNotify>(pango_glyph_item_free)); }

}  // namespace report
