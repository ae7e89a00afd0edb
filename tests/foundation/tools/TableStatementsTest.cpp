// The statements the tool writes, run on both engines against real tables.
#include <gtest/gtest.h>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/tools/ProgramDirFixture.h"
#include "foundation/tools/TableOperation.h"
#include "platform/db/ScratchDb.h"

namespace {

// The tests check results through conn, while run works through a connection of its own, so conn
// sees a script's effect only after that connection commits.
class TableStatements : public scratch::BothEngines {
 protected:
  // Runs a script of the tool and commits it.
  void run(const std::string& script) {
    // An ASSERT in a helper leaves only the helper: after a failure here the calling test is
    // marked failed but still goes on.
    ASSERT_FALSE(script.empty());
    Tx11AdoConnection ado(scratch().connect());
    ASSERT_TRUE(ado.Exec(script)) << ado.ErrorMessage << "\n" << script;
    ASSERT_TRUE(ado.Db()->commit());
  }
  // The name is compared with case, so on PostgreSQL callers pass the folded lower-case spelling.
  // A missing column gives a text that no real type equals.
  std::string typeOf(const std::string& table, const std::string& column) {
    for (const auto& c : conn->columns(table))
      if (c.name == column) return c.declaredType;
    return "<none>";
  }
  // Builds one wanted column. The type is a numeric code held as text, and length stays 0 for the
  // columns that give none.
  static TSchemaColumn col(const char* name, const char* type, int length = 0, bool unique = false) {
    TSchemaColumn c;
    c.COLUMN_NAME = name;
    c.DATA_TYPE = type;
    c.CHARACTER_MAXIMUM_LENGTH = length;
    c.ISUnique = unique;
    return c;
  }
};

TEST_P(TableStatements, CreatedTableHoldsEveryKindAndEnforcesUniqueColumns) {
  TTable_Operation t;
  t.TbSchema = {col("AutoNo", "140"),       col("Code", "200", 10, true), col("Qty", "3"),
                col("Price", "6"),          col("Active", "11"),          col("Born", "7"),
                col("Photo", "128"),        col("Ratio", "5")};
  // col has no parameter for the precision, so it is set on the last column, Ratio, which must
  // therefore stay last.
  t.TbSchema.back().NUMERIC_PRECISION = 9;
  run(t.GenerateSChemaSQLText("Cards", conn->dialect().kind()));

  // AutoNo is left out so that the database has to number the row. The raw price 12345 is 1.2345
  // with four decimals, so a column that rounds to cents would fail the comparison below.
  ASSERT_TRUE(conn->exec("INSERT INTO Cards (Code, Qty, Price, Active, Born, Photo, Ratio) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         {"A1", 3, db::Currency::fromRaw(12345), 1, 20260101, db::Blob{1, 2, 3}, 42}));
  auto r = conn->query("SELECT AutoNo, Price, Photo FROM Cards");
  ASSERT_TRUE(r) << r.error;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsInteger(), 1);  // numbered by the database
  EXPECT_EQ(r.rows[0][1].AsCurrency().raw(), 12345);
  EXPECT_EQ(r.rows[0][2].AsBlob(), (db::Blob{1, 2, 3}));
  EXPECT_FALSE(conn->exec("INSERT INTO Cards (Code) VALUES (?)", {"A1"}).ok);  // the unique index

  bool unique = false;
  // PostgreSQL folds the unquoted index name.
  EXPECT_EQ(t.CheckIf_FieldIs_Unique(*conn, "Cards", "Code", unique), isPg() ? "cards_code_ko" : "Cards_Code_Ko");
  EXPECT_TRUE(unique);
}

TEST_P(TableStatements, IndexesOfAColumnAreFound) {
  // Keyed_AB and the key of Pair span two columns each: the pair is unique, but A or X alone may
  // repeat, so neither counts as found.
  run("CREATE TABLE Keyed (Id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(10), Name VARCHAR(10), A INTEGER, B INTEGER);"
      "CREATE INDEX Keyed_Name ON Keyed (Name);"
      "CREATE UNIQUE INDEX Keyed_AB ON Keyed (A, B);"
      "CREATE UNIQUE INDEX Keyed_Code ON Keyed (Code);"
      "CREATE TABLE Pair (X INTEGER NOT NULL, Y INTEGER NOT NULL, PRIMARY KEY (X, Y))");
  struct Case {
    const char* table;
    const char* field;
    bool found;
    bool unique;
  };
  const Case cases[] = {
      {"Keyed", "Id", true, true},     // the primary key
      {"Keyed", "code", true, true},   // names compare without case
      {"Keyed", "Name", true, false},  // an index, not unique
      {"Keyed", "A", false, false},    // only part of a unique index: values may repeat
      {"Keyed", "Nothing", false, false},
      {"Pair", "X", false, false},
      {"NoTable", "X", false, false},
  };
  for (const Case& k : cases) {
    TTable_Operation t;
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails. For
    // NoTable.X it starts true and must come back false.
    bool unique = !k.unique;
    const std::string name = t.CheckIf_FieldIs_Unique(*conn, k.table, k.field, unique);
    EXPECT_EQ(!name.empty(), k.found) << k.table << "." << k.field << " -> " << name;
    EXPECT_EQ(unique, k.unique) << k.table << "." << k.field;
  }
}

TEST_P(TableStatements, UpdateAddsMissingColumnsRetypesAndIndexesOnce) {
  run("CREATE TABLE Cards (Code VARCHAR(5), Qty VARCHAR(10), Ref INTEGER);"
      "CREATE UNIQUE INDEX Cards_Ref_Ko ON Cards (Ref);"
      "INSERT INTO Cards (Code, Qty, Ref) VALUES ('A', '12', 1)");
  TTable_Operation t;
  t.TbSchema = {col("CODE", "200", 40, true),  // exists (other case), becomes unique
                col("Qty", "3"),                // exists, text to integer
                col("Ref", "3", 0, true),       // already has its unique index
                col("Note", "200", 30),         // new
                col("Price", "6")};             // new
  const std::string sql = t.GenerateSChemaUpdateSQLText(*conn, "Cards");
  ASSERT_FALSE(sql.empty()) << t.ErrorMsg;
  // CODE has to be matched to the existing Code; adding it would fail as a duplicate column, since
  // both engines compare unquoted names without case.
  EXPECT_EQ(sql.find("Add COLUMN CODE"), std::string::npos) << sql;
  EXPECT_EQ(sql.find("Cards_Ref_Ko"), std::string::npos) << sql;
  run(sql);

  EXPECT_TRUE(ColumnExists(*conn, "Cards", "Note"));
  EXPECT_TRUE(ColumnExists(*conn, "Cards", "price"));
  // Only PostgreSQL is asked for the declared types; on SQLite the retype shows only through the
  // value read next.
  if (isPg()) {
    EXPECT_EQ(typeOf("cards", "qty"), "integer");
    EXPECT_EQ(typeOf("cards", "code"), "character varying(40)");
  }
  // PostgreSQL has no operator for varchar plus integer, so there the sum also proves the retype:
  // the text '12' became 12, and 12 + 1 is 13.
  auto r = conn->query("SELECT Qty + 1 FROM Cards");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.scalar().AsInteger(), 13);  // the old row kept its value
  EXPECT_FALSE(conn->exec("INSERT INTO Cards (Code) VALUES ('A')").ok);  // Code is unique now

  // Asked again: nothing is added twice, no index made twice.
  const std::string again = t.GenerateSChemaUpdateSQLText(*conn, "Cards");
  EXPECT_EQ(again.find("Add"), std::string::npos) << again;
  EXPECT_EQ(again.find("Index"), std::string::npos) << again;
  // run fails on an empty script, so on PostgreSQL the second text must still hold statements, and
  // these must succeed on a table that is already up to date.
  if (isPg()) run(again);
  else EXPECT_EQ(again, "");  // SQLite has nothing left to change
}

TEST_P(TableStatements, UpdateRefusesWhatItCannotDo) {
  run("CREATE TABLE Cards (Code VARCHAR(5))");
  struct Case {
    const char* table;
    TSchemaColumn column;
    bool sqliteOnly;
  };
  const Case cases[] = {
      {"Cards", col("Bad name", "200", 5), false},
      {"Cards x", col("Code", "200", 5), false},
      {"Cards", col("Odd", "13"), false},     // IUnknown
      {"Cards", col("Num", "140"), true},     // SQLite cannot add a numbered key column
  };
  // A fresh object for each case keeps an earlier ErrorMsg from passing for this one. A refusal is
  // an empty text together with a message.
  for (const Case& k : cases) {
    if (k.sqliteOnly && isPg()) continue;
    TTable_Operation t;
    t.TbSchema = {k.column};
    EXPECT_EQ(t.GenerateSChemaUpdateSQLText(*conn, k.table), "") << k.column.COLUMN_NAME;
    EXPECT_FALSE(t.ErrorMsg.empty());
  }
}

TEST_P(TableStatements, DropAndRenameColumns) {
  run("CREATE TABLE Cards (Code VARCHAR(5), Old1 INTEGER, Old2 INTEGER, Gone INTEGER, Keep INTEGER);"
      "INSERT INTO Cards VALUES ('A', 1, 2, 3, 4)");
  TTable_Operation t;
  // Both lists are split at the bars, with blanks trimmed, empty entries skipped and case ignored:
  // " gone " drops Gone. A rename entry is old name, dot, new name, so " Old2 . New2 " turns Old2
  // into New2.
  const std::string sql = t.GenerateDeleteRenameSQLText(*conn, "Cards", " gone | Missing ||", "Old1.New1| Old2 . New2 |");
  ASSERT_FALSE(sql.empty()) << t.ErrorMsg;
  EXPECT_EQ(sql.find("Missing"), std::string::npos) << sql;  // only columns the table has are dropped
  run(sql);
  EXPECT_FALSE(ColumnExists(*conn, "Cards", "Gone"));
  // Selecting by the new names proves the renames, and the values 1 and 2 show that each column
  // kept its own data.
  auto r = conn->query("SELECT New1, New2, Keep FROM Cards");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(r.rows[0][1].AsInteger(), 2);

  // Each pair is a drop list and a rename list. Code exists in the table, so the rename cases are
  // refused for their new name alone.
  const std::pair<const char*, const char*> refused[] = {
      {"Code;DROP TABLE Cards", ""},
      {"", "Code"},             // no new name
      {"", "Code.New x"},
      {"", "Code.--"},
  };
  for (const auto& [del, ren] : refused) {
    TTable_Operation u;
    EXPECT_EQ(u.GenerateDeleteRenameSQLText(*conn, "Cards", del, ren), "") << del << ren;
    EXPECT_FALSE(u.ErrorMsg.empty());
  }
}

KESTRUM_BOTH_ENGINES(TableStatements);

// Needs no database, so it is a plain TEST outside the fixture. A digit may follow but not lead,
// and letters beyond ASCII are refused.
TEST(IsPlainIdentifier, Names) {
  const std::pair<const char*, bool> cases[] = {
      {"Cards", true}, {"_x1", true}, {"Item_name_1", true}, {"", false}, {"1abc", false},
      {"a b", false},  {"a;b", false}, {"a\"b", false},      {"اسم", false}, {"a-b", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(IsPlainIdentifier(name), ok) << name;
}

}  // namespace
