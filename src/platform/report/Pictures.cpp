#include "platform/report/Pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace report {
namespace {

// Cairo wants premultiplied ARGB in native words; gdk-pixbuf gives RGB or RGBA bytes.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (w <= 0 || h <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int dstStride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    const guchar* in = src + static_cast<size_t>(y) * srcStride;
    auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
    for (int x = 0; x < w; ++x, in += channels) {
      std::uint32_t a = alpha ? in[3] : 255;
      auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (mul(in[0]) << 16) | (mul(in[1]) << 8) | mul(in[2]);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// A picture's header may promise any size: a GIF of a hundred bytes can ask for a
// 65535 x 65535 canvas that the decoder allocates and clears (16 GiB). Pictures
// beyond this many pixels (a 50-megapixel photograph) are refused before decoding.
constexpr std::int64_t kMaxPixels = 50'000'000;

// Setting the size to 0 x 0 while the size is being announced is gdk-pixbuf's way
// of stopping a load before the picture is allocated.
void RefuseHugePicture(GdkPixbufLoader* loader, int width, int height, gpointer tooLarge) {
  if (static_cast<std::int64_t>(width) * height <= kMaxPixels) return;
  *static_cast<bool*>(tooLarge) = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Pictures come as PNG, JPEG, GIF or BMP. gdk-pixbuf would try every loader it has
// (SVG, TIFF, ICO, XPM ...) on whatever bytes a field holds; only these four decoders
// are given the bytes, chosen by their signature.
const char* PictureType(const std::string& bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return "png";
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return "jpeg";
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return "gif";
  if (StartsWith(bytes, "BM")) return "bmp";
  return nullptr;
}

}  // namespace

bool IsPictureData(const std::string& source) {
  return StartsWith(source, "\x89PNG") || StartsWith(source, "\xFF\xD8\xFF") || StartsWith(source, "GIF8") ||
         source.find('\0') != std::string::npos;
}

cairo_surface_t* DecodePicture(const std::string& bytes) {
  const char* type = PictureType(bytes);
  if (!type) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
  if (!loader) return nullptr;
  bool tooLarge = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(RefuseHugePicture), &tooLarge);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // close() must run even after a failed write, or the loader complains when freed.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && !tooLarge;
  cairo_surface_t* s = nullptr;
  if (ok)
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) s = SurfaceFromPixbuf(pixbuf);
  g_object_unref(loader);
  return s;
}

cairo_surface_t* LoadPictureFile(const std::string& path) {
  // The name comes from a field and may be a folder ("." or "/"): a folder opens
  // as a stream but throws on the first read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream bytes;
  bytes << in.rdbuf();  // reports a failed read in the stream state, never throws
  return DecodePicture(bytes.str());
}

}  // namespace report
