#pragma once
// Case folding of names and keywords: ASCII letters only, so UTF-8 bytes (Arabic names)
// compare as they are, whatever the process locale.
#include <string>
#include <string_view>

namespace db {

// ASCII case-insensitive equality (PostgreSQL folds unquoted names to lower case).
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The text with its ASCII letters in lower case; other bytes as they are.
inline std::string AsciiLower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace db
