/*
 * Makes, empties and removes the "Temp" folders through the error-code calls of std::filesystem,
 * so a file system failure is passed over rather than thrown.
 */
#include "frame/mainform/SessionTemp.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

}  // namespace

bool ClearSessionTempFolder(const std::string& filesFolder, const std::string& sessionId) {
  const std::string dir = SessionTempFolder(filesFolder, sessionId);
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return false;
  // Each deletion has its own error code: an entry that cannot be removed does not end the loop,
  // only a failed step of the iterator does.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
  return true;
}

void RemoveSessionTempFolder(const std::string& filesFolder, const std::string& sessionId) {
  const std::string dir = SessionTempFolder(filesFolder, sessionId);
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

int RemoveStaleTempFiles(const std::string& filesFolder) {
  if (filesFolder.empty()) return 0;
  const fs::path temp = fs::path(withSlash(filesFolder) + "Temp");
  std::error_code ec;
  if (!fs::is_directory(temp, ec)) {
    fs::create_directories(temp, ec);
    return 0;
  }
  int removed = 0;
  for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code rm;
    // remove_all answers the largest unsigned number on failure, which is above 0, so rm is tested
    // too. A folder of ten files counts as one.
    if (fs::remove_all(it->path(), rm) > 0 && !rm) ++removed;
  }
  return removed;
}
