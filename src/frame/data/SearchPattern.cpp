/*
 * Builds LIKE patterns and the conditions they are bound to, in pairs: UserLikePattern with
 * LikeCriterion, PrefixPattern with PrefixCriterion. The backslashes in the patterns rely on the
 * ESCAPE clause of the conditions.
 */
#include "frame/data/SearchPattern.h"

#include "platform/db/Dialect.h"
#include "frame/routines/FindText.h"

std::string UserLikePattern(const std::string& Text, bool AppendStar) {
  CheckFindText(Text);
  std::string p;
  p.reserve(Text.size() + 4);
  for (char c : AppendStar ? Text + "*" : Text) {
    if (c == '*') {
      p += '%';
      continue;
    }
    // The backslash is escaped as well, or a typed one would act on the character after it.
    // Without AppendStar, a_b* becomes a\_b%.
    if (c == '\\' || c == '%' || c == '_') p += '\\';
    p += c;
  }
  return p;
}

std::string LikeCriterion(const db::Dialect& Dialect, const std::string& Column) {
  return Column + " " + std::string(Dialect.likeInsensitive()) + " ? ESCAPE '\\'";
}

std::string PrefixPattern(const std::string& Text) {
  CheckFindText(Text);
  std::string p;
  p.reserve(Text.size() + 4);
  for (char c : Text) {
    if (c == '\\' || c == '%' || c == '_') p += '\\';
    p += c;
  }
  return p + '%';
}

std::string PrefixCriterion(const db::Dialect& Dialect, const std::string& Column) {
  if (Dialect.kind() == db::Kind::Sqlite) return Column + " LIKE ? ESCAPE '\\'";
  return "lower(" + Column + ") LIKE lower(?) ESCAPE '\\'";
}
