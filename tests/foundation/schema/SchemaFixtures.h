#pragma once
// Shared helpers of the schema tests: temporary folders, fresh SQLite files and fresh
// PostgreSQL databases (one per test, dropped afterwards).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/schema/ConnectionSettings.h"
#include "platform/db/Connection.h"

namespace schematest {

// A temporary folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }  // ends with "/"
 private:
  std::string path_;
};

// A program folder of its own: the main settings file "Kestrum.ini" in a temporary folder
// and an empty files folder (files_) beside it.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  TempDir dir_;
  std::string files_;
};

// KESTRUM_PG_DSN, or "" when PostgreSQL is not available.
std::string PgDsn();
// The server of KESTRUM_PG_DSN as a data source description (ServerName "host:port").
schema::TMMConnectionSettings PgServerSettings(const std::string& appPath);
// A database name no other test uses.
std::string UniqueName(const std::string& prefix);

// Adds a row to `table` whose `column` holds `id`, every other column that must have a
// value given a plain one (1, "x" or 0 by its type): a row that names a record and nothing
// else in particular. Committed at once.
void InsertNaming(db::Connection& conn, db::Kind kind, const std::string& table, const std::string& column,
                  const db::Value& id);
// The same row's insert, run and not committed: its result.
db::ExecResult WriteNaming(db::Connection& conn, db::Kind kind, const std::string& table, const std::string& column,
                            const db::Value& id);

// A new, empty PostgreSQL database, dropped on destruction.
class TempPgDatabase {
 public:
  TempPgDatabase();
  ~TempPgDatabase();
  const std::string& name() const { return name_; }
  std::unique_ptr<db::Connection> open() const;
  std::string conninfo() const;
 private:
  std::string name_;
};

// A new SQLite database file with the whole schema (no first users).
std::unique_ptr<db::Connection> NewSqliteSchema(const std::string& file);
// The whole schema in a fresh PostgreSQL database (no first users).
std::unique_ptr<db::Connection> NewPgSchema(const TempPgDatabase& database);

// A fresh database with the whole schema on the engine of a test: a SQLite file in a
// folder of its own, or a PostgreSQL database (null when PostgreSQL is not available; the
// test skips then). Both go with the object.
class FreshSchema {
 public:
  std::unique_ptr<db::Connection> open(db::Kind kind);
 private:
  TempDir dir_;
  std::unique_ptr<TempPgDatabase> pg_;
};

}  // namespace schematest
