#pragma once
// One source value made fit for a column of the new database. SQLite keeps whatever was
// written into a column; PostgreSQL accepts only values of the column's type (and texts no
// longer than a VARCHAR's length). A value that cannot be carried over is refused with the
// reason, so the caller can leave that column to its default and log why.
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

namespace migration {

// What the copy needs to know of a target column.
struct TargetColumn {
  std::string name;
  db::TypeFamily family = db::TypeFamily::Other;
  int maxChars = 0;  // VARCHAR(n) / CHAR(n) length when enforced, 0 = unlimited
  int scale = -1;    // decimals of a NUMERIC(p,s) column, -1 when not declared
  bool textHoldsNul = true;
  bool notNull = false;
  bool hasDefault = false;
};

// postgres: the target is PostgreSQL, which refuses texts longer than the declared length
// and cannot hold a NUL character in a text at all.
TargetColumn DescribeColumn(const db::ColumnInfo& info, bool postgres);

struct Converted {
  bool ok = true;
  db::Value value;
  std::string reason;  // why the value was refused (English, for the operation log)
};

Converted ConvertForColumn(const db::Value& v, const TargetColumn& column);

}  // namespace migration
