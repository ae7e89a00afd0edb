/*
 * Builds a new database for one test, either an SQLite file or a temporary PostgreSQL database,
 * fills it with first users and settings, and commits. The same file or database can then be
 * opened again as a second session. Two helpers read and write single setting rows for department
 * 0.
 */
#include "foundation/settings/SettingsDb.h"

#include <gtest/gtest.h>

#include "foundation/schema/DatabaseCreation.h"
#include "platform/db/Open.h"

namespace settingstest {

std::string EngineName(Engine e) { return e == Engine::Sqlite ? "Sqlite" : "Postgres"; }

EngineDb::EngineDb(Engine e) : engine_(e) {
  if (e == Engine::Sqlite) {
    file_ = dir_.path() + "kestrum.db";
    conn_ = schematest::NewSqliteSchema(file_);
  } else {
    // Leaves conn_ empty, which is what available() reports; the other members must not be used
    // then.
    if (schematest::PgDsn().empty()) return;
    pg_ = std::make_unique<schematest::TempPgDatabase>();
    conn_ = schematest::NewPgSchema(*pg_);
  }
  auto r = schema::InitUserData(*conn_, "Admins", "", "Admin", dir_.path());
  EXPECT_TRUE(r.ok) << r.english;
  EXPECT_TRUE(conn_->commit()) << conn_->lastError();
}

EngineDb::~EngineDb() {
  conn_.reset();  // the database goes after its last connection
  pg_.reset();
}

// On PostgreSQL this needs pg_, so available() must be true.
std::unique_ptr<db::Connection> EngineDb::openAnother() const {
  return engine_ == Engine::Sqlite ? db::OpenSqlite(file_) : pg_->open();
}

std::string SettingRow(db::Connection& c, int id, int user) {
  auto r = c.query("Select Setting_value From Settings Where Setting_id = ? And User_ID = ? And Dept_ID = 0",
                   {id, user});
  EXPECT_TRUE(r.ok) << r.error;
  if (r.rows.empty()) return "<missing>";
  // A null value and a missing row get different marks, so tests can tell them apart from empty
  // text.
  return r.rows[0][0].isNull() ? "<null>" : r.rows[0][0].AsString();
}

void PutSettingRow(db::Connection& c, int id, int user, const std::string& value) {
  db::Value v = value == "<null>" ? db::Value() : db::Value(value);
  auto u = c.exec("Update Settings Set Setting_value = ? Where Setting_id = ? And User_ID = ? And Dept_ID = 0",
                  {v, id, user});
  ASSERT_TRUE(u.ok) << u.error;
  // No row was updated, so it is added.
  if (u.affected == 0) {
    auto i = c.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
                    "Values (?, 'test', ?, 0, ?)",
                    {id, v, user});
    ASSERT_TRUE(i.ok) << i.error;
  }
  // Committed so that other connections see it. A failed assert returns from this helper only, and
  // the calling test continues.
  ASSERT_TRUE(c.commit()) << c.lastError();
}

}  // namespace settingstest
