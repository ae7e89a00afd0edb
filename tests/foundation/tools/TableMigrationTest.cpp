// Copying the rows of a saved table file into a table, on both engines.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/tools/ProgramDirFixture.h"
#include "foundation/tools/TableOperation.h"
#include "foundation/tools/TableXml.h"
#include "platform/db/ScratchDb.h"

namespace fs = std::filesystem;

namespace {

// Builds the local date as one number, year first: 5 March 2024 becomes 20240305. tm_year counts
// from 1900 and tm_mon from 0, hence the two additions.
int today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// A file that cannot be opened reads as an empty string, so a missing picture shows up as a
// mismatch in the bytes.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The migration runs through ado, and the rows are read back through conn from the base class. The
// program folder is private to the test, and the pictures folder is a path below it.
class Migration : public scratch::BothEngines {
 protected:
  void SetUp() override {
    scratch::BothEngines::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be checked
    // here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    program_.emplace();
    // Only the path is set; the folder is not created here.
    pictures_ = program_->path() / "Pictures";
    ado = std::make_unique<Tx11AdoConnection>(scratch().connect());
    ASSERT_TRUE(ado->Connected());
    // The row numbered 5 gives the copy a last number to continue from, and NOT NULL on Name gives
    // the tests a way to make a chosen row fail. The bytes column needs a different type on each
    // engine.
    ASSERT_TRUE(ado->Exec(
        "CREATE TABLE Settings (Setting_id INTEGER NOT NULL, Setting_name VARCHAR(50), Setting_value VARCHAR(400), "
        "Dept_ID INTEGER DEFAULT 0 NOT NULL, User_ID INTEGER DEFAULT 0 NOT NULL, "
        "PRIMARY KEY (Setting_id, User_ID, Dept_ID));"
        "CREATE TABLE Cards (AutoNo INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(30) NOT NULL, Photo_1 VARCHAR(40), "
        "Photo " + std::string(isPg() ? "BYTEA" : "BLOB") + ", "
        "User_ID INTEGER, Card_Date INTEGER, Print_count INTEGER);"
        "INSERT INTO Cards (AutoNo, Name) VALUES (5, 'old')"))
        << ado->ErrorMessage;
    // Committed so that undoing a failed copy cannot take the tables or the first row with it.
    ASSERT_TRUE(ado->Db()->commit());
  }
  void TearDown() override {
    // The connection is let go before the base class TearDown runs.
    ado.reset();
    program_.reset();
    scratch::BothEngines::TearDown();
  }
  void setPicturesFolder(const std::string& folder) {
    ado->SaveSetting(2, "Pictures", db::Value(folder));
    // Committed for the same reason as the tables: a rollback of the copy must not remove the
    // setting.
    ASSERT_TRUE(ado->Db()->commit());
  }
  // The saved table: AutoNo, Name, Photo (bytes), Extra (no such column), Print_count.
  static std::string file(const std::vector<std::vector<db::Value>>& rows) {
    TXmlTable t;
    t.fields = {{"AutoNo", db::FieldType::Integer}, {"Name", db::FieldType::Text}, {"Photo", db::FieldType::Blob},
                {"Extra", db::FieldType::Text}, {"Print_count", db::FieldType::Integer}};
    t.rows = rows;
    // The random suffix keeps test processes that share the temporary folder from overwriting each
    // other's file.
    const fs::path p = fs::temp_directory_path() / ("kestrum-migrate-" + scratch::randomSuffix() + ".xml");
    std::string err;
    EXPECT_TRUE(SaveXmlTable(t, p.string(), err)) << err;
    std::string text = readAll(p);
    fs::remove(p);
    return text;
  }
  // Leaves out the row made in SetUp. The tests index the columns by position: 2 is the picture's
  // file name, 3 its bytes, 4 the user, 5 the date and 6 the print count.
  db::QueryResult cards() {
    auto r = conn->query("SELECT AutoNo, Name, Photo_1, Photo, User_ID, Card_Date, Print_count FROM Cards "
                         "WHERE AutoNo <> 5 ORDER BY AutoNo");
    EXPECT_TRUE(r) << r.error;
    return r;
  }
  size_t picturesOnDisk() const {
    // Iterating over a folder that does not exist would throw, and a refused copy may never have
    // made it.
    if (!fs::exists(pictures_)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(pictures_), fs::directory_iterator()));
  }

  std::optional<TempProgramDir> program_;
  fs::path pictures_;
  std::unique_ptr<Tx11AdoConnection> ado;
};

// The zero byte inside kPicA exposes code that treats picture bytes as a C string and stops early.
const db::Blob kPicA = {'G', 'I', 'F', 0, 1};
const db::Blob kPicB = {0xFF, 0xD8, 0xFF};

// With the last argument true, the file's AutoNo and Print_count are not taken over: numbering
// continues after 5, so the rows become 6, 7 and 8, and the count of 9 becomes 0. Extra has no
// matching column and does not stop the copy.
TEST_P(Migration, PicturesOfAnExistingTableBecomeFilesAndRowsGetNewNumbers) {
  setPicturesFolder(pictures_.string());  // no trailing separator: one is added
  std::istringstream in(file({{1, "first", kPicA, "x", 9}, {2, "second", db::Value(), "y", 9}, {3, "third", kPicB, "z", 9}}));
  TTable_Operation t;
  ASSERT_TRUE(t.MigrateDataFromXML("Cards", in, *ado, 17, true)) << t.ErrorMsg;

  auto r = cards();
  ASSERT_EQ(r.size(), 3u);
  // The null pointer marks the row without a picture, which must get no file name.
  const db::Blob* expected[] = {&kPicA, nullptr, &kPicB};
  for (size_t i = 0; i < 3; ++i) {
    const auto& row = r.rows[i];
    EXPECT_EQ(row[0].AsInteger(), 6 + static_cast<int>(i));  // after the table's last number, not the file's
    EXPECT_TRUE(row[3].isNull()) << "bytes went to the table";
    EXPECT_EQ(row[4].AsInteger(), 17);
    EXPECT_EQ(row[5].AsInteger(), today());
    EXPECT_EQ(row[6].AsInteger(), 0);
    if (!expected[i]) {
      EXPECT_TRUE(row[2].isNull());
      continue;
    }
    const std::string name = row[2].AsString();
    ASSERT_TRUE(std::regex_match(name, std::regex("[0-9A-F]{32}"))) << name;
    const std::string bytes = readAll(pictures_ / name);
    EXPECT_EQ(db::Blob(bytes.begin(), bytes.end()), *expected[i]);
  }
  EXPECT_EQ(picturesOnDisk(), 2u);
  EXPECT_FALSE(conn->inUnitOfWork());
  // Committed: another session sees the rows.
  auto other = scratch().connect();
  // Three copied rows and the one from SetUp.
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM Cards").scalar().AsInteger(), 4);
}

// With the last argument false, the file's number 41 is kept and the bytes go into the Photo
// column. No pictures folder is set, so this way must work without one.
TEST_P(Migration, ANewTableTakesTheRowsAsTheyAre) {
  std::istringstream in(file({{41, "first", kPicA, "x", 9}}));
  TTable_Operation t;
  ASSERT_TRUE(t.MigrateDataFromXML("Cards", in, *ado, 3, false)) << t.ErrorMsg;
  auto r = cards();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsInteger(), 41);
  EXPECT_TRUE(r.rows[0][2].isNull());
  EXPECT_EQ(r.rows[0][3].AsBlob(), kPicA);
  EXPECT_EQ(picturesOnDisk(), 0u);
}

TEST_P(Migration, ARowThatFailsUndoesTheWholeCopyAndItsPictures) {
  setPicturesFolder(pictures_.string() + "/");
  // The third row has no name, which the table refuses.
  std::istringstream in(file({{1, "first", kPicA, "", 0}, {2, "second", kPicB, "", 0}, {3, db::Value(), kPicA, "", 0}}));
  TTable_Operation t;
  EXPECT_FALSE(t.MigrateDataFromXML("Cards", in, *ado, 1, true));
  // The message counts rows from 1, so the third row is "Row 3".
  EXPECT_NE(t.ErrorMsg.find("Row 3"), std::string::npos) << t.ErrorMsg;
  EXPECT_EQ(cards().size(), 0u);
  // The first two rows had pictures, so files written for them must be gone along with the rows.
  EXPECT_EQ(picturesOnDisk(), 0u);
  EXPECT_FALSE(conn->inUnitOfWork());
}

TEST_P(Migration, InsideTheCallersUnitOnlyTheCopyIsUndone) {
  setPicturesFolder(pictures_.string());
  // Left uncommitted on purpose: the copy then starts inside a unit of work that is already open.
  ASSERT_TRUE(ado->Exec("INSERT INTO Cards (AutoNo, Name) VALUES (100, 'caller')"));
  std::istringstream bad(file({{1, db::Value(), db::Value(), "", 0}}));
  TTable_Operation t;
  EXPECT_FALSE(t.MigrateDataFromXML("Cards", bad, *ado, 1, true));
  ASSERT_TRUE(ado->Db()->inUnitOfWork());  // the caller's unit is still the caller's

  std::istringstream good(file({{1, "copied", db::Value(), "", 0}}));
  // The same object is used again after its failure, so an earlier error must not block a later
  // copy.
  ASSERT_TRUE(t.MigrateDataFromXML("Cards", good, *ado, 1, true)) << t.ErrorMsg;
  ASSERT_TRUE(ado->Db()->inUnitOfWork());
  ASSERT_TRUE(ado->Db()->commit());
  auto r = cards();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.rows[0][1].AsString(), "caller");
  EXPECT_EQ(r.rows[1][1].AsString(), "copied");
  EXPECT_EQ(r.rows[1][0].AsInteger(), 101);  // numbered after the caller's own new row
}

TEST_P(Migration, RefusalsLeaveTheTableAlone) {
  struct Case {
    const char* what;
    std::string table;
    std::string data;
    bool picturesFolder;
  };
  // This file is valid, so in the cases that use it the refusal has to come from the folder or the
  // table name.
  const std::string one = file({{1, "first", kPicA, "", 0}});
  const Case cases[] = {
      {"no pictures folder", "Cards", one, false},
      {"no such table", "Nothing", one, true},
      {"a name that is not plain", "Cards;DELETE FROM Cards", one, true},
      {"not a table file", "Cards", "<dataset><fields>", true},
  };
  for (const Case& k : cases) {
    setPicturesFolder(k.picturesFolder ? pictures_.string() : "");
    std::istringstream in(k.data);
    TTable_Operation t;
    EXPECT_FALSE(t.MigrateDataFromXML(k.table, in, *ado, 1, true)) << k.what;
    EXPECT_FALSE(t.ErrorMsg.empty()) << k.what;
    EXPECT_FALSE(conn->inUnitOfWork()) << k.what;
    // A fresh connection sees only committed data. The count of 1 shows that no row was added and
    // that the DELETE inside the table name did not run.
    EXPECT_EQ(scratch().connect()->query("SELECT COUNT(*) FROM Cards").scalar().AsInteger(), 1) << k.what;
  }
  EXPECT_EQ(picturesOnDisk(), 0u);
}

KESTRUM_BOTH_ENGINES(Migration);

}  // namespace
