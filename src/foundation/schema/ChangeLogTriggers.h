#pragma once
// The change-log triggers: after every insert, update and delete on the item master
// tables and the batch stock, a statement that repeats the change on another database
// of this schema is appended to Items_Log (Items_Stock_Log for Items_stock, with the
// row's store). The main-stock link replays them in P_Id order.
#include <string>
#include <vector>

#include "platform/db/Dialect.h"

namespace db {
class Connection;
}

namespace schema {

struct ChangeLogTable {
  const char* table;
  const char* deleteTrigger;
  const char* insertTrigger;
  const char* updateTrigger;
  std::vector<std::string> keys;        // find the row (old values on update and delete)
  std::vector<std::string> insertCols;  // "name=literal" logs that literal instead
  std::vector<std::string> updateCols;  // set on update; changed keys are set too
  bool stockLog;                        // Items_Stock_Log instead of Items_Log
};

// The nine logged tables.
const std::vector<ChangeLogTable>& ChangeLogTables();

// Drop-if-exists and create statements of all 27 triggers for one engine.
std::vector<std::string> ChangeLogTriggerStatements(db::Kind kind);

// The indexes the link's reader finds the changes by: by Seq_Id, and those it has not
// numbered yet (if missing).
std::vector<std::string> ChangeLogOrderIndexes();

// False when the PostgreSQL triggers are of an earlier version, which wrote each value
// through jsonb (correct, but slow for a bulk write): the upgrade makes them again. Always
// true on SQLite.
bool ChangeLogTriggersCurrent(db::Connection& conn);

}  // namespace schema
