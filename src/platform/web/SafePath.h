#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Decodes %XX escapes ('+' stays: these are paths, not form fields); nullopt on a broken escape
// or an encoded NUL.
std::optional<std::string> percentDecode(std::string_view text);

// The file `relative` (a decoded URL path below a folder) inside `root`, or nullopt when it
// would leave the folder: "..", absolute paths, backslashes, NULs, or a symbolic link that
// points outside. The file itself need not exist.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   std::string_view relative);

}  // namespace web
