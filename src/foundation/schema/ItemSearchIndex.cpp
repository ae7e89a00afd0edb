/*
 * Builds the statements for a substring index over items, one set for each engine, and tells from
 * the catalogue whether that index is complete. The statements must run in the order given, and
 * the drops at their head let the whole list run again over an existing or half-made index.
 */
#include "foundation/schema/ItemSearchIndex.h"

#include "platform/db/Connection.h"

namespace schema {

std::vector<std::string> ItemSearchIndexStatements(db::Kind kind) {
  if (kind == db::Kind::Postgres)
    return {
        "CREATE EXTENSION IF NOT EXISTS pg_trgm",
        "DROP INDEX IF EXISTS Items_Id_Trgm",
        "DROP INDEX IF EXISTS Items_Name_a_Trgm",
        "DROP INDEX IF EXISTS Items_Name_e_Trgm",
        "CREATE INDEX Items_Id_Trgm ON Items USING gin (Item_id gin_trgm_ops)",
        "CREATE INDEX Items_Name_a_Trgm ON Items USING gin (Name_a gin_trgm_ops)",
        "CREATE INDEX Items_Name_e_Trgm ON Items USING gin (Name_e gin_trgm_ops)",
    };
  // The triggers go before the table they write to, and the fill comes last. An update deletes the
  // entry by the old rowid and inserts it under the new one, so a changed rowid leaves no stale
  // entry.
  return {
      "DROP TRIGGER IF EXISTS Items_Search_Insert",
      "DROP TRIGGER IF EXISTS Items_Search_Update",
      "DROP TRIGGER IF EXISTS Items_Search_Delete",
      "DROP TABLE IF EXISTS Items_Search",
      "CREATE VIRTUAL TABLE Items_Search USING fts5(Item_id, Name_a, Name_e, tokenize='trigram')",
      "CREATE TRIGGER Items_Search_Insert AFTER INSERT ON Items BEGIN "
      "INSERT INTO Items_Search (rowid, Item_id, Name_a, Name_e) "
      "VALUES (new.rowid, new.Item_id, new.Name_a, new.Name_e); END",
      "CREATE TRIGGER Items_Search_Update AFTER UPDATE OF Item_id, Name_a, Name_e ON Items BEGIN "
      "DELETE FROM Items_Search WHERE rowid = old.rowid; "
      "INSERT INTO Items_Search (rowid, Item_id, Name_a, Name_e) "
      "VALUES (new.rowid, new.Item_id, new.Name_a, new.Name_e); END",
      "CREATE TRIGGER Items_Search_Delete AFTER DELETE ON Items BEGIN "
      "DELETE FROM Items_Search WHERE rowid = old.rowid; END",
      "INSERT INTO Items_Search (rowid, Item_id, Name_a, Name_e) SELECT rowid, Item_id, Name_a, Name_e FROM Items",
  };
}

bool ItemSearchIndexExists(db::Connection& conn) {
  if (conn.kind() == db::Kind::Postgres) {
    const auto r = conn.query(
        "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname IN "
        "('items_id_trgm', 'items_name_a_trgm', 'items_name_e_trgm')");
    // Unquoted names are folded to lower case in PostgreSQL's catalogue, hence the spelling above;
    // a partial set or a failed query counts as no index.
    return r.ok && r.scalar().AsInteger() == 3;
  }
  const auto r = conn.query(
      "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'Items_Search') OR "
      "(type = 'trigger' AND name IN ('Items_Search_Insert', 'Items_Search_Update', 'Items_Search_Delete'))");
  // Four is the table and its three triggers.
  return r.ok && r.scalar().AsInteger() == 4;
}

}  // namespace schema
