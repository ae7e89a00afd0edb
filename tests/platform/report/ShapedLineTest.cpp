// A one-line text shaped without a layout stands exactly as a layout without a width
// would show it: the same runs left to right, the same glyphs at the same offsets tied to
// the same letters, the same extents and baseline.
#include <gtest/gtest.h>

#include <string>

#include "platform/report/ShapedLine.h"
#include "platform/report/TextLayouts.h"

namespace report {
namespace {

std::string Describe(GSList* runs) {
  std::string out;
  for (GSList* l = runs; l; l = l->next) {
    const auto* run = static_cast<const PangoGlyphItem*>(l->data);
    PangoFontDescription* font = pango_font_describe(run->item->analysis.font);
    char* name = pango_font_description_to_string(font);
    out += "[" + std::to_string(run->item->offset) + "+" + std::to_string(run->item->length) + " level " +
           std::to_string(run->item->analysis.level) + " " + name + ":";
    g_free(name);
    pango_font_description_free(font);
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = run->glyphs->glyphs[i];
      out += " " + std::to_string(g.glyph) + "/" + std::to_string(g.geometry.width) + "/" + std::to_string(g.geometry.x_offset) +
             "/" + std::to_string(g.geometry.y_offset) + "@" + std::to_string(run->glyphs->log_clusters[i]);
    }
    out += "]";
  }
  return out;
}

TEST(ShapedLine, StandsAsALayoutShowsIt) {
  const char* texts[] = {"Paracetamol 500 mg tablets 839", "باراسيتامول ٥٠٠ ملغ أقراص 839", "100839", "1,234.50",
                         "فاتورة مبيعــات / Sales invoice", "مُحَمَّد أَحْمَد", "لا إله", "office fifty", "(١٢٣) [abc] {د}",
                         "trailing ", " leading", "Total 145.00 ر.س", "«مرحبا» ٪ 15%", "x\u200By", "A\u0301B", "עברית mixed",
                         "abc \u202Bعربي\u202C def", "\u200Fرقم 12", "12 \u200Eعدد"};
  const char* fonts[] = {"Noto Sans,Noto Sans Arabic 10", "Noto Sans,Noto Sans Arabic Bold 14", "Noto Sans Arabic 9"};
  PangoContext* forLayouts = NewReportPangoContext(nullptr);
  PangoContext* forLines = NewReportPangoContext(nullptr);
  for (const char* fontName : fonts) {
    PangoFontDescription* font = pango_font_description_from_string(fontName);
    pango_context_set_font_description(forLines, font);
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(fontName) + ": " + text);
      PangoLayout* layout = pango_layout_new(forLayouts);
      pango_layout_set_font_description(layout, font);
      pango_layout_set_text(layout, text, -1);
      ASSERT_EQ(pango_layout_get_line_count(layout), 1);
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      const std::shared_ptr<const ShapedLine> line = ShapedLine::Shape(forLines, text);
      ASSERT_TRUE(line);
      EXPECT_EQ(Describe(line->runs()), Describe(pango_layout_get_line_readonly(layout, 0)->runs));
      EXPECT_EQ(line->baseline(), pango_layout_get_baseline(layout));
      EXPECT_EQ(line->logical().x, logical.x);
      EXPECT_EQ(line->logical().y, logical.y);
      EXPECT_EQ(line->logical().width, logical.width);
      EXPECT_EQ(line->logical().height, logical.height);
      g_object_unref(layout);
    }
    pango_font_description_free(font);
  }
  g_object_unref(forLines);
  g_object_unref(forLayouts);
}

// What only a layout shows as it should is left to one.
TEST(ShapedLine, LeavesToALayoutWhatOnlyItShows) {
  PangoContext* context = NewReportPangoContext(nullptr);
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans,Noto Sans Arabic 10");
  pango_context_set_font_description(context, font);
  EXPECT_FALSE(ShapedLine::Shape(context, ""));                // an empty line is as tall as its font
  EXPECT_FALSE(ShapedLine::Shape(context, "Qty\t12"));         // a tab stands at its stop
  EXPECT_FALSE(ShapedLine::Shape(context, "code \x1A end"));   // drawn as a box of hex digits
  EXPECT_TRUE(ShapedLine::Shape(context, "code end"));
  pango_font_description_free(font);
  g_object_unref(context);
}

}  // namespace
}  // namespace report
