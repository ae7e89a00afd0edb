// Nothing lost: a Kestrum SQLite file full of seeded random rows, migrated into a new
// PostgreSQL database or a new SQLite file, arrives value for value, and the new database
// keeps numbering and logging changes afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "foundation/migration/Migration.h"
#include "foundation/migration/MigrationFixtures.h"
#include "foundation/migration/MigrationTarget.h"
#include "foundation/migration/RandomRows.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Open.h"

namespace {

namespace fs = std::filesystem;
using namespace migrationtest;
using schematest::PgDsn;
using schematest::TempDir;
using schematest::UniqueName;

class RoundTrip : public MigrationTarget {
 protected:
  RoundTrip() : MigrationTarget("rt") {}
};

TEST_P(RoundTrip, EveryRowOfEveryTableArrivesValueForValue) {
  for (const uint64_t seed : {20260101u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    lines.clear();
    settings->DatabaseName = UniqueName("rt");
    const std::string file = NewKestrumFile(dir.path(), "Source" + std::to_string(seed));
    {
      auto c = db::OpenSqlite(file);
      FillRandomly(*c, seed, 12);
      // The new database carries this program's version stamp; so does the source here.
      ASSERT_TRUE(schema::SaveSettingText(*c, schema::kVersionSettingId, "Version", schema::kSchemaVersion));
      ASSERT_TRUE(c->commit());
    }
    const auto r = Migrate(file);
    ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
    EXPECT_EQ(r.stats.rowsSkipped, 0) << Log();
    EXPECT_EQ(r.stats.valuesSkipped, 0) << Log();

    auto source = db::OpenSqlite(file);
    auto target = OpenTarget();
    ASSERT_TRUE(target->isOpen()) << target->lastError();
    int64_t rows = 0;
    for (const auto& table : source->tables()) {
      SCOPED_TRACE(table);
      const auto differences = RowDifferences(*source, *target, table);
      for (size_t i = 0; i < differences.size() && i < 10; ++i) ADD_FAILURE() << differences[i];
      rows += source->query("SELECT COUNT(*) FROM " + table).scalar().AsInteger();
    }
    // The generator reached most tables (a table it could not fill proves nothing).
    EXPECT_GT(rows, 12 * 60);
    target.reset();
    TearDown();
  }
}

// After the copy the new database numbers new log rows after the copied ones and logs a
// change exactly once.
TEST_P(RoundTrip, NewRowsGetFreshIdsAndChangesAreLoggedOnce) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  {
    auto c = db::OpenSqlite(file);
    FillRandomly(*c, 99, 8);
    // Copied log rows with high ids: the next one must come after them.
    for (const char* log : {"Items_Log", "Items_Stock_Log", "Operation_Log"})
      ASSERT_TRUE(c->exec(std::string("UPDATE ") + log + " SET P_Id = P_Id + 5000").ok) << c->lastError();
    ASSERT_TRUE(c->commit());
  }
  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
  auto target = OpenTarget();
  ASSERT_TRUE(target->isOpen());

  struct Numbered {
    const char* table;
    const char* insert;  // without the id
    db::Params params;
  };
  const Numbered numbered[] = {
      {"Items_Log", "INSERT INTO Items_Log (Ch_Date, Ch_Time, SQL_Batch) VALUES (?, ?, ?)",
       {20260102, 101010, "SELECT 1"}},
      {"Items_Stock_Log", "INSERT INTO Items_Stock_Log (Store_Id, Ch_date, Ch_Time, SQL_Batch) VALUES (?, ?, ?, ?)",
       {1, 20260102, 101010, "SELECT 1"}},
      {"Operation_Log",
       "INSERT INTO Operation_Log (Store_Id, Operation_date, Operation_Time, Operation_Id) VALUES (?, ?, ?, ?)",
       {1, 20260102, 1010, 7}},
  };
  for (const auto& n : numbered) {
    SCOPED_TRACE(n.table);
    const int64_t before = target->query(std::string("SELECT MAX(P_Id) FROM ") + n.table).scalar().AsInteger();
    EXPECT_GT(before, 5000);
    const auto done = target->exec(n.insert, n.params);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(target->query(std::string("SELECT MAX(P_Id) FROM ") + n.table).scalar().AsInteger(), before + 1);
  }
  ASSERT_TRUE(target->commit());

  // A change to a logged table is logged once, after the copied log rows.
  const int64_t lastLog = target->query("SELECT MAX(P_Id) FROM Items_Log").scalar().AsInteger();
  const db::Value item = target->query("SELECT MIN(Item_id) FROM Items").scalar();
  ASSERT_FALSE(item.isNull());
  const auto changed = target->exec("UPDATE Items SET Name_e = ? WHERE Item_id = ?", {"it's \\ new دواء", item});
  ASSERT_TRUE(changed.ok) << changed.error;
  ASSERT_EQ(changed.affected, 1);
  ASSERT_TRUE(target->commit());
  const auto logged = target->query("SELECT P_Id, SQL_Batch FROM Items_Log WHERE P_Id > ?", {lastLog});
  ASSERT_EQ(logged.size(), 1u) << logged.error;
  EXPECT_NE(logged.rows[0][1].AsString().find("it''s \\ new دواء"), std::string::npos) << logged.rows[0][1].AsString();
}

// A failure after every table is copied (here the old users table of the source cannot be
// carried over) rolls everything back, removes the new database and says why in both
// languages.
TEST_P(RoundTrip, AFailureHalfWayLeavesNoTargetAndSaysWhyInBothLanguages) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  {
    auto c = db::OpenSqlite(file);
    FillRandomly(*c, 5, 6);
  }
  SqliteExec(file, "CREATE TABLE sec_Users (Login INTEGER, Secret TEXT); INSERT INTO sec_Users VALUES (1, 'x');");
  const auto r = Migrate(file);
  ASSERT_FALSE(r.outcome.ok) << Log();
  EXPECT_GT(r.stats.rowsCopied, 0);  // it did fail half-way
  EXPECT_NE(r.outcome.english.find("Error While Converting Database, Migrated Data will be deleted."),
            std::string::npos);
  EXPECT_NE(r.outcome.english.find("The users could not be migrated."), std::string::npos) << r.outcome.english;
  EXPECT_NE(r.outcome.arabic.find("خطأ عند تحويل قاعدة البيانات"), std::string::npos) << r.outcome.arabic;
  EXPECT_NE(r.outcome.arabic.find("تعذر نقل المستخدمين."), std::string::npos) << r.outcome.arabic;
  EXPECT_FALSE(TargetExists());
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find("$$QVN$$"), std::string::npos) << e.path();
}

// A text with a NUL byte (SQLite keeps one) never arrives silently cut short: PostgreSQL
// cannot hold it, so the value is refused and logged like any other refused value (and the
// row with it when the column must have a value); a new SQLite file takes it whole.
TEST_P(RoundTrip, ATextWithANulByteArrivesWholeOrIsRefusedAndLogged) {
  const std::string file = NewKestrumFile(dir.path(), "Source");
  SqliteExec(file,
             "DELETE FROM LUnit;"
             "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece');"
             "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (2, 'علبة', 'Box' || char(0) || 'of ten');"
             "DELETE FROM Stores;"
             "INSERT INTO Stores (Store_id, Store_name, Address) VALUES (1, 'Main', 'Cairo' || char(0) || 'Giza');");
  const auto r = Migrate(file);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english << "\n" << Log();
  auto target = OpenTarget();
  const auto units = target->query("SELECT Item_id, Name_e FROM LUnit ORDER BY Item_id");
  const auto address = target->query("SELECT Address FROM Stores WHERE Store_id = 1").scalar();
  if (GetParam() == Target::Postgres) {
    ASSERT_EQ(units.size(), 1u) << units.error;
    EXPECT_EQ(units.rows[0][1].AsString(), "Piece");
    EXPECT_TRUE(address.isNull()) << address.AsString();
    EXPECT_EQ(r.stats.rowsSkipped, 1);
    EXPECT_EQ(r.stats.valuesSkipped, 2);
    EXPECT_NE(Log().find("of column address skipped: a NUL character in a text"), std::string::npos) << Log();
    EXPECT_NE(Log().find("of column name_e skipped: a NUL character in a text"), std::string::npos) << Log();
  } else {
    ASSERT_EQ(units.size(), 2u) << units.error;
    EXPECT_EQ(units.rows[1][1].AsString(), std::string("Box\0of ten", 10));
    EXPECT_EQ(address.AsString(), std::string("Cairo\0Giza", 10));
    EXPECT_EQ(r.stats.valuesSkipped, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, RoundTrip, ::testing::Values(Target::Postgres, Target::Sqlite), TargetName);

}  // namespace
