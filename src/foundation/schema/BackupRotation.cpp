/*
 * Lists a folder's dated backup files newest first and deletes those past the first few. Rotation
 * works from that listing, so a file whose name does not fit the pattern is never deleted.
 */
#include "foundation/schema/BackupRotation.h"
#include "platform/db/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace schema {
namespace {
namespace fs = std::filesystem;

bool IsBackupName(const std::string& name) {
  if (name.size() != 10) return false;
  for (int i = 0; i < 6; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return db::AsciiLower(name.substr(6)) == ".bak";
}
}  // namespace

std::vector<std::string> ListBackupFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder sets ec at once, so the list comes back empty and nothing is
  // thrown.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (IsBackupName(name)) names.push_back(name);
  }
  // Within one century yymmdd sorts as text in date order: 250131 comes ahead of 241231 here.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a > b; });
  return names;
}

std::vector<std::string> RotateBackupFiles(const std::string& folder, int keep, std::string* error) {
  std::vector<std::string> deleted;
  const auto names = ListBackupFiles(folder);
  const size_t kept = static_cast<size_t>(std::max(keep, 1));
  for (size_t i = kept; i < names.size(); ++i) {
    std::error_code ec;
    // remove answers false with no error code when the file is already gone; that stops the walk
    // too.
    if (!fs::remove(fs::path(folder) / names[i], ec) || ec) {
      if (error) *error = names[i] + ": " + (ec ? ec.message() : std::string("not removed"));
      break;
    }
    deleted.push_back(names[i]);
  }
  return deleted;
}

}  // namespace schema
