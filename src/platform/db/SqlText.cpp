/*
 * Scans SQL text by hand to split scripts, number placeholders and tell what a statement does,
 * with no full parse and no state kept between calls. The scans lean on skippable, which measures
 * a literal, quoted name or comment so that its inside is stepped over. The classifiers judge by
 * the upper-case words that keywords collects, while writtenTable walks the text with a cursor of
 * its own and tablesWrittenByWith works on a list of tokens.
 */
#include "platform/db/SqlText.h"

#include <cctype>

namespace db {
namespace {

// Length of the literal, quoted identifier or comment starting at s[i], or 0 when s[i]
// starts none of them. An unterminated one runs to the end of the text.
size_t skippable(std::string_view s, size_t i) {
  // The caller guarantees i < s.size(). A result above 0 is what moves the callers' loops on.
  char c = s[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == c) {
        // A doubled quote is a quote inside the text, not its end: 'it''s' passes the pair at 3
        // and 4, closes at 6 and measures 7.
        if (j + 1 < s.size() && s[j + 1] == c) { j += 2; continue; }  // doubled quote
        return j + 1 - i;
      }
      ++j;
    }
    return s.size() - i;
  }
  if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
    // The line break itself is not counted; the caller meets it next as a blank.
    size_t j = s.find('\n', i);
    return (j == std::string_view::npos ? s.size() : j) - i;
  }
  if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    size_t j = s.find("*/", i + 2);
    return (j == std::string_view::npos ? s.size() : j + 2) - i;
  }
  return 0;
}

std::string trim(std::string_view s) {
  // The casts to unsigned char matter: isspace is undefined for a negative char, as bytes of UTF-8
  // text can be. Text of blanks alone ends with a == b and gives "".
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Words of the statement outside literals and comments, upper case.
std::vector<std::string> keywords(std::string_view s, size_t max) {
  std::vector<std::string> out;
  size_t i = 0;
  // Stopping at max words spares firstKeyword a walk through a long statement.
  while (i < s.size() && out.size() < max) {
    if (size_t k = skippable(s, i)) { i += k; continue; }
    if (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_') {
      size_t j = i;
      std::string w;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[j++])));
      out.push_back(std::move(w));
      i = j;
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> splitStatements(std::string_view script) {
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  // Takes the text from start up to end, without the ";". For "a; ;b" the pieces are "a", a blank
  // one that is dropped, and "b".
  auto flush = [&](size_t end) {
    std::string piece = trim(script.substr(start, end - start));
    // A piece of nothing but comments is blank too.
    bool onlyComments = true;
    for (size_t j = 0; j < piece.size();) {
      // skippable also measures quotes, so the first character is tested: a quoted piece is
      // content and must be kept.
      if (size_t k = skippable(piece, j); k && (piece[j] == '-' || piece[j] == '/')) { j += k; continue; }
      if (!std::isspace(static_cast<unsigned char>(piece[j]))) { onlyComments = false; break; }
      ++j;
    }
    if (!onlyComments) out.push_back(std::move(piece));
  };
  while (i < script.size()) {
    if (size_t k = skippable(script, i)) { i += k; continue; }
    if (script[i] == ';') {
      flush(i);
      start = i + 1;
    }
    ++i;
  }
  // The last statement needs no ";" after it.
  flush(script.size());
  return out;
}

std::string numberPlaceholders(std::string_view sql, int* count) {
  std::string out;
  // Each of the first nine placeholders grows the text by one character ("?" to "$1"), so eight
  // fit without a new allocation.
  out.reserve(sql.size() + 8);
  int n = 0;
  size_t i = 0;
  while (i < sql.size()) {
    // Plain text up to the next character that may start a placeholder, literal,
    // quoted name or comment is copied in one piece: engine statements run to kilobytes.
    size_t next = sql.find_first_of("?'\"-/", i);
    if (next == std::string_view::npos) next = sql.size();
    out.append(sql.substr(i, next - i));
    i = next;
    if (i == sql.size()) break;
    // The search set above must hold each character skippable can start at; a kind added there
    // alone would have its inside searched for "?". So "a=? AND b='?'" becomes "a=$1 AND b='?'",
    // count 1.
    if (size_t k = skippable(sql, i)) {
      out.append(sql.substr(i, k));
      i += k;
      continue;
    }
    if (sql[i] == '?') {
      out += '$';
      out += std::to_string(++n);
    } else {
      // A "-" or "/" that starts no comment, such as a minus sign, is copied as it is.
      out += sql[i];
    }
    ++i;
  }
  if (count) *count = n;
  return out;
}

int countPlaceholders(std::string_view sql) {
  int n = 0;
  size_t i = 0;
  while (i < sql.size()) {
    // Skips by the same rule as numberPlaceholders, so both reach the same number for the same
    // text.
    if (size_t k = skippable(sql, i)) { i += k; continue; }
    if (sql[i] == '?') ++n;
    ++i;
  }
  return n;
}

std::string firstKeyword(std::string_view sql) {
  // Characters that start no word are passed over, so "(SELECT 1)" gives SELECT.
  auto w = keywords(sql, 1);
  return w.empty() ? std::string() : w[0];
}

bool isWritingStatement(std::string_view sql) {
  std::string k = firstKeyword(sql);
  if (k == "SELECT" || k == "VALUES" || k == "EXPLAIN" || k == "SHOW" || k.empty()) return false;
  if (k == "PRAGMA") {
    // "PRAGMA x = y" changes something; "PRAGMA x" and "PRAGMA table_info(t)" read.
    size_t i = 0;
    while (i < sql.size()) {
      if (size_t s = skippable(sql, i)) { i += s; continue; }
      if (sql[i] == '=') return true;
      ++i;
    }
    return false;
  }
  if (k == "WITH") {
    // The first word cannot tell a WITH that reads from one that writes, so the words of the whole
    // statement are searched.
    for (const auto& w : keywords(sql, 100000))
      if (w == "INSERT" || w == "UPDATE" || w == "DELETE") return true;
    return false;
  }
  // An unknown first word counts as writing, the cautious answer.
  return true;
}

bool mayChangeSchema(std::string_view sql) {
  const std::string k = firstKeyword(sql);
  static constexpr std::string_view kData[] = {"SELECT", "VALUES", "EXPLAIN", "SHOW",  "PRAGMA", "WITH",
                                               "INSERT", "UPDATE", "DELETE",  "REPLACE", "SET",  "LOCK"};
  // Blank text or comments alone change nothing; without this they would fall through to true.
  if (k.empty()) return false;
  for (auto d : kData)
    if (k == d) return false;
  return true;
}

std::string writtenTable(std::string_view sql) {
  // The one cursor the three lambdas share: each call reads on from where the last stopped, so the
  // order of the calls below is the grammar.
  size_t i = 0;
  auto blanks = [&] {
    while (i < sql.size()) {
      if (std::isspace(static_cast<unsigned char>(sql[i]))) {
        // Only comments are skipped here; a quote must stop the cursor, since it may open the
        // table's name.
        ++i;
      } else if (size_t k = skippable(sql, i); k && (sql[i] == '-' || sql[i] == '/')) {
        i += k;
      } else {
        break;
      }
    }
  };
  auto word = [&] {
    blanks();
    std::string w;
    while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    // Empty when no word starts here, with the cursor left on that character.
    return w;
  };
  auto name = [&]() -> std::string {
    blanks();
    std::string n;
    if (i < sql.size() && sql[i] == '"') {
      const size_t close = sql.find('"', i + 1);
      if (close == std::string_view::npos) return {};
      n.assign(sql.substr(i + 1, close - i - 1));
      if (n.find('"') != std::string::npos) return {};
      i = close + 1;
    } else {
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) n += sql[i++];
    }
    if (i < sql.size() && sql[i] == '.') return {};  // schema-qualified
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  };
  std::string k = word();
  if (k == "INSERT" || k == "UPDATE") {
    // Remembered because word() moves on: in "UPDATE orders" it reads ORDERS, which is not OR, and
    // the cursor goes back so that name() reads the table. In "UPDATE OR IGNORE t" both words are
    // used up first.
    const size_t at = i;
    if (word() == "OR") {
      word();  // the conflict clause's action
    } else {
      i = at;
    }
    if (k == "UPDATE") return name();
    k = word();
    return k == "INTO" ? name() : std::string();
  }
  if (k == "REPLACE") return word() == "INTO" ? name() : std::string();
  if (k == "DELETE") return word() == "FROM" ? name() : std::string();
  return {};
}

std::vector<std::string> tablesWrittenByWith(std::string_view sql) {
  if (firstKeyword(sql) != "WITH") return {};
  // Words outside literals and comments with the character after each; a quoted name or
  // a literal stands as one token of its own ("\"").
  struct Token {
    std::string word;
    char after = 0;
  };
  std::vector<Token> tokens;
  for (size_t i = 0; i < sql.size();) {
    if (size_t k = skippable(sql, i)) {
      if (sql[i] == '"' || sql[i] == '\'') tokens.push_back({"\"", 0});
      i += k;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(sql[i])) || sql[i] == '_') {
      Token t;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
        t.word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
      t.after = i < sql.size() ? sql[i] : 0;
      tokens.push_back(std::move(t));
      continue;
    }
    ++i;
  }
  std::vector<std::string> tables;
  // Adds the token at this position as a table; false when there is none or it is not a plain
  // name.
  auto take = [&](size_t at) {
    if (at >= tokens.size() || tokens[at].word == "\"" || tokens[at].after == '.') return false;
    std::string name = tokens[at].word;
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tables.push_back(std::move(name));
    return true;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& w = tokens[i].word;
    // The conditional yields a copy of the word or an empty string, and the const reference keeps
    // it alive for this round.
    const std::string& before = i > 0 ? tokens[i - 1].word : std::string();
    const std::string& next = i + 1 < tokens.size() ? tokens[i + 1].word : std::string();
    bool ok = true;
    if (w == "MERGE") return {};
    // UPDATE names no table of its own in the lock clauses FOR UPDATE and FOR NO KEY UPDATE, nor
    // in ON CONFLICT DO UPDATE, whose table the INSERT INTO has already given.
    if (w == "UPDATE" && before != "FOR" && before != "DO" && before != "NO" && before != "KEY")
      ok = take(i + 1);
    else if ((w == "INSERT" && next == "INTO") || (w == "DELETE" && next == "FROM"))
      ok = take(i + 2);
    // One unclear target empties the whole answer, since a partial list would pass for a complete
    // one.
    if (!ok) return {};
  }
  return tables;
}

bool isTransactionControl(std::string_view sql) {
  // Two words are enough: START alone does not decide, the others do by their first word.
  auto w = keywords(sql, 2);
  if (w.empty()) return false;
  const std::string& k = w[0];
  if (k == "BEGIN" || k == "COMMIT" || k == "END" || k == "ROLLBACK" || k == "SAVEPOINT" || k == "RELEASE" ||
      k == "ABORT")
    return true;
  return k == "START" && w.size() > 1 && w[1] == "TRANSACTION";
}

}  // namespace db

