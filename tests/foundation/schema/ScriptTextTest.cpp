// Preparing the script text: comments removed, statements split where they end.
#include <gtest/gtest.h>

#include "foundation/schema/SchemaScript.h"

namespace {

// Only the comment itself goes. The spaces around it stay, which is why "a;  b;" has two, and so
// does the newline that ends a line comment.
TEST(ScriptText, StripsCommentsButNotQuotedText) {
  EXPECT_EQ(schema::StripSqlComments("a; /* x */ b; // c\nd;"), "a;  b; \nd;");
  EXPECT_EQ(schema::StripSqlComments("x -- note\ny"), "x \ny");
  // Inside literals nothing is a comment.
  EXPECT_EQ(schema::StripSqlComments("SELECT 'http://a -- b /* c */'"), "SELECT 'http://a -- b /* c */'");
  // Dollar quotes are PostgreSQL's string literals, used for function bodies.
  EXPECT_EQ(schema::StripSqlComments("SELECT $$ -- kept $$"), "SELECT $$ -- kept $$");
  // An unterminated block comment is left as it is.
  EXPECT_EQ(schema::StripSqlComments("a /* open"), "a /* open");
}

TEST(ScriptText, SplitsAtSemicolonsOutsideQuotes) {
  // The doubled ";;" yields no empty statement, and the semicolons inside $body$ do not cut the
  // function apart. The last statement has no semicolon of its own: the one in its trailing
  // comment goes with the comment, and the end of the text closes it.
  const auto s = schema::SplitSqlStatements(
      "CREATE TABLE t (a INTEGER);\n INSERT INTO t VALUES (';');;\n"
      "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END $body$ LANGUAGE plpgsql;\n"
      "SELECT 'it''s; fine' -- trailing; comment\n");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], "CREATE TABLE t (a INTEGER)");
  EXPECT_EQ(s[1], "INSERT INTO t VALUES (';')");
  EXPECT_EQ(s[2], "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END $body$ LANGUAGE plpgsql");
  EXPECT_EQ(s[3], "SELECT 'it''s; fine'");
}

TEST(ScriptText, EngineTypesAndParsedColumns) {
  // The two spellings of the table name also show that the lookup ignores case.
  const std::string lite = schema::CreateTableStatement(db::Kind::Sqlite, "items_units");
  const std::string pg = schema::CreateTableStatement(db::Kind::Postgres, "Items_units");
  EXPECT_NE(lite.find("Price REAL DEFAULT 0"), std::string::npos) << lite;
  EXPECT_NE(pg.find("Price NUMERIC(19,4) DEFAULT 0"), std::string::npos) << pg;
  EXPECT_EQ(pg.find("MONEY"), std::string::npos);

  const auto cols = schema::ParseCreateTableColumns(schema::CreateTableStatement(db::Kind::Postgres, "Trans_b"));
  ASSERT_FALSE(cols.empty());
  EXPECT_EQ(cols.front().name, "Store_id");
  EXPECT_EQ(cols.front().definition, "INTEGER NOT NULL");
  EXPECT_EQ(cols.back().name, "ISWebSite");
  EXPECT_EQ(cols.back().definition, "INTEGER NOT NULL DEFAULT 0");
  // A table-level CONSTRAINT clause stands in the same list as the columns and must not be taken
  // for one.
  for (const auto& c : cols) EXPECT_NE(c.name, "CONSTRAINT");

  // These counts follow the script and change with it; an unknown table gives empty text.
  EXPECT_EQ(schema::IndexStatements(db::Kind::Sqlite, "Banks").size(), 5u);
  EXPECT_EQ(schema::SeedStatements(db::Kind::Sqlite, "LTType").size(), 2u);
  EXPECT_TRUE(schema::CreateTableStatement(db::Kind::Sqlite, "NoSuchTable").empty());
}

}  // namespace
