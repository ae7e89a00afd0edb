#pragma once
// What the screens' dataset and query classes share: the select/where/order builder and
// the column sum.
#include <string>

namespace db {
class Dataset;
}

// _SQLSelect + " Where " + _SQLWhere + " Order By " + _SQLOrder (blank parts left out).
// Empty when the select part is blank: the statement is then left as it is.
std::string Tx60BuildSelect(const std::string& select, const std::string& where, const std::string& order);

// Sum of a field's values over the dataset's records (Null counts 0); 0 when the
// dataset has no such field or is closed. The cursor does not move.
double Tx60FieldSum(const db::Dataset& ds, const std::string& fieldName);
