// A failing statement inside a unit of work undoes only itself, on both engines, whatever
// way it fails: at the server, while being prepared, as a cached statement, or before it
// ever reaches the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ScratchDb.h"

using db::Value;
using scratch::BothEngines;

namespace {

class Fence : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER NOT NULL DEFAULT 0)").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->commit());
  }
  std::vector<int64_t> ids(db::Connection& c) {
    std::vector<int64_t> out;
    for (auto& row : c.query("SELECT Item_id FROM Items ORDER BY Item_id").rows) out.push_back(row[0].AsInteger());
    return out;
  }
};

struct Failing {
  const char* what;
  std::string sql;
  db::Params params;
  bool isQuery;
};

std::string manyPlaceholders(int n, db::Params& params) {
  std::string sql = "SELECT 1 FROM Items WHERE Item_id IN (";
  for (int i = 0; i < n; ++i) {
    sql += i ? ",?" : "?";
    params.emplace_back(int64_t(i));  // made in place: nothing half-moved to warn about
  }
  return sql + ")";
}

TEST_P(Fence, EveryKindOfFailureLeavesTheUnitGoing) {
  std::vector<Failing> cases = {
      {"duplicate key", "INSERT INTO Items (Item_id, Qty) VALUES (?, ?)", {Value(int64_t(1)), Value(int64_t(0))}, false},
      {"unknown column", "SELECT Nope FROM Items WHERE Item_id = ?", {Value(int64_t(1))}, true},
      {"syntax", "UPDATE Items SET Qty = WHERE Item_id = ?", {Value(int64_t(1))}, false},
      {"null into not null", "INSERT INTO Items (Item_id, Qty) VALUES (?, ?)", {Value(int64_t(99)), Value()}, false},
      {"wrong value count", "UPDATE Items SET Qty = ? WHERE Item_id = ?", {Value(int64_t(1))}, false},
  };
  if (isPg()) {
    // The server's protocol carries at most 65535 values: refused before it is sent.
    db::Params many;
    std::string manySql = manyPlaceholders(70000, many);
    cases.push_back({"too many values for one statement", manySql, many, true});
  }
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 0)").ok) << conn->lastError();
  int64_t next = 2;
  // Three rounds: the same texts run unprepared, then are prepared, then run cached.
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
      std::string error = c.isQuery ? conn->query(c.sql, c.params).error : conn->exec(c.sql, c.params).error;
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(conn->lastError(), error);
      EXPECT_TRUE(conn->inUnitOfWork());
      // The work before the failure stays, and the unit takes more.
      auto r = conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (?, ?)", {Value(next), Value(int64_t(0))});
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.affected, 1);
      ++next;
    }
  }
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  auto other = scratch().connect();
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), next - 1);
}

TEST_P(Fence, ServerErrorTextReachesTheCaller) {
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  for (int i = 0; i < 3; ++i) {  // unprepared, prepared now, cached
    auto dup = conn->exec("INSERT INTO Items (Item_id) VALUES (?)", {1});
    ASSERT_FALSE(dup.ok);
    EXPECT_NE(dup.error.find(isPg() ? "duplicate key" : "UNIQUE"), std::string::npos) << dup.error;
    auto zero = conn->query("SELECT 1 / (Qty - Qty) FROM Items WHERE Item_id = ?", {1});
    if (isPg()) {
      ASSERT_FALSE(zero.ok);
      EXPECT_NE(zero.error.find("division by zero"), std::string::npos) << zero.error;
    }
  }
  EXPECT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(*conn), std::vector<int64_t>{1});
}

// Failures between successes and inside nested savepoints: each failure goes back to its
// own statement's start, never to an earlier one, and leaves no savepoint behind.
TEST_P(Fence, FailuresRollBackOnlyToTheirOwnStatement) {
  const char* insert = "INSERT INTO Items (Item_id) VALUES (?)";
  ASSERT_TRUE(conn->exec(insert, {1}).ok);
  EXPECT_FALSE(conn->exec(insert, {1}).ok);
  ASSERT_TRUE(conn->exec(insert, {2}).ok);
  EXPECT_FALSE(conn->exec(insert, {2}).ok);
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec(insert, {3}).ok);
  EXPECT_FALSE(conn->exec(insert, {3}).ok);
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec(insert, {4}).ok);
  EXPECT_FALSE(conn->exec(insert, {1}).ok);
  EXPECT_TRUE(conn->RollbackTrans()) << conn->lastError();  // drops 4 only
  EXPECT_EQ(conn->transactionLevel(), 1);
  ASSERT_TRUE(conn->exec(insert, {5}).ok);
  EXPECT_TRUE(conn->CommitTrans()) << conn->lastError();
  EXPECT_FALSE(conn->exec("UPDATE Items SET Qty = 1 / 0 WHERE Item_id = ?", {5}).ok);
  ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = 7 WHERE Item_id = ?", {5}).ok);
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(*conn), (std::vector<int64_t>{1, 2, 3, 5}));
  EXPECT_EQ(conn->query("SELECT Qty FROM Items WHERE Item_id = 5").scalar().AsInteger(), 7);
}

// A cached statement whose table changed shape inside the unit is prepared again, and
// the unit keeps its work.
TEST_P(Fence, CachedStatementFollowsATableChangedInTheUnit) {
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 5)").ok);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(conn->query("SELECT * FROM Items").columns.size(), 2u);
  ASSERT_TRUE(conn->exec("ALTER TABLE Items ADD COLUMN Extra INTEGER").ok) << conn->lastError();
  size_t cached = conn->cachedStatements();
  auto q = conn->query("SELECT * FROM Items");
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.columns.size(), 3u);
  EXPECT_EQ(conn->cachedStatements(), cached);
  EXPECT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty, Extra) VALUES (2, 6, 9)").ok) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(*conn), (std::vector<int64_t>{1, 2}));
}

// Statements fenced inside a unit still share prepared statements with those outside.
TEST_P(Fence, PreparedStatementsServeInsideAndOutsideUnits) {
  const char* lookup = "SELECT Qty FROM Items WHERE Item_id = ?";
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 10)").ok);
  ASSERT_TRUE(conn->commit());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(conn->query(lookup, {1}).scalar().AsInteger(), 10);
  size_t cached = conn->cachedStatements();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = Qty + 1 WHERE Item_id = ?", {1}).ok) << conn->lastError();
    ASSERT_EQ(conn->query(lookup, {1}).scalar().AsInteger(), 11 + i);  // sees the unit's own work
  }
  EXPECT_EQ(conn->cachedStatements(), cached + 1);
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(conn->query(lookup, {1}).scalar().AsInteger(), 10);
}

// Savepoints set and ended with no statement between them, alone or around others: each
// level keeps or drops exactly its own work.
TEST_P(Fence, SavepointsWithNoStatementBetween) {
  const char* insert = "INSERT INTO Items (Item_id) VALUES (?)";
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  ASSERT_TRUE(conn->exec(insert, {1}).ok) << conn->lastError();
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->RollbackTrans()) << conn->lastError();
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec(insert, {2}).ok) << conn->lastError();
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  ASSERT_TRUE(conn->RollbackTrans()) << conn->lastError();
  EXPECT_EQ(conn->transactionLevel(), 1);
  ASSERT_TRUE(conn->exec(insert, {3}).ok) << conn->lastError();
  ASSERT_TRUE(conn->RollbackTrans()) << conn->lastError();  // drops 2 and 3
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec(insert, {4}).ok) << conn->lastError();
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  ASSERT_TRUE(conn->BeginTrans());  // left open: the commit ends it with the unit
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(*conn), (std::vector<int64_t>{1, 4}));
  // A unit of savepoints alone commits nothing and leaves the connection usable.
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->RollbackTrans()) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  ASSERT_TRUE(conn->exec(insert, {5}).ok) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(*scratch().connect()), (std::vector<int64_t>{1, 4, 5}));
}

// Dropping the prepared statements (the bound on them, or by hand) drops the fences' own
// too: failures inside the unit after it still undo only themselves, and on the server
// the fences are prepared again rather than sent as text from then on.
TEST_P(Fence, FencesHoldAfterThePreparedStatementsAreDropped) {
  const char* insert = "INSERT INTO Items (Item_id) VALUES (?)";
  auto fencesPrepared = [&] {
    return conn->query("SELECT COUNT(*) FROM pg_prepared_statements WHERE name LIKE 'kestrum\\_%'").scalar().AsInteger();
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int64_t id = 10 * (round + 1);
    ASSERT_TRUE(conn->exec(insert, {id}).ok) << conn->lastError();
    EXPECT_FALSE(conn->exec(insert, {id}).ok);
    if (isPg()) {
      EXPECT_EQ(fencesPrepared(), 2);
    }
    conn->clearStatementCache();
    EXPECT_FALSE(conn->exec(insert, {id}).ok);
    ASSERT_TRUE(conn->exec(insert, {id + 1}).ok) << conn->lastError();
    if (isPg()) {
      EXPECT_EQ(fencesPrepared(), 2);
    }
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    conn->clearStatementCache();  // outside a unit, with nothing fenced since
  }
  EXPECT_EQ(ids(*scratch().connect()), (std::vector<int64_t>{10, 11, 20, 21, 30, 31}));
}

KESTRUM_BOTH_ENGINES(Fence);

}  // namespace
