#pragma once
// The settings files that say where the data is, and one data source as they describe it.
//
//   Kestrum.ini (program folder, the main settings file)
//     [Port] HTTP                      the web server's port
//     [Connection] DataSource          the data source every session opens
//     [Connection] Host, Data source, User name, Password
//                                      a database server described here directly
//     [AppDBType] DBType, IsAccess     the kind last detected (1 file, 2 server)
//   files/DatabasePath.ini  [path] current   the files folder (default "files")
//   <files folder>/Database.ini       the data sources:
//     [Data Sources] <name>=0
//     [<name>] Description, Engine (1 file database, 2 database server),
//              DataPath (file database: folder of <name>.db),
//              ConnectionType, Persist_Security_Info, ServerName, SQLUsr, password
//              (database server; the last three letter-coded)
//
// The file database is an SQLite file, the database server PostgreSQL. ServerName is
// "host" or "host:port"; Persist_Security_Info "1" means no password is sent (the
// server trusts the operating-system account or a password file).
#include <string>

#include "foundation/schema/Outcome.h"

namespace schema {

enum TMMDBEnginType { etNone = 0, etSQLite = 1, etPostgres = 2 };
enum TMMDBConnectionType { dbctNone = 0, dbctClient = 1, dbctServer = 2 };

// The login used for a database server named in the main settings file without one.
inline constexpr const char* kDefaultServerLogin = "postgres";
// The data source a fresh installation makes and opens: files folder + "Kestrum.db".
inline constexpr const char* kDefaultDataSource = "Kestrum";

class TMMConnectionSettings {
 public:
  // appPath: the files folder, where "Database.ini" lives (ends with "/").
  explicit TMMConnectionSettings(std::string appPath);

  std::string DatabaseName;
  std::string Description;
  TMMDBEnginType EngineType = etNone;
  std::string DataPath;
  TMMDBConnectionType ConnectionType = dbctNone;
  bool Persist_Security_Info = false;
  std::string ServerName;
  std::string SQLLogPath;
  std::string SQLDataPath;
  std::string SQLUsr;
  std::string SQlpasswrd;
  std::string ConnectionString;
  std::string AdminGroupName;
  std::string AdminUserName;
  std::string AdminUserPass;
  bool UseSQLAnotherDBPath = false;
  bool InitUSerData = false;

  // Empties the description (engine and connection type none, no integrated security).
  void InitConn();
  // Fills the object from the main settings file's server keys when [Connection] Host is
  // set, else from the section DbName of "Database.ini". False when no data source was
  // found (LastError says why; DatabaseName stays empty) or a file could not be read.
  bool ReadDBSettings(const std::string& DbName);
  // Writes the object into "Database.ini"; the file is rewritten only when something in
  // it changes. False when it cannot be written or a credential cannot be letter-coded.
  bool SaveDBSettings();

  // The SQLite file of a file database: DataPath + DatabaseName + ".db".
  std::string DatabaseFile() const;
  // The files folder this object reads "Database.ini" from.
  const std::string& AppPath() const { return appPath_; }
  std::string DatabaseIniFile() const;

  const Outcome& LastError() const { return lastError_; }

 private:
  std::string appPath_;
  Outcome lastError_;
};

// The files folder the "DatabasePath.ini" beside the program names (absolute, or
// relative to the program folder; default "files"), ending with "/".
std::string ReadFilesFolder(const std::string& programDir);

// True when the main settings file names a data source that can be described; IsAccess
// is set for engines 1 and 2 and left alone otherwise.
bool ReadDataSourceSettings(const std::string& appPath, bool& IsAccess);

// The kind of the configured data source. On success the main settings file's
// [AppDBType] keys say it too (written only when they change). The kind belongs to the
// caller's connection; nothing process-wide is set. Without a usable data source the
// answer is a failure for that session only.
struct DetectedDBType {
  Outcome outcome;
  int DBKind = 0;           // 1 file database, 2 database server
  bool IsAccessDB = false;  // true for the file database
  int SQLTrue = 1;          // flags are 0/1 on both engines
  int SQLFalse = 0;
};
DetectedDBType DetectDBType(const std::string& appPath);

}  // namespace schema
