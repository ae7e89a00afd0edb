#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/report/Barcode.h"
#include "platform/report/Renderers.h"

namespace report {
namespace {

constexpr double kPt = 72.0 / 25.4;   // points per millimetre
constexpr double kTextPad = 0.5;       // millimetres between a text and its frame

void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// The direction of a paragraph is that of its first letter with a strong direction.
bool StartsRightToLeft(const std::string& text) {
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
      if (c >= 0x0660 && c <= 0x0669) continue;  // Arabic-Indic digits are weak
      return true;
    }
    if (g_unichar_isalpha(c)) return false;
  }
  return false;
}

struct PngReader {
  const std::string* data;
  size_t pos = 0;
  static cairo_status_t read(void* closure, unsigned char* out, unsigned int length) {
    auto* self = static_cast<PngReader*>(closure);
    if (self->pos + length > self->data->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, self->data->data() + self->pos, length);
    self->pos += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

class PdfPainter {
 public:
  PdfPainter(cairo_t* cr, std::vector<BiText>& problems) : cr_(cr), problems_(problems) {
    context_ = pango_cairo_create_context(cr);
    // One point of font size is one unit of the page, which is measured in points.
    pango_cairo_context_set_resolution(context_, 72);
    // A page unit is a whole point: rounded or hinted glyph positions would shift
    // letters visibly and break words apart for text extraction.
    pango_context_set_round_glyph_positions(context_, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    layout_ = pango_layout_new(context_);
  }
  ~PdfPainter() {
    g_object_unref(layout_);
    g_object_unref(context_);
    for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
    for (auto& [key, surface] : pictures_)
      if (surface) cairo_surface_destroy(surface);
  }

  void draw(const PreparedItem& item) {
    const ReportObject& o = *item.object;
    double x = item.x * kPt, y = item.y * kPt, w = item.width * kPt, h = item.height * kPt;
    cairo_save(cr_);
    if (o.fill && (o.kind == ObjectKind::Text || o.kind == ObjectKind::Rect)) {
      SetColor(cr_, *o.fill);
      cairo_rectangle(cr_, x, y, w, h);
      cairo_fill(cr_);
    }
    switch (o.kind) {
      case ObjectKind::Text:
        drawText(item, x, y, w, h);
        break;
      case ObjectKind::Line:
        SetColor(cr_, o.border.color);
        cairo_set_line_width(cr_, o.border.width * kPt);
        cairo_move_to(cr_, x, y);
        cairo_line_to(cr_, x + w, y + h);
        cairo_stroke(cr_);
        break;
      case ObjectKind::Rect:
        SetColor(cr_, o.border.color);
        cairo_set_line_width(cr_, o.border.width * kPt);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_stroke(cr_);
        break;
      case ObjectKind::Picture:
        drawPicture(item, x, y, w, h);
        break;
      case ObjectKind::Barcode:
        drawBarcode(item, x, y, w, h);
        break;
      case ObjectKind::CheckBox:
        drawCheckBox(item, x, y, w, h);
        break;
    }
    if (o.kind != ObjectKind::Line && o.kind != ObjectKind::Rect) drawBorder(o, x, y, w, h);
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
  std::vector<BiText>& problems_;
  std::set<std::string> reported_;
  PangoContext* context_;
  PangoLayout* layout_;
  std::map<std::string, PangoFontDescription*> fonts_;
  std::map<std::string, cairo_surface_t*> pictures_;

  void problem(const std::string& ar, const std::string& en) {
    if (reported_.insert(en).second) problems_.push_back({ar, en});
  }

  PangoFontDescription* font(const Font& f) {
    std::string key = f.family + '|' + std::to_string(f.size) + (f.bold ? "b" : "") + (f.italic ? "i" : "");
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Arabic letters fall back to the Arabic face when the chosen family lacks them.
    std::string family = f.family.find("Arabic") == std::string::npos ? f.family + ",Noto Sans Arabic" : f.family;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_size(d, static_cast<int>(f.size * PANGO_SCALE));
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    fonts_.emplace(key, d);
    return d;
  }

  void drawText(const PreparedItem& item, double x, double y, double w, double h) {
    if (item.text.empty()) return;
    const ReportObject& o = *item.object;
    double pad = std::min(kTextPad * kPt, w / 4);
    double innerW = std::max(1.0, w - 2 * pad);
    pango_layout_set_font_description(layout_, font(o.font));
    pango_layout_set_text(layout_, item.text.c_str(), static_cast<int>(item.text.size()));
    // Pango mirrors left and right for a right-to-left paragraph; the template's
    // alignment is meant on the page, so mirror it back.
    bool rtl = StartsRightToLeft(item.text);
    PangoAlignment align = PANGO_ALIGN_LEFT;
    if (o.hAlign == HAlign::Center) align = PANGO_ALIGN_CENTER;
    else if ((o.hAlign == HAlign::Right) != rtl) align = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout_, align);
    pango_layout_set_width(layout_, static_cast<int>(innerW * PANGO_SCALE));
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout_, o.wordWrap ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
    if (!o.wordWrap) pango_layout_set_height(layout_, 0);  // one line
    else pango_layout_set_height(layout_, -1);
    int tw = 0, th = 0;
    pango_layout_get_size(layout_, &tw, &th);
    double textH = static_cast<double>(th) / PANGO_SCALE;
    double top = y;
    if (o.vAlign == VAlign::Center) top = y + (h - textH) / 2;
    else if (o.vAlign == VAlign::Bottom) top = y + h - textH;
    // Clip only a text that overflows its box; most do not, and every clip costs
    // the PDF a path.
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout_, &ink, &logical);
    bool overflows = top < y || top + textH > y + h + 0.01 || ink.x < 0 || ink.x + ink.width > innerW + 0.01;
    if (overflows) {
      cairo_rectangle(cr_, x, y, w, h);
      cairo_clip(cr_);
    }
    SetColor(cr_, o.font.color);
    cairo_move_to(cr_, x + pad, top);
    pango_cairo_show_layout(cr_, layout_);
    if (overflows) cairo_reset_clip(cr_);
  }

  void drawBorder(const ReportObject& o, double x, double y, double w, double h) {
    const Border& b = o.border;
    if (!(b.left || b.top || b.right || b.bottom)) return;
    SetColor(cr_, b.color);
    cairo_set_line_width(cr_, b.width * kPt);
    auto line = [&](double x1, double y1, double x2, double y2) {
      cairo_move_to(cr_, x1, y1);
      cairo_line_to(cr_, x2, y2);
    };
    if (b.left) line(x, y, x, y + h);
    if (b.right) line(x + w, y, x + w, y + h);
    if (b.top) line(x, y, x + w, y);
    if (b.bottom) line(x, y + h, x + w, y + h);
    cairo_stroke(cr_);
  }

  cairo_surface_t* picture(const std::string& source) {
    auto it = pictures_.find(source);
    if (it != pictures_.end()) return it->second;
    cairo_surface_t* s = nullptr;
    if (source.rfind("\x89PNG", 0) == 0) {
      PngReader reader{&source};
      s = cairo_image_surface_create_from_png_stream(&PngReader::read, &reader);
    } else {
      s = cairo_image_surface_create_from_png(source.c_str());
    }
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      s = nullptr;
      std::string name = source.rfind("\x89PNG", 0) == 0 ? std::string("(PNG)") : source;
      problem("لم يمكن قراءة الصورة: " + name, "Can't read the picture: " + name);
    }
    pictures_.emplace(source, s);
    return s;
  }

  void drawPicture(const PreparedItem& item, double x, double y, double w, double h) {
    if (item.text.empty()) return;
    cairo_surface_t* s = picture(item.text);
    if (!s) return;
    double pw = cairo_image_surface_get_width(s), ph = cairo_image_surface_get_height(s);
    if (pw <= 0 || ph <= 0) return;
    double scale = std::min(w / pw, h / ph);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_translate(cr_, x + (w - pw * scale) / 2, y + (h - ph * scale) / 2);
    cairo_scale(cr_, scale, scale);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_paint(cr_);
  }

  void drawBarcode(const PreparedItem& item, double x, double y, double w, double h) {
    const ReportObject& o = *item.object;
    BarcodeEncode code = EncodeBarcode(o.barcode, item.text, o.barcodeText);
    if (!code.ok()) {
      problem(code.error.ar, code.error.en);
      return;
    }
    const BarcodeShape& shape = code.shape;
    if (shape.width <= 0 || shape.height <= 0) return;
    double sx = w / shape.width, sy = h / shape.height;
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (const BarcodeBar& b : shape.bars) cairo_rectangle(cr_, x + b.x * sx, y + b.y * sy, b.width * sx, b.height * sy);
    cairo_fill(cr_);
    for (const BarcodeText& t : shape.texts) {
      Font f;
      f.size = std::max(4.0, t.size * sy * 0.9);
      pango_layout_set_font_description(layout_, font(f));
      pango_layout_set_text(layout_, t.text.c_str(), -1);
      pango_layout_set_width(layout_, -1);
      pango_layout_set_height(layout_, -1);
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
      int tw = 0, th = 0;
      pango_layout_get_size(layout_, &tw, &th);
      double baseline = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
      cairo_move_to(cr_, x + t.x * sx - static_cast<double>(tw) / PANGO_SCALE / 2, y + t.y * sy - baseline);
      pango_cairo_show_layout(cr_, layout_);
    }
  }

  void drawCheckBox(const PreparedItem& item, double x, double y, double w, double h) {
    double side = std::min(w, h);
    double bx = x + (w - side) / 2, by = y + (h - side) / 2;
    SetColor(cr_, item.object->border.color);
    cairo_set_line_width(cr_, std::max(0.2, item.object->border.width) * kPt);
    cairo_rectangle(cr_, bx, by, side, side);
    cairo_stroke(cr_);
    if (!item.checked) return;
    cairo_move_to(cr_, bx + side * 0.2, by + side * 0.55);
    cairo_line_to(cr_, bx + side * 0.42, by + side * 0.78);
    cairo_line_to(cr_, bx + side * 0.82, by + side * 0.25);
    cairo_stroke(cr_);
  }
};

}  // namespace

BiText RenderPdf(const PreparedReport& report, const std::string& path, std::vector<BiText>& problems) {
  const BiText cantWrite{"لم يمكن كتابة ملف PDF: " + path, "Can't write the PDF file: " + path};
  if (report.pages.empty()) return {"لا توجد صفحات للتصدير", "The report has no pages to export"};
  const PreparedPage& first = report.pages.front();
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), first.width * kPt, first.height * kPt);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return cantWrite;
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Kestrum");
  cairo_t* cr = cairo_create(surface);
  {
    PdfPainter painter(cr, problems);
    for (const PreparedPage& page : report.pages) {
      cairo_pdf_surface_set_size(surface, page.width * kPt, page.height * kPt);
      for (const PreparedItem& item : page.items) painter.draw(item);
      cairo_show_page(cr);
    }
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? BiText{} : cantWrite;
}

}  // namespace report
