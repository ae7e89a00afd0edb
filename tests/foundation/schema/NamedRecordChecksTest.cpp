// A row may not name a master record that was deleted, whoever writes it (a screen, a
// conversion, an import, the link): the database itself refuses the row, in words the
// user reads in both languages, on both engines; a number that never had a record, and a
// row that named a record before it was deleted, are left alone. On PostgreSQL a deletion
// and a write naming the same record cannot both go through, in either order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "foundation/schema/MasterHolds.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/MissingRecord.h"
#include "platform/db/Open.h"
#include "platform/ui/DatabaseFailure.h"
#include "support/ExpectBooksBalance.h"
#include "support/NamedRecordsScan.h"
#include "support/Patience.h"

namespace schematest {
namespace {

// The Arabic sentence of each master: its adjective, verb and pronoun agree with the noun
// (the unit and the terminal are feminine).
std::string ArabicGone(const std::string& master) {
  static const std::pair<const char*, const char*> sentences[] = {
      {"Items", "الصنف المذكور هنا لم يعد موجودا: حذفه مستخدم آخر. لم يحفظ شيء."},
      {"LUnit", "الوحدة المذكورة هنا لم تعد موجودة: حذفها مستخدم آخر. لم يحفظ شيء."},
      {"Stores", "المستودع المذكور هنا لم يعد موجودا: حذفه مستخدم آخر. لم يحفظ شيء."},
      {"Customers", "العميل المذكور هنا لم يعد موجودا: حذفه مستخدم آخر. لم يحفظ شيء."},
      {"Vendors", "المورد المذكور هنا لم يعد موجودا: حذفه مستخدم آخر. لم يحفظ شيء."},
      {"POS", "نقطة البيع المذكورة هنا لم تعد موجودة: حذفها مستخدم آخر. لم يحفظ شيء."},
      {"secUsers", "المستخدم المذكور هنا لم يعد موجودا: حذفه مستخدم آخر. لم يحفظ شيء."},
  };
  for (const auto& [m, sentence] : sentences)
    if (m == master) return sentence;
  return "no sentence for " + master;
}

class NamedRecordChecks : public ::testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    if (GetParam() == db::Kind::Sqlite) {
      file_ = dir_.path() + UniqueName("named") + ".db";
      conn_ = NewSqliteSchema(file_);
    } else {
      pg_ = std::make_unique<TempPgDatabase>();
      conn_ = NewPgSchema(*pg_);
    }
    ASSERT_TRUE(conn_ && conn_->isOpen());
  }

  std::unique_ptr<db::Connection> Another() { return GetParam() == db::Kind::Sqlite ? db::OpenSqlite(file_) : pg_->open(); }

  void Run(const std::string& sql, const db::Params& p = {}) {
    const auto r = conn_->exec(sql, p);
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    ASSERT_TRUE(conn_->commit()) << conn_->lastError();
  }

  // The masters rows name, each with its key column.
  static std::map<std::string, std::string> Masters() {
    std::map<std::string, std::string> out;
    for (const schema::ColumnReference& r : schema::ColumnReferences())
      if (r.kind == schema::ReferenceKind::Names && r.setting == 0)
        if (const auto key = schema::KeyColumnOf(r.master)) out[r.master] = *key;
    return out;
  }
  static db::Value NumberFor(const std::string& master, int n) {
    return db::AsciiLower(master) == "items" ? db::Value("Z" + std::to_string(n)) : db::Value(n);
  }

  // A write of a row of `table` naming `id` in `column`, undone whatever its fate: the
  // database's refusal, "" when it took the row.
  std::string Refusal(const std::string& table, const std::string& column, const db::Value& id) {
    const auto r = WriteNaming(*conn_, GetParam(), table, column, id);
    conn_->rollback();
    return r.ok ? std::string() : r.error;
  }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<TempPgDatabase> pg_;
  std::unique_ptr<db::Connection> conn_;
};

// Every column that names a master, for every master: once the record is deleted a new row
// naming it is refused, saying which kind of record is gone; a number that never had a
// record still goes in (old rows carry such numbers); a record made again with that number
// may be named again.
TEST_P(NamedRecordChecks, ARowNamingADeletedRecordIsRefusedInEveryNamingColumn) {
  const std::map<std::string, std::string> masters = Masters();
  ASSERT_GE(masters.size(), 7u);
  int columns = 0;
  for (const auto& [master, key] : masters) {
    SCOPED_TRACE(master);
    const db::Value deleted = NumberFor(master, 901), never = NumberFor(master, 902);
    InsertNaming(*conn_, GetParam(), master, key, deleted);
    Run("DELETE FROM " + master + " WHERE " + key + " = ?", {deleted});
    const schema::TableTitle word = schema::RecordWordOf(master);
    for (const schema::ColumnReference& r : schema::ReferencesNaming(master)) {
      if (r.setting != 0) continue;
      SCOPED_TRACE(r.table + "." + r.column);
      ++columns;
      const std::string refused = Refusal(r.table, r.column, deleted);
      const auto said = db::MissingRecordOf(refused);
      ASSERT_TRUE(said.has_value()) << "taken, or refused otherwise: " << refused;
      EXPECT_EQ(said->english,
                "The " + word.english + " named here no longer exists: another user has deleted it. Nothing was saved.");
      EXPECT_EQ(said->arabic, ArabicGone(master));
      EXPECT_EQ(Refusal(r.table, r.column, never), "");
    }
    InsertNaming(*conn_, GetParam(), master, key, deleted);
    for (const schema::ColumnReference& r : schema::ReferencesNaming(master))
      if (r.setting == 0) {
        EXPECT_EQ(Refusal(r.table, r.column, deleted), "") << r.table << "." << r.column;
      }
    // Out of the way of the next master's rows (a name is unique).
    Run("DELETE FROM " + master + " WHERE " + key + " = ?", {deleted});
  }
  EXPECT_GE(columns, 90) << "the schema's naming columns were not all found";
  EXPECT_EQ(conn_->query("SELECT COUNT(*) FROM Deleted_records").scalar().AsInteger(),
            static_cast<int64_t>(masters.size()))
      << "one note for each record deleted, once";
}

// An update that changes a naming column to a deleted record is refused; a row that named
// a record before its deletion (an old database's) keeps its other columns editable.
TEST_P(NamedRecordChecks, AnUpdateIsCheckedOnlyWhenItChangesTheNamedRecord) {
  Run("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (5, 'أ', 'A'), (6, 'ب', 'B')");
  Run("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Source_Store_id, Debits, Credits) "
      "VALUES (1, 1, 20261201, 5, 10, 0), (1, 2, 20261201, 6, 10, 0)");
  // Store 6 goes the way an old database lost its records, a row still naming it.
  Run("DELETE FROM Stores WHERE Store_id = 6");
  const struct {
    const char* sql;
    bool taken;
  } cases[] = {
      {"UPDATE Vouchers SET Debits = 12 WHERE Trans_id = 2", true},
      {"UPDATE Vouchers SET Source_Store_id = 6, Debits = 12 WHERE Trans_id = 2", true},  // unchanged
      {"UPDATE Vouchers SET Source_Store_id = 6 WHERE Trans_id = 1", false},
      {"UPDATE Vouchers SET Source_Store_id = 5 WHERE Trans_id = 2", true},
      {"UPDATE Vouchers SET Source_Store_id = NULL WHERE Trans_id = 2", true},
      {"UPDATE Vouchers SET Source_Store_id = 0 WHERE Trans_id = 2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto r = conn_->exec(c.sql);
    EXPECT_EQ(r.ok, c.taken) << r.error;
    if (!c.taken) {
      EXPECT_TRUE(db::MissingRecordOf(r.error).has_value()) << r.error;
    }
    conn_->rollback();
  }
  // What the user reads of it, when no session speaks Arabic.
  const auto r = conn_->exec("UPDATE Vouchers SET Source_Store_id = 6 WHERE Trans_id = 1");
  conn_->rollback();
  EXPECT_EQ(ui::DatabaseFailureText(r.error, "UPDATE Vouchers"),
            "The store named here no longer exists: another user has deleted it. Nothing was saved.");
}

// A database of this version made before the checks gets them, its old rows naming records
// nobody has (and those naming deleted ones) left as they are.
TEST_P(NamedRecordChecks, AnUpgradeMakesTheChecksOverOldRows) {
  for (const std::string& s : schema::NamedRecordCheckDrops(GetParam())) Run(s);
  Run("DROP TABLE Deleted_records");
  Run("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('OLD', 77, 1, 1, 1)");
  ASSERT_TRUE(schema::SaveSettingText(*conn_, schema::kVersionSettingId, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn_->commit());
  EXPECT_FALSE(schema::NamedRecordChecksCurrent(*conn_));

  const auto r = schema::RunSchemaUpgrade(*conn_);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(schema::NamedRecordChecksCurrent(*conn_));
  EXPECT_FALSE(schema::RunSchemaUpgrade(*conn_).changed);

  Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('GONE', 'ص', 'Gone', 0)");
  Run("DELETE FROM Items WHERE Item_id = 'GONE'");
  EXPECT_TRUE(db::MissingRecordOf(Refusal("Items_stock", "Item_id", db::Value("GONE"))).has_value());
  EXPECT_EQ(conn_->query("SELECT COUNT(*) FROM Items_units WHERE Item_id = 'OLD'").scalar().AsInteger(), 1);
}

// SQLite: a check an earlier version made looks its columns up at every row, even when
// nothing they name was ever deleted; the upgrade makes it again as this version does.
TEST_P(NamedRecordChecks, AnUpgradeRemakesChecksThatLookUpEveryRow) {
  if (GetParam() != db::Kind::Sqlite) GTEST_SKIP() << "the checks there are made once per engine version";
  Run("DROP TRIGGER trans_b_names_ins");
  Run("CREATE TRIGGER trans_b_names_ins AFTER INSERT ON Trans_b FOR EACH ROW BEGIN SELECT 1; END");
  ASSERT_TRUE(schema::SaveSettingText(*conn_, schema::kVersionSettingId, "Version", schema::kSchemaVersion));
  ASSERT_TRUE(conn_->commit());
  EXPECT_FALSE(schema::NamedRecordChecksCurrent(*conn_));
  const auto r = schema::RunSchemaUpgrade(*conn_);
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(schema::NamedRecordChecksCurrent(*conn_));

  Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('GONE', 'ص', 'Gone', 0)");
  Run("DELETE FROM Items WHERE Item_id = 'GONE'");
  EXPECT_TRUE(db::MissingRecordOf(Refusal("Trans_b", "Item_id", db::Value("GONE"))).has_value());
}

// Notes of other masters do not stand in the way: a row naming records of masters none of
// which lost a record goes in, and one naming the deleted record is still refused.
TEST_P(NamedRecordChecks, NotesOfOtherMastersLeaveARowAlone) {
  InsertNaming(*conn_, GetParam(), "Customers", "Cust_id", db::Value(71));
  Run("DELETE FROM Customers WHERE Cust_id = 71");
  InsertNaming(*conn_, GetParam(), "Items", "Item_id", db::Value("KEPT"));
  EXPECT_EQ(Refusal("Trans_b", "Item_id", db::Value("KEPT")), "");
  EXPECT_TRUE(db::MissingRecordOf(Refusal("Trans_a", "Cust_id", db::Value(71))).has_value());
  EXPECT_EQ(Refusal("Trans_a", "Cust_id", db::Value(72)), "");
}

// A bulk unit of one-line writes, refused midway by a statement over all its lines whose
// last row names a deleted item: the refusal undoes that whole statement (every line it had
// already changed, many pages of them) and nothing before it, and the unit goes on and is
// kept. The lines are a postponed transfer's (type 12), which move no stock.
TEST_P(NamedRecordChecks, ARefusalInABulkUnitUndoesItsWholeStatementAndNothingBefore) {
  Run("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
  Run("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
  Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('KEPT', 'ص', 'Kept', 1), ('GONE', 'غ', 'Gone', 1)");
  Run("DELETE FROM Items WHERE Item_id = 'GONE'");
  const std::string line =
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
      "VALUES (1, 12, 1, ?, 'KEPT', 20261201, 1, 1, ?)";
  constexpr int kLines = 3000;
  for (int row = 1; row <= kLines; ++row) ASSERT_TRUE(conn_->exec(line, {row, 1}).ok) << conn_->lastError();

  const auto refused = conn_->exec(
      "UPDATE Trans_b SET Qty = Qty + 1, Item_id = CASE WHEN Row_id = ? THEN 'GONE' ELSE Item_id END "
      "WHERE Trans_type = 12",
      {kLines});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(db::MissingRecordOf(refused.error).has_value()) << refused.error;

  for (int row = kLines + 1; row <= kLines + 10; ++row)
    ASSERT_TRUE(conn_->exec(line, {row, 2}).ok) << conn_->lastError();
  ASSERT_TRUE(conn_->commit()) << conn_->lastError();

  // 3,000 lines of 1 untouched by the refused statement, and 10 lines of 2 after it:
  // 3,000 x 1 + 10 x 2 = 3,020 over 3,010 lines, none naming the deleted item.
  const auto sums = conn_->query("SELECT COUNT(*), SUM(Qty), SUM(CASE WHEN Item_id = 'GONE' THEN 1 ELSE 0 END) "
                                 "FROM Trans_b WHERE Trans_type = 12");
  ASSERT_TRUE(sums.ok) << sums.error;
  EXPECT_EQ(sums.rows[0][0].AsInteger(), 3010);
  EXPECT_EQ(sums.rows[0][1].AsCurrency(), db::Currency::fromInt(3020));
  EXPECT_EQ(sums.rows[0][2].AsInteger(), 0);
  EXPECT_EQ(books::RowsNamingMissingRecords(*conn_), std::vector<std::string>{});
  ExpectBooksBalance(*conn_);
}

// Two connections, PostgreSQL: a write naming an item and the item's deletion, each made to
// come first by holding its unit open. The deletion that comes second finds the row and is
// refused (as the masters' screens refuse it); the write that comes second finds the item
// gone. Nothing is left naming an item that is not there.
TEST_P(NamedRecordChecks, AWriteAndADeletionOfItsRecordNeverBothGoThrough) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "SQLite's write lock puts one after the other";
  auto writer = Another();
  ASSERT_TRUE(writer && writer->isOpen());
  std::vector<schema::TableColumn> usages;
  for (const schema::ColumnReference& r : schema::ReferencesNaming("Items")) usages.push_back({r.table, r.column, r.setting});
  auto waitsForALock = [&](const std::atomic<bool>& done) {
    auto watch = Another();
    bool seen = false;
    testlimits::WaitUntil([&] {
      if (done.load()) return true;
      seen = watch->query("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                          "current_database()").scalar().AsInteger() > 0;
      return seen;
    });
    return seen;
  };
  auto deletion = [&](db::Connection& c, std::optional<int>& usage) {
    std::string error;
    ASSERT_TRUE(schema::LockForDeletion(c, "Items", "Item_id", db::Value("N"), error)) << error;
    usage = schema::FirstUsage(c, usages, db::Value("N"), error);
    ASSERT_TRUE(usage.has_value()) << error;
    if (*usage < 0) {
      ASSERT_TRUE(c.exec("DELETE FROM Items WHERE Item_id = 'N'").ok) << c.lastError();
    }
  };
  const std::string line =
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
      "VALUES (1, 5, 1, 1, 'N', 20261201, 1, 1, 5)";

  // The write first: the deletion waits for it, then finds the line.
  Run("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('N', 'جديد', 'New', 0)");
  ASSERT_TRUE(writer->exec(line).ok) << writer->lastError();
  {
    std::optional<int> usage;
    std::atomic<bool> done{false};
    std::thread deleting([&] {
      deletion(*conn_, usage);
      done = true;
    });
    const bool waited = waitsForALock(done);
    ASSERT_TRUE(writer->commit()) << writer->lastError();
    deleting.join();
    EXPECT_TRUE(waited) << "the deletion did not wait for the write's unit";
    ASSERT_TRUE(usage.has_value());
    EXPECT_GE(*usage, 0) << "the deletion did not find the line written meanwhile";
    conn_->rollback();
  }
  EXPECT_EQ(conn_->query("SELECT COUNT(*) FROM Items WHERE Item_id = 'N'").scalar().AsInteger(), 1);

  // The deletion first (of an item nobody names yet): the write waits for it, then finds the
  // item gone and is refused.
  Run("DELETE FROM Trans_b");
  {
    std::optional<int> usage;
    deletion(*conn_, usage);
    ASSERT_EQ(usage, -1);
    std::atomic<bool> done{false};
    db::ExecResult written;
    std::thread writing([&] {
      written = writer->exec(line);
      done = true;
    });
    const bool waited = waitsForALock(done);
    ASSERT_TRUE(conn_->commit()) << conn_->lastError();
    writing.join();
    writer->rollback();
    EXPECT_TRUE(waited) << "the write did not wait for the deletion's unit";
    EXPECT_FALSE(written.ok);
    EXPECT_TRUE(db::MissingRecordOf(written.error).has_value()) << written.error;
  }
  EXPECT_EQ(conn_->query("SELECT COUNT(*) FROM Items WHERE Item_id = 'N'").scalar().AsInteger(), 0);
  EXPECT_EQ(conn_->query("SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'N'").scalar().AsInteger(), 0);
  EXPECT_EQ(books::RowsNamingMissingRecords(*conn_), std::vector<std::string>{});
  ExpectBooksBalance(*conn_);
}

INSTANTIATE_TEST_SUITE_P(Engines, NamedRecordChecks, ::testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const ::testing::TestParamInfo<db::Kind>& i) {
                           return i.param == db::Kind::Sqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
}  // namespace schematest
