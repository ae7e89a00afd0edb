#pragma once
// Keeping file names that come from outside (a URL, a database field) inside the folder
// they are meant for.
#include <filesystem>
#include <optional>
#include <string_view>

namespace sys {

// The file `relative` (a path below a folder, parts separated by "/") inside `root`, or
// nullopt when it would leave the folder: "..", ".", absolute paths, backslashes, NULs, or
// a symbolic link that points outside. The result is canonical; the file need not exist.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   std::string_view relative);

// True for a bare file name: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainFileName(std::string_view name);

// The file called `name` directly in `folder`, or nullopt when `name` is not a plain file
// name, `folder` is empty, or the canonical path (symbolic links followed) leaves `folder`.
std::optional<std::filesystem::path> fileInFolder(const std::filesystem::path& folder,
                                                  std::string_view name);

}  // namespace sys
