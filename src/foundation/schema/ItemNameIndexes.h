#pragma once
// The PostgreSQL indexes the item picker finds a name's beginning by: on the lower-case
// name in the "C" collation, which serves a LIKE 'text%' and, where the database orders
// text by code points, the picker's order as well. Databases made before hold them as
// Items_Name_a_Prefix and Items_Name_e_Prefix (text_pattern_ops, no order); the upgrade
// puts the current ones in their place. SQLite keeps its NOCASE indexes.
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace schema {

// The statements that replace the older indexes by the current ones; empty when the
// current ones are there (and always on SQLite).
std::vector<std::string> ItemNameIndexStatements(db::Connection& conn);

}  // namespace schema
