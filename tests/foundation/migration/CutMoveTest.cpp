// A move cut off part way (the program killed, the server stopped) and done again under the
// same name; moves that read their tables a window at a time; what a move may drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/migration/Migration.h"
#include "foundation/migration/MigrationFixtures.h"
#include "foundation/migration/MigrationTarget.h"
#include "foundation/migration/MoveMark.h"
#include "foundation/migration/RandomRows.h"
#include "foundation/migration/SourceSnapshot.h"
#include "foundation/migration/SourceWindows.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaVersion.h"
#include "foundation/schema/SessionConnection.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Open.h"

namespace {

namespace fs = std::filesystem;
using namespace migrationtest;
using schematest::PgDsn;
using schematest::TempDir;
using schematest::UniqueName;

// The private copies of sources anywhere below a folder.
std::vector<std::string> CopiesBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find("$$QVN$$") != std::string::npos) found.push_back(it->path().string());
  return found;
}

// A Kestrum file with seeded random rows in every table, carrying this program's version.
std::string FilledSource(const std::string& dir, uint64_t seed, int rows) {
  const std::string file = NewKestrumFile(dir, "Source" + std::to_string(seed));
  auto c = db::OpenSqlite(file);
  FillRandomly(*c, seed, rows);
  if (!schema::SaveSettingText(*c, schema::kVersionSettingId, "Version", schema::kSchemaVersion) || !c->commit())
    throw std::runtime_error("the source could not be filled");
  return file;
}

class CutMove : public MigrationTarget {
 protected:
  CutMove() : MigrationTarget("cut") {}
  void TearDown() override {
    SetCopyWindow(0);
    migration::WatchCopyReads({});
    MigrationTarget::TearDown();
  }
  static void SetCopyWindow(size_t rows) { migration::SetCopyWindowRows(rows); }

  // Every table of the new database equals the source's, value for value.
  void ExpectEqualToSource(const std::string& file) {
    auto source = db::OpenSqlite(file);
    auto target = OpenTarget();
    ASSERT_TRUE(target->isOpen()) << target->lastError();
    for (const auto& table : source->tables()) {
      SCOPED_TRACE(table);
      const auto differences = RowDifferences(*source, *target, table);
      for (size_t i = 0; i < differences.size() && i < 10; ++i) ADD_FAILURE() << differences[i];
    }
  }
  migration::NewDatabaseName StateOfName() {
    std::string error;
    return migration::StateOfNewDatabaseName(*settings, settings->DatabaseName, error);
  }
};

// The program killed while the move writes a table in the middle leaves what a stopped
// server leaves: the new database uncommitted (on PostgreSQL, its empty schema bearing the
// move's mark; an SQLite file never gets its name) and the private copy of the source. The
// move done again under the same name takes the place of the first, arrives equal to the
// source table by table, and removes the copy the first one left.
TEST_P(CutMove, AMoveKilledPartWayIsDoneAgainUnderTheSameNameAndItsCopyGoes) {
  const std::string file = FilledSource(dir.path(), 4242, 12);
  constexpr int kCutAt = 19;
  EXPECT_EXIT(
      {
        Migrate(file, [](const std::string&, int tableNo, int, int64_t) {
          if (tableNo == kCutAt) std::raise(SIGKILL);
        });
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");

  const auto left = CopiesBelow(dir.path());
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& f) { return f.ends_with(".db"); }))
      << "the copy stays";
  if (GetParam() == Target::Postgres) {
    EXPECT_EQ(StateOfName(), migration::NewDatabaseName::UnfinishedMove);
  } else {
    EXPECT_FALSE(fs::exists(settings->DatabaseFile()));
  }

  lines.clear();
  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
  EXPECT_EQ(r.stats.rowsSkipped, 0) << Log();
  ExpectEqualToSource(file);
  EXPECT_EQ(CopiesBelow(dir.path()), std::vector<std::string>{});
  EXPECT_NE(Log().find("that a move cut off before it ended left"), std::string::npos) << Log();
  if (GetParam() == Target::Postgres) {
    EXPECT_NE(Log().find("Dropping the database " + settings->DatabaseName), std::string::npos) << Log();
    // Whole now, and unmarked: another move under the name is refused.
    EXPECT_EQ(StateOfName(), migration::NewDatabaseName::Taken);
  } else {
    EXPECT_FALSE(fs::exists(dir.path() + "new/Temp/moving/" + settings->DatabaseName + ".db"));
  }
}

// A table is read a window of rows at a time, however long it is: with a window of five
// rows, every table, Items with forty rows among them, arrives equal to the source and no
// read holds more than five rows. A PostgreSQL database read the same way (by its keys, or
// by the rows' places for a table without a key) gives its rows back equal too.
TEST_P(CutMove, TablesLongerThanAWindowArriveWholeAndNoReadHoldsMoreThanAWindow) {
  const std::string file = FilledSource(dir.path(), 77, 12);
  AddItems(file, 40);
  constexpr size_t kWindow = 5;
  SetCopyWindow(kWindow);
  std::map<std::string, std::vector<size_t>> reads;
  migration::WatchCopyReads([&](const std::string& table, size_t rows) { reads[db::AsciiLower(table)].push_back(rows); });

  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
  ExpectEqualToSource(file);
  for (const auto& [table, sizes] : reads)
    for (size_t n : sizes) EXPECT_LE(n, kWindow) << table;
  const auto items = db::OpenSqlite(file)->query("SELECT COUNT(*) FROM Items").scalar().AsInteger();
  ASSERT_GT(items, 40);
  EXPECT_GE(reads["items"].size(), static_cast<size_t>(items) / kWindow) << "Items read window by window";

  if (GetParam() != Target::Postgres) return;
  reads.clear();
  auto moved = OpenTarget();
  schema::TMMConnectionSettings back(dir.path());
  back.InitConn();
  back.EngineType = schema::etSQLite;
  back.DataPath = dir.path() + "back/";
  back.DatabaseName = "Back";
  const auto r2 = migration::MigrateIntoNewSqlite(*moved, back, {});
  ASSERT_TRUE(r2.outcome.ok) << r2.outcome.english;
  auto source = db::OpenSqlite(file);
  auto again = db::OpenSqlite(back.DatabaseFile());
  for (const auto& table : source->tables()) {
    SCOPED_TRACE(table);
    const auto differences = RowDifferences(*source, *again, table);
    for (size_t i = 0; i < differences.size() && i < 10; ++i) ADD_FAILURE() << differences[i];
  }
  for (const auto& [table, sizes] : reads)
    for (size_t n : sizes) EXPECT_LE(n, kWindow) << table;
  EXPECT_GT(reads["rec_lack_item_a"].size(), 0u) << "a table without a key";
}

INSTANTIATE_TEST_SUITE_P(Targets, CutMove, ::testing::Values(Target::Postgres, Target::Sqlite), TargetName);

// A move never drops a database that holds data: a finished move's, one a person marked as
// being moved into after it was finished, and another program's. Each is refused in both
// languages and keeps its rows.
TEST(MoveIntoATakenName, IsRefusedAndTheDatabaseKeepsItsData) {
  if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Source");
  SqliteExec(file, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (901, 'علبة', 'Box')");
  auto server = schematest::PgServerSettings(dir.path());
  auto onServer = [&](const std::string& database) {
    return db::OpenPostgres(schema::GetSQLConnectionStr(server.ServerName, server.SQLUsr, "", database, true));
  };
  struct Case {
    const char* what;
    bool kestrum;  // made by a finished move; else another program's database
    bool marked;
  };
  const Case cases[] = {
      {"a finished move", true, false},
      {"a finished move marked by hand", true, true},
      {"another program's database", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = server;
    s.DatabaseName = UniqueName("taken");
    if (c.kestrum) {
      ASSERT_TRUE(migration::MigrateAccessToSQL(file, s, {}).outcome.ok);
    } else {
      ASSERT_TRUE(schema::CreateNewPostgresDatabase(s, false).ok);
      auto other = onServer(s.DatabaseName);
      ASSERT_TRUE(other->exec("DROP TABLE LUnit").ok);
      ASSERT_TRUE(other->exec("CREATE TABLE LUnit (Item_id INTEGER, Name_e TEXT)").ok);
      ASSERT_TRUE(other->exec("INSERT INTO LUnit VALUES (901, 'Box')").ok);
      ASSERT_TRUE(other->commit());
    }
    if (c.marked) {
      auto admin = onServer("postgres");
      ASSERT_TRUE(admin->exec("COMMENT ON DATABASE \"" + s.DatabaseName + "\" IS '" + migration::kBeingMovedInto + "'").ok);
      ASSERT_TRUE(admin->commit());
    }
    std::string error;
    EXPECT_EQ(migration::StateOfNewDatabaseName(s, s.DatabaseName, error), migration::NewDatabaseName::Taken);
    const auto again = migration::MigrateAccessToSQL(file, s, {});
    EXPECT_FALSE(again.outcome.ok);
    EXPECT_NE(again.outcome.english.find("A database of this name already exists on the server and holds data."),
              std::string::npos)
        << again.outcome.english;
    EXPECT_NE(again.outcome.arabic.find("توجد قاعدة بيانات بهذا الاسم على الخادم وفيها بيانات."), std::string::npos)
        << again.outcome.arabic;
    EXPECT_EQ(onServer(s.DatabaseName)->query("SELECT Name_e FROM LUnit WHERE Item_id = 901").scalar().AsString(),
              "Box");
    schema::DropPostgresDatabase(server, s.DatabaseName);
  }
}

// A copy a move still reads is kept; the copies nobody holds go, those an older version left
// in the files folder itself included.
TEST(SourceCopies, OnlyTheCopiesNobodyHoldsAreRemoved) {
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Source");
  migration::SourceSnapshot held(dir.path());
  ASSERT_TRUE(held.Take(file).ok);
  const std::string old = dir.path() + "$$QVN$$Temp$$QVN$$1f_2_0.db";
  fs::copy_file(file, old);
  std::ofstream(old + "-wal") << "x";
  std::string cut;
  {
    migration::SourceSnapshot killed(dir.path());
    ASSERT_TRUE(killed.Take(file).ok);
    cut = killed.file();
    // What a kill leaves: the copy and its lock file, the lock no longer held.
    fs::copy_file(cut, cut + ".kept");
    fs::copy_file(cut + ".lock", cut + ".lock.kept");
  }
  fs::rename(cut + ".kept", cut);
  fs::rename(cut + ".lock.kept", cut + ".lock");

  std::vector<std::string> logged;
  EXPECT_EQ(migration::SourceSnapshot::RemoveLeftovers(dir.path(), [&](const std::string& l) { logged.push_back(l); }),
            2);
  EXPECT_EQ(logged.size(), 2u);
  EXPECT_TRUE(fs::exists(held.file()));
  EXPECT_TRUE(fs::exists(held.file() + ".lock"));
  for (const std::string& gone : {old, old + "-wal", cut, cut + ".lock"}) EXPECT_FALSE(fs::exists(gone)) << gone;
  held.Remove();
  EXPECT_EQ(CopiesBelow(dir.path()), std::vector<std::string>{});
}

}  // namespace
