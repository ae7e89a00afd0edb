/*
 * Compares the PostgreSQL catalogue with the two sorted name indexes and, unless both are found,
 * returns drops followed by the script's own create statements.
 */
#include "foundation/schema/ItemNameIndexes.h"

#include "foundation/schema/SchemaScript.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace schema {

std::vector<std::string> ItemNameIndexStatements(db::Connection& conn) {
  if (conn.kind() != db::Kind::Postgres) return {};
  const auto r = conn.query(
      "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND tablename = 'items' AND "
      "indexname IN ('items_name_a_sorted', 'items_name_e_sorted')");
  if (r.ok && r.scalar().AsInteger() == 2) return {};
  std::vector<std::string> out = {"DROP INDEX IF EXISTS Items_Name_a_Prefix", "DROP INDEX IF EXISTS Items_Name_e_Prefix",
                                  "DROP INDEX IF EXISTS Items_Name_a_Sorted", "DROP INDEX IF EXISTS Items_Name_e_Sorted"};
  // The script stays the one source of the definitions; its statements are picked by the
  // lower-cased text "_sorted on", so renamed indexes need this filter changed too.
  for (const auto& s : IndexStatements(conn.kind(), "Items"))
    if (db::AsciiLower(s).find("_sorted on") != std::string::npos) out.push_back(s);
  return out;
}

}  // namespace schema
