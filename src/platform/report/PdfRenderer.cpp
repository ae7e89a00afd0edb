#include <cairo-pdf.h>
#include <malloc.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/report/Barcode.h"
#include "platform/report/BorderLines.h"
#include "platform/report/PageTexts.h"
#include "platform/report/Pictures.h"
#include "platform/report/Renderers.h"
#include "platform/report/TextLayouts.h"
#include "platform/sys/SafePath.h"

namespace report {
namespace {

constexpr double kPt = kPointsPerMm;

}  // namespace

class PdfPainter {
 public:
  PdfPainter(cairo_t* cr, std::vector<BiText>& problems, std::string pictureFolder)
      : cr_(cr), problems_(problems), texts_(cr), pictureFolder_(std::move(pictureFolder)) {}
  ~PdfPainter() {
    for (auto& [key, surface] : pictures_)
      if (surface) cairo_surface_destroy(surface);
  }

  // The paper is painted white first. Cairo tracks the area every drawing covers
  // as a region; a page of hundreds of small text boxes makes that region a
  // patchwork whose every union is slow, while a region that already holds the
  // whole page stays one rectangle.
  void paper(double w, double h) {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, 0, 0, w, h);
    cairo_fill(cr_);
  }

  void draw(const PreparedItem& item) {
    const ReportObject& o = *item.object;
    double x = item.x * kPt, y = item.y * kPt, w = item.width * kPt, h = item.height * kPt;
    // The texts and frames gathered so far go down before anything that paints over an
    // area, so that a later box still covers them as it would have. Texts alone keep
    // them waiting, and so stay in few drawings and one text object of the PDF.
    if (o.fill || o.kind != ObjectKind::Text) finishTexts();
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
    cairo_restore(cr_);
    if (o.kind != ObjectKind::Line && o.kind != ObjectKind::Rect) addBorder(o, x, y, w, h);
  }

  // Draws the texts and frames gathered; at the end of a page and before anything that
  // paints over an area.
  void finishTexts() {
    drawn_.flush(cr_);
    strokeBorders();
  }

 private:
  cairo_t* cr_;
  std::vector<BiText>& problems_;
  std::set<std::string> reported_;
  TextLayouts texts_;
  PageTexts drawn_;
  BorderLines borders_;
  std::map<std::string, cairo_surface_t*> pictures_;
  std::string pictureFolder_;

  // Strokes the frames gathered, one path and one stroke per pen.
  void strokeBorders() {
    if (borders_.empty()) return;
    for (const BorderPen& pen : borders_.take()) {
      SetColor(cr_, pen.color);
      cairo_set_line_width(cr_, pen.width);
      for (const BorderLine& l : pen.lines) {
        cairo_move_to(cr_, l.x1, l.y1);
        cairo_line_to(cr_, l.x2, l.y2);
      }
      cairo_stroke(cr_);
    }
  }

  void problem(const std::string& ar, const std::string& en) {
    if (reported_.insert(en).second) problems_.push_back({ar, en});
  }

  void drawText(const PreparedItem& item, double x, double y, double w, double h) {
    if (item.text.empty()) return;
    const ReportObject& o = *item.object;
    double pad = TextPadPoints(w);
    const TextLayouts::Laid laid = texts_.text(o, item.text, w);
    const double left = x + pad + laid.dx;
    const double textH = static_cast<double>(laid.logical.height) / PANGO_SCALE;
    double top = y;
    if (o.vAlign == VAlign::Center) top = y + (h - textH) / 2;
    else if (o.vAlign == VAlign::Bottom) top = y + h - textH;
    // Only a text that overflows its box is cut; most do not, and every clip costs the
    // PDF a path and splits its text object. The logical extents settle most texts. An
    // Arabic face's lines are taller than a list row, though its letters mostly stand
    // inside it: there the letters' own outlines decide, run by run (their boxes are
    // cached per glyph by the font).
    const TextBox box{x, y, w, h};
    drawn_.add(cr_, laid, left, top, box, o.font.color, Outside(laid.logical, left, top, box));
  }

  void addBorder(const ReportObject& o, double x, double y, double w, double h) {
    const Border& b = o.border;
    auto line = [&](double x1, double y1, double x2, double y2) { borders_.add(b.color, b.width * kPt, x1, y1, x2, y2); };
    if (b.left) line(x, y, x, y + h);
    if (b.right) line(x + w, y, x + w, y + h);
    if (b.top) line(x, y, x + w, y);
    if (b.bottom) line(x, y + h, x + w, y + h);
  }

  cairo_surface_t* picture(const std::string& source) {
    auto it = pictures_.find(source);
    if (it != pictures_.end()) return it->second;
    const bool data = IsPictureData(source);
    if (!data && !pictureFolder_.empty()) {
      // A name from a field may be anything a user typed: only a file of the pictures
      // folder is read.
      const std::optional<std::filesystem::path> inside = sys::fileInFolder(pictureFolder_, source);
      if (!inside) {
        problem("اسم الصورة خارج مجلد الصور: " + source, "The picture is not in the pictures folder: " + source);
        pictures_.emplace(source, nullptr);
        return nullptr;
      }
      cairo_surface_t* s = LoadPictureFile(inside->string());
      if (!s) problem("لم يمكن قراءة الصورة: " + source, "Can't read the picture: " + source);
      pictures_.emplace(source, s);
      return s;
    }
    cairo_surface_t* s = data ? DecodePicture(source) : LoadPictureFile(source);
    if (!s) {
      std::string name = data ? std::string("(picture data)") : source;
      problem("لم يمكن قراءة الصورة: " + name, "Can't read the picture: " + name);
    }
    pictures_.emplace(source, s);
    return s;
  }

  void drawPicture(const PreparedItem& item, double x, double y, double w, double h) {
    // A box without visible area shows nothing; scaling into it would leave Cairo
    // with a singular matrix, which fails the whole document.
    constexpr double kVisiblePt = 1e-3;
    if (item.text.empty() || !(w > kVisiblePt && h > kVisiblePt)) return;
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
      PangoLayout* layout = texts_.plain(f, t.text);
      int tw = 0, th = 0;
      pango_layout_get_size(layout, &tw, &th);
      double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
      cairo_move_to(cr_, x + t.x * sx - static_cast<double>(tw) / PANGO_SCALE / 2, y + t.y * sy - baseline);
      pango_cairo_show_layout(cr_, layout);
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

namespace {

// Each page's drawing is freed when the page is written and grown again for the next one.
// glibc hands the top of the heap back to the system when more than a small amount is free
// there, so every page paid a system call and a flush of every thread's address
// translations (a tenth of a long report's time). The heap keeps up to 64 MB at its top,
// and blocks up to 32 MB (a page's stream) come from the heap rather than mapped pages.
void KeepHeapTop() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
  });
}

// Why the PDF could not be made, as the user reads it; the file and Cairo's words go to
// the log.
BiText PdfFailure(cairo_status_t status, const std::string& path) {
  const std::string detail = "Can't write the PDF file " + path + ": " + cairo_status_to_string(status);
  switch (status) {
    case CAIRO_STATUS_NO_MEMORY:
      return {"التقرير أكبر مما تتسع له ذاكرة الخادم. ضيق نطاق التقرير وأعد المحاولة.",
              "The report is larger than the server's memory holds. Narrow the report and try again.", detail};
    case CAIRO_STATUS_WRITE_ERROR:
    case CAIRO_STATUS_FILE_NOT_FOUND:
    case CAIRO_STATUS_TEMP_FILE_ERROR:
      return {"لم يمكن حفظ ملف التقرير على الخادم (المساحة ممتلئة أو الكتابة غير مسموحة). أبلغ مدير النظام.",
              "The server could not store the report's file (its disk is full or writing is not allowed). Tell the "
              "system administrator.",
              detail};
    default:
      return {"لم يمكن رسم التقرير: أحد محتوياته لا يمكن طباعته. التفاصيل في سجل البرنامج.",
              "The report could not be drawn: something in it cannot be printed. The details are in the program's "
              "log.",
              detail};
  }
}

}  // namespace

PdfPages::PdfPages(std::string path, std::vector<BiText>& problems, std::string pictureFolder)
    : path_(std::move(path)), problems_(problems), pictureFolder_(std::move(pictureFolder)) {
  KeepHeapTop();
}

PdfPages::~PdfPages() {
  if (surface_) finish();
}

// The file is begun by the first page, whose size it takes.
void PdfPages::add(const PreparedPage& page) {
  if (failed_) return;
  if (!surface_) {
    surface_ = cairo_pdf_surface_create(path_.c_str(), page.width * kPt, page.height * kPt);
    if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      failure_ = PdfFailure(status, path_);
      failed_ = true;
      return;
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Kestrum");
    cr_ = cairo_create(surface_);
    painter_ = std::make_unique<PdfPainter>(cr_, problems_, pictureFolder_);
  }
  cairo_pdf_surface_set_size(surface_, page.width * kPt, page.height * kPt);
  painter_->paper(page.width * kPt, page.height * kPt);
  for (const PreparedItem& item : page.items) painter_->draw(item);
  painter_->finishTexts();
  cairo_show_page(cr_);
  ++pages_;
}

BiText PdfPages::finish() {
  if (!surface_) {
    if (failed_) return failure_;
    return {"لا توجد صفحات للتصدير", "The report has no pages to export"};
  }
  painter_.reset();
  cairo_status_t status = cairo_status(cr_);
  cairo_destroy(cr_);
  cairo_surface_finish(surface_);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
  return status == CAIRO_STATUS_SUCCESS ? BiText{} : PdfFailure(status, path_);
}

BiText RenderPdf(const PreparedReport& report, const std::string& path, std::vector<BiText>& problems,
                 const std::string& pictureFolder) {
  PdfPages pdf(path, problems, pictureFolder);
  for (const PreparedPage& page : report.pages) pdf.add(page);
  return pdf.finish();
}

}  // namespace report
