#pragma once
// The line versions: on PostgreSQL, after each statement on a document line table a
// trigger names the writing transaction in Line_versions, one row per document, so a
// screen keeping a document's line totals between its saves knows from that row whether
// another connection wrote the lines since it read them. SQLite has the table (the two
// engines hold the same tables) but no triggers: its data_version tells a connection of
// every other connection's commit.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Dialect.h"

namespace db {
class Connection;
}

namespace schema {

// The table. A row copied from another database may name a transaction this one has not
// reached yet: the keepers read such a writer as none, so it never matches a real one.
inline constexpr const char* kLineVersionsTable = "Line_versions";

// The line tables with versions; their documents are keyed by Store_id, Trans_type and
// Trans_id.
const std::vector<std::string>& LineVersionTables();
bool HasLineVersions(std::string_view table);

// Drop-if-exists and create statements of the triggers (none on SQLite). The table is in
// the common script, the trigger function in the PostgreSQL one.
std::vector<std::string> LineVersionTriggerStatements(db::Kind kind);

// False when the database lacks the table, or on PostgreSQL the function as this version
// writes it or a trigger: the upgrade adds them.
bool LineVersionsCurrent(db::Connection& conn);

}  // namespace schema
