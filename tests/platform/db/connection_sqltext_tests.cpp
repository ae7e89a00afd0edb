/*
 * Holds the SQL text helpers to tables of literal statements, with no database involved. Each test
 * loops over its own rows, passes the text to one or more functions and compares the answers.
 * Splitting, placeholders and statement kinds share one rule: semicolons, question marks and
 * keywords inside quotes or comments are not code. The later tables ask which statements may
 * change the schema and which tables a write names, where an unclear text has an agreed answer of
 * its own.
 */
#include <gtest/gtest.h>

#include "platform/db/SqlText.h"

using Pieces = std::vector<std::string>;

// Pieces come back trimmed and without their semicolon, and blank ones are dropped: "A; ;B;" is
// cut in four places' worth of text, yet only A and B remain. A comment stays with the statement
// it follows, but a piece that is nothing but a comment is dropped too.
TEST(SplitStatements, Table) {
  struct Case { const char* script; Pieces want; };
  // A doubled quote keeps the literal open, so in 'it''s; here' only the semicolon after the
  // parenthesis splits. A quote that is never closed takes the rest of the script with it as one
  // last piece, and no text is lost.
  const Case cases[] = {
      {"A; ;B;", {"A", "B"}},
      {";A", {"A"}},
      {"  ", {}},
      {"INSERT INTO t VALUES ('a;b'); SELECT 1", {"INSERT INTO t VALUES ('a;b')", "SELECT 1"}},
      {"INSERT INTO t VALUES ('it''s; here');X", {"INSERT INTO t VALUES ('it''s; here')", "X"}},
      {"SELECT \"od;d\" FROM t;Y", {"SELECT \"od;d\" FROM t", "Y"}},
      {"A -- a comment; not a split\n;B", {"A -- a comment; not a split", "B"}},
      {"A /* x; y */ ; B", {"A /* x; y */", "B"}},
      {"-- only a comment;\n;B", {"B"}},
      {"A; 'unterminated; text", {"A", "'unterminated; text"}},
  };
  for (const auto& c : cases) EXPECT_EQ(db::splitStatements(c.script), c.want) << c.script;
}

TEST(NumberPlaceholders, OnlyOutsideLiteralsAndComments) {
  struct Case { const char* sql; const char* want; int n; };
  // Numbers follow the live question marks only: the row with 'it''s ?' holds four marks, of which
  // two become $1 and $2, since the newline ends the comment. A single minus or slash must not
  // pass for the start of a comment, or "?-?/?" would lose its later marks.
  const Case cases[] = {
      {"SELECT * FROM t WHERE a = ? AND b = ?", "SELECT * FROM t WHERE a = $1 AND b = $2", 2},
      {"SELECT '?' || ? FROM t", "SELECT '?' || $1 FROM t", 1},
      {"SELECT 'it''s ?', ? -- why?\n, ?", "SELECT 'it''s ?', $1 -- why?\n, $2", 2},
      {"SELECT \"a?\" /* ? */ FROM t WHERE x::text = ?", "SELECT \"a?\" /* ? */ FROM t WHERE x::text = $1", 1},
      {"SELECT 1", "SELECT 1", 0},
      {"SELECT a - ?, b / ? FROM t WHERE c = ?", "SELECT a - $1, b / $2 FROM t WHERE c = $3", 3},
      {"?-?/?", "$1-$2/$3", 3},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a count never written fails even the row that expects 0.
    int n = -1;
    EXPECT_EQ(db::numberPlaceholders(c.sql, &n), c.want);
    EXPECT_EQ(n, c.n) << c.sql;
    EXPECT_EQ(db::countPlaceholders(c.sql), c.n) << c.sql;
  }
}

TEST(StatementKinds, Table) {
  struct Case { const char* sql; bool writes; bool control; };
  const Case cases[] = {
      {"select 1", false, false},
      {"  /* c */ -- x\n SELECT 1", false, false},
      {"VALUES (1)", false, false},
      {"PRAGMA table_info(t)", false, false},
      {"PRAGMA user_version = 3", true, false},
      {"WITH a AS (SELECT 1) SELECT * FROM a", false, false},
      {"WITH a AS (SELECT 1) INSERT INTO t SELECT * FROM a", true, false},
      {"WITH a AS (SELECT 'insert') SELECT * FROM a", false, false},
      {"insert into t values (1)", true, false},
      {"UPDATE t SET a = 1", true, false},
      {"create table x (a int)", true, false},
      {"BEGIN", true, true},
      {"commit", true, true},
      {"Rollback to savepoint x", true, true},
      {"start transaction", true, true},
      {"savepoint s", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::isWritingStatement(c.sql), c.writes) << c.sql;
    EXPECT_EQ(db::isTransactionControl(c.sql), c.control) << c.sql;
  }
}

TEST(SchemaChangingStatements, Table) {
  struct Case { const char* sql; bool changes; };
  // The DO row must answer true although its ALTER stands only in a string inside the block, so
  // quoted text does not rule a change out here.
  const Case cases[] = {
      {"SELECT * FROM t", false},
      {"WITH a AS (SELECT 1) INSERT INTO t SELECT * FROM a", false},
      {"delete from t", false},
      {"PRAGMA table_info(t)", false},
      {"/* x */ alter table t add column c int", true},
      {"CREATE INDEX i ON t (a)", true},
      {"drop table t", true},
      {"DO $$ BEGIN EXECUTE 'ALTER TABLE t ADD c int'; END $$", true},
      {"TRUNCATE t", true},
  };
  for (const auto& c : cases) EXPECT_EQ(db::mayChangeSchema(c.sql), c.changes) << c.sql;
}

// Names come back in lower case and without quotes, so "Trans_B" and Trans_b compare equal. An
// empty answer does not prove a read: a schema-qualified target or a leading WITH gives it too,
// although both rows write.
TEST(WrittenTable, Table) {
  struct Case { const char* sql; const char* table; };
  const Case cases[] = {
      {"INSERT INTO Trans_b (a) VALUES (1)", "trans_b"},
      {"insert or replace into \"Trans_b\" (a) values (1)", "trans_b"},
      {"  -- note\n /* c */ UPDATE \"Trans_B\" SET Qty = 1", "trans_b"},
      {"UPDATE OR IGNORE Items_stock SET Qty_in = 1", "items_stock"},
      {"DELETE FROM Trans_b WHERE Row_id = 1", "trans_b"},
      {"REPLACE INTO Items_ledger VALUES (1)", "items_ledger"},
      {"INSERT INTO main.Trans_b VALUES (1)", ""},
      {"WITH a AS (SELECT 1) DELETE FROM Trans_b", ""},
      {"SELECT * FROM Trans_b", ""},
      {"CREATE TABLE t (a INT)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(db::writtenTable(c.sql), c.table) << c.sql;
}

// One entry comes back per write, in the order of the text and with repeats kept. An empty list
// also stands for writes whose table is not told: a quoted or qualified target, a MERGE, or a
// plain UPDATE, which writtenTable answers instead.
TEST(TablesWrittenByWith, Table) {
  using V = std::vector<std::string>;
  struct Case { const char* sql; V tables; };
  const Case cases[] = {
      {"WITH a AS (SELECT 1) DELETE FROM Trans_b", V{"trans_b"}},
      {"WITH m AS (UPDATE Cust_ledger SET x = 1 RETURNING 1), ins AS (INSERT INTO Cust_ledger (a) SELECT 1 "
       "WHERE NOT EXISTS (SELECT 1 FROM Cust_ledger)), acc AS (UPDATE Customers SET d = 1) SELECT 1",
       V{"cust_ledger", "cust_ledger", "customers"}},
      // A row lock and an upsert's update name no table of their own.
      {"WITH l AS (SELECT 1 FROM Items_stock FOR UPDATE), i AS (INSERT INTO Items_ledger (a) VALUES (1) "
       "ON CONFLICT (a) DO UPDATE SET a = 2) SELECT 1 FROM l FOR NO KEY UPDATE",
       V{"items_ledger"}},
      {"with x as (select 'UPDATE Items' as t) select * from x", V{}},
      {"WITH x AS (UPDATE \"Items\" SET a = 1) SELECT 1", V{}},
      {"WITH x AS (DELETE FROM main.Items) SELECT 1", V{}},
      {"WITH x AS (SELECT 1) MERGE INTO Items USING x ON true WHEN MATCHED THEN DELETE", V{}},
      {"UPDATE Items SET a = 1", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(db::tablesWrittenByWith(c.sql), c.tables) << c.sql;
}
