#pragma once
// The names a document line shows of its item and unit, in both languages, read by one
// statement (every shown line reads them, and the line being saved again). A statement a
// screen runs anyway may read them too (LineNamesColumns) and keep them (KeepLineNames):
// the line's display then reads them from there for as long as they cannot have gone
// stale, by the rule of an item's facts: on the connection they were read on, while no
// other connection can have committed since (on PostgreSQL, within one unit of work) and
// this connection wrote neither Items nor LUnit.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace documents {

struct TLineNames {
  std::string ItemA, ItemE;  // empty when the item is missing
  std::string UnitA, UnitE;  // empty when the unit is missing
};

// Empty names when the statement fails.
TLineNames ReadLineNames(db::Connection& c, const std::string& Item_id, int Unit_id);
// The names a shown line (its fields Item_id and Unit_id) calculates: none while the line is
// calculated only to check the figures a typed value makes (db::Dataset::CalcChecksOnly), as
// a name is shown, never checked; then it is calculated in full when next read.
TLineNames ShownLineNames(db::Connection& c, const db::Dataset& line);

// Four select expressions (item name Arabic, English, unit name Arabic, English) and the
// values they bind, for a statement of the screen's own.
std::string LineNamesColumns(const db::Connection& c);
db::Params LineNamesParams(const std::string& Item_id, int Unit_id);
// The names from the four columns starting at row[first].
TLineNames LineNamesAt(const std::vector<db::Value>& row, std::size_t first);
// Keeps names just read on c for ReadLineNames; othersBefore is c.othersVersion() taken
// before the statement that read them.
void KeepLineNames(db::Connection& c, const std::string& Item_id, int Unit_id, const TLineNames& names,
                   std::uint64_t othersBefore);

}  // namespace documents
