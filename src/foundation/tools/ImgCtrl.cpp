/*
 * Decodes a picture with gdk-pixbuf, stretches it to the requested size and encodes it as BMP, in
 * memory or in a new temporary file. RenderToBitmapFile builds on RenderToBitmap, which gets its
 * source through LoadPicture and LoadPictureFromBytes. The two message fields are the state these
 * methods share: decoding clears or sets them, and a decoding message survives a successful
 * render. They belong to the object and have no lock, so one object serves one caller at a time.
 */
#include "foundation/tools/ImgCtrl.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/tools/TableOperation.h"

namespace {

GdkPixbuf* pix(void* p) { return static_cast<GdkPixbuf*>(p); }

// Holds one reference and drops it on scope exit. Assigning to p directly releases nothing, so an
// old pixbuf must be unreferenced before p is replaced.
struct PixbufRef {
  GdkPixbuf* p = nullptr;
  explicit PixbufRef(GdkPixbuf* x = nullptr) : p(x) {}
  ~PixbufRef() {
    if (p) g_object_unref(p);
  }
  PixbufRef(const PixbufRef&) = delete;
  PixbufRef& operator=(const PixbufRef&) = delete;
  GdkPixbuf* release() {
    GdkPixbuf* r = p;
    p = nullptr;
    return r;
  }
};

// Consumes the error: e is freed here and must not be used or freed by the caller afterwards. A
// null error gives "unknown error".
std::string gerrorText(GError* e) {
  std::string t = e && e->message ? e->message : "unknown error";
  if (e) g_error_free(e);
  return t;
}

// Pixels below half brightness become black, the others white.
void toMonochrome(GdkPixbuf* p) {
  const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
  const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
  guchar* data = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < h; ++y) {
    // Rows are reached through the stride because gdk-pixbuf may pad them beyond w * channels
    // bytes.
    guchar* row = data + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      guchar* px = row + static_cast<std::size_t>(x) * channels;
      // The weights add up to 1000, so lum stays within 0..255. Pure red gives 76 and turns black,
      // pure green gives 149 and turns white.
      const int lum = (299 * px[0] + 587 * px[1] + 114 * px[2]) / 1000;
      const guchar v = lum < 128 ? 0 : 255;
      px[0] = px[1] = px[2] = v;
    }
  }
}

}  // namespace

TPicture::~TPicture() {
  if (pixbuf_) g_object_unref(pix(pixbuf_));
}
int TPicture::Width() const { return gdk_pixbuf_get_width(pix(pixbuf_)); }
int TPicture::Height() const { return gdk_pixbuf_get_height(pix(pixbuf_)); }

std::unique_ptr<TImgCtrl> TImgCtrl::CreateShown(bool Visible) {
  auto c = std::make_unique<TImgCtrl>();
  c->Visible = Visible;
  return c;
}

void TImgCtrl::fail(const std::string& english, const std::string& arabic) {
  ErrorMsg = english;
  ErrorMsgA = arabic;
}

std::string TImgCtrl::LoadFileToStream(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  // A failed open need not set errno, so ENOENT stands in for 0, which would otherwise read as
  // success.
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), FileName);
  std::ostringstream out;
  // An empty file sets the fail state on out only, so it comes back as "" and LoadPictureFromBytes
  // refuses it.
  out << in.rdbuf();
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), FileName);
  return std::move(out).str();
}

std::unique_ptr<TPicture> TImgCtrl::LoadPictureFromBytes(const std::string& Bytes) {
  ErrorMsg.clear();
  ErrorMsgA.clear();
  if (Bytes.empty()) {
    fail("The file is empty: it is not a picture.", "الملف فارغ وليس صورة.");
    return nullptr;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* err = nullptr;
  const bool wrote = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(Bytes.data()), Bytes.size(), &err);
  GError* closeErr = nullptr;
  // The loader has to be closed before its last reference goes, even after a failed write. A
  // separate GError keeps the first error from being overwritten.
  const bool closed = gdk_pixbuf_loader_close(loader, &closeErr);
  std::unique_ptr<TPicture> result;
  if (wrote && closed) {
    if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) {
      // The loader owns the pixbuf it returns, so a reference is taken while the upright one is
      // made. That one comes with its own reference, which TPicture takes over.
      g_object_ref(p);
      // Camera pictures carry their orientation separately; show them upright.
      GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(p);
      g_object_unref(p);
      result.reset(new TPicture(upright));
    }
  }
  if (!result) {
    // The earliest failure is reported: writing, then closing, then a loader that finished without
    // a picture.
    const std::string why = !wrote ? gerrorText(err) : !closed ? gerrorText(closeErr) : "no picture in the file";
    if (wrote && err) g_error_free(err);
    if (closed && closeErr) g_error_free(closeErr);
    fail("The file is not a picture that can be read (" + why + ").", "الملف ليس صورة يمكن قراءتها (" + why + ").");
  } else {
    if (err) g_error_free(err);
    if (closeErr) g_error_free(closeErr);
  }
  g_object_unref(loader);
  return result;
}

std::unique_ptr<TPicture> TImgCtrl::LoadPicture(const std::string& FileName) {
  std::string bytes;
  try {
    bytes = LoadFileToStream(FileName);
  } catch (const std::exception& e) {
    fail(std::string("The picture file cannot be read: ") + e.what(),
         std::string("لا يمكن قراءة ملف الصورة: ") + e.what());
    return nullptr;
  }
  return LoadPictureFromBytes(bytes);
}

bool TImgCtrl::RenderToBitmap(const std::string& FileName, int Height, int Width, bool Monochrome, TFittedBitmap& Out) {
  Out = TFittedBitmap{};
  // Checked before the file is touched; both sides must lie in 1..kMaxSide. Out is already reset,
  // so a false return leaves it empty.
  if (Width <= 0 || Height <= 0 || Width > kMaxSide || Height > kMaxSide) {
    fail("The picture size " + std::to_string(Width) + " x " + std::to_string(Height) + " is not possible.",
         "مقاس الصورة " + std::to_string(Width) + " x " + std::to_string(Height) + " غير ممكن.");
    return false;
  }
  std::unique_ptr<TPicture> picture = LoadPicture(FileName);
  const std::string loadError = ErrorMsg, loadErrorA = ErrorMsgA;

  PixbufRef canvas;
  if (picture) {
    GdkPixbuf* src = pix(picture->pixbuf_);
    // A picture with transparency is laid on white, as the blank bitmap is.
    if (gdk_pixbuf_get_has_alpha(src)) {
      // Both check colours are white, so the checkerboard that gdk-pixbuf paints behind the
      // picture becomes a plain white ground.
      canvas.p = gdk_pixbuf_composite_color_simple(src, Width, Height, GDK_INTERP_BILINEAR, 255, 8, 0xFFFFFF,
                                                   0xFFFFFF);
      // A composite that still has an alpha channel is laid once more, unscaled, on a
      // three-channel pixbuf. If that cannot be allocated, the composite itself is kept.
      if (canvas.p && gdk_pixbuf_get_has_alpha(canvas.p)) {
        GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, Width, Height);
        if (rgb) {
          gdk_pixbuf_composite_color(canvas.p, rgb, 0, 0, Width, Height, 0, 0, 1, 1, GDK_INTERP_NEAREST, 255, 0, 0,
                                     8, 0xFFFFFF, 0xFFFFFF);
          g_object_unref(canvas.p);
          canvas.p = rgb;
        }
      }
    } else {
      canvas.p = gdk_pixbuf_scale_simple(src, Width, Height, GDK_INTERP_BILINEAR);
    }
  }
  // A picture that could not be decoded leaves the canvas null and gets the white bitmap instead.
  if (!canvas.p) {
    canvas.p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, Width, Height);
    if (!canvas.p) {
      fail("There is not enough memory for the picture.", "لا توجد ذاكرة كافية للصورة.");
      return false;
    }
    gdk_pixbuf_fill(canvas.p, 0xFFFFFFFF);
  }
  // Must follow the scaling: bilinear blending makes new in-between shades, which would spoil a
  // picture already reduced to black and white.
  if (Monochrome) toMonochrome(canvas.p);

  gchar* buffer = nullptr;
  gsize size = 0;
  GError* err = nullptr;
  if (!gdk_pixbuf_save_to_buffer(canvas.p, &buffer, &size, "bmp", &err, nullptr)) {
    const std::string why = gerrorText(err);
    fail("The fitted picture cannot be written: " + why, "لا يمكن كتابة الصورة: " + why);
    return false;
  }
  Out.Width = Width;
  Out.Height = Height;
  // The buffer was allocated by gdk-pixbuf, so its bytes are copied and it is released with
  // g_free.
  Out.Bytes.assign(buffer, size);
  g_free(buffer);
  ErrorMsg = loadError;
  ErrorMsgA = loadErrorA;
  return true;
}

std::string TImgCtrl::RenderToBitmapFile(const std::string& FileName, int Height, int Width, int Resolution,
                                         bool Monochrome) {
  (void)Resolution;
  TFittedBitmap bmp;
  if (!RenderToBitmap(FileName, Height, Width, Monochrome, bmp)) return {};
  const std::string loadError = ErrorMsg, loadErrorA = ErrorMsgA;
  std::string path;
  try {
    path = TTable_Operation::GenFilename(".bmp", true);
  } catch (const std::exception& e) {
    fail(std::string("The temporary folder cannot be made: ") + e.what(),
         std::string("لا يمكن إنشاء المجلد المؤقت: ") + e.what());
    return {};
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bmp.Bytes.data(), static_cast<std::streamsize>(bmp.Bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may fail only when they are flushed. A partly
  // written file is removed; a complete one is left for the caller to delete.
  if (!out) {
    std::remove(path.c_str());
    fail("The fitted picture cannot be saved as " + path, "لا يمكن حفظ الصورة في " + path);
    return {};
  }
  ErrorMsg = loadError;
  ErrorMsgA = loadErrorA;
  return path;
}

bool IsPictureFile(const std::string& FileName, int* Width, int* Height) {
  int w = 0, h = 0;
  GdkPixbufFormat* f = gdk_pixbuf_get_file_info(FileName.c_str(), &w, &h);
  // On false the caller's Width and Height keep their old values.
  if (!f || w <= 0 || h <= 0) return false;
  if (Width) *Width = w;
  if (Height) *Height = h;
  return true;
}

std::string PictureFormatOf(const std::string& FileName) {
  int w = 0, h = 0;
  GdkPixbufFormat* f = gdk_pixbuf_get_file_info(FileName.c_str(), &w, &h);
  if (!f || w <= 0 || h <= 0) return {};
  // The name is a new string to be freed here, while the format itself belongs to gdk-pixbuf.
  gchar* name = gdk_pixbuf_format_get_name(f);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}
