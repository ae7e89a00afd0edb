// A write queued with writeWithNext goes to the database with the unit's next statement (on
// PostgreSQL in the same exchange), keeps what it did when that statement fails, stops that
// statement when it fails itself, and is judged before the unit commits: a refusal fails the
// commit and nothing of the unit stays. A level rolled back takes it and its judgement.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/ScratchDb.h"

using scratch::BothEngines;

namespace {

const char* kBump = "UPDATE Items SET Qty = Qty + 1 WHERE Item_id = ? RETURNING Qty";

// Refuses a write that changed no row.
std::string OneRow(const db::QueryResult& r) {
  return r.ok && r.rows.size() == 1 ? std::string() : std::string("no row was bumped");
}

class WriteWithNext : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER)").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 5)").ok);
    ASSERT_TRUE(conn->commit());
  }
  int64_t qty() { return conn->query("SELECT Qty FROM Items WHERE Item_id = 1").scalar().AsInteger(); }
  int64_t rows() { return conn->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(); }
};

TEST_P(WriteWithNext, TheNextStatementSeesItAndItStaysWhenThatStatementFails) {
  for (int round = 0; round < 3; ++round) {  // until the texts are prepared and served
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(conn->beginUnit());
    const auto writes = conn->tableWriteCount("Items");
    ASSERT_TRUE(conn->writeWithNext(kBump, {1}, OneRow)) << conn->lastError();
    EXPECT_GT(conn->tableWriteCount("Items"), writes) << "counted when queued";
    // The statement it goes with fails (the key is taken): only that statement is undone.
    EXPECT_FALSE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 0)").ok);
    EXPECT_EQ(qty(), 6 + round);
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    EXPECT_EQ(qty(), 6 + round);
  }
}

TEST_P(WriteWithNext, ARefusedWriteFailsTheCommitAndNothingOfTheUnitStays) {
  struct Case {
    const char* name;
    const char* sql;  // the write
    bool next;        // a statement follows it before the commit
  } cases[] = {
      {"no row, a statement after it", kBump, true},
      {"no row, the commit next", kBump, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(conn->beginUnit());
    ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (2, 0)").ok) << c.name;
    // On an engine that sends every statement on its own it is judged at once, and its
    // caller rolls back; else its unit's commit fails.
    const bool queued = conn->writeWithNext(c.sql, {99}, OneRow);
    EXPECT_EQ(queued, isPg()) << c.name << ": " << conn->lastError();
    if (queued) {
      if (c.next) {
        EXPECT_TRUE(conn->exec("UPDATE Items SET Qty = 50 WHERE Item_id = 1").ok) << c.name;
      }
      EXPECT_FALSE(conn->commit()) << c.name;
    }
    EXPECT_EQ(conn->lastError(), "no row was bumped") << c.name;
    if (!queued) {
      ASSERT_TRUE(conn->rollback());
    }
    EXPECT_FALSE(conn->inUnitOfWork()) << c.name;
    EXPECT_EQ(rows(), 1) << c.name;
    EXPECT_EQ(qty(), 5) << c.name;
  }
}

TEST_P(WriteWithNext, AFailingWriteStopsTheNextStatementAndItsUnitCannotCommit) {
  ASSERT_TRUE(conn->beginUnit());
  const bool queued = conn->writeWithNext("UPDATE Missing_table SET Qty = 1 RETURNING Qty", {}, OneRow);
  if (!isPg()) {
    // Sent on its own at once: refused there.
    EXPECT_FALSE(queued);
    EXPECT_NE(conn->lastError().find("issing_table"), std::string::npos) << conn->lastError();
    ASSERT_TRUE(conn->rollback());
    return;
  }
  ASSERT_TRUE(queued);
  const auto r = conn->exec("UPDATE Items SET Qty = 50 WHERE Item_id = 1");
  EXPECT_FALSE(r.ok) << "stopped by the write it went with";
  EXPECT_NE(r.error.find("issing_table"), std::string::npos) << r.error;
  EXPECT_TRUE(conn->exec("UPDATE Items SET Qty = 7 WHERE Item_id = 1").ok) << "the unit goes on";
  EXPECT_FALSE(conn->commit());
  EXPECT_EQ(qty(), 5);
}

TEST_P(WriteWithNext, ALevelRolledBackTakesTheWriteAndItsJudgement) {
  ASSERT_TRUE(conn->beginUnit());
  ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = 8 WHERE Item_id = 1").ok);
  ASSERT_TRUE(conn->BeginTrans());
  EXPECT_EQ(conn->writeWithNext(kBump, {99}, OneRow), isPg()) << "judged at once where sent at once";
  ASSERT_TRUE(conn->writeWithNext(kBump, {1}, OneRow));
  ASSERT_TRUE(conn->RollbackTrans());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(qty(), 8);
  // A level begun after the write and rolled back leaves it: it was done at its own level.
  ASSERT_TRUE(conn->beginUnit());
  ASSERT_TRUE(conn->writeWithNext(kBump, {1}, OneRow));
  ASSERT_TRUE(conn->BeginTrans());
  EXPECT_TRUE(conn->exec("UPDATE Items SET Qty = 0 WHERE Item_id = 1").ok);
  ASSERT_TRUE(conn->RollbackTrans());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(qty(), 9);
  if (!isPg()) return;
  // A level kept keeps its writes to be judged.
  ASSERT_TRUE(conn->beginUnit());
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->writeWithNext(kBump, {99}, OneRow));
  ASSERT_TRUE(conn->CommitTrans());
  EXPECT_FALSE(conn->commit());
  EXPECT_EQ(qty(), 9);
}

TEST_P(WriteWithNext, OutsideAUnitItRunsAndIsJudgedAtOnce) {
  // As any write, it begins the unit it runs in.
  EXPECT_TRUE(conn->writeWithNext(kBump, {1}, OneRow)) << conn->lastError();
  EXPECT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->commit());
  EXPECT_FALSE(conn->writeWithNext(kBump, {99}, OneRow));
  EXPECT_EQ(conn->lastError(), "no row was bumped");
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(qty(), 6);
}

KESTRUM_BOTH_ENGINES(WriteWithNext);

}  // namespace
