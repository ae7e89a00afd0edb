// Connections on both engines: statements, values, schema, units of work.
#include <gtest/gtest.h>

#include "platform/db/ScratchDb.h"

using db::Value;
using scratch::BothEngines;

namespace {

// Runs the connection's contract against each engine: values, schema listing, dialect statements,
// units of work and the statement cache. Tests share the fixture's conn, and most start with
// makeItems, whose commit ends the unit so that a later rollback removes rows but not the table.
// Reads through conn see its own unfinished work, so a test that needs to know what was really
// committed opens a second connection with scratch().connect(). Where the engines differ, the test
// branches on isPg() or asks the dialect.
class Engine : public BothEngines {
 protected:
  void makeItems() {
    ASSERT_TRUE(conn->exec(itemsDdl()).ok) << conn->lastError();
    ASSERT_TRUE(conn->commit());
  }
  // Only the type of the binary column depends on the engine. The number and order of the columns
  // matter to the tests: the cache test expects SELECT * to give six columns, then seven after its
  // ALTER.
  std::string itemsDdl() const {
    return std::string("CREATE TABLE Items (Item_id INTEGER NOT NULL, Code VARCHAR(40), Name_e VARCHAR(50), "
                       "Price NUMERIC(19,4) DEFAULT 0, Qty DOUBLE PRECISION, Pic ") +
           (isPg() ? "BYTEA" : "BLOB") + ", PRIMARY KEY (Item_id))";
  }
  // Counts through conn, so rows of its open unit are included. The table name is pasted into the
  // text and must be a literal from the test.
  int64_t count(const char* table) { return conn->query(std::string("SELECT COUNT(*) FROM ") + table).scalar().AsInteger(); }
};

TEST_P(Engine, BoundValuesRoundTripWithTheirTypes) {
  makeItems();
  // The leading zero byte would end the value at once if it were handled as C text, and 255 is
  // never valid in UTF-8.
  db::Blob pic{0, 1, 2, 255, 39};
  auto r = conn->exec("INSERT INTO Items (Item_id, Code, Name_e, Price, Qty, Pic) VALUES (?, ?, ?, ?, ?, ?)",
                      {7, "A'7; --", "دواء Drug", db::Currency::fromRaw(123456), 2.5, pic});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.affected, 1);
  // The awkward code is bound again as a search value, so quoting is exercised on the way in and
  // in the comparison.
  auto q = conn->query("SELECT Item_id, Code, Name_e, Price, Qty, Pic FROM Items WHERE Code = ?", {"A'7; --"});
  ASSERT_TRUE(q.ok) << q.error;
  ASSERT_EQ(q.size(), 1u);
  const auto& row = q.rows[0];
  EXPECT_EQ(row[0].type(), db::ValueType::Integer);
  EXPECT_EQ(row[0].AsInteger(), 7);
  EXPECT_EQ(row[1].AsString(), "A'7; --");
  EXPECT_EQ(row[2].AsString(), "دواء Drug");
  EXPECT_EQ(row[3].type(), db::ValueType::Currency);
  EXPECT_EQ(row[3].AsCurrency().raw(), 123456);
  EXPECT_EQ(row[4].type(), db::ValueType::Float);
  // 2.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(row[4].AsFloat(), 2.5);
  EXPECT_EQ(row[5].AsBlob(), pic);
  // Column names come back so a case-insensitive lookup finds them on both engines.
  EXPECT_EQ(q.column("NAME_E"), 2);
  EXPECT_EQ(q.column("nothing"), -1);
  EXPECT_EQ(db::typeFamily(q.types[3]), db::TypeFamily::Numeric);
  EXPECT_EQ(db::typeFamily(q.types[1]), db::TypeFamily::Text);
  EXPECT_EQ(db::typeFamily(q.types[0]), db::TypeFamily::Integer);
}

// A text is stored whole or refused: the server cannot hold a NUL in a text, and libpq
// would send only what comes before it.
TEST_P(Engine, TextWithANulIsKeptWholeOrRefusedNeverCut) {
  makeItems();
  // The length must be given: 3 characters, the NUL and 6 more make 10. Built from the pointer
  // alone, the string would stop at "Box" and the test would prove nothing.
  const std::string withNul("Box\0of ten", 10);
  auto r = conn->exec("INSERT INTO Items (Item_id, Code) VALUES (?, ?)", {1, withNul});
  if (isPg()) {
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("NUL"), std::string::npos) << r.error;
    // A refusal must leave no row behind, not even one holding the shortened "Box".
    EXPECT_EQ(count("Items"), 0);
  } else {
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(conn->query("SELECT Code FROM Items").scalar().AsString(), withNul);
  }
}

TEST_P(Engine, QuestionMarkInLiteralIsNotAParameter) {
  makeItems();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Code) VALUES (?, 'why?')", {1}).ok) << conn->lastError();
  auto q = conn->query("SELECT Code || '?' FROM Items WHERE Code = 'why?' AND Item_id = ? -- really?", {1});
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.scalar().AsString(), "why??");
  // Too few or too many values are refused, not silently padded.
  EXPECT_FALSE(conn->query("SELECT Code FROM Items WHERE Item_id = ?").ok);
  EXPECT_FALSE(conn->query("SELECT Code FROM Items WHERE Item_id = ?", {1, 2}).ok);
  EXPECT_FALSE(conn->lastError().empty());
}

TEST_P(Engine, UserTextNeverBecomesSql) {
  makeItems();
  // Pasted into the statement, this would close the literal and the bracket and then drop the
  // table. Bound, it comes back character for character.
  const char* hostile = "x'); DROP TABLE Items; --";
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Code) VALUES (1, ?)", {hostile}).ok);
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(conn->query("SELECT Code FROM Items").scalar().AsString(), hostile);
}

TEST_P(Engine, OneStatementAtATime) {
  makeItems();
  auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (1); INSERT INTO Items (Item_id) VALUES (2)");
  EXPECT_FALSE(r.ok);
  // Ends any unit the refused call may have begun, so the count shows that neither insert was
  // committed on its own.
  conn->rollback();
  EXPECT_EQ(count("Items"), 0);
}

TEST_P(Engine, ErrorsAreValues) {
  auto q = conn->query("SELEKT 1");
  EXPECT_FALSE(q.ok);
  EXPECT_FALSE(q.error.empty());
  EXPECT_EQ(conn->lastError(), q.error);
  auto e = conn->exec("UPDATE NoSuchTable SET a = 1");
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(conn->lastError(), e.error);
  // Transaction control goes through the connection's own calls.
  EXPECT_FALSE(conn->exec("COMMIT").ok);
  // Run as plain statements, these would move the server's transaction without the connection's
  // unit state and its participants following.
  EXPECT_FALSE(conn->exec("BEGIN").ok);
  // A closed connection reports failure as a value like any other error, and the same object can
  // be opened again.
  conn->close();
  EXPECT_FALSE(conn->isOpen());
  EXPECT_FALSE(conn->query("SELECT 1").ok);
  EXPECT_TRUE(conn->open());
  EXPECT_EQ(conn->query("SELECT 1").scalar().AsInteger(), 1);
}

TEST_P(Engine, SchemaListing) {
  ASSERT_TRUE(conn->exec("CREATE TABLE Settings (Setting_id INTEGER NOT NULL, Setting_name VARCHAR(50), "
                         "Setting_value VARCHAR(128), Dept_ID INTEGER DEFAULT 0 NOT NULL, User_ID INTEGER DEFAULT 0 "
                         "NOT NULL, PRIMARY KEY (Setting_id, User_ID, Dept_ID))")
                  .ok)
      << conn->lastError();
  ASSERT_TRUE(conn->exec(std::string("CREATE TABLE Logs (P_Id ") + std::string(conn->dialect().identityColumn()) +
                         ", Msg TEXT)")
                  .ok)
      << conn->lastError();
  ASSERT_TRUE(conn->commit());
  auto tables = conn->tables();
  ASSERT_EQ(tables.size(), 2u);
  // PostgreSQL folds unquoted names; either way a case-insensitive match finds them.
  auto lower = [](std::string s) { for (auto& c : s) c = char(std::tolower(c)); return s; };
  // Logs was created second but is listed first: the list is ordered by name, not by creation.
  EXPECT_EQ(lower(tables[0]), "logs");
  EXPECT_EQ(lower(tables[1]), "settings");

  auto cols = conn->columns("SETTINGS");
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(lower(cols[0].name), "setting_id");
  EXPECT_EQ(db::typeFamily(cols[0].declaredType), db::TypeFamily::Integer);
  EXPECT_FALSE(cols[0].nullable);
  EXPECT_TRUE(cols[1].nullable);
  EXPECT_EQ(db::typeFamily(cols[1].declaredType), db::TypeFamily::Text);
  EXPECT_EQ(cols[3].defaultExpr, "0");
  EXPECT_TRUE(cols[3].primaryKey);
  EXPECT_FALSE(cols[1].primaryKey);
  EXPECT_FALSE(cols[0].autoIncrement);
  // The key comes back in the order of the PRIMARY KEY clause, not of the table. Dept_ID is
  // declared before User_ID as a column but follows it in the key.
  auto pk = conn->primaryKey("settings");
  ASSERT_EQ(pk.size(), 3u);
  EXPECT_EQ(lower(pk[0]), "setting_id");
  EXPECT_EQ(lower(pk[1]), "user_id");
  EXPECT_EQ(lower(pk[2]), "dept_id");

  auto logCols = conn->columns("logs");
  ASSERT_EQ(logCols.size(), 2u);
  EXPECT_TRUE(logCols[0].autoIncrement);
  // An unknown table gives an empty list, so callers can use this to ask whether a table exists.
  EXPECT_TRUE(conn->columns("missing").empty());
  auto ins = conn->query("INSERT INTO Logs (Msg) VALUES (?) RETURNING P_Id", {"first"});
  ASSERT_TRUE(ins.ok) << ins.error;
  EXPECT_EQ(ins.scalar().AsInteger(), 1);
  conn->commit();
}

TEST_P(Engine, DialectStatementsRunOnTheEngine) {
  makeItems();
  const auto& d = conn->dialect();
  ASSERT_TRUE(conn->exec("CREATE TABLE Stock (Item_id INTEGER PRIMARY KEY, Qty INTEGER)").ok);
  ASSERT_TRUE(conn->exec(d.upsert("Stock", {"Item_id", "Qty"}, {"Item_id"}), {1, 5}).ok) << conn->lastError();
  // The same key again must update, not fail as a duplicate: Qty goes from 5 to 9, and the
  // updateFrom below carries that 9 into Items.
  ASSERT_TRUE(conn->exec(d.upsert("Stock", {"Item_id", "Qty"}, {"Item_id"}), {1, 9}).ok) << conn->lastError();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Code, Name_e) VALUES (1, 'ab', 'Aspirin')").ok);
  ASSERT_TRUE(conn->exec(d.updateFrom("Items", "Qty = Stock.Qty", "Stock", "Stock.Item_id = Items.Item_id")).ok)
      << conn->lastError();
  // Substring positions count from 1: start 2, length 3 of "Aspirin" is "spi". The pattern "asp%"
  // finds the row only if case is ignored.
  auto q = conn->query("SELECT Qty, " + d.concat({"Code", "'-'", "Name_e"}) + ", " + d.substring("Name_e", "2", "3") +
                       ", " + d.castText("Item_id") + ", " + std::string(d.todayAsInteger()) + " FROM Items WHERE Name_e " +
                       std::string(d.likeInsensitive()) + " ?" + d.limitClause(1),
                       {"asp%"});
  ASSERT_TRUE(q.ok) << q.error;
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q.rows[0][0].AsInteger(), 9);
  EXPECT_EQ(q.rows[0][1].AsString(), "ab-Aspirin");
  EXPECT_EQ(q.rows[0][2].AsString(), "spi");
  EXPECT_EQ(q.rows[0][3].AsString(), "1");
  EXPECT_GT(q.rows[0][4].AsInteger(), 20200101);
  EXPECT_EQ(d.identifier("Item_id"), "Item_id");
  // Only a name that needs quotes gets them. Quoting Item_id would stop PostgreSQL from folding it
  // to the lower-case name that the unquoted DDL created.
  EXPECT_EQ(d.identifier("odd name"), "\"odd name\"");
  EXPECT_EQ(d.literal("it's"), "'it''s'");
}

// --- units of work ---

class Recorder : public db::TxParticipant {
 public:
  // Counts rather than flags, so a participant told twice is noticed.
  void unitCommitted() override { ++committed; }
  void unitRolledBack() override { ++rolledBack; }
  int committed = 0, rolledBack = 0;
};

TEST_P(Engine, UnitBeginsAtFirstWriteAndRollsBackWhole) {
  makeItems();
  EXPECT_FALSE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->query("SELECT COUNT(*) FROM Items").ok);
  EXPECT_FALSE(conn->inUnitOfWork()) << "a read begins no unit";
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  EXPECT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  Recorder rec;
  conn->enlist(&rec);
  conn->enlist(&rec);  // twice is once
  // Another session does not see the unfinished unit.
  auto other = scratch().connect();
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), 0);
  EXPECT_TRUE(conn->rollback());
  EXPECT_FALSE(conn->inUnitOfWork());
  EXPECT_EQ(rec.rolledBack, 1);
  EXPECT_EQ(rec.committed, 0);
  EXPECT_EQ(count("Items"), 0);
  // The participant was forgotten: the next unit's end does not call it.
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (3)").ok);
  EXPECT_TRUE(conn->commit());
  EXPECT_EQ(rec.committed, 0);
  // Only row 3 is there; rows 1 and 2 went with the rollback.
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), 1);
}

TEST_P(Engine, CommitNotifiesAndPersists) {
  makeItems();
  Recorder a, b;
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  conn->enlist(&a);
  conn->enlist(&b);
  conn->delist(&b);
  EXPECT_TRUE(conn->commit());
  EXPECT_EQ(a.committed, 1);
  EXPECT_EQ(b.committed + b.rolledBack, 0);
  EXPECT_TRUE(conn->commit()) << "no unit open: nothing to do";
  EXPECT_EQ(a.committed, 1);
  auto other = scratch().connect();
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), 1);
}

TEST_P(Engine, FailedStatementKeepsTheUnitUsable) {
  makeItems();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  // PostgreSQL refuses all further statements in a transaction after an error until something is
  // rolled back, so the connection has to undo the failed statement alone for the insert of row 2
  // to work.
  EXPECT_FALSE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok) << "duplicate key";
  EXPECT_FALSE(conn->query("SELECT nope FROM Items").ok);
  EXPECT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok) << conn->lastError();
  EXPECT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(count("Items"), 2);
}

TEST_P(Engine, SavepointsNestInsideTheUnit) {
  makeItems();
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  ASSERT_TRUE(conn->BeginTrans());
  // The level counts nested BeginTrans calls, not the unit itself: it is 0 again after both have
  // ended, while the unit stays open.
  EXPECT_EQ(conn->transactionLevel(), 1);
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (3)").ok);
  EXPECT_TRUE(conn->RollbackTrans());  // drops 3
  EXPECT_TRUE(conn->CommitTrans());    // keeps 2
  EXPECT_EQ(conn->transactionLevel(), 0);
  // Unlike commit(), which succeeds with no unit open, CommitTrans fails without a matching
  // BeginTrans, and it leaves the unit alone.
  EXPECT_FALSE(conn->CommitTrans()) << "nothing to commit";
  EXPECT_TRUE(conn->inUnitOfWork());
  EXPECT_TRUE(conn->commit());
  auto ids = conn->query("SELECT Item_id FROM Items ORDER BY Item_id");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.rows[1][0].AsInteger(), 2);

  // BeginTrans alone begins the unit; rolling the unit back drops the savepoint's work.
  ASSERT_TRUE(conn->BeginTrans());
  EXPECT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (4)").ok);
  EXPECT_TRUE(conn->CommitTrans());
  // CommitTrans only merged row 4 into the unit, so rolling back the unit still loses it and the
  // count stays at 2.
  EXPECT_TRUE(conn->rollback());
  EXPECT_EQ(count("Items"), 2);
}

TEST_P(Engine, CloseRollsBackTheOpenUnit) {
  makeItems();
  Recorder rec;
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (1)").ok);
  conn->enlist(&rec);
  conn->close();
  // Closing tells participants as an explicit rollback would.
  EXPECT_EQ(rec.rolledBack, 1);
  ASSERT_TRUE(conn->open());
  EXPECT_EQ(count("Items"), 0);
}

TEST_P(Engine, StatementCacheIsReusedAndBounded) {
  makeItems();
  conn->commit();
  // Earlier statements may already be cached, so the checks below count from here.
  size_t before = conn->cachedStatements();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(conn->query("SELECT Code FROM Items WHERE Item_id = ?", {i}).ok);
  // Twenty different values share one statement text and so one entry.
  EXPECT_EQ(conn->cachedStatements(), before + 1);
  // A pattern match is planned with its pattern every time, never kept as a generic plan
  // (which cannot tell "ab%" from "%ab%").
  if (isPg()) {
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(conn->query("SELECT Code FROM Items WHERE lower(Code) LIKE lower(?) ESCAPE '\\'", {"c%"}).ok);
    EXPECT_EQ(conn->cachedStatements(), before + 1);
    // A pattern written in the text is planned once like any other statement.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(conn->query("SELECT Code FROM Items WHERE Code LIKE 'c%' AND Item_id = ?", {i}).ok);
    EXPECT_EQ(conn->cachedStatements(), before + 2);
  }
  // Here the number is part of the text, giving 1200 distinct statements; the cache has to drop
  // entries to stay within 600.
  for (int i = 0; i < 1200; ++i) ASSERT_TRUE(conn->query("SELECT Code FROM Items WHERE Item_id = " + std::to_string(i)).ok);
  EXPECT_LE(conn->cachedStatements(), 600u);
  // A table that changes shape after its statement was cached is read again correctly.
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Code) VALUES (1, 'c')").ok);
  // Caches the six-column form. The identical text is run after the ALTER, where a statement kept
  // from before would no longer match the table.
  ASSERT_EQ(conn->query("SELECT * FROM Items").columns.size(), 6u);
  ASSERT_TRUE(conn->exec("ALTER TABLE Items ADD COLUMN Extra INTEGER").ok) << conn->lastError();
  ASSERT_TRUE(conn->commit());
  auto q = conn->query("SELECT * FROM Items");
  ASSERT_TRUE(q.ok) << q.error;
  EXPECT_EQ(q.columns.size(), 7u);
}

// The TEST_P bodies above run only through this instantiation.
KESTRUM_BOTH_ENGINES(Engine);

}  // namespace
