// A unit of work begun by beginUnit() or BeginTrans is a real transaction from its first
// statement on, whatever that statement is, even when the engine sends BEGIN together
// with it; a unit with no statement commits and rolls back as nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/ScratchDb.h"

using scratch::BothEngines;

namespace {

// Each test starts from one committed row, Item_id 1, so a count of 1 after a rollback means that
// nothing of the unit stayed.
class UnitStart : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or fatal failure in the base's SetUp returns only from that function, so it has to be
    // checked before conn is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY)").ok) << conn->lastError();
    ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
    // Committed here, or a test's first rollback would take the table and its row away too.
    ASSERT_TRUE(conn->commit());
  }
  int64_t count() { return conn->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(); }
};

struct FirstStep {
  const char* what;
  // A plain function pointer: the lambdas in the table can capture nothing and get the connection
  // as their argument.
  bool (*run)(db::Connection&);  // answers whether the step succeeded
  bool succeeds;
};

// Each step goes first in a new unit, then row 7 is written and the whole is rolled back. Had the
// write step run ahead of the transaction, its row 5 would outlive the rollback and the last count
// would be 2.
TEST_P(UnitStart, TheFirstStatementOpensTheTransactionWhateverItIs) {
  const FirstStep cases[] = {
      {"a read", [](db::Connection& c) { return c.query("SELECT COUNT(*) FROM Items").ok; }, true},
      {"a write", [](db::Connection& c) { return c.exec("INSERT INTO Items (Item_id) VALUES (5)").ok; }, true},
      {"a failing write", [](db::Connection& c) { return c.exec("INSERT INTO Items (Item_id) VALUES (1)").ok; },
       false},
      {"a failing read", [](db::Connection& c) { return c.query("SELECT Nope FROM Items").ok; }, false},
      {"the table list", [](db::Connection& c) { return !c.tables().empty(); }, true},
      {"a savepoint", [](db::Connection& c) { return c.BeginTrans(); }, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(conn->beginUnit()) << conn->lastError();
    EXPECT_EQ(k.run(*conn), k.succeeds) << conn->lastError();
    ASSERT_TRUE(conn->inUnitOfWork()) << "a failing statement undoes only itself";
    auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (7)");
    ASSERT_TRUE(r.ok) << r.error;
    // Rows 1 and 7, and also row 5 after the step that wrote it. The step is found by its text, so
    // a changed label in the table must be changed here too.
    EXPECT_EQ(count(), k.what == std::string("a write") ? 3 : 2);
    // After the savepoint step a level is still open; rolling back the unit ends that level with
    // it.
    ASSERT_TRUE(conn->rollback()) << conn->lastError();
    EXPECT_EQ(count(), 1) << "everything after beginUnit() was inside the unit";
  }
}

TEST_P(UnitStart, AUnitWithoutStatementsEndsAsNothing) {
  ASSERT_TRUE(conn->beginUnit());
  EXPECT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_FALSE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->beginUnit());
  EXPECT_TRUE(conn->rollback()) << conn->lastError();
  // The next unit is a unit of its own: its rollback undoes its write.
  ASSERT_TRUE(conn->beginUnit());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(count(), 1);
}

// Row 2 belongs to the inner level and goes with it, while the unit that BeginTrans opened stays
// open for row 3. The commit therefore leaves rows 1 and 3.
TEST_P(UnitStart, NestedLevelsBegunFirstKeepTheirOwnOutcome) {
  ASSERT_TRUE(conn->BeginTrans()) << conn->lastError();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  ASSERT_TRUE(conn->RollbackTrans()) << conn->lastError();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (3)").ok);
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  auto rows = conn->query("SELECT Item_id FROM Items ORDER BY Item_id");
  // Stops the test before rows[1] is read from a shorter result.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.rows[1][0].AsInteger(), 3);
}

// A reader keeping sums over Items trusts them while Items' write count stands still.
TEST_P(UnitStart, TableWriteCountMovesWithWritesThatMayTouchTheTable) {
  ASSERT_TRUE(conn->exec("CREATE TABLE Other (a INTEGER)").ok);
  // Asks in upper case while the statements below write ITEMS, items and Items: the count belongs
  // to the table, however its name is spelled.
  auto items = [&] { return conn->tableWriteCount("ITEMS"); };
  // Read after the CREATE, so whatever that statement does to the count has no part in the checks.
  uint64_t was = items();
  ASSERT_TRUE(conn->exec("INSERT INTO Other (a) VALUES (1)").ok);
  ASSERT_TRUE(conn->query("SELECT COUNT(*) FROM Items").ok);
  EXPECT_EQ(items(), was) << "neither another table's write nor a read moves it";
  ASSERT_TRUE(conn->exec("UPDATE ITEMS SET Item_id = 2 WHERE Item_id = 1").ok);
  // A write whose table is told moves the count by exactly one, and the expected value moves along
  // with it.
  EXPECT_EQ(items(), ++was);
  ASSERT_TRUE(conn->query("INSERT INTO items (Item_id) VALUES (5) RETURNING Item_id").ok);
  EXPECT_EQ(items(), ++was);
  ASSERT_TRUE(conn->exec("WITH n AS (SELECT 1) DELETE FROM Other").ok);
  EXPECT_EQ(items(), was) << "a WITH ... statement that names the tables it writes moves only theirs";
  ASSERT_TRUE(conn->exec("WITH n AS (SELECT 1) UPDATE Items SET Item_id = 3 WHERE Item_id = 2").ok);
  EXPECT_EQ(items(), ++was);
  // The quoted name keeps the table from being told, so the count of Items moves although only
  // Other is written. How far it moves is left open, hence the fresh reading afterwards.
  ASSERT_TRUE(conn->exec("WITH n AS (SELECT 1) DELETE FROM \"other\"").ok);
  EXPECT_GT(items(), was) << "a statement whose table is not told may write any";
  was = items();
  // The writes above left their unit open, so this begins a level inside it.
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec("INSERT INTO Other (a) VALUES (2)").ok);
  const uint64_t inside = items();
  EXPECT_EQ(inside, was);
  ASSERT_TRUE(conn->RollbackTrans());
  // The count goes on and never back to an earlier value, or sums read from rows since undone
  // would still look current.
  EXPECT_GT(items(), inside) << "a rollback to a savepoint may undo writes of any table";
  ASSERT_TRUE(conn->commit());
  was = items();
  ASSERT_TRUE(conn->exec("INSERT INTO Other (a) VALUES (3)").ok);
  ASSERT_TRUE(conn->rollback());
  EXPECT_GT(items(), was) << "so may a unit rolled back";
}

KESTRUM_BOTH_ENGINES(UnitStart);

}  // namespace
