#pragma once
// Reading a dataset's SELECT text to find the one table it can write back to.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/AsciiCase.h"

namespace db {

// The table of a plain "SELECT ... FROM <table> [alias] [WHERE ...] [ORDER BY ...]":
// no join, no second table, no sub-select in FROM, no aggregate, GROUP BY, HAVING,
// DISTINCT, UNION/INTERSECT/EXCEPT or WITH. Brackets and double quotes around the
// name are removed. "" when the statement is anything else (then it is read-only).
std::string DetectBaseTable(std::string_view selectSql);

// Names separated by ';' ("Trans_Id;Trans_Type"), each trimmed; blank pieces dropped.
std::vector<std::string> SplitFieldNames(std::string_view names);

}  // namespace db
