/*
 * Splits a simple list query into table, conditions and order columns by scanning its text. A
 * regular expression checks the head, a scanner that skips quotes and parentheses finds ORDER BY
 * and the ANDs, and each condition is then classified by its shape. A statement outside the
 * expected form yields an empty result, so callers must handle that case; a condition of unknown
 * shape is still kept, as text with its marker count.
 */
#include "platform/db/ListStatement.h"

#include <cctype>
#include <regex>

#include "platform/db/AsciiCase.h"

namespace db {
namespace {

bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == ';')) s.remove_suffix(1);
  return s;
}

// Where `word` stands on its own outside quotes and parentheses, from `from` on; npos when
// nowhere.
size_t TopLevelWord(std::string_view s, std::string_view word, size_t from = 0) {
  // Depth and quote state start fresh at from, so from must lie outside quotes and parentheses;
  // callers resume just past an earlier match. The word must be given in lower case, as only the
  // text is lowered.
  int depth = 0;
  char quote = 0;
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      // A doubled quote closes and reopens at once, so 'it''s' stays quoted throughout.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '[') {
      quote = c == '[' ? ']' : c;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth != 0 || i + word.size() > s.size()) continue;
    if (i > 0 && WordChar(s[i - 1])) continue;
    if (i + word.size() < s.size() && WordChar(s[i + word.size()])) continue;
    if (AsciiLower(std::string(s.substr(i, word.size()))) == word) return i;
  }
  return std::string_view::npos;
}

// "ORDER BY" at the top level: where it starts and where its terms start.
bool FindOrderBy(std::string_view s, size_t& at, size_t& terms) {
  // An "order" without "by" after it, such as a column of that name, is passed over and the search
  // goes on.
  for (size_t i = TopLevelWord(s, "order"); i != std::string_view::npos; i = TopLevelWord(s, "order", i + 5)) {
    size_t j = i + 5;
    while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j + 2 <= s.size() && AsciiLower(std::string(s.substr(j, 2))) == "by" &&
        (j + 2 == s.size() || !WordChar(s[j + 2]))) {
      at = i;
      terms = j + 2;
      return true;
    }
  }
  return false;
}

size_t Markers(std::string_view s) {
  size_t n = 0;
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      ++n;
    }
  }
  return n;
}

// The text without parentheses that enclose all of it.
std::string_view Unwrapped(std::string_view s) {
  for (;;) {
    s = Trim(s);
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return s;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '(') ++depth;
      // Depth back at zero before the last character means the first and last parentheses are not
      // a pair: "(a) AND (b)" is returned whole, while "((x = 1))" loses both layers.
      if (s[i] == ')' && --depth == 0 && i + 1 < s.size()) return s;
    }
    s = s.substr(1, s.size() - 2);
  }
}

ListCondition Classify(std::string_view text) {
  static const std::regex equality(R"(^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\?|-?[0-9]+)$)");
  static const std::regex inList(R"(^([A-Za-z_][A-Za-z0-9_]*)\s+[Ii][Nn]\s*\(\s*(-?[0-9]+(\s*,\s*-?[0-9]+)*)\s*\)$)");
  static const std::regex number(R"(-?[0-9]+)");
  ListCondition c;
  c.text = std::string(Trim(text));
  c.values = Markers(text);
  const std::string inner(Unwrapped(text));
  std::smatch m;
  if (std::regex_match(inner, m, equality)) {
    c.fixes = m[1];
  } else if (std::regex_match(inner, m, inList)) {
    c.inColumn = m[1];
    // The iterators keep pointing into this string, so it must be a named copy that outlives the
    // loop.
    const std::string list = m[2];
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
      c.inNumbers.push_back(it->str());
  }
  return c;
}

}  // namespace

std::optional<ListStatementParts> ParseListStatement(std::string_view sql) {
  static const std::regex head(R"(^\s*[Ss][Ee][Ll][Ee][Cc][Tt]\s+\*\s+[Ff][Rr][Oo][Mm]\s+([A-Za-z_][A-Za-z0-9_]*)\s*)");
  static const std::regex column(R"(^([A-Za-z_][A-Za-z0-9_]*)(\s+[Aa][Ss][Cc])?$)");
  const std::string text(Trim(sql));
  std::smatch m;
  if (!std::regex_search(text, m, head)) return std::nullopt;
  ListStatementParts parts;
  parts.table = m[1];
  std::string_view rest = std::string_view(text).substr(static_cast<size_t>(m.length(0)));
  size_t orderAt = 0, termsAt = 0;
  if (!FindOrderBy(rest, orderAt, termsAt)) return std::nullopt;
  std::string_view where = Trim(rest.substr(0, orderAt));
  const std::string_view terms = rest.substr(termsAt);
  if (!where.empty()) {
    // Anything between the table and WHERE, such as an alias or a join, puts the word past
    // position 0 and is refused.
    if (TopLevelWord(where, "where") != 0) return std::nullopt;
    where = where.substr(5);
    // Only top-level words count, so a subquery in parentheses may have its own FROM.
    for (const char* w : {"group", "having", "limit", "union", "offset", "join", "from"})
      if (TopLevelWord(where, w) != std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = TopLevelWord(where, "and"); at != std::string_view::npos; at = TopLevelWord(where, "and", at + 3)) {
      pieces.push_back(where.substr(start, at - start));
      start = at + 3;
    }
    pieces.push_back(where.substr(start));
    for (size_t i = 0; i < pieces.size(); ++i) {
      // The split at AND also cuts a BETWEEN: "d BETWEEN 5 AND 9" arrives as "d BETWEEN 5" and
      // "9". The loop joins the next piece back on, which gives the text a top-level AND and ends
      // the loop.
      std::string piece(pieces[i]);
      // "x BETWEEN a AND b" is one condition.
      while (TopLevelWord(piece, "between") != std::string::npos && TopLevelWord(piece, "and") == std::string::npos &&
             i + 1 < pieces.size())
        piece += " AND " + std::string(pieces[++i]);
      if (Trim(piece).empty()) return std::nullopt;
      parts.conditions.push_back(Classify(piece));
    }
  }
  size_t start = 0;
  for (;;) {
    // Splitting at plain commas is enough: a call such as f(a, b) breaks into "f(a" and "b)",
    // which the column pattern refuses, as it does a term with DESC.
    size_t comma = terms.find(',', start);
    const std::string term(Trim(terms.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (!std::regex_match(term, m, column)) return std::nullopt;
    parts.order.push_back(m[1]);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace db
