// Migrating a populated SQLite database into a new PostgreSQL database or a new SQLite file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/migration/Migration.h"
#include "foundation/migration/MigrationFixtures.h"
#include "foundation/migration/MigrationTarget.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Open.h"
#include "support/Patience.h"

namespace {

namespace fs = std::filesystem;
using namespace migrationtest;
using schematest::PgDsn;
using schematest::TempDir;
using schematest::UniqueName;

// Binary mode keeps the bytes as they are, so two readings can show that a file was not changed. A
// file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Matches part of a line, so tests need not repeat the whole wording.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Gives the parameterised fixture the default constructor that TEST_P needs; each test below runs
// once per target.
class Migration : public MigrationTarget {
 protected:
  Migration() : MigrationTarget("mig") {}
};

TEST_P(Migration, EveryTableArrivesRowForRowAndTheSourceIsNotTouched) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  {
    // The inner scope closes this connection before the file's bytes are read, so that pending
    // writes have reached the file.
    auto c = db::OpenSqlite(file);
    FillEveryTable(*c);
  }
  const std::string before = ReadAll(file);

  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  // Compares whole files, so even a change that leaves the rows alike would show.
  EXPECT_EQ(ReadAll(file), before);
  // Every value that FillEveryTable makes must be accepted by both targets; a skipped one would
  // mean lost data, even if the migration says it succeeded.
  EXPECT_EQ(r.stats.rowsSkipped, 0);
  EXPECT_EQ(r.stats.valuesSkipped, 0);
  EXPECT_TRUE(Contains(lines, "Migration process started"));
  EXPECT_TRUE(Contains(lines, "Commiting completed"));
  // The private copy of the source is gone.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("$$QVN$$"), std::string::npos) << e.path();

  auto source = db::OpenSqlite(file);
  auto target = OpenTarget();
  ASSERT_TRUE(target->isOpen()) << target->lastError();
  const auto tables = target->tables();
  // The loop below walks the target's tables only, so the equal count is what catches a source
  // table that did not arrive.
  EXPECT_EQ(tables.size(), source->tables().size());
  for (const auto& table : tables) {
    SCOPED_TRACE(table);
    const auto cols = SharedColumns(*target, *source, table);
    ASSERT_FALSE(cols.empty());
    // The target supplies the column types for both sides. A number that SQLite and PostgreSQL
    // declare differently would otherwise be written in two ways and look like a difference.
    EXPECT_EQ(RowsOf(*target, table, *target, cols), RowsOf(*source, table, *target, cols));
  }
  // The change-log triggers are back: a change after the migration is logged once.
  const long long logged = target->query("SELECT COUNT(*) FROM Items_Log").scalar().AsInteger();
  // MIN picks exactly one existing row, so one change must give one log entry.
  const auto changed = target->exec("UPDATE Items SET Name_e = 'moved' WHERE Item_id = (SELECT MIN(Item_id) FROM Items)");
  ASSERT_TRUE(changed.ok) << changed.error;
  ASSERT_EQ(changed.affected, 1);
  ASSERT_TRUE(target->commit());
  // Compared with the count taken before, because Items_Log already holds migrated rows. A missing
  // trigger would add none and a doubled one two.
  EXPECT_EQ(target->query("SELECT COUNT(*) FROM Items_Log").scalar().AsInteger(), logged + 1);
}

TEST_P(Migration, RefusedValuesAndRowsAreSkippedWithTheReasonAndTheRestArrives) {
  // The source gets two values of the wrong type, one text too long for its column, one column the
  // target lacks and one missing table, so that each kind of refusal happens in a single run.
  const std::string file = NewKestrumFile(dir.path(), "Source");
  // SQLite keeps what it is given; the new database may not take it.
  SqliteExec(file,
             "DELETE FROM LUnit;"
             "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece');"
             "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'y', '" + std::string(40, 'L') + "');"
             "DELETE FROM Stores;"
             "INSERT INTO Stores (Store_id, Store_name, Is_Main_store, gps_Latitude) VALUES (1, 'Main', 'yes', 'north');"
             "ALTER TABLE Stores ADD COLUMN Old_note TEXT;"
             "DROP TABLE LCountry;");
  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(Contains(lines, "column Old_note skipped: the new database has no such column"));
  EXPECT_TRUE(Contains(lines, "LCountry skipped: the source database has no such table") ||
              Contains(lines, "lcountry skipped: the source database has no such table"));
  EXPECT_TRUE(Contains(lines, "value 'yes' of column"));
  EXPECT_TRUE(Contains(lines, "value 'north' of column"));

  auto target = OpenTarget();
  // A refused value leaves its column to the default; the row itself arrives.
  const auto store = target->query("SELECT Store_name, Is_Main_store, gps_Latitude FROM Stores");
  // The row must arrive even though two of its values were refused.
  ASSERT_EQ(store.size(), 1u) << store.error;
  EXPECT_EQ(store.rows[0][0].AsString(), "Main");
  // The refused 'yes' leaves the default 0, while the refused latitude below ends as null.
  EXPECT_EQ(store.rows[0][1].AsInteger(), 0);
  EXPECT_TRUE(store.rows[0][2].isNull());

  const auto units = target->query("SELECT Item_id, Name_e FROM LUnit ORDER BY Item_id");
  ASSERT_TRUE(units.ok) << units.error;
  // PostgreSQL enforces the declared length and SQLite does not, so the unit with 40 letters is
  // lost on one target and whole on the other.
  if (GetParam() == Target::Postgres) {
    // Name_e is VARCHAR(30) NOT NULL without a default: the long value goes, and with it the row.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units.rows[0][1].AsString(), "Piece");
    EXPECT_TRUE(Contains(lines, "skipped: longer than 30 characters"));
    // The row number is the place in the reading order and item_id the key: the second unit read
    // has id 3.
    EXPECT_TRUE(Contains(lines, "Table lunit (row 2, item_id=3) skipped:"));
    EXPECT_EQ(r.stats.rowsSkipped, 1);
    // The two refused store values and the long unit name make three.
    EXPECT_EQ(r.stats.valuesSkipped, 3);
  } else {
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units.rows[1][1].AsString(), std::string(40, 'L'));
    EXPECT_EQ(r.stats.rowsSkipped, 0);
    // Only the two store values are refused here, because the long name fits.
    EXPECT_EQ(r.stats.valuesSkipped, 2);
  }
  // A table the source lacks keeps what the new database was made with.
  EXPECT_GT(target->query("SELECT COUNT(*) FROM LCountry").scalar().AsInteger(), 0);
}

// Here the source opens and the target is already being filled when the read fails, so the target
// has to be taken away again.
TEST_P(Migration, AnUnreadableTableFailsTheMigrationAndLeavesNoTarget) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  {
    auto c = db::OpenSqlite(file);
    FillEveryTable(*c);
  }
  // CorruptTable writes to the file directly, so the connection above had to be closed by its
  // scope first.
  CorruptTable(file, "Items");
  const auto r = Migrate(file);
  EXPECT_FALSE(r.outcome.ok);
  EXPECT_NE(r.outcome.english.find("Error While Converting Database, Migrated Data will be deleted."),
            std::string::npos);
  EXPECT_TRUE(Contains(lines, "Process of migration failed"));
  EXPECT_TRUE(Contains(lines, "start Rollingback"));
  EXPECT_FALSE(TargetExists());
  // SQLite keeps a write-ahead log beside its database; one left behind could be met by a later
  // database of the same name.
  EXPECT_FALSE(fs::exists(settings->DatabaseFile() + "-wal"));
}

// Unlike a damaged table, this source fails at the first check, so there should be no target to
// remove. A missing file gets its own message.
TEST_P(Migration, AFileThatIsNotADatabaseIsRefusedBeforeAnythingIsMade) {
  const std::string file = dir.path() + "notes.db";
  // The temporary stream is closed at the end of the statement, so Migrate sees the whole text.
  std::ofstream(file) << "these are not the tables you are looking for";
  const auto r = Migrate(file);
  EXPECT_FALSE(r.outcome.ok);
  EXPECT_NE(r.outcome.english.find("The source database cannot be read."), std::string::npos);
  EXPECT_FALSE(TargetExists());
  const auto missing = Migrate(dir.path() + "nowhere.db");
  EXPECT_NE(missing.outcome.english.find("The Specified File doesn't Exist."), std::string::npos);
}

// The wizard's Finish is a key press, whose statements may take a moment only (here a
// millisecond); a big pharmacy's tables take far longer to read and write. The move runs
// under the long limit: every item arrives, and the progress names each table in turn, the
// last of them the last of all, and counts the long table's rows as they go up to the last.
TEST_P(Migration, TablesLongerToMoveThanAKeyPressMayWaitArriveWhole) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  AddItems(file, 10000);
  // The rows are counted instead of taken as 10000, because a new file may already hold items.
  const long long items = db::OpenSqlite(file)->query("SELECT COUNT(*) FROM Items").scalar().AsInteger();
  ASSERT_GE(items, 10000);
  // One progress call, with the table name copied so that it outlives the call.
  struct Step {
    std::string table;
    int tableNo, tables;
    int64_t rows;
  };
  std::vector<Step> steps;
  migration::MigrationResult r;
  {
    // The short limit holds only inside this block. The file was filled before it and the results
    // are read after it, so only the migration runs with it in force.
    db::ScopedAnswerLimit keyPress(testlimits::Patient(std::chrono::milliseconds(1)));
    r = Migrate(file, [&](const std::string& table, int tableNo, int tables, int64_t rows) {
      steps.push_back({table, tableNo, tables, rows});
    });
  }
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
  EXPECT_EQ(OpenTarget()->query("SELECT COUNT(*) FROM Items").scalar().AsInteger(), items);

  ASSERT_FALSE(steps.empty());
  int lastTable = 0;
  int64_t itemRows = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(s.tables, steps.front().tables);
    // The number may stay or go up by one: 1, 1, 2, 3 passes, while 1, 3 or 2, 1 fails. Starting
    // at 0 makes the first table 0 or 1.
    EXPECT_TRUE(s.tableNo == lastTable || s.tableNo == lastTable + 1) << s.table << " " << s.tableNo;
    lastTable = s.tableNo;
    // The name is lowered because its case may depend on the target. The largest count is kept, as
    // a table may be reported several times.
    if (db::AsciiLower(s.table) == "items") itemRows = std::max(itemRows, s.rows);
  }
  // Together with the step rule above, this shows that no table number was passed over.
  EXPECT_EQ(lastTable, steps.front().tables);
  EXPECT_EQ(itemRows, items) << "the rows of Items counted as they go, the last count whole";
}

// TargetName puts the engine into each test's name, so a failure shows which target it came from.
INSTANTIATE_TEST_SUITE_P(Targets, Migration, ::testing::Values(Target::Postgres, Target::Sqlite), TargetName);

// Tries two occupied names, the source file itself and an unrelated database. Each attempt must
// fail, and both files must keep their bytes.
TEST(MigrationToFile, AnExistingTargetFileIsNeverOverwritten) {
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Source");
  schema::TMMConnectionSettings s(dir.path());
  s.InitConn();
  s.EngineType = schema::etSQLite;
  s.DataPath = dir.path();
  s.DatabaseName = "Source";  // the source itself
  // Taken before the first attempt and compared after the second, so it covers both.
  const std::string before = ReadAll(file);
  EXPECT_FALSE(migration::MigrateAccessToNewAccess(file, s, {}).outcome.ok);
  NewKestrumFile(dir.path(), "Other");
  s.DatabaseName = "Other";
  // Read after the file is made and before the attempt, so any difference comes from the
  // migration.
  const std::string other = ReadAll(dir.path() + "Other.db");
  EXPECT_FALSE(migration::MigrateAccessToNewAccess(file, s, {}).outcome.ok);
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_EQ(ReadAll(dir.path() + "Other.db"), other);
}

TEST(MigrationToFile, TheNewDatabaseCarriesTheProgramsVersionWhateverTheSourceSaid) {
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Source");
  // The literal 1 has to be the same row as kVersionSettingId, which is read below; otherwise the
  // old version would not be put to the test.
  SqliteExec(file, "UPDATE Settings SET Setting_value = '3.0.1' WHERE Setting_id = 1");
  schema::TMMConnectionSettings s(dir.path());
  s.InitConn();
  s.EngineType = schema::etSQLite;
  s.DataPath = dir.path();
  s.DatabaseName = "Target";
  ASSERT_TRUE(migration::MigrateAccessToNewAccess(file, s, {}).outcome.ok);
  auto c = db::OpenSqlite(s.DatabaseFile());
  EXPECT_EQ(schema::ReadSettingText(*c, schema::kVersionSettingId, ""), schema::kSchemaVersion);
}

// A table read that runs past the limit the copy is under is said as work that took too long
// and stopped, in both languages and with where the details are; the database's own words
// ("interrupted") go to the log only.
TEST(TableCopy, ARunPastTheLimitIsSaidInWordsAndTheDatabasesGoToTheLog) {
  TempDir dir;
  const std::string file = NewKestrumFile(dir.path(), "Source");
  AddItems(file, 10000);
  const std::string into = NewKestrumFile(dir.path(), "Target");
  // Both files are made and opened before the limit starts, so it is the copy that runs out of
  // time and not the preparation.
  auto source = db::OpenSqlite(file);
  auto target = db::OpenSqlite(into);
  std::vector<std::string> logged;
  migration::CopyStats stats;
  schema::Outcome copied;
  {
    // This limit is meant to be passed: ten thousand items take longer than a millisecond to copy.
    db::ScopedAnswerLimit quick(std::chrono::milliseconds(1));
    // CopyTables works inside a unit that its caller opened, so the caller also has to end it.
    // After the failure, the rollback drops the tables copied so far.
    ASSERT_TRUE(target->beginUnit());
    copied = migration::CopyTables(*source, *target, [&](const std::string& l) { logged.push_back(l); }, stats);
    target->rollback();
  }
  ASSERT_FALSE(copied.ok);
  // The leading space belongs to the match: this sentence follows other text in the message.
  EXPECT_NE(copied.english.find(" It took longer than the database's answer limit allows and was stopped. The details "
                                "are in the operation log."),
            std::string::npos)
      << copied.english;
  EXPECT_NE(copied.arabic.find(" استغرق ذلك وقتًا أطول مما تسمح به مهلة الرد من قاعدة البيانات فأُوقف. التفاصيل في سجل "
                               "العمليات."),
            std::string::npos)
      << copied.arabic;
  // Both languages are checked, since a raw database message could slip into either one.
  for (const std::string* said : {&copied.english, &copied.arabic}) {
    EXPECT_EQ(said->find("interrupted"), std::string::npos) << *said;
    EXPECT_EQ(said->find("answer limit of"), std::string::npos) << *said;
  }
  // The technical reason must still be kept somewhere, and the log is that place.
  EXPECT_TRUE(Contains(logged, "interrupted"));
}

TEST(AttachDatabaseFiles, IsRefusedWithTheReason) {
  // No database is made for this: the call is expected to refuse with these settings alone.
  schema::TMMConnectionSettings s("/tmp/");
  s.DatabaseName = "Shop";
  const auto r = migration::AttachSQLServerDatabase(s);
  EXPECT_FALSE(r.ok);
  // The message must carry both the general failure line and, checked next, the reason for it.
  EXPECT_NE(r.english.find("Error While Attaching Database."), std::string::npos);
  EXPECT_NE(r.english.find("PostgreSQL server cannot attach"), std::string::npos);
}

}  // namespace
