#include "platform/sys/SafePath.h"

#include <string>
#include <system_error>

namespace sys {

static bool isInside(const std::filesystem::path& root, const std::filesystem::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a trailing separator of root
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  if (relative.find('\\') != std::string_view::npos) return std::nullopt;
  if (relative.find('\0') != std::string_view::npos) return std::nullopt;
  const std::filesystem::path rel{std::string(relative)};
  for (const auto& part : rel)
    if (part == ".." || part == ".") return std::nullopt;
  std::error_code ec;
  auto base = std::filesystem::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  // weakly_canonical follows symbolic links of the parts that exist, so a link inside the
  // folder that points elsewhere is caught by the prefix test below.
  auto full = std::filesystem::weakly_canonical(base / rel, ec);
  if (ec) return std::nullopt;
  if (!isInside(base, full) || full == base) return std::nullopt;
  return full;
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> fileInFolder(const std::filesystem::path& folder,
                                                  std::string_view name) {
  // An empty folder would mean the process's working folder: never a place for files.
  if (folder.empty() || !isPlainFileName(name)) return std::nullopt;
  return resolveInside(folder, name);
}

}  // namespace sys
