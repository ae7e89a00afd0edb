#pragma once
// A fresh Kestrum database per test, on either engine: an SQLite file in a temporary
// folder, or a new PostgreSQL database on the server of KESTRUM_PG_DSN (dropped after the
// test). Holds the real schema and the first users and settings of a new installation.
#include <memory>
#include <string>

#include "foundation/schema/SchemaFixtures.h"
#include "platform/db/Connection.h"

namespace settingstest {

enum class Engine { Sqlite, Postgres };
std::string EngineName(Engine e);

class EngineDb {
 public:
  explicit EngineDb(Engine e);
  ~EngineDb();
  // False on PostgreSQL when KESTRUM_PG_DSN is not set (the test skips).
  bool available() const { return conn_ != nullptr; }
  db::Connection& conn() { return *conn_; }
  // The temporary folder (program folder of the tests), ending in "/".
  const std::string& dir() const { return dir_.path(); }
  // Another connection to the same database (a second session).
  std::unique_ptr<db::Connection> openAnother() const;

 private:
  Engine engine_;
  schematest::TempDir dir_;
  std::unique_ptr<schematest::TempPgDatabase> pg_;
  std::string file_;
  std::unique_ptr<db::Connection> conn_;
};

// Setting_value of the row, or "<missing>".
std::string SettingRow(db::Connection& c, int id, int user);
// Sets (or adds) the row's value; null when value is "<null>".
void PutSettingRow(db::Connection& c, int id, int user, const std::string& value);

}  // namespace settingstest
