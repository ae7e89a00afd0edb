#pragma once
// The session's database connection: opens the data source the settings files name (an
// SQLite file or a PostgreSQL database), checks that it is a Kestrum database, and on a
// fresh installation makes the default SQLite database in the files folder first.
// Failures are answered to the calling session only, with the reason in both languages;
// the server and the other sessions go on.
#include <memory>
#include <string>
#include <vector>

#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace schema {

struct ConnectResult {
  Outcome outcome;
  std::unique_ptr<db::Connection> Conn;  // open on success
  int DBKind = 0;                         // 1 SQLite file, 2 PostgreSQL
  int SQLTrue = 1;                        // flags are 0/1 on both engines
  int SQLFalse = 0;
  // A fresh installation's default database was made by this call (file in DatabaseFile).
  bool CreatedDefaultDatabase = false;
  std::string DatabaseFile;
  // No usable data source: the session should offer a new connection instead of a login.
  bool NeedsNewConnection = false;
  // A line for the server log about what was found and done (an empty default database
  // file removed and made again); "" when nothing worth saying.
  std::string LogNote;
};

class TQVNAdoConnection {
 public:
  // appPath: the files folder.
  explicit TQVNAdoConnection(std::string appPath);
  ~TQVNAdoConnection();

  // Opens the configured data source; when none is configured (and the main settings file
  // names no server), the default SQLite database "Kestrum" in the files folder, made when
  // missing. On success "Database.ini" and [Connection] DataSource name the source
  // (rewritten only when they change).
  ConnectResult DoConnectDB();

  // Opens ConnectionSettings as it stands (no settings file is read).
  ConnectResult OpenMainModuleSpecificConnection();
  // The connection text OpenMainModuleSpecificConnection would use: the SQLite file or
  // the libpq connection string.
  std::string GetSpecificConnection() const;

  TMMConnectionSettings ConnectionSettings;

 private:
  std::string appPath_;
};

// True when the connection holds a Kestrum database: the key tables exist and the
// Settings table carries a version stamp.
bool ValidateApplicationDatabase(db::Connection& conn);

// The user tables of the database.
std::vector<std::string> FillTableList(db::Connection& conn);
// A table's column names joined by "," ("" for an unknown table).
std::string GetTableFields(const std::string& TableName, db::Connection& conn);

}  // namespace schema
