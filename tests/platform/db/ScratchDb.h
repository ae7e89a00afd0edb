#pragma once
// A fresh, private database for one test on either engine: a SQLite file in its own
// temporary folder, or a PostgreSQL schema of its own (tests run in parallel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/db/Open.h"
#include "support/Patience.h"

namespace scratch {

inline std::string randomSuffix() {
  std::random_device rd;
  std::mt19937_64 g((uint64_t(rd()) << 32) ^ rd());
  const char* a = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 12; ++i) s += a[g() % 36];
  return s;
}

inline const char* pgDsn() {
  const char* d = std::getenv("KESTRUM_PG_DSN");
  return d && *d ? d : nullptr;
}

class ScratchDb {
 public:
  explicit ScratchDb(db::Kind kind) : kind_(kind) {
    if (kind == db::Kind::Sqlite) {
      dir_ = std::filesystem::temp_directory_path() / ("kestrum-test-" + randomSuffix());
      std::filesystem::create_directories(dir_);
      target_ = (dir_ / "test.db").string();
      available_ = true;
    } else if (pgDsn()) {
      schema_ = "t_" + randomSuffix();
      auto admin = db::OpenPostgres(pgDsn());
      available_ = admin->isOpen() && admin->exec("CREATE SCHEMA " + schema_).ok && admin->commit();
      target_ = std::string(pgDsn()) + " options='-csearch_path=" + schema_ + "'";
    }
  }
  // A schema that cannot be dropped fails the running test with the reason; it never
  // waits on a session the test left open.
  ~ScratchDb() {
    if (kind_ == db::Kind::Sqlite) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    } else if (available_ && !dropped_) {
      std::string why;
      if (!drop(why)) ADD_FAILURE() << why;
    }
  }
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;

  // Drops the PostgreSQL schema now. A connection of the test still inside a unit of work
  // holds locks on the schema's tables, and DROP would wait on it for ever: the wait is
  // cut short and `why` names the sessions that hold the schema.
  bool drop(std::string& why) { return drop(why, LockWait(std::chrono::seconds(5))); }
  bool drop(std::string& why, const std::string& lockWait) {
    if (kind_ != db::Kind::Postgres || !available_ || dropped_) return true;
    auto admin = db::OpenPostgres(std::string(pgDsn()) + " connect_timeout=10");
    if (!admin->isOpen()) {
      why = "The scratch schema " + schema_ + " was not dropped: " + admin->lastError();
      return false;
    }
    // A closed connection's server process may take a moment to let go of its locks.
    auto set = admin->exec("SET lock_timeout = '" + lockWait + "'");
    auto r = set.ok ? admin->exec("DROP SCHEMA " + schema_ + " CASCADE") : set;
    if (r.ok && admin->commit()) {
      dropped_ = true;
      return true;
    }
    why = "The scratch schema " + schema_ + " was not dropped: " + (r.ok ? admin->lastError() : r.error);
    admin->rollback();
    why += holders(*admin);
    return false;
  }

  // A wait for the schema's locks as PostgreSQL reads it: `onAQuietMachine`, made this
  // machine's.
  static std::string LockWait(std::chrono::milliseconds onAQuietMachine) {
    return std::to_string(testlimits::Patient(onAQuietMachine).count()) + "ms";
  }

  bool available() const { return available_; }
  db::Kind kind() const { return kind_; }
  // The SQLite file path or the PostgreSQL conninfo that lands in the private schema.
  const std::string& target() const { return target_; }
  const std::string& schema() const { return schema_; }

  std::unique_ptr<db::Connection> connect() const {
    return kind_ == db::Kind::Sqlite ? db::OpenSqlite(target_) : db::OpenPostgres(target_);
  }

 private:
  // The other sessions holding a lock on the schema or on one of its tables.
  std::string holders(db::Connection& admin) const {
    auto r = admin.query(
        "SELECT DISTINCT a.pid, a.state, a.query FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.granted AND a.pid <> pg_backend_pid() AND l.database = "
        "(SELECT oid FROM pg_database WHERE datname = current_database()) AND "
        "(l.relation IN (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = ?) OR (l.locktype = 'object' AND l.classid = 'pg_namespace'::regclass AND "
        "l.objid = (SELECT oid FROM pg_namespace WHERE nspname = ?))) ORDER BY a.pid",
        {schema_, schema_});
    admin.rollback();
    if (!r.ok || r.rows.empty()) return std::string();
    std::string out = ". A connection of this test is still open with a unit of work; held by:";
    for (const auto& row : r.rows)
      out += "\n  session " + row[0].AsString() + " (" + row[1].AsString() + "), last statement: " +
             row[2].AsString();
    return out;
  }

  db::Kind kind_;
  bool available_ = false;
  std::filesystem::path dir_;
  std::string schema_;
  std::string target_;
  bool dropped_ = false;
};

inline std::string engineName(const testing::TestParamInfo<db::Kind>& info) {
  return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres";
}

// Base for tests run once per engine: `conn` is open on a fresh database.
class BothEngines : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<ScratchDb>(GetParam());
    if (!db_->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    conn = db_->connect();
    ASSERT_TRUE(conn->isOpen()) << conn->lastError();
  }
  void TearDown() override { conn.reset(); }
  // The schema goes only here, after the derived fixture's TearDown and members: a
  // connection a derived fixture keeps (and may have left inside a unit of work) is
  // closed by then instead of holding the schema against the drop.
  ~BothEngines() override {
    conn.reset();
    db_.reset();
  }
  ScratchDb& scratch() { return *db_; }
  bool isPg() const { return GetParam() == db::Kind::Postgres; }

  std::unique_ptr<db::Connection> conn;

 private:
  std::unique_ptr<ScratchDb> db_;
};

}  // namespace scratch

#define KESTRUM_BOTH_ENGINES(Suite)                                                                       \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::Values(db::Kind::Sqlite, db::Kind::Postgres), \
                           scratch::engineName)
