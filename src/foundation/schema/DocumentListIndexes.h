#pragma once
// The type indexes the document lists open from: Trans_a_Key_9 and Trans_pos_a_Key_9 lead
// with Trans_type and carry the list's key columns, so a list of one kind of document is
// read from the index alone. Databases made before they were widened hold them on
// Trans_type only; the upgrade makes them again as the current script writes them.
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
}

namespace schema {

// The columns of an index as the database's catalogue holds them, in order, in lower case
// (empty when there is no such index).
std::vector<std::string> IndexColumns(db::Connection& conn, std::string_view index);

// The statements that drop and make again each list index whose columns differ from the
// script's (or that is missing); empty when both are as the script writes them.
std::vector<std::string> DocumentListIndexStatements(db::Connection& conn);

}  // namespace schema
