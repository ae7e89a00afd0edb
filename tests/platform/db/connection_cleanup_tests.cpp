// The scratch schema's clean-up when a test left a connection inside a unit of work:
// it must fail at once and say who holds the schema, never wait for ever.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/ScratchDb.h"

namespace {

bool schemaExists(const std::string& schema) {
  auto c = db::OpenPostgres(scratch::pgDsn());
  auto r = c->query("SELECT count(*) FROM pg_namespace WHERE nspname = ?", {schema});
  EXPECT_TRUE(r.ok) << r.error;
  return r.scalar().AsInteger() == 1;
}

struct LeftOpen {
  const char* what;
  std::function<void(db::Connection&)> leave;
};

class ScratchCleanup : public testing::TestWithParam<LeftOpen> {
 protected:
  void SetUp() override {
    if (!scratch::pgDsn()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    db_ = std::make_unique<scratch::ScratchDb>(db::Kind::Postgres);
    ASSERT_TRUE(db_->available());
    holder_ = db_->connect();
    ASSERT_TRUE(holder_->exec("CREATE TABLE T (Id INTEGER PRIMARY KEY)").ok) << holder_->lastError();
    ASSERT_TRUE(holder_->commit());
    GetParam().leave(*holder_);
    ASSERT_TRUE(holder_->inUnitOfWork());
  }
  std::unique_ptr<scratch::ScratchDb> db_;
  std::unique_ptr<db::Connection> holder_;
};

TEST_P(ScratchCleanup, DropFailsFastNamingTheSessionThenSucceedsOnceItEnds) {
  std::string why;
  EXPECT_FALSE(db_->drop(why, "300ms"));
  EXPECT_NE(why.find("was not dropped"), std::string::npos) << why;
  EXPECT_NE(why.find("lock timeout"), std::string::npos) << why;
  EXPECT_NE(why.find("still open with a unit of work"), std::string::npos) << why;
  EXPECT_NE(why.find("idle in transaction"), std::string::npos) << why;
  EXPECT_NE(why.find("kestrum_stmt"), std::string::npos) << "the holder's last statement is shown: " << why;
  EXPECT_TRUE(schemaExists(db_->schema()));

  ASSERT_TRUE(holder_->rollback());
  why.clear();
  EXPECT_TRUE(db_->drop(why)) << why;
  EXPECT_FALSE(schemaExists(db_->schema()));
}

const LeftOpen kLeftOpen[] = {
    {"RowWritten", [](db::Connection& c) { EXPECT_TRUE(c.exec("INSERT INTO T VALUES (1)").ok); }},
    {"TableCreated", [](db::Connection& c) { EXPECT_TRUE(c.exec("CREATE TABLE U (Id INTEGER)").ok); }},
    {"OnlyRead",
     [](db::Connection& c) {
       EXPECT_TRUE(c.beginUnit());
       EXPECT_TRUE(c.query("SELECT * FROM T").ok);
     }},
};

INSTANTIATE_TEST_SUITE_P(Held, ScratchCleanup, testing::ValuesIn(kLeftOpen),
                         [](const testing::TestParamInfo<LeftOpen>& i) { return std::string(i.param.what); });

TEST(ScratchCleanupDestroyed, WhileHeldItFailsTheTestInsteadOfHanging) {
  if (!scratch::pgDsn()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  auto scratchDb = std::make_unique<scratch::ScratchDb>(db::Kind::Postgres);
  ASSERT_TRUE(scratchDb->available());
  std::string schema = scratchDb->schema();
  auto holder = scratchDb->connect();
  ASSERT_TRUE(holder->exec("CREATE TABLE T (Id INTEGER)").ok) << holder->lastError();
  // The destructor waits as long as its default allows, then reports.
  EXPECT_NONFATAL_FAILURE(scratchDb.reset(), "was not dropped");
  EXPECT_TRUE(schemaExists(schema));
  holder.reset();  // closing rolls the unit back and lets go of the schema
  auto admin = db::OpenPostgres(scratch::pgDsn());
  ASSERT_TRUE(admin->exec("DROP SCHEMA " + schema + " CASCADE").ok) << admin->lastError();
  ASSERT_TRUE(admin->commit());
}

// A fixture that keeps its own connection as a member and leaves it inside a unit of
// work, with no TearDown of its own: the member is closed before the schema is dropped,
// so the clean-up neither waits nor fails.
class KeepsAConnection : public scratch::BothEngines {
 protected:
  std::unique_ptr<db::Connection> kept;
};

TEST_P(KeepsAConnection, LeftInAUnitItDoesNotHoldTheSchema) {
  kept = scratch().connect();
  ASSERT_TRUE(kept->exec("CREATE TABLE T (Id INTEGER PRIMARY KEY)").ok) << kept->lastError();
  ASSERT_TRUE(kept->commit());
  ASSERT_TRUE(kept->exec("INSERT INTO T VALUES (1)").ok) << kept->lastError();
  EXPECT_TRUE(kept->inUnitOfWork());
  if (isPg()) {  // SQLite has one writer at a time
    ASSERT_TRUE(conn->exec("CREATE TABLE U (Id INTEGER)").ok) << conn->lastError();
    EXPECT_TRUE(conn->inUnitOfWork());
  }
}

KESTRUM_BOTH_ENGINES(KeepsAConnection);

}  // namespace
