/*
 * Cuts a SELECT text into tokens and decides from them whether its rows come from one plain table,
 * whose name is then used for writing back. The scan keeps a parenthesis depth, so words inside
 * sub-selects and call arguments do not count against the outer statement. Anything it does not
 * recognise gives an empty name, which callers treat as read-only, so a doubtful statement is
 * refused rather than written to the wrong table. Splitting a ';' list of field names is separate
 * and shares nothing with the scan.
 */
#include "platform/db/DatasetSql.h"

#include <cctype>

namespace db {

namespace {

struct Token {
  std::string text;   // words upper-cased for keywords; names keep their spelling in `raw`
  std::string raw;
  bool word = false;  // identifier, keyword or quoted name
};

// The dot counts, so "dbo.Trans" is a single token, and so do bytes from 0x80 up, which keeps
// UTF-8 names in other scripts whole.
bool wordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' ||
         (static_cast<unsigned char>(c) & 0x80);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Words, quoted names and single punctuation marks; literals and comments become "'".
std::vector<Token> tokenize(std::string_view s) {
  // SQL comments add no token at all, so a keyword inside one cannot affect the result.
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? n : e + 2;
      continue;
    }
    if (c == '\'') {
      ++i;
      while (i < n) {
        // A doubled quote is part of the literal: 'it''s' gives one token, not two.
        if (s[i] == '\'' && i + 1 < n && s[i + 1] == '\'') { i += 2; continue; }
        if (s[i] == '\'') { ++i; break; }
        ++i;
      }
      out.push_back({"'", "'", false});
      continue;
    }
    if (c == '"' || c == '[' || c == '`') {
      char close = c == '[' ? ']' : c;
      size_t e = s.find(close, i + 1);
      // An unclosed quote takes the rest of the text; i then becomes n + 1, which ends both loops.
      if (e == std::string_view::npos) e = n;
      std::string name(s.substr(i + 1, e - i - 1));
      i = e + 1;
      // A quoted part glued to a following ".name" stays one word.
      while (i < n && wordChar(s[i])) name += s[i++];
      out.push_back({upper(name), name, true});
      continue;
    }
    if (wordChar(c)) {
      size_t b = i;
      while (i < n && (wordChar(s[i]) || s[i] == '"' || s[i] == '[' || s[i] == ']')) {
        if (s[i] == '"' || s[i] == '[') {
          char close = s[i] == '[' ? ']' : '"';
          size_t e = s.find(close, i + 1);
          i = e == std::string_view::npos ? n : e + 1;
        } else {
          ++i;
        }
      }
      std::string raw(s.substr(b, i - b));
      std::string clean;
      for (char ch : raw)
        if (ch != '"' && ch != '[' && ch != ']') clean += ch;
      out.push_back({upper(clean), clean, true});
      continue;
    }
    out.push_back({std::string(1, c), std::string(1, c), false});
    ++i;
  }
  return out;
}

bool isAggregate(const std::string& w) {
  static const char* names[] = {"COUNT", "SUM", "MIN", "MAX", "AVG", "TOTAL", "GROUP_CONCAT",
                                "STRING_AGG", "ARRAY_AGG", "BOOL_AND", "BOOL_OR", "EVERY"};
  for (const char* a : names)
    if (w == a) return true;
  return false;
}

}  // namespace

// Empty input gives an empty list, and "A; ;B" gives A and B.
std::vector<std::string> SplitFieldNames(std::string_view names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t e = names.find(';', start);
    if (e == std::string_view::npos) e = names.size();
    std::string_view piece = names.substr(start, e - start);
    size_t b = 0, t = piece.size();
    while (b < t && std::isspace(static_cast<unsigned char>(piece[b]))) ++b;
    while (t > b && std::isspace(static_cast<unsigned char>(piece[t - 1]))) --t;
    if (t > b) out.emplace_back(piece.substr(b, t - b));
    // For the last piece e is names.size(), so start passes the end and the loop stops.
    start = e + 1;
  }
  return out;
}

std::string DetectBaseTable(std::string_view selectSql) {
  std::vector<Token> t = tokenize(selectSql);
  // A statement opening with WITH is refused here, because its first token is not SELECT.
  if (t.empty() || t[0].text != "SELECT") return {};
  int depth = 0;
  size_t fromAt = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    const Token& k = t[i];
    if (k.text == "(") {
      // An aggregate call of the outer statement makes the result computed rows.
      if (depth == 0 && t[i - 1].word && isAggregate(t[i - 1].text)) return {};
      ++depth;
      continue;
    }
    if (k.text == ")") { --depth; continue; }
    if (k.text == ";") {
      // Only trailing blanks may follow a final ';'.
      if (i + 1 != t.size()) return {};
      continue;
    }
    // The FROM in EXTRACT(YEAR FROM d) sits at depth 1 and so is not taken for the table's.
    if (depth > 0) continue;  // sub-selects and call arguments
    if (k.text == "DISTINCT" || k.text == "UNION" || k.text == "INTERSECT" || k.text == "EXCEPT" ||
        k.text == "GROUP" || k.text == "HAVING" || k.text == "JOIN" || k.text == "WINDOW")
      return {};
    if (k.text == "FROM" && fromAt == 0) fromAt = i;
  }
  // Token 0 is SELECT, so index 0 can stand for "no FROM found".
  if (fromAt == 0 || fromAt + 1 >= t.size()) return {};
  const Token& table = t[fromAt + 1];
  if (!table.word) return {};  // "FROM (SELECT ...)"
  // What may follow the table: an alias, then WHERE / ORDER / LIMIT / OFFSET / end.
  size_t i = fromAt + 2;
  if (i < t.size() && t[i].text == "AS") ++i;
  // Joins were refused in the loop above, so LEFT or CROSS cannot be taken for an alias here. In
  // "SELECT a FROM Trans t WHERE x = 1" the table is token 3, the alias t is token 4, and i stops
  // on WHERE at token 5.
  if (i < t.size() && t[i].word && t[i].text != "WHERE" && t[i].text != "ORDER" &&
      t[i].text != "LIMIT" && t[i].text != "OFFSET" && t[i].text != "FOR")
    ++i;  // alias
  if (i < t.size()) {
    const std::string& w = t[i].text;
    if (w != "WHERE" && w != "ORDER" && w != "LIMIT" && w != "OFFSET" && w != "FOR" && w != ";")
      return {};  // a comma (second table) or anything unexpected
  }
  // The raw spelling is returned, since text has been upper-cased for the keyword tests.
  return table.raw;
}

}  // namespace db
