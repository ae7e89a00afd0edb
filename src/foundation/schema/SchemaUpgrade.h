#pragma once
// Brings a database made by an older version of the program up to kSchemaVersion when a
// session opens it: the columns and tables later versions added (values kept when a
// column changes type), the cash-credit customer, the change logs, then the version
// stamp. A database already up to date is found so by reading alone: opening it takes no
// lock. The upgrade itself is one unit of work under the long answer limit, run by one
// session at a time per process (the others wait for it, and between processes the
// database's own lock serialises them): a failure leaves the database as it was, and a
// second session finds the work done.
#include <functional>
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

// What an upgrade tells the session that runs it or waits on it.
struct UpgradeWatch {
  std::function<void(int done, int steps)> progress;  // the steps of the upgrade, as they end
  std::function<void()> waiting;  // another session of the process is upgrading: this one waits
};

// Runs the upgrade on an open connection. A database newer than the program is refused
// and left untouched. Nothing happens on a connection that is not open. A failure's text
// says what it means for the data; the database's own words go to the program's log.
UpgradeResult RunSchemaUpgrade(db::Connection& conn, const UpgradeWatch& watch = {});

// Work a layer above this one does on rows that a column of this version is worked from (a
// stocktaking line's value, which the stock engine works out): run inside the upgrade's unit
// once the columns are in place, on every upgrade run, so it does only what is left undone;
// false with the database's words in `error`. The program installs its steps at start (one
// per name, the last installed kept); without them such rows stay as the older version left
// them, and their readers work them out as they read.
using UpgradeDataStep = std::function<bool(db::Connection& conn, std::string& error)>;
void SetUpgradeDataStep(const std::string& name, UpgradeDataStep step);

// Table and column probes, compared without regard to case (PostgreSQL folds names).
bool UpgradeTableExists(db::Connection& conn, std::string_view table);
bool UpgradeFieldExists(db::Connection& conn, std::string_view table, std::string_view field);

}  // namespace schema
