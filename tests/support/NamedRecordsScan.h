#pragma once
// Rows that name a record that is no longer there, over every column (and setting) the
// schema declares as naming a store, item, unit, customer, vendor, terminal or user.
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace books {

// One line per column that names missing records: "Trans_b.Item_id names 1 missing Items
// (N)". Empty when every record named exists. A failing read is a line too.
std::vector<std::string> RowsNamingMissingRecords(db::Connection& conn);

}  // namespace books
