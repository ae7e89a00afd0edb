#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/SafePath.h"

namespace web {

// Decodes %XX escapes ('+' stays: these are paths, not form fields); nullopt on a broken escape
// or an encoded NUL.
std::optional<std::string> percentDecode(std::string_view text);

// The file of a decoded URL path below a folder, or nullopt when it would leave the folder
// (shared with the rest of the program, which checks file names from the database the same way).
using sys::resolveInside;

}  // namespace web
