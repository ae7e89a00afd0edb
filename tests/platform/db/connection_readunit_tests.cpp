// A unit that only reads (a report's run, a print) reads one state of the database and
// stops nobody's writes while it lasts; it writes nothing itself.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/LongTask.h"
#include "platform/db/ScratchDb.h"
#include "support/Patience.h"

using scratch::BothEngines;

namespace {

// The writer's limit: far above what its one-row write takes on a loaded machine. A reader
// holding the write lock keeps it for as long as the test waits, so the write then fails
// whatever the limit.
const std::chrono::milliseconds kWriterLimit = testlimits::Patient(std::chrono::seconds(10));

class ReadUnit : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Stock (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER NOT NULL)").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->exec("INSERT INTO Stock (Item_id, Qty) VALUES (1, 10)").ok);
    ASSERT_TRUE(conn->exec("INSERT INTO Stock (Item_id, Qty) VALUES (2, 20)").ok);
    ASSERT_TRUE(conn->commit());
    other = scratch().connect();
    ASSERT_TRUE(other->isOpen()) << other->lastError();
  }
  void TearDown() override {
    other.reset();
    BothEngines::TearDown();
  }
  long long total(db::Connection& c) { return c.query("SELECT SUM(Qty) FROM Stock").scalar().AsInteger(); }
  // Another session's sale of one of item 1, in a writing unit of its own.
  void sellOne() {
    db::ScopedAnswerLimit limit(kWriterLimit);
    auto r = other->exec("UPDATE Stock SET Qty = Qty - 1 WHERE Item_id = 1");
    ASSERT_TRUE(r.ok) << "the save waited for the reader: " << r.error;
    ASSERT_TRUE(other->commit()) << other->lastError();
    EXPECT_EQ(other->takeSilence(), db::Silence::None);
  }

  std::unique_ptr<db::Connection> other;
};

TEST_P(ReadUnit, OthersSaveWhileItReadsAndItKeepsReadingTheStateItBeganWith) {
  ASSERT_TRUE(conn->beginReadUnit()) << conn->lastError();
  EXPECT_TRUE(conn->inReadUnit());
  EXPECT_EQ(total(*conn), 30);
  sellOne();
  sellOne();
  EXPECT_EQ(total(*conn), 30) << "a second statement of the read saw another state";
  EXPECT_EQ(total(*other), 28);
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_FALSE(conn->inUnitOfWork());
  EXPECT_EQ(total(*conn), 28);
}

TEST_P(ReadUnit, ASaveBeforeItsFirstReadIsRead) {
  ASSERT_TRUE(conn->beginReadUnit()) << conn->lastError();
  sellOne();
  EXPECT_EQ(total(*conn), 29);
  ASSERT_TRUE(conn->commit());
}

struct Write {
  const char* what;
  bool (*run)(db::Connection&);
};

// Each way a step could write inside a read unit is refused unsent: the state the unit
// read may be gone, and the write would fail or wait there. The unit reads on afterwards
// and writes nothing.
TEST_P(ReadUnit, RefusesEveryWayOfWritingInsideItAndReadsOn) {
  const Write writes[] = {
      {"an update", [](db::Connection& c) { return c.exec("UPDATE Stock SET Qty = 0").ok; }},
      {"an insert by query",
       [](db::Connection& c) { return c.query("INSERT INTO Stock (Item_id, Qty) VALUES (3, 1)").ok; }},
      {"a writing WITH",
       [](db::Connection& c) {
         return c.query("WITH d AS (DELETE FROM Stock WHERE Item_id = 2 RETURNING Item_id) SELECT COUNT(*) FROM d").ok;
       }},
      {"a table made", [](db::Connection& c) { return c.exec("CREATE TABLE Other (A INTEGER)").ok; }},
      {"a row lock", [](db::Connection& c) { return c.lockWithNext("SELECT Qty FROM Stock WHERE Item_id = 1"); }},
      {"a next-number lock", [](db::Connection& c) { return c.lockNextKey("Stock", "Item_id"); }},
      {"a write with the next statement",
       [](db::Connection& c) { return c.writeWithNext("UPDATE Stock SET Qty = 0 WHERE Item_id = 1", {}, nullptr); }},
      {"a writing unit asked for", [](db::Connection& c) { return c.beginUnit(); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    ASSERT_TRUE(conn->beginReadUnit()) << conn->lastError();
    EXPECT_EQ(total(*conn), 30);
    EXPECT_FALSE(w.run(*conn));
    EXPECT_NE(conn->lastError().find("only reads"), std::string::npos) << conn->lastError();
    ASSERT_TRUE(conn->inReadUnit());
    EXPECT_EQ(total(*conn), 30) << "the unit reads on after the refusal";
    sellOne();
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    ASSERT_TRUE(other->exec("UPDATE Stock SET Qty = 10 WHERE Item_id = 1").ok);
    ASSERT_TRUE(other->commit());
  }
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Stock").scalar().AsInteger(), 2);
  EXPECT_EQ(total(*conn), 30);
  // The next unit writes as ever.
  ASSERT_TRUE(conn->exec("UPDATE Stock SET Qty = 0 WHERE Item_id = 2").ok) << conn->lastError();
  EXPECT_FALSE(conn->inReadUnit());
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(total(*other), 10);
}

TEST_P(ReadUnit, ALevelInsideItReadsAsTheUnitDoes) {
  ASSERT_TRUE(conn->beginReadUnit());
  ASSERT_TRUE(conn->BeginTrans()) << conn->lastError();
  EXPECT_FALSE(conn->query("SELECT Nope FROM Stock").ok);
  EXPECT_EQ(total(*conn), 30) << "a failed read undoes only itself";
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  sellOne();
  EXPECT_EQ(total(*conn), 30);
  ASSERT_TRUE(conn->commit());
}

// A long read begun while the caller's writing unit is open keeps what the unit did
// (committed first, as a long task does) and reads it without holding the write lock.
TEST_P(ReadUnit, ALongReadCommitsTheWritingUnitBeforeItAndHoldsNoLock) {
  ASSERT_TRUE(conn->exec("UPDATE Stock SET Qty = 15 WHERE Item_id = 2").ok);
  bool own = false;
  ASSERT_TRUE(db::BeginLongRead(*conn, own)) << conn->lastError();
  EXPECT_TRUE(own);
  EXPECT_TRUE(conn->inReadUnit());
  EXPECT_EQ(total(*other), 25) << "what the event did before the read is kept";
  EXPECT_EQ(total(*conn), 25);
  sellOne();
  EXPECT_EQ(total(*conn), 25);
  // A second read of the same run reads in the unit already open.
  ASSERT_TRUE(db::BeginLongRead(*conn, own));
  EXPECT_FALSE(own);
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(total(*conn), 24);
}

TEST_P(ReadUnit, ALongReadInsideALevelOfAWritingUnitReadsInThatUnit) {
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec("UPDATE Stock SET Qty = 15 WHERE Item_id = 2").ok);
  bool own = true;
  ASSERT_TRUE(db::BeginLongRead(*conn, own)) << conn->lastError();
  EXPECT_FALSE(own);
  EXPECT_FALSE(conn->inReadUnit());
  EXPECT_EQ(total(*conn), 25);
  ASSERT_TRUE(conn->RollbackTrans());
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(total(*conn), 30) << "nothing of the level was committed by the read";
}

KESTRUM_BOTH_ENGINES(ReadUnit);

}  // namespace
