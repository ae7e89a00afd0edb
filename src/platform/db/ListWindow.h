#pragma once
// Lists read a window at a time. A Dataset with FetchOnDemand over a statement
// "SELECT * FROM <table> [WHERE ...] ORDER BY <columns>" holds the keys of a run of
// consecutive rows of the list, not of the whole list: Open reads the first rows only;
// First, Last, Next and Prior read the rows beyond the run by the values of the order (the
// order completed by the rest of the primary key, so no two rows tie); a Locate outside the
// run asks the table for the first matching row in that order and holds the rows from it;
// Append first holds the last rows. Each read is one bounded range of an index, the same
// however long the list: the table needs an index on the columns the conditions fix by "=",
// then the order's. A condition "col IN (1, 2)" is read as one range per number, merged.
// RecordCount, RecNo, MoveBy, bookmarks and Lookup answer for the rows held.
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/db/Value.h"

namespace db {

// Rows read at a time (40 unless set; a test sets fewer to move past the rows held often).
size_t ListWindowRows();
void SetListWindowRows(size_t rows);  // 0: back to 40

// Hands `watch` every statement such a list reads by, with its values, before it runs (a
// test looks at how the database plans them); empty stops.
using ListReadWatch = std::function<void(std::string_view sql, const Params& params)>;
void WatchListReads(ListReadWatch watch);

}  // namespace db
