/*
 * Compares the indexes a live database has with the ones the schema script would create, and
 * answers the SQL that closes the gap. For each listed index, the script's own CREATE INDEX text
 * is found and cut into column names, which are held against the columns the database catalogue
 * reports. Both sides are lower-cased first, and their order counts. Only the catalogue is queried
 * here; the DROP and CREATE statements are handed back for the caller to run in the order given.
 */
#include "foundation/schema/DocumentListIndexes.h"

#include <cctype>

#include "foundation/schema/SchemaScript.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace schema {
namespace {

struct ListIndex {
  const char* table;
  const char* index;
};
// An entry takes effect only if the script creates that index for that table; otherwise it is
// passed over without an error.
constexpr ListIndex kListIndexes[] = {
    {"Trans_a", "Trans_a_Key_9"},      {"Trans_pos_a", "Trans_pos_a_Key_9"}, {"Trans_pos_b", "Trans_pos_b_Key_5"},
    {"Trans_a", "Trans_a_Key_12"},     {"Vouchers", "Vouchers_Key_9"},       {"Trans_a", "Trans_a_Key_1"},
    {"Trans_a", "Trans_a_Key_13"},     {"Trans_a", "Trans_a_Key_14"},        {"POS_Vouchers", "POS_Vouchers_Key_6"},
    {"Purchase_a", "Purchase_a_Key_6"}, {"Trans_a", "Trans_a_Key_15"},      {"Trans_pos_a", "Trans_pos_a_Key_10"},
    {"Trans_pos_a", "Trans_pos_a_Key_11"}, {"Trans_a", "Trans_a_Key_16"},          {"Trans_a", "Trans_a_Key_17"},
    {"Offers_a", "Offers_a_Key_7"},         {"Purchase_a_REQ", "Purchase_a_REQ_Key_4"},
    {"Purchase_Offers_a", "Purchase_Offers_a_Key_7"}, {"Purchase_a", "Purchase_a_Key_7"},
    {"Trans_a", "Trans_a_Key_5"},           {"Trans_a", "Index_11"},               {"Trans_a", "Trans_a_Key_19"},
    {"Trans_pos_a", "Trans_pos_a_Key_12"}, {"Trans_b", "Trans_b_Key_6"},         {"Trans_pos_b", "Trans_pos_b_Key_6"},
    {"Purchase_b", "Purchase_b_Key_2"}, {"Stock_b", "Stock_b_Key_4"},
    {"Trans_pos_a", "Trans_pos_a_Key_15"}, {"Purchase_Offers_a", "Purchase_Offers_a_Key_8"},
    {"Purchase_Offer_Collect_a", "Purchase_Offer_Collect_a_Key_3"}, {"Imported_Data_a", "Imported_Data_a_Key_5"}};
// Indexes earlier builds made that nothing reads any more: the upgrade drops them.
constexpr const char* kRetiredIndexes[] = {"Trans_a_Key_18", "Trans_pos_a_Key_13", "Trans_pos_a_Key_14"};

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The script's CREATE INDEX statement of `index` on `table`, "" when it has none.
std::string ScriptIndexStatement(db::Kind kind, std::string_view table, std::string_view index) {
  const std::string want = db::AsciiLower(index);
  for (const auto& s : IndexStatements(kind, table)) {
    const std::string lower = db::AsciiLower(s);
    // The spaces on both sides let this match CREATE INDEX and CREATE UNIQUE INDEX alike, and the
    // word after it is taken as the name. In "create index trans_a_key_9 on ..." at is 6, b 13 and
    // e 26.
    const size_t at = lower.find(" index ");
    if (at == std::string::npos) continue;
    size_t b = at + 7;
    while (b < lower.size() && std::isspace(static_cast<unsigned char>(lower[b]))) ++b;
    size_t e = b;
    while (e < lower.size() && !std::isspace(static_cast<unsigned char>(lower[e]))) ++e;
    if (lower.compare(b, e - b, want) == 0) return s;
  }
  return {};
}

// The column list of a CREATE INDEX statement, in lower case.
std::vector<std::string> StatementColumns(std::string_view create) {
  std::vector<std::string> cols;
  // The list ends at the parenthesis that closes its own: a partial index's condition may
  // hold parentheses of its own after it.
  const size_t open = create.find('(');
  size_t close = std::string_view::npos;
  // Starting on the opening parenthesis makes depth 1 at once, so it returns to 0 only at the
  // partner: "(a, b) WHERE (c > 0)" stops after b.
  for (size_t i = open, depth = 0; open != std::string_view::npos && i < create.size(); ++i) {
    if (create[i] == '(') ++depth;
    else if (create[i] == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (open == std::string_view::npos || close == std::string_view::npos) return cols;
  const std::string_view list = create.substr(open + 1, close - open - 1);
  size_t start = 0;
  // For "A, B" (size 4) start goes 0, 2, 5, giving "a" and "b". Each item is kept whole, so a
  // suffix such as DESC would stay in the text and not equal a bare column name.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    cols.push_back(db::AsciiLower(Trim(list.substr(start, comma - start))));
    start = comma + 1;
  }
  return cols;
}

}  // namespace

std::vector<std::string> IndexColumns(db::Connection& conn, std::string_view index) {
  // PostgreSQL stores unquoted names in lower case, hence the folded parameter; SQLite finds index
  // names regardless of case.
  const db::QueryResult r =
      conn.kind() == db::Kind::Postgres
          ? conn.query("SELECT pg_get_indexdef(c.oid, k, true) FROM pg_class c "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "JOIN pg_index i ON i.indexrelid = c.oid "
                       "CROSS JOIN generate_series(1, i.indnatts) AS k "
                       "WHERE n.nspname = current_schema() AND c.relname = ? ORDER BY k",
                       {db::AsciiLower(index)})
          : conn.query("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {std::string(index)});
  std::vector<std::string> cols;
  // A failed query looks the same as a missing index: an empty list.
  if (!r.ok) return cols;
  for (const auto& row : r.rows) cols.push_back(db::AsciiLower(row[0].AsString()));
  return cols;
}

std::vector<std::string> DocumentListIndexStatements(db::Connection& conn) {
  std::vector<std::string> out;
  for (const auto& li : kListIndexes) {
    const std::string create = ScriptIndexStatement(conn.kind(), li.table, li.index);
    // Without a script statement nothing is dropped, since there would be no replacement to
    // create.
    if (create.empty() || IndexColumns(conn, li.index) == StatementColumns(create)) continue;
    // The drop must come first, because an index with other columns may still hold the name; IF
    // EXISTS covers a missing one.
    out.push_back(std::string("DROP INDEX IF EXISTS ") + li.index);
    out.push_back(create);
  }
  // Checking for presence first keeps the answer empty when the database already matches.
  for (const char* index : kRetiredIndexes)
    if (!IndexColumns(conn, index).empty()) out.push_back(std::string("DROP INDEX IF EXISTS ") + index);
  return out;
}

}  // namespace schema
