#pragma once
// Brings a database made by an older version of the program up to kSchemaVersion when a
// session opens it: the columns and tables later versions added (values kept when a
// column changes type), the cash-credit customer, the change logs, then the version
// stamp. The whole upgrade is one unit of work, run by one session at a time per
// process (and serialised between processes by the database's own lock): a failure
// leaves the database as it was, and a second session finds the work done.
#include <string>
#include <string_view>

#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace schema {

struct UpgradeResult {
  Outcome outcome;
  std::string fromVersion;  // the version found ("" when the database had none)
  bool changed = false;     // anything was written
};

// Runs the upgrade on an open connection. A database newer than the program is refused
// and left untouched. Nothing happens on a connection that is not open.
UpgradeResult RunSchemaUpgrade(db::Connection& conn);

// Table and column probes, compared without regard to case (PostgreSQL folds names).
bool UpgradeTableExists(db::Connection& conn, std::string_view table);
bool UpgradeFieldExists(db::Connection& conn, std::string_view table, std::string_view field);

}  // namespace schema
