#include "frame/data/SearchPattern.h"

#include <cctype>

#include "platform/db/Dialect.h"

std::string UserLikePattern(const std::string& Text, bool AppendStar) {
  std::string p;
  p.reserve(Text.size() + 4);
  for (char c : AppendStar ? Text + "*" : Text) {
    if (c == '*') {
      p += '%';
      continue;
    }
    if (c == '\\' || c == '%' || c == '_') p += '\\';
    p += c;
  }
  return p;
}

std::string LikeCriterion(const db::Dialect& Dialect, const std::string& Column) {
  return Column + " " + std::string(Dialect.likeInsensitive()) + " ? ESCAPE '\\'";
}

bool StartsWithCI(const std::string& Text, const std::string& Prefix) {
  if (Prefix.size() > Text.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(Text[i])) != std::tolower(static_cast<unsigned char>(Prefix[i])))
      return false;
  return true;
}
