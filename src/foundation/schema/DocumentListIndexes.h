#pragma once
// The indexes the documents are read by, made wider than they first were: Trans_a_Key_9
// and Trans_pos_a_Key_9 lead with Trans_type and carry the list's key columns, so a list of
// one kind of document is read from the index alone; Trans_pos_b_Key_5 leads with the
// invoice number and carries the rest of a till line's key but the cashier. Databases made
// before they were widened hold them on Trans_type or Trans_id only; the upgrade makes them
// again as the current script writes them. Likewise the two that find what settles a sales
// invoice (its vouchers by Source_type and Source_id, its returns by the invoice they
// return), which every save of one of its lines counts and which older databases lack.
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
