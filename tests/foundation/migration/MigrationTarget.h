#pragma once
// A migration test run against each target: a new PostgreSQL database (skipped without
// KESTRUM_PG_DSN) or a new SQLite file, named afresh for every test and dropped after it;
// the lines the migration logs are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/migration/Migration.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SchemaFixtures.h"
#include "platform/db/Open.h"

namespace migrationtest {

enum class Target { Postgres, Sqlite };

inline std::string TargetName(const ::testing::TestParamInfo<Target>& info) {
  return info.param == Target::Postgres ? "Postgres" : "Sqlite";
}

class MigrationTarget : public ::testing::TestWithParam<Target> {
 protected:
  // prefix starts the target database's name.
  explicit MigrationTarget(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    if (GetParam() == Target::Postgres && schematest::PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    settings = std::make_unique<schema::TMMConnectionSettings>(
        GetParam() == Target::Postgres ? schematest::PgServerSettings(dir.path())
                                       : schema::TMMConnectionSettings(dir.path()));
    if (GetParam() == Target::Sqlite) {
      settings->InitConn();
      settings->EngineType = schema::etSQLite;
      settings->DataPath = dir.path() + "new/";
    }
    settings->DatabaseName = schematest::UniqueName(prefix_);
  }
  void TearDown() override {
    if (settings && GetParam() == Target::Postgres) schema::DropPostgresDatabase(*settings, settings->DatabaseName);
  }

  migration::MigrationResult Migrate(const std::string& source, const migration::ProgressFn& progress = {}) {
    auto log = [this](const std::string& line) { lines.push_back(line); };
    return GetParam() == Target::Postgres ? migration::MigrateAccessToSQL(source, *settings, log, progress)
                                          : migration::MigrateAccessToNewAccess(source, *settings, log, progress);
  }
  std::unique_ptr<db::Connection> OpenTarget() {
    return GetParam() == Target::Postgres ? db::OpenPostgres(settings->ConnectionString)
                                          : db::OpenSqlite(settings->DatabaseFile());
  }
  // Whether the target database (or file) exists now.
  bool TargetExists() {
    if (GetParam() == Target::Sqlite) return std::filesystem::exists(settings->DatabaseFile());
    auto server =
        db::OpenPostgres(schema::GetSQLConnectionStr(settings->ServerName, settings->SQLUsr, "", "postgres", true));
    return server->query("SELECT COUNT(*) FROM pg_database WHERE datname = ?", {settings->DatabaseName})
               .scalar()
               .AsInteger() > 0;
  }
  // The logged lines as one text, for failure messages.
  std::string Log() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }

  schematest::TempDir dir;
  std::unique_ptr<schema::TMMConnectionSettings> settings;
  std::vector<std::string> lines;

 private:
  std::string prefix_;
};

}  // namespace migrationtest
