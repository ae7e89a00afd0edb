#pragma once
// The browser client's bundled files, read from their folder on first request and kept in
// memory with their gzip form and a content hash. A file changed on disk is read again.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace web {

struct StaticFile {
  std::string body;
  std::string gzipBody;     // empty when compressing does not pay
  std::string contentType;
  std::string etag;         // quoted content hash
  // A name that carries its own content hash (app-3F2A9C1B.js) never changes content:
  // browsers may keep it for a year. Anything else is revalidated by its ETag.
  bool immutable = false;
  std::filesystem::file_time_type mtime;
};

class StaticFiles {
 public:
  // `title`, when given, replaces the <title> of HTML pages.
  explicit StaticFiles(std::filesystem::path folder, std::string title = {});

  // The file for a URL path ("/" is index.html); nullptr when there is none or the path
  // leaves the folder.
  std::shared_ptr<const StaticFile> find(std::string_view urlPath);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::string title_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const StaticFile>> cache_;
};

// Whether a file name carries an esbuild-style content hash ("name-HASH.ext", HASH of 8 or
// more upper-case letters and digits).
bool hasContentHash(std::string_view fileName);

}  // namespace web
