#pragma once
// Copying the rows of one Kestrum database into another of the same schema (possibly of
// a later version): every table of the target that the source also has, by column name
// over the columns both have. The target's own rows of those tables (the code lists the
// schema script wrote) go first. Values and rows the target refuses are skipped and each
// skip is logged with its reason; a source table that cannot be read fails the copy, the
// database's words going to the log only. A table is read a window of rows at a time
// (SourceWindows.h) and written many rows to a statement (RowWriter.h): the copy holds one
// window, whatever the size of the tables. The caller owns the unit of work on the target and
// the answer limit the copy runs under (a table of a big pharmacy takes long to read).
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace migration {

// Receives each line of the operation log (progress and every skip).
using LogFn = std::function<void(const std::string&)>;

// Told as the copy goes: the table being copied, its place among the tables to copy (from
// 1) and their number, and how many of its rows are copied so far.
using ProgressFn = std::function<void(const std::string& table, int tableNo, int tables, int64_t rows)>;

struct CopyStats {
  int tablesCopied = 0;
  int tablesSkipped = 0;  // in the target, not in the source
  int64_t rowsCopied = 0;
  int64_t rowsSkipped = 0;
  int64_t valuesSkipped = 0;
  int64_t columnsSkipped = 0;  // source columns the target does not have
};

schema::Outcome CopyTables(db::Connection& source, db::Connection& target, const LogFn& log, CopyStats& stats,
                           const ProgressFn& progress = {});

// PostgreSQL identity columns continue after the highest key the copy wrote (SQLite
// does this by itself).
schema::Outcome ResetIdentityColumns(db::Connection& target, const LogFn& log = {});

}  // namespace migration
