// The users of a migrated database: their own rights and passwords, ids renumbered only
// when they collide, and never a user with a fixed password.
#include <gtest/gtest.h>

#include <sodium.h>

#include <fstream>
#include <map>

#include "foundation/migration/Migration.h"
#include "foundation/migration/MigrationFixtures.h"
#include "foundation/schema/SchemaFixtures.h"
#include "platform/db/Open.h"

namespace {

using namespace migrationtest;
using schematest::TempDir;

// The row's User_id is kept as the map key, not here. The defaults matter because operator[] on an
// id that never arrived makes an empty row, so a missing user fails the name check instead of
// crashing.
struct UserRow {
  long long parent = 0;
  std::string name;
  std::string pass;  // as stored
  long long features = 0;
};

// Each test builds its own source file, migrates it and checks the resulting secUsers rows by id.
// The temporary folder and the log lines belong to one test, so ids and counts cannot leak between
// them.
class MigratedUsers : public ::testing::Test {
 protected:
  // Runs the SQLite-to-SQLite migration into "Target" beside the source, then opens the result
  // afresh to read it. A failed migration is recorded but does not stop the function, since it
  // must return a value. Two rows with one User_id would fold into a single map entry, so the size
  // checks in the tests also catch duplicate ids.
  std::map<long long, UserRow> MigrateAndReadUsers(const std::string& source) {
    schema::TMMConnectionSettings s(dir.path());
    s.InitConn();
    s.EngineType = schema::etSQLite;
    s.DataPath = dir.path();
    s.DatabaseName = "Target";
    // The log is kept because one test counts the lines that report a renumbered user.
    const auto r = migration::MigrateAccessToNewAccess(source, s, [this](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(r.outcome.ok) << r.outcome.english;
    std::map<long long, UserRow> users;
    auto c = db::OpenSqlite(s.DatabaseFile());
    for (const auto& row : c->query("SELECT User_id, Parent_id, User_name, User_pass, Features FROM secUsers").rows)
      users[row[0].AsInteger()] = {row[1].AsInteger(), row[2].AsString(), row[3].AsString(), row[4].AsInteger()};
    return users;
  }
  // The prefix test turns down a password stored as plain text before libsodium parses it.
  // sodium_init gives 1 when the library is already initialised, so anything from 0 up is success,
  // and the verify call gives 0 on a match.
  static bool Verifies(const std::string& stored, const std::string& plain) {
    return sodium_init() >= 0 && stored.rfind("$argon2id$", 0) == 0 &&
           crypto_pwhash_str_verify(stored.c_str(), plain.data(), plain.size()) == 0;
  }
  TempDir dir;
  std::vector<std::string> lines;
};

TEST_F(MigratedUsers, OldUsersKeepTheirRightsAndPasswordsAndOnlyCollidingIdsMove) {
  const std::string file = NewKestrumFile(dir.path(), "Old");
  // This table is added beside the secUsers rows the new file already has. Five users are
  // expected, the four here plus one group, so the old table is taken instead of those rows.
  SqliteExec(file,
             "CREATE TABLE sec_Users (User_id INTEGER, User_name TEXT, User_pass TEXT, Features INTEGER);"
             "INSERT INTO sec_Users VALUES (-1, 'boss', 'boss pw', 0);"
             "INSERT INTO sec_Users VALUES (1, 'ali', 'ali pw', 5);"
             "INSERT INTO sec_Users VALUES (2, 'sara', '', 9);"
             "INSERT INTO sec_Users VALUES (2, 'twin', 'twin pw', 3);");
  // Not const, because operator[] on a map may insert.
  auto users = MigrateAndReadUsers(file);
  // The group takes the first id after the old ones; ali and sara keep theirs.
  ASSERT_EQ(users.size(), 5u) << ::testing::PrintToString(lines);
  // The highest usable old id is 2, so the group gets 3. The user with -1 then gets 4, and the
  // second user with id 2 gets 5.
  EXPECT_EQ(users[3].name, "Administrator");
  EXPECT_EQ(users[3].parent, 0);
  EXPECT_EQ(users[1].name, "ali");
  EXPECT_EQ(users[1].features, 5);
  // The parent has to be the group's new id, not a fixed 1, which here belongs to ali.
  EXPECT_EQ(users[1].parent, 3);
  EXPECT_TRUE(Verifies(users[1].pass, "ali pw"));
  EXPECT_EQ(users[2].name, "sara");
  EXPECT_EQ(users[2].features, 9);
  EXPECT_EQ(users[2].pass, "");  // no password: the first login sets one
  // The old administrator and the second user 2 get free ids, and the log says so.
  EXPECT_EQ(users[4].name, "boss");
  // The source row says 0; the user with id -1 is given 4095 whatever its own Features say.
  EXPECT_EQ(users[4].features, 4095);
  EXPECT_TRUE(Verifies(users[4].pass, "boss pw"));
  EXPECT_EQ(users[5].name, "twin");
  EXPECT_EQ(users[5].features, 3);
  int renumbered = 0;
  // Adds one for each line that has the word, however often it occurs there; boss and twin make
  // the two.
  for (const auto& l : lines) renumbered += l.find("renumbered") != std::string::npos;
  EXPECT_EQ(renumbered, 2);
  // The comparison minds case, so a user called "Admin" would pass; only the lower-case name is
  // ruled out.
  for (const auto& [id, u] : users) EXPECT_NE(u.name, "admin") << "no fixed-password user is made";
}

TEST_F(MigratedUsers, WithoutRightsOrAnAdministratorNobodyGetsEveryRightButANewFirstUserWithoutPassword) {
  // The old table has no Features column and no row with id -1. Ali keeps id 1 with no rights, the
  // group takes 2, and a user is made as 3 so that somebody can administer.
  const std::string file = NewKestrumFile(dir.path(), "Old");
  SqliteExec(file,
             "CREATE TABLE sec_Users (User_id INTEGER, User_name TEXT, User_pass TEXT);"
             "INSERT INTO sec_Users VALUES (1, 'ali', 'ali pw');");
  auto users = MigrateAndReadUsers(file);
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[1].features, 0);
  EXPECT_EQ(users[2].name, "Administrator");
  EXPECT_EQ(users[3].name, "Admin");
  EXPECT_EQ(users[3].parent, 2);
  EXPECT_EQ(users[3].features, 4095);
  EXPECT_EQ(users[3].pass, "");
}

TEST_F(MigratedUsers, CurrentUsersAreCarriedAsTheyAre) {
  const std::string file = NewKestrumFile(dir.path(), "Current");
  // The stored text is no valid hash on purpose: finding it unchanged shows that a current
  // password is copied and not hashed a second time.
  SqliteExec(file,
             "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) "
             "VALUES (7, 1, 'clerk', '$argon2id$stored', 17)");
  auto users = MigrateAndReadUsers(file);
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[7].name, "clerk");
  EXPECT_EQ(users[7].features, 17);
  EXPECT_EQ(users[7].pass, "$argon2id$stored");
  // User 2 comes from NewKestrumFile, which set this password, so its hash still has to verify
  // after the move.
  EXPECT_TRUE(Verifies(users[2].pass, "old admin pw"));
}

TEST_F(MigratedUsers, ASourceWithoutUsersGetsTheFirstGroupAndAUserWithoutPassword) {
  const std::string file = NewKestrumFile(dir.path(), "Empty");
  // The table stays and only its rows go, so numbering starts afresh: group 1, then user 2 beneath
  // it.
  SqliteExec(file, "DELETE FROM secUsers");
  auto users = MigrateAndReadUsers(file);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1].parent, 0);
  EXPECT_EQ(users[2].parent, 1);
  EXPECT_EQ(users[2].features, 4095);
  EXPECT_EQ(users[2].pass, "");
}

// Asks the same file twice: first with secUsers alone, where the named user's hash comes back,
// then with an old sec_Users table added, where the plain old password does.
TEST(SourceAdminPassword, ComesFromTheOldTableOrTheNamedUsersStoredForm) {
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Src");
  // A fixed day keeps the expiry cases independent of the clock.
  constexpr int kToday = 20260110;
  auto stored = migration::GetAppAdminPasswordForAccessDB(file, "Admin", kToday);
  EXPECT_TRUE(stored.found);
  // Here stored means that value is the hash itself and not a password to compare directly.
  EXPECT_TRUE(stored.stored);
  EXPECT_TRUE(stored.administrator);
  EXPECT_EQ(stored.value.rfind("$argon2id$", 0), 0u);
  EXPECT_FALSE(migration::GetAppAdminPasswordForAccessDB(file, "", kToday).found);
  EXPECT_FALSE(migration::GetAppAdminPasswordForAccessDB(file, "Nobody", kToday).found);
  EXPECT_FALSE(migration::GetAppAdminPasswordForAccessDB(file, "admin", kToday).found);  // names match exactly

  // Only a user of a group who may edit permissions, and has not expired, administers.
  SqliteExec(file,
             "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (7, 1, 'clerk', 'x', 47);"
             "INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (8, 0, 'Staff', 4095);"
             "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features, Expires, Expire_date) "
             "VALUES (9, 1, 'gone', 'x', 4095, 1, 20260109);"
             "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features, Expires, Expire_date) "
             "VALUES (10, 1, 'until', 'x', 16, 1, 20260110);");
  // Clerk's 47 is 32+8+4+2+1 and lacks the 16 that is all "until" has. Staff has every bit but
  // parent 0, so it is a group. "gone" expired the day before kToday, while "until" expires on
  // kToday and still counts.
  const std::pair<const char*, bool> administers[] = {
      {"clerk", false}, {"Staff", false}, {"gone", false}, {"until", true}};
  for (const auto& [name, expected] : administers) {
    const auto p = migration::GetAppAdminPasswordForAccessDB(file, name, kToday);
    // Being found and being an administrator are separate answers: all four are found, though only
    // one administers.
    EXPECT_TRUE(p.found) << name;
    EXPECT_EQ(p.administrator, expected) << name;
  }

  SqliteExec(file, "CREATE TABLE sec_Users (User_id INTEGER, User_name TEXT, User_pass TEXT);"
                   "INSERT INTO sec_Users VALUES (-1, 'boss', ' 123 ')");
  // The only old row is called boss, yet asking for "Admin" finds it, so the row is not matched by
  // the name asked for.
  const auto old = migration::GetAppAdminPasswordForAccessDB(file, "Admin", kToday);
  EXPECT_TRUE(old.found);
  EXPECT_FALSE(old.stored);
  EXPECT_TRUE(old.administrator);
  // The spaces are part of the password and must not be trimmed.
  EXPECT_EQ(old.value, " 123 ");
  EXPECT_FALSE(migration::GetAppAdminPasswordForAccessDB(dir.path() + "missing.db", "Admin", kToday).readable);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next call reads it.
  std::ofstream(dir.path() + "text.db") << "not a database at all, only words";
  EXPECT_FALSE(migration::GetAppAdminPasswordForAccessDB(dir.path() + "text.db", "Admin", kToday).readable);
}

}  // namespace
