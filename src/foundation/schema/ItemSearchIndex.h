#pragma once
// The substring index over an item's code and its two names, so a typed text is found
// anywhere in them without reading every item. SQLite: the FTS5 table Items_Search with
// the trigram tokenizer, one row per item (its rowid the item's rowid), kept in step with
// Items by three triggers. PostgreSQL: pg_trgm's GIN trigram indexes on the three columns.
#include <string>
#include <vector>

#include "platform/db/Dialect.h"

namespace db {
class Connection;
}

namespace schema {

// The SQLite table of the index; its shadow tables begin with this name and "_".
inline constexpr const char* kItemSearchTable = "Items_Search";

// The statements that make the index (dropping an older one first) and fill it from the
// items there are.
std::vector<std::string> ItemSearchIndexStatements(db::Kind kind);

// Whether the database has the index.
bool ItemSearchIndexExists(db::Connection& conn);

}  // namespace schema
