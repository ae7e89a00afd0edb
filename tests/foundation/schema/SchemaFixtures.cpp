/*
 * Gives schema tests throwaway places to work in: folders, SQLite files and PostgreSQL databases
 * with the schema script already run and committed. FreshSchema::open chooses the engine; for
 * PostgreSQL it holds a TempPgDatabase, which creates its database when constructed and drops it
 * when destroyed. Server details come from KESTRUM_PG_DSN, so PgDsn should be checked for empty
 * first. Problems are recorded as non-fatal test failures, so a helper still returns after one.
 */
#include "foundation/schema/SchemaFixtures.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "foundation/library/LibraryPaths.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/schema/SchemaScript.h"
#include "platform/db/Open.h"

namespace schematest {
namespace fs = std::filesystem;

// The counter separates names within a process, the process id those of processes running
// together, and the random part reused ids. std::hex stays in force, so process 500 appears as
// 1f4.
std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  std::ostringstream s;
  s << prefix << "_" << std::hex << (rd() & 0xffffff) << "_" << ::getpid() << "_" << counter++;
  return s.str();
}

TempDir::TempDir() {
  // The closing "/" lets callers append a file name directly.
  path_ = (fs::temp_directory_path() / UniqueName("kestrum_schema")).string() + "/";
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the test program.
  fs::remove_all(path_, ec);
}

void ProgramFolderTest::SetUp() {
  files_ = dir_.path() + "files/";
  fs::create_directories(files_);
  SetProgramDir(dir_.path());
  SetMainIniName(dir_.path() + "Kestrum.ini");
}

std::string PgDsn() {
  const char* v = std::getenv("KESTRUM_PG_DSN");
  // getenv gives null for an unset variable, which must not reach std::string; unset and empty
  // thus look alike.
  return v ? v : "";
}

// Picks host, port and user out of the key=value words and ignores other keys. "host=localhost
// port=5433 user=tester" gives ServerName "localhost:5433" and SQLUsr "tester"; without a port the
// host stands alone.
schema::TMMConnectionSettings PgServerSettings(const std::string& appPath) {
  schema::TMMConnectionSettings s(appPath);
  s.InitConn();
  std::string host = "127.0.0.1", port, user;
  std::istringstream in(PgDsn());
  std::string word;
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
    if (k == "host") host = v;
    if (k == "port") port = v;
    if (k == "user") user = v;
  }
  s.EngineType = schema::etPostgres;
  s.ConnectionType = schema::dbctServer;
  s.ServerName = port.empty() ? host : host + ":" + port;
  s.SQLUsr = user;
  s.Persist_Security_Info = true;  // the test cluster trusts local connections
  return s;
}

TempPgDatabase::TempPgDatabase() : name_(UniqueName("kst")) {
  auto server = PgServerSettings("/tmp/");
  // CREATE DATABASE has to be sent from a database that already exists, hence "postgres".
  const std::string info = schema::GetSQLConnectionStr(server.ServerName, server.SQLUsr, "", "postgres", true);
  PGconn* pg = PQconnectdb(info.c_str());
  if (PQstatus(pg) != CONNECTION_OK) {
    ADD_FAILURE() << PQerrorMessage(pg);
  } else {
    // template0 accepts an encoding other than the template's own, which template1 may refuse.
    const std::string sql = "CREATE DATABASE \"" + name_ + "\" ENCODING 'UTF8' TEMPLATE template0";
    PGresult* r = PQexec(pg, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) ADD_FAILURE() << PQresultErrorMessage(r);
    PQclear(r);
  }
  // libpq needs this after a failed connection too, to free the object.
  PQfinish(pg);
}

TempPgDatabase::~TempPgDatabase() { schema::DropPostgresDatabase(PgServerSettings("/tmp/"), name_); }

std::string TempPgDatabase::conninfo() const {
  auto server = PgServerSettings("/tmp/");
  return schema::GetSQLConnectionStr(server.ServerName, server.SQLUsr, "", name_, true);
}

std::unique_ptr<db::Connection> TempPgDatabase::open() const { return db::OpenPostgres(conninfo()); }

}  // namespace schematest

namespace schematest {

std::unique_ptr<db::Connection> NewSqliteSchema(const std::string& file) {
  schema::RegisterSqliteFormatFunctions();
  auto conn = db::OpenSqlite(file);
  EXPECT_TRUE(conn->isOpen()) << conn->lastError();
  const auto r = schema::RunSchemaScript(*conn);
  EXPECT_TRUE(r.ok) << r.english;
  // Committed here, so a later rollback in a test undoes only the test's own work.
  EXPECT_TRUE(conn->commit());
  return conn;
}

std::unique_ptr<db::Connection> NewPgSchema(const TempPgDatabase& database) {
  auto conn = database.open();
  EXPECT_TRUE(conn->isOpen()) << conn->lastError();
  const auto r = schema::RunSchemaScript(*conn);
  EXPECT_TRUE(r.ok) << r.english;
  EXPECT_TRUE(conn->commit());
  return conn;
}

std::unique_ptr<db::Connection> FreshSchema::open(db::Kind kind) {
  if (kind == db::Kind::Sqlite) return NewSqliteSchema(dir_.path() + "schema.db");
  if (PgDsn().empty()) return nullptr;
  // A second call would replace pg_ and so drop the database of the first.
  pg_ = std::make_unique<TempPgDatabase>();
  return NewPgSchema(*pg_);
}

}  // namespace schematest

namespace schematest {

// Works from the script's CREATE TABLE text. Besides `column`, only NOT NULL columns without a
// default are filled: "INTEGER NOT NULL" gets 1, "INTEGER NOT NULL DEFAULT 0" is left to the
// engine. The fillers are constant, so two rows of one table differ only in `id`.
db::ExecResult WriteNaming(db::Connection& conn, db::Kind kind, const std::string& table, const std::string& column,
                            const db::Value& id) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string names, marks;
  db::Params values;
  for (const auto& col : schema::ParseCreateTableColumns(schema::CreateTableStatement(kind, table))) {
    const std::string def = lower(col.definition);
    db::Value v;
    if (lower(col.name) == lower(column)) {
      v = id;
    } else if (def.find("not null") != std::string::npos && def.find("default") == std::string::npos) {
      if (def.find("int") != std::string::npos)
        v = db::Value(1);
      else if (def.find("char") != std::string::npos || def.find("text") != std::string::npos)
        v = db::Value(std::string("x"));
      else
        v = db::Value(0);
    } else {
      continue;
    }
    names += (names.empty() ? "" : ", ") + col.name;
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(v);
  }
  return conn.exec("Insert Into " + table + " (" + names + ") Values (" + marks + ")", values);
}

void InsertNaming(db::Connection& conn, db::Kind kind, const std::string& table, const std::string& column,
                  const db::Value& id) {
  const auto r = WriteNaming(conn, kind, table, column, id);
  if (!r.ok) ADD_FAILURE() << table << "." << column << ": " << r.error;
  if (!conn.commit()) ADD_FAILURE() << table << "." << column << ": " << conn.lastError();
}

}  // namespace schematest
