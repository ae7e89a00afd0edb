/*
 * Reads the item and unit names of a line with one statement, or answers from a single set kept
 * per thread. KeepLineNames fills that set together with the connection's counters, and
 * ReadLineNames uses it only while they all still match; its own query does not fill it.
 */
#include "frame/documents/LineNames.h"

#include "foundation/routines/SqlOrFail.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

namespace {

// The one line's names kept on this thread, with what they were read under.
struct TKeptNames {
  bool valid = false;
  std::string item;
  int unit = 0;
  // The connection's serial and its change counters; a difference in one of them makes the names
  // stale.
  std::uint64_t conn = 0, others = 0, items = 0, units = 0;
  TLineNames names;
};
thread_local TKeptNames kept;

}  // namespace

std::string LineNamesColumns(const db::Connection& c) {
  // Each subselect is held to one row, as a scalar subselect must be, and gives null when nothing
  // matches.
  const std::string first = c.dialect().limitClause(1);
  return "(SELECT Name_a FROM Items WHERE Item_id = ?" + first + "), (SELECT Name_e FROM Items WHERE Item_id = ?" +
         first + "), (SELECT Name_a FROM LUnit WHERE Item_id = ?" + first +
         "), (SELECT Name_e FROM LUnit WHERE Item_id = ?" + first + ")";
}

// The order must match the four placeholders of LineNamesColumns.
db::Params LineNamesParams(const std::string& Item_id, int Unit_id) { return {Item_id, Item_id, Unit_id, Unit_id}; }

TLineNames LineNamesAt(const std::vector<db::Value>& row, std::size_t first) {
  auto text = [&](std::size_t i) {
    // A short row or a null column reads as an empty name.
    return first + i < row.size() && !row[first + i].isNull() ? row[first + i].AsString() : std::string();
  };
  return {text(0), text(1), text(2), text(3)};
}

void KeepLineNames(db::Connection& c, const std::string& Item_id, int Unit_id, const TLineNames& names,
                   std::uint64_t othersBefore) {
  kept.valid = true;
  kept.item = Item_id;
  kept.unit = Unit_id;
  kept.conn = c.serial();
  // Taken before the read, so a commit by another connection during it makes the next comparison
  // fail instead of passing old names as current.
  kept.others = othersBefore;
  kept.items = c.tableWriteCount("Items");
  kept.units = c.tableWriteCount("LUnit");
  kept.names = names;
}

TLineNames ReadLineNames(db::Connection& c, const std::string& Item_id, int Unit_id) {
  // A line just started names nothing yet: nothing to ask.
  if (Item_id.empty() && Unit_id < 1) return {};
  if (kept.valid && kept.item == Item_id && kept.unit == Unit_id && kept.conn == c.serial() &&
      kept.items == c.tableWriteCount("Items") && kept.units == c.tableWriteCount("LUnit") &&
      kept.others == c.othersVersion())
    return kept.names;
  const auto r = ReadOrFail(c, "SELECT " + LineNamesColumns(c), LineNamesParams(Item_id, Unit_id));
  if (r.empty()) return {};
  return LineNamesAt(r.rows[0], 0);
}

TLineNames ShownLineNames(db::Connection& c, const db::Dataset& line) {
  // Returns before touching the database, which spares a query on each check of typed figures.
  if (line.CalcChecksOnly()) return {};
  return ReadLineNames(c, line.FieldByName("Item_id").AsString(), db::FieldInt(line.FieldByName("Unit_id")));
}

}  // namespace documents
