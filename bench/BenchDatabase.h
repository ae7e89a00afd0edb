#pragma once
// A throw-away database with the schema for one benchmark run: a SQLite file in a folder
// of its own, or a PostgreSQL database made beside KESTRUM_PG_DSN. Dropped when it goes.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "platform/db/Open.h"

class BenchDatabase {
 public:
  db::Kind kind;
  std::string target, pgName, dir;

  // topic names the folder ("kestrum_<topic>_bench_...") or database ("k<topic>_bench_...").
  BenchDatabase(db::Kind k, const std::string& topic) : kind(k) {
    if (k == db::Kind::Sqlite) {
      dir = (std::filesystem::temp_directory_path() / ("kestrum_" + topic + "_bench_" + suffix())).string();
      std::filesystem::create_directories(dir);
      target = dir + "/bench.db";
      schema::RegisterSqliteFormatFunctions();
    } else {
      if (!std::getenv("KESTRUM_PG_DSN")) return;
      const std::string name = "k" + topic + "_bench_" + suffix();
      if (!pgAdmin("CREATE DATABASE " + name + " TEMPLATE template0")) return;
      pgName = name;
      target = std::string(std::getenv("KESTRUM_PG_DSN")) + " dbname=" + pgName;
    }
  }
  ~BenchDatabase() {
    if (kind == db::Kind::Sqlite) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    } else if (!pgName.empty()) {
      pgAdmin("DROP DATABASE IF EXISTS " + pgName + " WITH (FORCE)");
    }
  }
  BenchDatabase(const BenchDatabase&) = delete;
  BenchDatabase& operator=(const BenchDatabase&) = delete;

  std::unique_ptr<db::Connection> connect() const {
    return kind == db::Kind::Sqlite ? db::OpenSqlite(target) : db::OpenPostgres(target);
  }

  // A connection with the schema written in its open unit of work (not committed); null when
  // the database was not made or the schema failed.
  std::unique_ptr<db::Connection> connectWithSchema() const {
    if (target.empty()) return nullptr;
    auto c = connect();
    if (!c->isOpen() || !schema::RunSchemaScript(*c).ok) return nullptr;
    return c;
  }

 private:
  static std::string suffix() {
    std::random_device rd;
    return std::to_string(rd() % 1000000) + "_" + std::to_string(::getpid());
  }

  static bool pgAdmin(const std::string& sql) {
    PGconn* pg = PQconnectdb((std::string(std::getenv("KESTRUM_PG_DSN")) + " dbname=postgres").c_str());
    bool done = PQstatus(pg) == CONNECTION_OK;
    if (done) {
      PGresult* r = PQexec(pg, sql.c_str());
      done = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    }
    PQfinish(pg);
    return done;
  }
};
