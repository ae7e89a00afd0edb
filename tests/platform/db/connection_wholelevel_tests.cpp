// A level begun with BeginWholeTrans is kept or undone whole: its statements go without a
// savepoint each, a failure inside it spoils the rest of it (nothing more of it is sent)
// and only its rollback lets the unit go on, the same on both engines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ScratchDb.h"

using db::Value;
using scratch::BothEngines;

namespace {

class WholeLevel : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER NOT NULL DEFAULT 0)").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->commit());
  }
  bool insert(int id) {
    return conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (?, 0)", {Value(int64_t(id))}).ok;
  }
  // The rows another connection sees.
  std::vector<int64_t> committedIds() {
    auto other = scratch().connect();
    std::vector<int64_t> out;
    for (auto& row : other->query("SELECT Item_id FROM Items ORDER BY Item_id").rows) out.push_back(row[0].AsInteger());
    return out;
  }
};

TEST_P(WholeLevel, AFailureSpoilsTheLevelUntilItIsUndoneAndTheUnitGoesOn) {
  // However the caller ends the spoiled level, nothing of it stays and the unit goes on.
  for (const bool endWithCommitTrans : {false, true}) {
    SCOPED_TRACE(endWithCommitTrans ? "ended by CommitTrans" : "ended by RollbackTrans");
    ASSERT_TRUE(conn->exec("DELETE FROM Items").ok) << conn->lastError();
    ASSERT_TRUE(insert(1));  // before the level: kept
    ASSERT_TRUE(conn->BeginWholeTrans()) << conn->lastError();
    ASSERT_TRUE(insert(2));
    const std::string failure = conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 0)").error;  // duplicate key
    ASSERT_FALSE(failure.empty());
    // Nothing more of the level is sent: a statement, a read queued for one, a level in it.
    const auto sent = conn->statementsRun();
    const auto read = conn->queryWithNext("SELECT COUNT(*) FROM Items");
    const auto later = conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (3, 0)");
    EXPECT_FALSE(later.ok);
    EXPECT_NE(later.error.find(failure), std::string::npos) << later.error;
    EXPECT_FALSE(read->result().ok);
    EXPECT_FALSE(conn->query("SELECT COUNT(*) FROM Items").ok);
    EXPECT_FALSE(conn->BeginTrans());
    EXPECT_EQ(conn->statementsRun(), sent);
    EXPECT_EQ(conn->transactionLevel(), 1);
    if (endWithCommitTrans) {
      EXPECT_FALSE(conn->CommitTrans());
      EXPECT_NE(conn->lastError().find(failure), std::string::npos) << conn->lastError();
    } else {
      EXPECT_TRUE(conn->RollbackTrans()) << conn->lastError();
    }
    EXPECT_EQ(conn->transactionLevel(), 0);
    ASSERT_TRUE(conn->inUnitOfWork());
    ASSERT_TRUE(insert(4)) << conn->lastError();
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    EXPECT_EQ(committedIds(), (std::vector<int64_t>{1, 4}));
  }
}

TEST_P(WholeLevel, AUnitCommittedWithASpoiledLevelOpenKeepsNothing) {
  ASSERT_TRUE(insert(1));
  ASSERT_TRUE(conn->BeginWholeTrans());
  ASSERT_TRUE(insert(2));
  ASSERT_FALSE(conn->exec("UPDATE Items SET Qty = NULL WHERE Item_id = 2").ok);  // not null
  EXPECT_FALSE(conn->commit());
  EXPECT_FALSE(conn->inUnitOfWork());
  EXPECT_TRUE(committedIds().empty());
  // The next unit starts clean.
  ASSERT_TRUE(insert(5)) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(committedIds(), (std::vector<int64_t>{5}));
}

TEST_P(WholeLevel, ALevelBegunInsideFencesItsStatementsAgain) {
  ASSERT_TRUE(conn->BeginWholeTrans());
  ASSERT_TRUE(insert(1));
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(insert(2));
  EXPECT_FALSE(insert(1));  // undoes only itself: the inner level goes on
  ASSERT_TRUE(insert(3)) << conn->lastError();
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  ASSERT_TRUE(insert(4)) << conn->lastError();  // nor is the whole level spoiled
  ASSERT_TRUE(conn->CommitTrans()) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(committedIds(), (std::vector<int64_t>{1, 2, 3, 4}));
}

// On PostgreSQL every row keeps the transaction (or subtransaction) that wrote it: rows
// written by fenced statements carry one each, rows of a whole level share the level's.
TEST_P(WholeLevel, StatementsOfAWholeLevelOpenNoSubtransactionEach) {
  if (!isPg()) GTEST_SKIP() << "SQLite has no subtransactions";
  auto writers = [&](int from, int to) {
    return conn->query("SELECT COUNT(DISTINCT xmin::text) FROM Items WHERE Item_id BETWEEN ? AND ?",
                       {Value(int64_t(from)), Value(int64_t(to))})
        .scalar()
        .AsInteger();
  };
  ASSERT_TRUE(conn->BeginTrans());
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(insert(id)) << conn->lastError();
  ASSERT_TRUE(conn->CommitTrans());
  ASSERT_TRUE(conn->BeginWholeTrans());
  for (int id = 11; id <= 15; ++id) ASSERT_TRUE(insert(id)) << conn->lastError();
  ASSERT_TRUE(conn->CommitTrans());
  EXPECT_EQ(writers(1, 5), 5);
  EXPECT_EQ(writers(11, 15), 1);
  ASSERT_TRUE(conn->commit()) << conn->lastError();
}

KESTRUM_BOTH_ENGINES(WholeLevel);

}  // namespace
