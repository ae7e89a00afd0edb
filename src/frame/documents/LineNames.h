#pragma once
// The names a document line shows of its item and unit, in both languages, read by one
// statement (every shown line reads them, and the line being saved again).
#include <string>

namespace db {
class Connection;
}

namespace documents {

struct TLineNames {
  std::string ItemA, ItemE;  // empty when the item is missing
  std::string UnitA, UnitE;  // empty when the unit is missing
};

// Empty names when the statement fails.
TLineNames ReadLineNames(db::Connection& c, const std::string& Item_id, int Unit_id);

}  // namespace documents
