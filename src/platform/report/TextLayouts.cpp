#include "platform/report/TextLayouts.h"

#include <algorithm>

#include "platform/report/Utf8.h"
#include "platform/sys/TextCharacters.h"

namespace report {
namespace {

// Distinct texts kept per object; a list report's unique names would otherwise
// hold every layout of the report.
constexpr size_t kKeptTexts = 256;

// Pango takes sizes as int in 1/1024 point. A template may hold any number, and a
// double beyond the int range (or NaN) has no defined conversion, so sizes are
// kept between 0 and a bound far above anything printable.
int PangoUnits(double points, double maxPoints) {
  if (!(points > 0)) return 0;
  return static_cast<int>(std::min(points, maxPoints) * PANGO_SCALE);
}
constexpr double kMaxWidthPoints = 1e6;
// FreeType refuses glyphs of more than 65535 pixels, and the failure then spoils
// the whole PDF surface; no printed letter comes near this size (3.5 m).
constexpr double kMaxFontPoints = 1e4;
// Characters of a run without white space before it may be broken (see BreakLongRuns).
constexpr size_t kLongestRun = 64;
// More text than a box can show would only be shaped to be cut: a one-line box is
// ellipsized, and a band (stretched or not) is never taller than a page.
constexpr size_t kOneLineLetters = 2048;
// A text of more bytes than this many narrowest letters (a fifth of the font size,
// with up to three bytes a letter) per point of its box is not tried on one line.
constexpr double kNarrowestLetter = 0.2;
constexpr double kMaxLetterBytes = 3;
// The letters a wrapped box w points wide can show on the tallest page (A3), with lines
// no lower than the font size and letters no narrower than a fifth of it.
size_t LettersABoxShows(double w, double fontPoints) {
  constexpr double kTallestPagePoints = 1191;
  const double size = std::max(fontPoints, 1.0);
  const double lines = kTallestPagePoints / size, perLine = w / (0.2 * size);
  return static_cast<size_t>(std::clamp(lines * perLine, 256.0, 1e6));
}

}  // namespace

double TextPadPoints(double w) { return std::min(kTextPadMm * kPointsPerMm, w / 4); }

// The direction of a paragraph is that of its first letter with a strong direction.
bool StartsRightToLeft(const std::string& text) {
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    // Validated step by step: a lead byte near the end must not carry the walk
    // past the text. A byte that starts no character is passed over.
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;
      continue;
    }
    p = g_utf8_next_char(p);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
      if (c >= 0x0660 && c <= 0x0669) continue;  // Arabic-Indic digits are weak
      return true;
    }
    if (g_unichar_isalpha(c)) return false;
  }
  return false;
}

PangoContext* NewReportPangoContext(cairo_t* cr) {
  PangoContext* context =
      cr ? pango_cairo_create_context(cr) : pango_font_map_create_context(pango_cairo_font_map_get_default());
  // One point of font size is one unit of the page, which is measured in points.
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_round_glyph_positions(context, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  return context;
}

TextLayouts::TextLayouts(cairo_t* cr)
    : context_(NewReportPangoContext(cr)), shaping_(NewReportPangoContext(cr)), plain_(pango_layout_new(context_)) {}

TextLayouts::~TextLayouts() {
  for (auto& [object, p] : objects_) clear(p);
  g_object_unref(plain_);
  g_object_unref(shaping_);
  g_object_unref(context_);
  for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
}

void TextLayouts::clear(PerObject& p) {
  for (auto& [text, laid] : p.byText)
    if (laid.layout) g_object_unref(laid.layout);
  p.byText.clear();
}

PangoFontDescription* TextLayouts::font(const Font& f) {
  std::string key = f.family + '|' + std::to_string(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "");
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  // Arabic letters fall back to the Arabic face when the chosen family lacks them.
  std::string family = f.family.find("Arabic") == std::string::npos ? f.family + ",Noto Sans Arabic" : f.family;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family.c_str());
  pango_font_description_set_size(d, PangoUnits(f.size, kMaxFontPoints));
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  fonts_.emplace(key, d);
  return d;
}

TextLayouts::Laid TextLayouts::text(const ReportObject& o, const std::string& text, double w) {
  PerObject& p = objects_[&o];
  if (p.width != w || p.byText.size() >= kKeptTexts) {
    clear(p);
    p.width = w;
  }
  auto it = p.byText.find(text);
  if (it != p.byText.end()) return it->second;

  double innerW = std::max(1.0, w - 2 * TextPadPoints(w));
  if (!p.font) p.font = font(o.font);
  // Bytes that are not UTF-8 would make Pango refuse the text, and a noncharacter (U+FFFE,
  // U+FDD0 ...) the PDF surface, which then fails as a whole: they print as U+FFFD, as do
  // control characters. A box of one line shows a line break as a blank. A box shows no
  // more than the start of a text longer than a page holds; in a wrapped one a long word is
  // broken anywhere.
  std::string valid = sys::PrintableText(text, o.wordWrap ? sys::TextLines::Many : sys::TextLines::One);
  const size_t shown = o.wordWrap ? LettersABoxShows(innerW, o.font.size) : kOneLineLetters;
  if (g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size())) > static_cast<glong>(shown))
    valid.resize(static_cast<size_t>(g_utf8_offset_to_pointer(valid.data(), static_cast<glong>(shown)) - valid.data()));
  valid = BreakLongRuns(valid, kLongestRun);
  // Most texts of a report are one short line that fits its box. Laid out without a
  // width, Pango shapes each run once; given a width, it shapes every run again as it
  // fits the runs into lines. Such a text is shaped as one line (without a layout where
  // it can be) and moved to its alignment here instead.
  const bool oneParagraph = valid.find_first_of("\r\n") == std::string::npos &&
                            valid.find("\u2028") == std::string::npos && valid.find("\u2029") == std::string::npos;
  bool mayFit = oneParagraph && static_cast<double>(valid.size()) * kNarrowestLetter * o.font.size <= innerW * kMaxLetterBytes;
  if (mayFit) {
    if (shapingFont_ != p.font) {
      pango_context_set_font_description(shaping_, p.font);
      shapingFont_ = p.font;
    }
    if (std::shared_ptr<const ShapedLine> line = ShapedLine::Shape(shaping_, valid)) {
      if (std::optional<double> dx = OneLineOffset(line->logical(), o.hAlign, innerW)) {
        Laid laid{nullptr, line, *dx, line->logical(), line->baseline(), true};
        p.byText.emplace(text, laid);
        return laid;
      }
      mayFit = false;  // the line is wider than its box
    }
  }
  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, p.font);
  pango_layout_set_text(layout, valid.c_str(), static_cast<int>(valid.size()));
  if (mayFit && pango_layout_get_line_count(layout) == 1) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    if (std::optional<double> dx = OneLineOffset(logical, o.hAlign, innerW)) {
      Laid laid{layout, nullptr, *dx, logical, pango_layout_get_baseline(layout), true};
      p.byText.emplace(text, laid);
      return laid;
    }
  }
  pango_layout_set_width(layout, PangoUnits(innerW, kMaxWidthPoints));
  // Lines break between words only: a word cut in two reads as two words.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_ellipsize(layout, o.wordWrap ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
  pango_layout_set_height(layout, o.wordWrap ? -1 : 0);  // 0: one line
  // Pango mirrors left and right for a right-to-left paragraph; the template's
  // alignment is meant on the page, so mirror it back.
  bool rtl = StartsRightToLeft(text);
  PangoAlignment align = PANGO_ALIGN_LEFT;
  if (o.hAlign == HAlign::Center) align = PANGO_ALIGN_CENTER;
  else if ((o.hAlign == HAlign::Right) != rtl) align = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout, align);
  if (o.wordWrap) fitLongestWord(layout, o.font, innerW);
  Laid laid{layout, nullptr, 0, {}, pango_layout_get_baseline(layout), pango_layout_get_line_count(layout) == 1};
  pango_layout_get_extents(layout, nullptr, &laid.logical);
  p.byText.emplace(text, laid);
  return laid;
}

// Where the line of an unwrapped one-line layout of these logical extents starts in a box
// innerW points wide, when it fits; nothing otherwise.
std::optional<double> TextLayouts::OneLineOffset(const PangoRectangle& logical, HAlign align, double innerW) {
  const int room = PangoUnits(innerW, kMaxWidthPoints);
  if (logical.width > room) return std::nullopt;
  // As Pango places a line in a layout of the box's width.
  int offset = 0;
  if (align == HAlign::Right) offset = room - logical.width;
  else if (align == HAlign::Center) offset = (room - logical.width) / 2;
  return static_cast<double>(offset) / PANGO_SCALE;
}

// A word wider than its box is set smaller until it fits, rather than cut inside (a
// heading's single word in a narrow column); no smaller than kSmallestScale of the font.
void TextLayouts::fitLongestWord(PangoLayout* layout, const Font& f, double innerW) {
  constexpr double kSmallestScale = 0.6;
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double widest = static_cast<double>(logical.width) / PANGO_SCALE;
  if (widest <= innerW + 0.01) return;
  Font smaller = f;
  smaller.size = f.size * std::max(kSmallestScale, innerW / widest * 0.98);
  pango_layout_set_font_description(layout, font(smaller));
}

PangoLayout* TextLayouts::plain(const Font& f, const std::string& text) {
  pango_layout_set_font_description(plain_, font(f));
  const std::string valid = sys::PrintableText(text, sys::TextLines::One);
  pango_layout_set_text(plain_, valid.c_str(), static_cast<int>(valid.size()));
  pango_layout_set_width(plain_, -1);
  pango_layout_set_height(plain_, -1);
  pango_layout_set_alignment(plain_, PANGO_ALIGN_LEFT);
  return plain_;
}

TextMeasure::TextMeasure() : layouts_(nullptr) {}

double TextMeasure::height(const ReportObject& o, const std::string& text) {
  const int h = layouts_.text(o, text, o.width * kPointsPerMm).logical.height;
  return static_cast<double>(h) / PANGO_SCALE / kPointsPerMm;
}

}  // namespace report
