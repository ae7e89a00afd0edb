/*
 * Reads the annotated schema scripts into one cached set of column references, table titles and
 * single-column keys, and answers questions about master records from it. Read fills a
 * Declarations line by line, All keeps the only instance, and the lookups scan it in order,
 * matching table names without regard to case. FirstUsage goes to the database instead: it joins
 * the condition and parameter that NamingCriterion and NamingValue make for each usage into a
 * single query. RecordWordOf and UsedBySentence supply the Arabic and English words for messages
 * about a record.
 */
#include "foundation/schema/MasterReferences.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/db/Connection.h"

namespace schema::sql {
extern const char* const k_tables;
extern const char* const k_sqlite;
}  // namespace schema::sql

namespace schema {
namespace {

// The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can be.
bool SameCI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The first word of s (an identifier), "" when it starts otherwise.
std::string FirstWord(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
  return std::string(s.substr(0, i));
}

// substr clamps to the text's length, so an s shorter than the prefix compares unequal instead of
// throwing.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Names keep the script's spelling and the vectors its order; where a table appears twice in
// titles or keys, the lookups return the first entry.
struct Declarations {
  std::vector<ColumnReference> references;
  std::vector<std::pair<std::string, TableTitle>> titles;
  std::vector<std::pair<std::string, std::string>> keys;  // table, its one key column
};

// The columns of "PRIMARY KEY (a, b)" in a table's constraint line, empty when it has none.
std::vector<std::string> KeyColumns(std::string_view code) {
  // Upper-casing keeps the length, so a position found in this copy is also valid in code, from
  // which the names are cut in their own spelling.
  std::string upper(code);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const size_t at = upper.find("PRIMARY KEY");
  if (at == std::string::npos) return {};
  const size_t open = code.find('(', at), close = code.find(')', at);
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  std::vector<std::string> columns;
  std::string_view inside = code.substr(open + 1, close - open - 1);
  while (!inside.empty()) {
    const size_t comma = inside.find(',');
    const std::string column = Trimmed(inside.substr(0, comma));
    if (!column.empty()) columns.push_back(column);
    // The last column has no comma after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  return columns;
}

// Reads the annotations of one script, line by line: a "title:" on a CREATE TABLE line, a
// reference after a column of the table being declared.
void Read(const char* script, Declarations& out) {
  std::istringstream in(script);
  // These carry state from line to line: the table being declared (empty outside one), the last
  // column seen, and in lastText whether that column is text.
  std::string line, table, lastColumn;
  bool lastText = false;
  while (std::getline(in, line)) {
    const size_t dash = line.find("--");
    const std::string code = Trimmed(std::string_view(line).substr(0, dash));
    const std::string note = dash == std::string::npos ? std::string() : Trimmed(std::string_view(line).substr(dash + 2));
    if (StartsWith(code, "CREATE TABLE ")) {
      // 13 is the length of "CREATE TABLE ". The word ends at a space or parenthesis, so "CREATE
      // TABLE Stock_a (" gives Stock_a.
      table = FirstWord(Trimmed(std::string_view(code).substr(13)));
      if (StartsWith(note, "title:")) {
        const std::string both = note.substr(6);
        const size_t bar = both.find('|');
        // A title needs both halves around the bar; one without a bar is not recorded.
        if (bar != std::string::npos)
          out.titles.push_back({table, {Trimmed(both.substr(0, bar)), Trimmed(both.substr(bar + 1))}});
      }
      continue;
    }
    // A line that begins with the closing parenthesis ends the table, so notes after it attach to
    // nothing until the next CREATE TABLE line.
    if (StartsWith(code, ")")) {
      table.clear();
      lastColumn.clear();
      continue;
    }
    if (table.empty()) continue;
    if (StartsWith(code, "CONSTRAINT ")) {
      const std::vector<std::string> key = KeyColumns(code);
      // Only a key of exactly one column is kept, which is why KeyColumnOf answers nothing for a
      // table keyed by several.
      if (key.size() == 1) out.keys.push_back({table, key[0]});
      continue;
    }
    // A line with only a note speaks of the column above it.
    const std::string column = code.empty() ? lastColumn : FirstWord(code);
    if (!code.empty()) {
      lastColumn = column;
      // The type is the word after the column name, cut at its parenthesis: "Setting_value
      // VARCHAR(128)," gives VARCHAR, so lastText becomes true and also holds for the note-only
      // lines below.
      std::string type = FirstWord(Trimmed(std::string_view(code).substr(column.size())));
      for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      lastText = type == "VARCHAR" || type == "CHAR" || type == "TEXT" || type == "NVARCHAR";
    }
    if (note.empty()) continue;
    // The trailing space is part of each prefix, so the keyword must be a whole word; the match is
    // case-sensitive.
    static const std::pair<const char*, ReferenceKind> kinds[] = {{"names ", ReferenceKind::Names},
                                                                  {"belongs to ", ReferenceKind::BelongsTo},
                                                                  {"cleared with ", ReferenceKind::ClearedWith},
                                                                  {"records ", ReferenceKind::Records}};
    for (const auto& [word, kind] : kinds) {
      if (!StartsWith(note, word)) continue;
      const std::string rest = note.substr(std::string_view(word).size());
      const std::string master = FirstWord(rest);
      int setting = 0;
      const std::string tail = Trimmed(std::string_view(rest).substr(master.size()));
      // 11 is the length of "in setting ". atoi stops at the first character that is not a digit,
      // so "in setting 158 (a user's default store)" gives 158; without a number it gives 0, which
      // means the column itself.
      if (StartsWith(tail, "in setting ")) setting = std::atoi(tail.c_str() + 11);
      if (!column.empty() && !master.empty()) out.references.push_back({table, column, master, kind, setting, lastText});
      // One note yields at most one reference, so a column naming several masters needs a line for
      // each.
      break;
    }
  }
}

const Declarations& All() {
  // Built on the first call, once even with several threads, and not changed afterwards, so
  // references into it stay valid while the program runs.
  static const Declarations d = [] {
    Declarations r;
    Read(sql::k_tables, r);
    // The change logs, which both engines declare alike.
    Read(sql::k_sqlite, r);
    return r;
  }();
  return d;
}

}  // namespace

const std::vector<ColumnReference>& ColumnReferences() { return All().references; }

// References through a setting are included, so a caller must look at each one's setting and not
// only its table and column.
std::vector<ColumnReference> ReferencesNaming(std::string_view master) {
  std::vector<ColumnReference> out;
  for (const ColumnReference& r : All().references)
    if (r.kind == ReferenceKind::Names && SameCI(r.master, master)) out.push_back(r);
  return out;
}

std::optional<TableTitle> TitleOf(std::string_view table) {
  for (const auto& [name, title] : All().titles)
    if (SameCI(name, table)) return title;
  return std::nullopt;
}

std::optional<std::string> KeyColumnOf(std::string_view table) {
  for (const auto& [name, column] : All().keys)
    if (SameCI(name, table)) return column;
  return std::nullopt;
}

// The column name goes into the SQL as it is, so it must be an identifier from the schema; only
// the record is a parameter. Setting 158 on Setting_value gives "Setting_id = 158 AND
// Setting_value = ?".
std::string NamingCriterion(const TableColumn& where) {
  if (where.setting == 0) return where.column + " = ?";
  return "Setting_id = " + std::to_string(where.setting) + " AND " + where.column + " = ?";
}

// A setting stores the number as text, so an id of 12 is passed as "12". Null stays null, and an
// equality with null matches no row.
db::Value NamingValue(const TableColumn& where, const db::Value& id) {
  if (where.setting == 0 || id.isNull()) return id;
  return db::Value(id.AsString());
}

std::optional<int> FirstUsage(db::Connection& conn, const std::vector<TableColumn>& usages, const db::Value& id,
                              std::string& error) {
  // A CASE with no WHEN branch is not valid SQL, so an empty list is answered without a query.
  if (usages.empty()) return -1;
  // One statement; the first table that names the record answers, the rest are not read.
  std::string sql = "SELECT CASE";
  db::Params params;
  for (size_t i = 0; i < usages.size(); ++i) {
    sql += " WHEN EXISTS (SELECT 1 FROM " + usages[i].table + " WHERE " + NamingCriterion(usages[i]) + ") THEN " +
           std::to_string(i);
    // One value for each "?" added above, in the same order; the two must stay in step.
    params.push_back(NamingValue(usages[i], id));
  }
  // Two usages give CASE WHEN EXISTS (...) THEN 0 WHEN EXISTS (...) THEN 1 ELSE -1 END, so the
  // number returned is an index into usages and their order sets the precedence.
  sql += " ELSE -1 END";
  const db::QueryResult r = conn.query(sql, params);
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  return static_cast<int>(r.scalar().AsInteger());
}

// The singular word for a record of a master table, in both languages.
TableTitle RecordWordOf(std::string_view master) {
  static const struct {
    const char* master;
    const char* arabic;
    const char* english;
    bool feminine;
  } words[] = {{"Items", "الصنف", "item", false},        {"LUnit", "الوحدة", "unit", true},
               {"Stores", "المستودع", "store", false},   {"Customers", "العميل", "customer", false},
               {"Vendors", "المورد", "vendor", false},   {"POS", "نقطة البيع", "terminal", true},
               {"secUsers", "المستخدم", "user", false},  {"IGroups", "مجموعة الأصناف", "item group", true}};
  for (const auto& w : words)
    if (SameCI(w.master, master)) return {w.arabic, w.english, w.feminine};
  // An unlisted table is called by its own name in both languages, and feminine keeps its default
  // of false.
  return {std::string(master), std::string(master)};
}

TableTitle UsedBySentence(std::string_view table) {
  const std::optional<TableTitle> t = TitleOf(table);
  const std::string arabic = t ? t->arabic : std::string(table), english = t ? t->english : std::string(table);
  return {"يستخدمه: " + arabic + ".", "It is used by the " + english + "."};
}

}  // namespace schema
