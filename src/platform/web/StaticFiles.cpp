/*
 * Turns a URL path into a file held in memory, ready to be sent. The path is decoded, confined to
 * the folder and checked against the disk; then the file comes from the cache, or is read,
 * retitled, hashed and compressed. The mutex guards only the cache map. Entries are handed out as
 * shared const pointers, so a caller can keep one after a newer version has replaced it.
 */
#include "platform/web/StaticFiles.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "platform/web/Gzip.h"
#include "platform/web/MimeTypes.h"
#include "platform/web/SafePath.h"

namespace web {

StaticFiles::StaticFiles(std::filesystem::path folder, std::string title)
    : folder_(std::move(folder)), title_(std::move(title)) {}

static std::string htmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool hasContentHash(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // In "app-3F2A9C1B.js" the dash is at 3 and the dot at 12, so 12 - 3 - 1 = 8 characters lie
  // between them, just enough.
  auto dash = name.rfind('-', dot);
  if (dash == std::string_view::npos || dot - dash - 1 < 8) return false;
  for (auto c : name.substr(dash + 1, dot - dash - 1))
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

static std::string contentHash(std::string_view data) {
  unsigned char h[16];
  crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size(), nullptr, 0);
  char hex[2 * sizeof h + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return "\"" + std::string(hex) + "\"";
}

std::shared_ptr<const StaticFile> StaticFiles::find(std::string_view urlPath) {
  auto q = urlPath.find_first_of("?#");
  if (q != std::string_view::npos) urlPath = urlPath.substr(0, q);
  auto decoded = percentDecode(urlPath);
  if (!decoded) return nullptr;
  std::string rel = *decoded;
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  if (rel.empty() || rel.back() == '/') rel += "index.html";
  auto path = resolveInside(folder_, rel);
  if (!path) return nullptr;

  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return nullptr;
  // Taken before the content is read: if the file is rewritten in between, the entry keeps the
  // older time and the next request reads it again.
  auto mtime = std::filesystem::last_write_time(*path, ec);
  if (ec) return nullptr;
  // Kept under the file's canonical path, not the URL's spelling: "a//b.js", "a/b.js" and
  // any other spelling of one file share one entry, so the cache cannot grow past the
  // folder's files however many spellings a client sends.
  const std::string contentType(mimeTypeFor(rel));
  const std::string key = contentType + '\n' + path->string();
  {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second->mtime == mtime) return it->second;
  }
  // Reading and compressing happen without the lock, so a slow load does not hold up other
  // requests. Two threads may load the same file at once; the entry stored last stays.
  std::ifstream in(*path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream ss;
  ss << in.rdbuf();
  auto file = std::make_shared<StaticFile>();
  file->body = ss.str();
  file->contentType = contentType;
  if (!title_.empty() && file->contentType.starts_with("text/html")) {
    auto open = file->body.find("<title>");
    auto close = file->body.find("</title>", open);
    if (open != std::string::npos && close != std::string::npos)
      file->body.replace(open + 7, close - open - 7, htmlEscaped(title_));
  }
  // Hashed after the title is replaced, so a changed title also changes the ETag.
  file->etag = contentHash(file->body);
  file->immutable = hasContentHash(path->filename().string());
  file->mtime = mtime;
  if (isCompressible(file->contentType) && file->body.size() > 256) {
    std::string z = gzipCompress(file->body);
    // The compressed form must save more than 64 bytes: for a body of 1000 bytes, 935 is kept and
    // 936 is not.
    if (z.size() + 64 < file->body.size()) file->gzipBody = std::move(z);
  }
  std::lock_guard lock(mutex_);
  cache_[key] = file;
  return file;
}

}  // namespace web
