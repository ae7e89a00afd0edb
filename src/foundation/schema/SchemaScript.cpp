/*
 * Assembles the SQL scripts for one engine, cuts them into statements, and reads those statements
 * to find a table's definition, columns, indexes and seed rows. ReadSQL joins the script parts,
 * SplitSqlStatements divides the text, and ScriptStatements caches the result for each engine.
 * SchemaStatements copies that list and appends the generated triggers and indexes, while the
 * per-table lookups see only what the script itself holds. The scanners share SkipQuoted, so that
 * punctuation inside quoted text is not taken for syntax.
 */
#include "foundation/schema/SchemaScript.h"

#include <algorithm>
#include <cctype>

#include "foundation/schema/ChangeLogTriggers.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/schema/ItemSearchIndex.h"
#include "foundation/schema/LineVersions.h"
#include "platform/db/AsciiCase.h"

namespace schema::sql {
extern const char* const k_tables;
extern const char* const k_seed;
extern const char* const k_sqlite;
extern const char* const k_postgres;
}  // namespace schema::sql

namespace schema {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// When a quoted region ('...', "...", $tag$...$tag$) starts at i, the index just past
// its end (the text's end when unterminated); otherwise i.
size_t SkipQuoted(std::string_view s, size_t i) {
  const char c = s[i];
  if (c == '\'' || c == '"') {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == c) {
        // A doubled quote is an escaped one and does not end the region: from index 0, 'a''b' is a
        // single region and the result is 6.
        if (j + 1 < s.size() && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  }
  if (c == '$') {
    size_t j = i + 1;
    // A tag cannot start with a digit, so "$1" is not taken for the start of a quoted region.
    if (j < s.size() && IsIdentStart(s[j])) {
      while (j < s.size() && IsIdentChar(s[j])) ++j;
    }
    if (j < s.size() && s[j] == '$') {
      // The tag includes both dollar signs ("$$" or "$fn$") and only the same tag closes it, so a
      // function body, with its semicolons and differently tagged quotes, stays in one piece.
      const std::string_view tag = s.substr(i, j - i + 1);
      const size_t end = s.find(tag, j + 1);
      return end == std::string_view::npos ? s.size() : end + tag.size();
    }
  }
  // A quoted region is at least one character long, so callers can take an unchanged index to mean
  // that none starts here.
  return i;
}

// Length of a comment starting at i (0 when none). Line comments stop before the line
// break.
size_t CommentLength(std::string_view s, size_t i, bool slashSlash) {
  if (i + 1 >= s.size()) return 0;
  if (s[i] == '/' && s[i + 1] == '*') {
    const size_t end = s.find("*/", i + 2);
    // With 0 the callers copy the characters as ordinary text, where skipping to the end would
    // lose the rest of the script.
    return end == std::string_view::npos ? 0 : end + 2 - i;  // unterminated: left alone
  }
  if ((s[i] == '-' && s[i + 1] == '-') || (slashSlash && s[i] == '/' && s[i + 1] == '/')) {
    // The line break is left in place so that it still separates the words on either side of the
    // comment.
    size_t j = i;
    while (j < s.size() && s[j] != '\n' && s[j] != '\r') ++j;
    return j - i;
  }
  return 0;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool StartsWithCI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && db::AsciiLower(s.substr(0, prefix.size())) == db::AsciiLower(prefix);
}

// Words of a statement's head, upper-cased, until the first "(".
std::vector<std::string> HeadWords(std::string_view stmt, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < stmt.size() && words.size() < count) {
    while (i < stmt.size() && std::isspace(static_cast<unsigned char>(stmt[i]))) ++i;
    // Stopping at the parenthesis lets "CREATE TABLE Stock_a(" give the same three words as the
    // form with a space before it.
    if (i >= stmt.size() || stmt[i] == '(') break;
    size_t j = i;
    while (j < stmt.size() && !std::isspace(static_cast<unsigned char>(stmt[j])) && stmt[j] != '(') ++j;
    // Words come back in lower case, so callers compare them with lower-case literals and with
    // names passed through AsciiLower.
    words.push_back(db::AsciiLower(stmt.substr(i, j - i)));
    i = j;
  }
  return words;
}

// Money has its own type per engine; everything else in tables.sql is common SQL.
std::string ApplyEngineTypes(std::string text, db::Kind kind) {
  const std::string to = kind == db::Kind::Postgres ? "NUMERIC(19,4)" : "REAL";
  // The leading space makes the match start at a word; the check after the match skips longer
  // words that merely begin with MONEY.
  const std::string from = " MONEY";
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    const size_t after = pos + from.size();
    if (after < text.size() && IsIdentChar(text[after])) {
      pos = after;
      continue;
    }
    // The space at pos is kept and only the word replaced, so " MONEY," becomes " REAL," on
    // SQLite. The search then resumes after the new type.
    text.replace(pos + 1, from.size() - 1, to);
    pos += to.size() + 1;
  }
  return text;
}

const std::vector<std::string>& ScriptStatements(db::Kind kind) {
  // Both lists are built on the first call, whichever engine is asked for, and then shared by
  // reference; a caller that wants to add to one must copy it.
  static const std::vector<std::string> sqlite = SplitSqlStatements(ReadSQL(db::Kind::Sqlite));
  static const std::vector<std::string> postgres = SplitSqlStatements(ReadSQL(db::Kind::Postgres));
  return kind == db::Kind::Postgres ? postgres : sqlite;
}

}  // namespace

std::string StripSqlComments(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  size_t i = 0;
  while (i < script.size()) {
    // Quotes are tested before comments, so a "--" or "//" inside a literal is copied and not
    // stripped.
    const size_t q = SkipQuoted(script, i);
    if (q != i) {
      out.append(script.substr(i, q - i));
      i = q;
      continue;
    }
    const size_t c = CommentLength(script, i, true);
    if (c > 0) {
      i += c;
      continue;
    }
    out.push_back(script[i++]);
  }
  return out;
}

std::vector<std::string> SplitSqlStatements(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  size_t i = 0;
  // Blank pieces are dropped, so a doubled semicolon or trailing white space adds no empty
  // statement.
  auto flush = [&] {
    std::string t = Trim(current);
    if (!t.empty()) statements.push_back(std::move(t));
    current.clear();
  };
  while (i < script.size()) {
    const size_t q = SkipQuoted(script, i);
    if (q != i) {
      current.append(script.substr(i, q - i));
      i = q;
      continue;
    }
    // Unlike in StripSqlComments, "//" is not a comment here and stays in the statement.
    const size_t c = CommentLength(script, i, false);
    if (c > 0) {
      i += c;
      continue;
    }
    // The semicolon itself is not kept. One outside quotes ends the statement wherever it stands,
    // even between BEGIN and END.
    if (script[i] == ';') {
      flush();
      ++i;
      continue;
    }
    current.push_back(script[i++]);
  }
  // The last statement may lack its semicolon.
  flush();
  return statements;
}

std::string ReadSQL(db::Kind kind) {
  // The money type is replaced before the other parts are added, so the seed and engine scripts
  // keep their text unchanged.
  std::string text = ApplyEngineTypes(sql::k_tables, kind);
  // The line breaks between parts keep a line comment that ends one part from swallowing the start
  // of the next.
  text += "\n";
  text += sql::k_seed;
  text += "\n";
  text += kind == db::Kind::Postgres ? sql::k_postgres : sql::k_sqlite;
  return StripSqlComments(text);
}

std::vector<std::string> SchemaStatements(db::Kind kind) {
  // The script's statements come first, since the triggers and indexes added below need their
  // tables to exist.
  std::vector<std::string> all = ScriptStatements(kind);
  for (auto& s : ChangeLogTriggerStatements(kind)) all.push_back(std::move(s));
  for (auto& s : ChangeLogOrderIndexes()) all.push_back(std::move(s));
  for (auto& s : ItemSearchIndexStatements(kind)) all.push_back(std::move(s));
  for (auto& s : LineVersionTriggerStatements(kind)) all.push_back(std::move(s));
  // Added as whole statements after the splitting: the SQLite trigger bodies contain bare
  // semicolons, at which SplitSqlStatements would cut them.
  for (auto& s : NamedRecordCheckStatements(kind)) all.push_back(std::move(s));
  return all;
}

std::string CreateTableStatement(db::Kind kind, std::string_view table) {
  const std::string want = db::AsciiLower(table);
  for (const auto& s : ScriptStatements(kind)) {
    // The table name has to be the third word of the statement; when no statement matches, the
    // result is an empty string.
    const auto w = HeadWords(s, 3);
    if (w.size() == 3 && w[0] == "create" && w[1] == "table" && w[2] == want) return s;
  }
  return {};
}

std::vector<std::string> ScriptTables(db::Kind kind) {
  std::vector<std::string> names;
  for (const auto& s : ScriptStatements(kind)) {
    if (!StartsWithCI(s, "CREATE TABLE")) continue;
    // 12 is the length of "CREATE TABLE". The name is returned in the script's own spelling, not
    // in lower case.
    size_t i = 12;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && IsIdentChar(s[j])) ++j;
    names.emplace_back(s.substr(i, j - i));
  }
  return names;
}

std::vector<ScriptColumn> ParseCreateTableColumns(std::string_view createTable) {
  std::vector<ScriptColumn> cols;
  const size_t open = createTable.find('(');
  // The last parenthesis is taken, not the first, because types and constraints inside the body
  // have parentheses of their own.
  const size_t close = createTable.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return cols;
  const std::string_view body = createTable.substr(open + 1, close - open - 1);
  // Split the body at commas outside parentheses and quotes.
  std::vector<std::string> parts;
  std::string cur;
  // Only commas at depth 0 separate parts, so "Price NUMERIC(19,4), Qty REAL" gives two parts, not
  // three.
  int depth = 0;
  for (size_t i = 0; i < body.size();) {
    const size_t q = SkipQuoted(body, i);
    if (q != i) {
      cur.append(body.substr(i, q - i));
      i = q;
      continue;
    }
    const char c = body[i++];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(Trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!Trim(cur).empty()) parts.push_back(Trim(cur));
  for (const auto& p : parts) {
    const auto w = HeadWords(p, 1);
    if (w.empty()) continue;
    // These words open a table constraint and not a column. HeadWords stops at "(", so "UNIQUE(a)"
    // is recognised too.
    if (w[0] == "constraint" || w[0] == "primary" || w[0] == "unique" || w[0] == "foreign" ||
        w[0] == "check")
      continue;
    size_t j = 0;
    while (j < p.size() && IsIdentChar(p[j])) ++j;
    // Everything after the name is kept as the definition: "Store_id INTEGER NOT NULL" gives
    // Store_id and "INTEGER NOT NULL".
    cols.push_back({p.substr(0, j), Trim(std::string_view(p).substr(j))});
  }
  return cols;
}

std::vector<std::string> IndexStatements(db::Kind kind, std::string_view table) {
  std::vector<std::string> out;
  const std::string want = db::AsciiLower(table);
  for (const auto& s : ScriptStatements(kind)) {
    // Six words are just enough for the longest form, CREATE UNIQUE INDEX name ON table.
    const auto w = HeadWords(s, 6);
    // CREATE [UNIQUE] INDEX name ON table
    size_t on = 0;
    while (on < w.size() && w[on] != "on") ++on;
    // When there is no "on", the index equals w.size() and the bounds check rejects the statement
    // before w[on + 1] is read.
    if (w.size() >= 2 && w[0] == "create" && (w[1] == "index" || w[1] == "unique") &&
        on + 1 < w.size() && w[on + 1] == want)
      out.push_back(s);
  }
  return out;
}

// Matches come back in script order from the whole script, the engine's own part included; a table
// without inserts gives an empty list.
std::vector<std::string> SeedStatements(db::Kind kind, std::string_view table) {
  std::vector<std::string> out;
  const std::string want = db::AsciiLower(table);
  for (const auto& s : ScriptStatements(kind)) {
    const auto w = HeadWords(s, 3);
    if (w.size() == 3 && w[0] == "insert" && w[1] == "into" && w[2] == want) out.push_back(s);
  }
  return out;
}

}  // namespace schema
