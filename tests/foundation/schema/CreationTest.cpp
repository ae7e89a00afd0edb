// Making a new database: the script, the first group, user and settings, and nothing
// left behind when it fails.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "foundation/library/LetterCode.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "platform/db/Open.h"

namespace {

using namespace schematest;
namespace fs = std::filesystem;

// Shared by the tests of both engines. It returns void because the ASSERT macros need that, and a
// failed ASSERT leaves this helper but not the test that called it. appPath must end in a slash,
// as "BackUp/" is appended to it directly.
void ExpectFirstUsersAndSettings(db::Connection& conn, const std::string& appPath) {
  const auto users = conn.query("SELECT User_id, Parent_id, User_name, User_pass, Features FROM secUsers ORDER BY User_id");
  ASSERT_TRUE(users.ok) << users.error;
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(users.rows[0][1].AsInteger(), 0);
  EXPECT_EQ(users.rows[0][2].AsString(), "Administrators المديرين");
  EXPECT_EQ(users.rows[0][4].AsInteger(), 4095);
  EXPECT_EQ(users.rows[1][0].AsInteger(), 2);
  // The user's parent is the User_id of the first row, so Admin belongs to the Administrators
  // group.
  EXPECT_EQ(users.rows[1][1].AsInteger(), 1);
  EXPECT_EQ(users.rows[1][2].AsString(), "Admin");
  // The password is kept as a salted argon2id hash, never in a reversible form.
  const std::string stored = users.rows[1][3].AsString();
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a test of the prefix.
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
  // Each hash has its own salt, so the stored text can't be compared with an expected one. The
  // verify call reads salt and cost from the stored text and returns 0 on a match; 6 is the length
  // of the password.
  EXPECT_EQ(crypto_pwhash_str_verify(stored.c_str(), "s3cret", 6), 0);
  // The same password with one letter in another case must fail.
  EXPECT_NE(crypto_pwhash_str_verify(stored.c_str(), "s3creT", 6), 0);
  EXPECT_EQ(users.rows[1][4].AsInteger(), 4095);

  const auto settings = conn.query("SELECT Setting_id, Setting_name, Setting_value FROM Settings ORDER BY Setting_id");
  // The ids run from 1 to 7 without 2, so six rows are expected.
  ASSERT_EQ(settings.size(), 6u);
  const std::vector<std::vector<std::string>> expected = {{"1", "Version", "3.0.23"},
                                                          {"3", "DoBackup", "False"},
                                                          {"4", "BackupPath", appPath + "BackUp/"},
                                                          {"5", "BackupLastDate", "0"},
                                                          {"6", "BackupCount", "1"},
                                                          {"7", "DataVersion", "5"}};
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(settings.rows[i][j].AsString(), expected[i][j]) << i << "," << j;

  // A new database is current: its first session finds nothing to upgrade.
  const auto up = schema::RunSchemaUpgrade(conn);
  EXPECT_TRUE(up.outcome.ok) << up.outcome.english;
  EXPECT_FALSE(up.changed);
}

// ConnectionString is filled in by the creation itself: DataPath, then the database name, then
// ".db".
TEST(DatabaseCreation, NewSqliteDatabaseWithFirstUsersAndSettings) {
  TempDir dir;
  schema::TMMConnectionSettings s(dir.path());
  s.DatabaseName = "Shop1";
  s.DataPath = dir.path() + "Data/";
  s.AdminUserPass = "s3cret";
  const auto r = schema::CreateNewSqliteDatabase(s);
  ASSERT_TRUE(r.ok) << r.english;
  EXPECT_EQ(s.ConnectionString, dir.path() + "Data/Shop1.db");
  // Checked before the file is opened, because opening a missing SQLite file can create it and
  // hide the failure.
  ASSERT_TRUE(fs::exists(s.ConnectionString));
  auto conn = db::OpenSqlite(s.ConnectionString);
  ExpectFirstUsersAndSettings(*conn, dir.path());
}

TEST(DatabaseCreation, RefusesBadNamesAndExistingFiles) {
  TempDir dir;
  // An empty name, a space, a semicolon, a path, a quote and non-ASCII letters are each refused.
  for (const char* bad : {"", "a b", "x;drop", "../etc", "name'", "ايتم"}) {
    schema::TMMConnectionSettings s(dir.path());
    s.DatabaseName = bad;
    s.DataPath = dir.path();
    EXPECT_FALSE(schema::CreateNewSqliteDatabase(s).ok) << bad;
  }
  EXPECT_TRUE(schema::IsValidDatabaseName("Shop_2-b"));

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // creation looks at the file.
  std::ofstream(dir.path() + "Taken.db") << "keep me";
  schema::TMMConnectionSettings s(dir.path());
  s.DatabaseName = "Taken";
  s.DataPath = dir.path();
  const auto r = schema::CreateNewSqliteDatabase(s);
  EXPECT_FALSE(r.ok);
  // A refusal alone is not enough: the file must still hold its old text, not an empty database.
  std::ifstream in(dir.path() + "Taken.db");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
}

TEST(DatabaseCreation, AFailingScriptLeavesNothingBehind) {
  TempDir dir;
  auto conn = db::OpenSqlite(dir.path() + "half.db");
  // A table of the script already there makes its CREATE fail part-way.
  ASSERT_TRUE(conn->exec("CREATE TABLE Items (x INTEGER)").ok);
  // Committed, so that undoing the script's work can't take this table away too.
  ASSERT_TRUE(conn->commit());
  const auto r = schema::RunSchemaScript(*conn);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.english.find("Error While Creating Database."), std::string::npos);
  EXPECT_NE(r.english.find("CREATE TABLE Items"), std::string::npos) << r.english;
  // The tables made before the failing statement are gone again.
  EXPECT_EQ(conn->tables(), std::vector<std::string>{"Items"});
}

TEST(DatabaseCreation, NewPostgresDatabaseAndAnExistingOneIsNeverTouched) {
  if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  TempDir dir;
  auto s = PgServerSettings(dir.path());
  // A fresh name keeps this run apart from databases of other runs on the same server.
  s.DatabaseName = UniqueName("new");
  s.AdminUserPass = "s3cret";
  const auto r = schema::CreateNewPostgresDatabase(s, true);
  ASSERT_TRUE(r.ok) << r.english;
  {
    // The block closes the connection at its end; PostgreSQL won't drop a database while a session
    // is connected to it.
    auto conn = db::OpenPostgres(s.ConnectionString);
    ASSERT_TRUE(conn->isOpen()) << conn->lastError();
    ExpectFirstUsersAndSettings(*conn, dir.path());
    // This row is the marker: if the second creation replaced the database, the count below would
    // be 0.
    ASSERT_TRUE(conn->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'a', 'b')").ok);
    ASSERT_TRUE(conn->commit());
  }
  // Creating it again is refused and the database keeps its rows.
  auto again = s;
  // Works on a copy, since creation writes to its settings and s is still needed to reopen and
  // drop the database.
  EXPECT_FALSE(schema::CreateNewPostgresDatabase(again, true).ok);
  {
    auto conn = db::OpenPostgres(s.ConnectionString);
    ASSERT_TRUE(conn->isOpen()) << conn->lastError();
    EXPECT_EQ(conn->query("SELECT COUNT(*) FROM LUnit").scalar().AsInteger(), 1);
  }
  EXPECT_TRUE(schema::DropPostgresDatabase(s, s.DatabaseName).ok);
  // A failed open still returns a connection object, which reports itself as not open.
  EXPECT_FALSE(db::OpenPostgres(s.ConnectionString)->isOpen());
}

}  // namespace
