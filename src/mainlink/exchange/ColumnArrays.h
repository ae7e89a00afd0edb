#pragma once
// PostgreSQL: thousands of rows of one table written by a single statement. Each column's
// values travel as one array value, unnested in row order, so the server parses and plans
// one statement for the whole set and its change-log triggers run once for it.
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace exchange {

// The array type each column's values travel as ("bigint[]", "numeric[]", "text[]", ...),
// from the table's declared column types; empty when a column is missing or of a type
// that has none here (its rows then go by row statements).
std::vector<std::string> ColumnArrayTypes(db::Connection& c, const std::string& table,
                                          const std::vector<std::string>& columns);

// INSERT INTO table (columns) SELECT columns FROM unnest(? , ...) in row order, one "?" per
// column (its array); the caller may append an ON CONFLICT clause.
std::string ColumnArraysInsert(const std::string& table, const std::vector<std::string>& columns,
                               const std::vector<std::string>& types);

// The values at `column` of every row as an array literal. False when a value cannot
// travel in one (bytes).
bool ColumnArray(const std::vector<db::Params>& rows, size_t column, std::string& out);

}  // namespace exchange
