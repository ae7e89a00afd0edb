#pragma once
// Copying the rows of one Kestrum database into another of the same schema (possibly of
// a later version): every table of the target that the source also has, by column name
// over the columns both have. The target's own rows of those tables (the code lists the
// schema script wrote) go first. Values and rows the target refuses are skipped and each
// skip is logged with its reason; a source table that cannot be read fails the copy.
// The caller owns the unit of work on the target.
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

struct CopyStats {
  int tablesCopied = 0;
  int tablesSkipped = 0;  // in the target, not in the source
  int64_t rowsCopied = 0;
  int64_t rowsSkipped = 0;
  int64_t valuesSkipped = 0;
  int64_t columnsSkipped = 0;  // source columns the target does not have
};

schema::Outcome CopyTables(db::Connection& source, db::Connection& target, const LogFn& log, CopyStats& stats);

// PostgreSQL identity columns continue after the highest key the copy wrote (SQLite
// does this by itself).
schema::Outcome ResetIdentityColumns(db::Connection& target);

}  // namespace migration
