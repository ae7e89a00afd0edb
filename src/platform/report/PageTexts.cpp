#include "platform/report/PageTexts.h"

#include <algorithm>

namespace report {
namespace {

// Boxes nearer than this may share the antialiased pixels of their edges.
constexpr double kTouchPoints = 1;

bool Apart(const TextBox& a, const TextBox& b) {
  return a.x + a.w + kTouchPoints <= b.x || b.x + b.w + kTouchPoints <= a.x || a.y + a.h + kTouchPoints <= b.y ||
         b.y + b.h + kTouchPoints <= a.y;
}

bool SameBox(const TextBox& a, const TextBox& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// A glyph that shows nothing, or that Pango draws itself as a box of hex digits.
bool Drawn(PangoGlyph g) { return g != PANGO_GLYPH_EMPTY && !(g & PANGO_GLYPH_UNKNOWN_FLAG); }

}  // namespace

void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

bool Outside(const PangoRectangle& r, double left, double top, const TextBox& box) {
  constexpr double kSlack = 0.01;
  const double rx = left + static_cast<double>(r.x) / PANGO_SCALE, ry = top + static_cast<double>(r.y) / PANGO_SCALE;
  const double rw = static_cast<double>(r.width) / PANGO_SCALE, rh = static_cast<double>(r.height) / PANGO_SCALE;
  return ry < box.y - kSlack || ry + rh > box.y + box.h + kSlack || rx < box.x - kSlack || rx + rw > box.x + box.w + kSlack;
}

// Whether every run of the layout is letters of a font at their own baseline, which is
// all this drawing knows; a letter the fonts lack (Pango draws a box of hex digits for
// it) leaves the layout to Pango.
bool PageTexts::Plain(PangoLayout* layout) {
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next)
    for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(r->data);
      if (run->y_offset || run->start_x_offset || run->end_x_offset) return false;
      if (!pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font))) return false;
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyph g = run->glyphs->glyphs[i].glyph;
        if ((g & PANGO_GLYPH_UNKNOWN_FLAG) && g != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) return false;
      }
    }
  return true;
}

// Lines and runs stand where Pango puts them when it draws a layout: each line from its
// logical left edge and its baseline, each run after the runs before it on its line.
void PageTexts::add(cairo_t* cr, const TextLayouts::Laid& laid, double left, double top, const TextBox& box, Color color,
                    bool cut) {
  PangoLayout* layout = laid.layout;
  if (under(box, color)) flush(cr);
  if (layout && !Plain(layout)) {
    flush(cr);
    cairo_save(cr);
    if (cut) {
      cairo_rectangle(cr, box.x, box.y, box.w, box.h);
      cairo_clip(cr);
    }
    SetColor(cr, color);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    return;
  }
  // Pango draws from Cairo's current point, which Cairo keeps in 256ths of a point.
  cairo_move_to(cr, left, top);
  cairo_get_current_point(cr, &left, &top);
  cairo_new_path(cr);
  const double baseline = top + static_cast<double>(laid.baseline) / PANGO_SCALE;
  if (laid.line) {
    addLine(laid.line->runs(), laid.line->text().c_str(), left, laid.logical.x, baseline, box, color, cut);
    return;
  }
  const char* text = pango_layout_get_text(layout);
  if (laid.oneLine) {
    addLine(pango_layout_get_line_readonly(layout, 0)->runs, text, left, laid.logical.x, baseline, box, color, cut);
    return;
  }
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    addLine(pango_layout_iter_get_line_readonly(it)->runs, text, left, logical.x,
            top + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE, box, color, cut);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
}

// A line's runs, left to right; the line starts x Pango units right of left.
void PageTexts::addLine(GSList* runs, const char* text, double left, int x, double baseline, const TextBox& box, Color color,
                        bool cut) {
  for (GSList* l = runs; l; l = l->next) {
    auto* run = static_cast<PangoGlyphItem*>(l->data);
    addRun(run, text, left + static_cast<double>(x) / PANGO_SCALE, baseline, box, color, cut);
    x += pango_glyph_string_get_width(run->glyphs);
  }
}

// The glyphs at the places Pango gives them, and the clusters that tie them to the text
// as Pango hands them to Cairo, so that the PDF's text reads back the same.
void PageTexts::addRun(PangoGlyphItem* run, const char* text, double x, double baseline, const TextBox& box, Color color,
                       bool cut) {
  PangoFont* font = run->item->analysis.font;
  const PangoGlyphString* glyphs = run->glyphs;
  if (cut) {
    PangoRectangle ink;
    pango_glyph_string_extents(run->glyphs, font, &ink, nullptr);
    cut = Outside(ink, x, baseline, box);
  }
  const bool backward = (run->item->analysis.level & 1) != 0;
  Drawing& d = drawing(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)), backward, color, cut, box);
  std::vector<cairo_glyph_t> out;
  out.reserve(static_cast<size_t>(glyphs->num_glyphs));
  int along = 0;
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& g = glyphs->glyphs[i];
    if (Drawn(g.glyph)) {
      const double gx = x + static_cast<double>(along + g.geometry.x_offset) / PANGO_SCALE;
      const double gy = g.geometry.y_offset == 0 ? baseline : baseline + static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
      out.push_back({g.glyph, gx, gy});
    }
    along += g.geometry.width;
  }
  PangoGlyphItemIter iter;
  for (bool more = pango_glyph_item_iter_init_start(&iter, run, text); more; more = pango_glyph_item_iter_next_cluster(&iter)) {
    int count = backward ? iter.start_glyph - iter.end_glyph : iter.end_glyph - iter.start_glyph;
    for (int i = std::min(iter.start_glyph, iter.end_glyph + 1); i < std::max(iter.start_glyph + 1, iter.end_glyph); ++i)
      if (!Drawn(glyphs->glyphs[i].glyph)) --count;
    d.clusters.push_back({iter.end_index - iter.start_index, count});
  }
  d.text.append(text + run->item->offset, static_cast<size_t>(run->item->length));
  d.boxes.push_back(box);
  d.runs.push_back(std::move(out));
}

bool PageTexts::under(const TextBox& box, Color color) const {
  for (const Drawing& d : drawings_)
    if (d.color != color)
      for (const TextBox& b : d.boxes)
        if (!Apart(b, box)) return true;
  return false;
}

PageTexts::Drawing& PageTexts::drawing(cairo_scaled_font_t* font, bool backward, Color color, bool cut, const TextBox& box) {
  for (auto d = drawings_.rbegin(); d != drawings_.rend(); ++d)
    if (d->font == font && d->backward == backward && d->color == color && d->cut == cut && (!cut || SameBox(d->box, box)))
      return *d;
  Drawing& d = drawings_.emplace_back();
  d.font = cairo_scaled_font_reference(font);
  d.backward = backward;
  d.color = color;
  d.cut = cut;
  d.box = box;
  return d;
}

void PageTexts::flush(cairo_t* cr) {
  // The texts left whole first, in one text object of the PDF; then each cut drawing.
  for (const bool cut : {false, true})
    for (const Drawing& d : drawings_)
      if (d.cut == cut) Draw(cr, d);
  forget();
}

PageTexts::~PageTexts() { forget(); }

void PageTexts::forget() {
  for (Drawing& d : drawings_) cairo_scaled_font_destroy(d.font);
  drawings_.clear();
}

// A right-to-left drawing's clusters start from its last glyph: its runs' glyphs go in
// last run first, each run's in its own order.
void PageTexts::Draw(cairo_t* cr, const Drawing& d) {
  std::vector<cairo_glyph_t> glyphs;
  auto append = [&glyphs](const std::vector<cairo_glyph_t>& r) { glyphs.insert(glyphs.end(), r.begin(), r.end()); };
  if (d.backward) std::for_each(d.runs.rbegin(), d.runs.rend(), append);
  else std::for_each(d.runs.begin(), d.runs.end(), append);
  cairo_save(cr);
  if (d.cut) {
    cairo_rectangle(cr, d.box.x, d.box.y, d.box.w, d.box.h);
    cairo_clip(cr);
  }
  cairo_set_scaled_font(cr, d.font);
  SetColor(cr, d.color);
  cairo_show_text_glyphs(cr, d.text.data(), static_cast<int>(d.text.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                         d.clusters.data(), static_cast<int>(d.clusters.size()),
                         d.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : static_cast<cairo_text_cluster_flags_t>(0));
  cairo_restore(cr);
}

}  // namespace report
