#pragma once
// Texts handed to Pango and to the spreadsheet writer must be UTF-8; field values
// come from users and may hold any bytes.
#include <string>
#include <string_view>

namespace report {

// The text itself when it is valid UTF-8; otherwise each byte that starts no
// character (a NUL among them) is replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// At most maxBytes of text, cut before a character that would not fit whole.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace report
