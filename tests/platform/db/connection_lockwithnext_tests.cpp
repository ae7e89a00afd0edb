// A lock queued with lockWithNext runs just before the unit's next statement: held from
// then until the unit ends, stopping that statement when it cannot be taken, and never
// outliving the unit or level it was queued in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ScratchDb.h"

using db::Value;
using scratch::BothEngines;

namespace {

// No test here creates this table, so the statement fails when it runs, not when it is queued:
// lockWithNext still returns true for it.
const char* kFailingLock = "SELECT Nope FROM Missing_table WHERE 1 = ?";

// Each test starts with an empty, committed Items table and no unit open, and runs once per
// engine.
class LockWithNext : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before conn is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER)").ok)
        << conn->lastError();
    // Committed so that a rollback inside a test cannot take the table with it, and so that tests
    // start outside a unit, which TransactionControlIsRefused relies on.
    ASSERT_TRUE(conn->commit());
  }
  // A lock statement that succeeds on this engine.
  std::string lockSql() const { return isPg() ? "SELECT pg_advisory_xact_lock(hashtext(?))" : "SELECT ?"; }
  // Reads through conn itself, so it also sees work that is not committed yet. It is a statement
  // like others: a lock still queued would go with it.
  std::vector<int64_t> ids() {
    std::vector<int64_t> out;
    for (auto& row : conn->query("SELECT Item_id FROM Items ORDER BY Item_id").rows) out.push_back(row[0].AsInteger());
    return out;
  }
};

TEST_P(LockWithNext, RepeatedLockAndStatementPairsAllRun) {
  // Run often enough for both statements to be prepared and then served from the cache.
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(conn->lockWithNext(lockSql(), {Value(std::string("items"))})) << conn->lastError();
    EXPECT_TRUE(conn->inUnitOfWork());
    auto r = conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (?, ?)", {Value(int64_t(i)), Value(int64_t(i))});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.affected, 1);
    // Same lock and same unit as above, this time followed by a query, so both exec and query are
    // run behind a queued lock.
    ASSERT_TRUE(conn->lockWithNext(lockSql(), {Value(std::string("items"))}));
    auto q = conn->query("SELECT Qty FROM Items WHERE Item_id = ?", {Value(int64_t(i))});
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(q.scalar().AsInteger(), i);
    // Ending the unit gives the lock back, so the next round has to take it afresh.
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }
  EXPECT_EQ(ids(), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_P(LockWithNext, AFailingLockStopsOnlyTheNextStatement) {
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  // Queueing succeeds although the text cannot run; the error shows up only in the result of the
  // next statement.
  ASSERT_TRUE(conn->lockWithNext(kFailingLock, {Value(int64_t(1))}));
  auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (2)");
  EXPECT_FALSE(r.ok);
  // The first letter is left out because PostgreSQL folds unquoted names to lower case while
  // SQLite reports the name as written.
  EXPECT_NE(r.error.find("issing_table"), std::string::npos) << "the lock's own error: " << r.error;
  EXPECT_EQ(conn->lastError(), r.error);
  ASSERT_TRUE(conn->inUnitOfWork()) << "the unit goes on";
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (3)").ok) << "the lock was used up: "
                                                                        << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(), (std::vector<int64_t>{1, 3})) << "the statement after the failed lock never ran";
}

// The failing lock serves as a detector: if it outlived the ending under test, the insert that
// follows would fail with the lock's error.
TEST_P(LockWithNext, ALockNoStatementUsedIsDroppedWithItsUnitOrLevel) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    bool (*end)(db::Connection&);
  };
  const Case cases[] = {
      {"commit", [](db::Connection& c) { return c.commit(); }},
      {"rollback", [](db::Connection& c) { return c.rollback(); }},
      {"CommitTrans", [](db::Connection& c) { return c.CommitTrans(); }},
      {"RollbackTrans", [](db::Connection& c) { return c.RollbackTrans(); }},
  };
  int64_t next = 1;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Opened in all four cases, so commit and rollback end the unit with a level still open, while
    // CommitTrans and RollbackTrans end just the level.
    ASSERT_TRUE(conn->BeginTrans()) << conn->lastError();
    ASSERT_TRUE(conn->lockWithNext(kFailingLock, {Value(int64_t(1))}));
    EXPECT_TRUE(k.end(*conn)) << conn->lastError();
    auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (?)", {Value(next)});
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    // The ids come back in ascending order and next only grows, so the last one is the row just
    // inserted.
    EXPECT_EQ(ids().back(), next);
    ++next;
  }
}

// The refusal comes from lockWithNext itself, not from a later statement, and the refused call
// must not have begun a unit.
TEST_P(LockWithNext, TransactionControlIsRefused) {
  EXPECT_FALSE(conn->lockWithNext("COMMIT"));
  EXPECT_FALSE(conn->lastError().empty());
  EXPECT_FALSE(conn->inUnitOfWork());
}

TEST_P(LockWithNext, AStatementPreparedBeforeATableChangeStillRunsAfterALock) {
  // Three runs get the statement prepared and cached while the table has two columns. The table is
  // empty; what counts is the cached shape.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(conn->query("SELECT * FROM Items WHERE Item_id = ?", {Value(int64_t(1))}).ok);
  ASSERT_TRUE(conn->exec("ALTER TABLE Items ADD COLUMN Note VARCHAR(20)").ok) << conn->lastError();
  ASSERT_TRUE(conn->lockWithNext(lockSql(), {Value(std::string("items"))}));
  auto q = conn->query("SELECT * FROM Items WHERE Item_id = ?", {Value(int64_t(1))});
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.columns.size(), 3u);
  if (isPg()) {
    // The statement's first try was undone with the lock sent before it: the lock was
    // taken again with the second, and is held.
    auto other = scratch().connect();
    // Session and transaction advisory locks share one key space, so this probe conflicts with the
    // lock conn holds. It returns false instead of waiting. The literal must stay equal to the
    // value passed to lockWithNext above.
    EXPECT_FALSE(other->query("SELECT pg_try_advisory_lock(hashtext('items'))").scalar().AsBoolean());
  }
  EXPECT_TRUE(conn->commit()) << conn->lastError();
}

TEST_P(LockWithNext, ALockTheUnitHoldsIsNotSentAgainUntilItsLevelOrUnitEnds) {
  int64_t next = 1;
  // Statements that reach the database for one lock asked before an insert.
  auto cost = [&] {
    // The difference counts the lock, if sent, and the insert. Whatever begins the unit is not
    // counted, or the first cost below would exceed 2.
    const auto before = conn->statementsRun();
    EXPECT_TRUE(conn->lockWithNext(lockSql(), {Value(std::string("items"))}));
    EXPECT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (?)", {Value(next++)}).ok) << conn->lastError();
    return conn->statementsRun() - before;
  };
  EXPECT_EQ(cost(), 2u) << "the first time it goes with the insert";
  EXPECT_EQ(cost(), 1u) << "held: only the insert goes";
  ASSERT_TRUE(conn->BeginTrans());
  EXPECT_EQ(cost(), 1u) << "held by the unit, so by every level inside it";
  ASSERT_TRUE(conn->CommitTrans());
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(cost(), 2u) << "a new unit holds nothing";

  // Two levels, so that the lock is taken in the inner one, passes to the outer one when the inner
  // commits, and is lost when the outer is rolled back.
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->BeginTrans());
  const auto before = conn->statementsRun();
  ASSERT_TRUE(conn->lockNextKey("Other", "Key"));
  ASSERT_TRUE(conn->lockNextKey("Other", "Key"));
  // No other statement follows the two calls, so the count shows that lockNextKey does not wait
  // for one: PostgreSQL gets one statement for both calls, SQLite none.
  EXPECT_EQ(conn->statementsRun() - before, isPg() ? 1u : 0u) << "a next-key lock is held alike";
  ASSERT_TRUE(conn->CommitTrans());
  ASSERT_TRUE(conn->RollbackTrans());
  // The unit itself is still open here; only its outer level was undone. A record of held locks
  // cleared just at the unit's end would give 0 on PostgreSQL.
  const auto again = conn->statementsRun();
  ASSERT_TRUE(conn->lockNextKey("Other", "Key"));
  EXPECT_EQ(conn->statementsRun() - again, isPg() ? 1u : 0u) << "given back with the level that was rolled back";
  ASSERT_TRUE(conn->commit());
}

KESTRUM_BOTH_ENGINES(LockWithNext);

// Two connections are needed, since a session never conflicts with its own advisory locks: a takes
// the lock and b tests whether it is free.
TEST(LockWithNextPostgres, TheLockIsHeldFromTheNextStatementUntilTheUnitOrItsLevelEnds) {
  scratch::ScratchDb dbase(db::Kind::Postgres);
  if (!dbase.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  auto a = dbase.connect();
  auto b = dbase.connect();
  ASSERT_TRUE(a->exec("CREATE TABLE T (A INTEGER)").ok);
  ASSERT_TRUE(a->commit());
  // The address in the key makes a clash with another process using the same server unlikely.
  const std::string key = "lock-with-next:" + std::to_string(reinterpret_cast<uintptr_t>(a.get()));
  // A successful probe takes the lock itself. It lets go when its own transaction ends, so b must
  // stay outside a unit; otherwise a would wait for b at its next lock.
  auto free = [&] { return b->query("SELECT pg_try_advisory_xact_lock(hashtext(?))", {key}).scalar().AsBoolean(); };
  ASSERT_TRUE(a->lockWithNext("SELECT pg_advisory_xact_lock(hashtext(?))", {key}));
  ASSERT_TRUE(a->exec("INSERT INTO T (A) VALUES (1)").ok) << a->lastError();
  EXPECT_FALSE(free()) << "held once the statement after it ran";
  ASSERT_TRUE(a->exec("INSERT INTO T (A) VALUES (2)").ok);
  EXPECT_FALSE(free()) << "held until the unit ends";
  ASSERT_TRUE(a->commit());
  EXPECT_TRUE(free());
  // Taken inside a level that is rolled back, it is given back with the level, and asked
  // again the next time.
  ASSERT_TRUE(a->exec("INSERT INTO T (A) VALUES (3)").ok);
  // The lock is taken after this savepoint, and PostgreSQL releases such locks when it rolls back
  // to the savepoint.
  ASSERT_TRUE(a->BeginTrans());
  ASSERT_TRUE(a->lockWithNext("SELECT pg_advisory_xact_lock(hashtext(?))", {key}));
  ASSERT_TRUE(a->exec("INSERT INTO T (A) VALUES (4)").ok) << a->lastError();
  EXPECT_FALSE(free());
  ASSERT_TRUE(a->RollbackTrans());
  EXPECT_TRUE(free()) << "the level rolled back gave the lock back";
  ASSERT_TRUE(a->lockWithNext("SELECT pg_advisory_xact_lock(hashtext(?))", {key}));
  // The connection must have forgotten the lock at the rollback; if it still counted it as held,
  // this insert would run without it.
  ASSERT_TRUE(a->exec("INSERT INTO T (A) VALUES (5)").ok) << a->lastError();
  EXPECT_FALSE(free()) << "so it was asked again";
  ASSERT_TRUE(a->commit());
}

}  // namespace
