/*
 * Maps file names to Content-Type values and tells which of those types shrink well. Both
 * functions are pure lookups: the type comes from the text after the last dot, and the
 * compressibility test works on the type, not on the name. The returned views point at string
 * literals, so they stay valid for the whole run.
 */
#include "platform/web/MimeTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace web {

std::string_view mimeTypeFor(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"xml", "application/xml"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"ico", "image/x-icon"},
      {"webp", "image/webp"},
      {"woff2", "font/woff2"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"xls", "application/vnd.ms-excel"},
      {"wasm", "application/wasm"},
  }};
  // "Photo.JPG" gives "jpg" and so image/jpeg; "archive.tar.gz" gives "gz", which the table lacks.
  // A name that ends in a dot gives an empty extension, which matches no entry.
  auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(fileName.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

bool isCompressible(std::string_view mimeType) {
  // Prefixes are compared so that a type with parameters, like "application/json; charset=utf-8",
  // still matches.
  return mimeType.starts_with("text/") || mimeType.starts_with("application/json") ||
         mimeType.starts_with("application/xml") || mimeType.starts_with("image/svg") ||
         mimeType.starts_with("application/wasm");
}

}  // namespace web
