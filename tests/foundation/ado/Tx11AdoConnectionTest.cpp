// The connection's lookups, executor, next key and settings on both engines.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/db/ScratchDb.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryDialogs.h"
#include "platform/db/Dataset.h"

using db::Value;

namespace {

// Gives each test its own connection to a scratch database with three items, no documents and no
// settings. Item 2 has null names and a null price, for the cases where a row exists but its value
// does not.
class AdoConn : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or a failed assertion in the base SetUp only leaves that function, so both are
    // checked before scratch() is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Conn = std::make_unique<Tx11AdoConnection>(scratch().connect());
    ASSERT_TRUE(Conn->Connected());
    ASSERT_TRUE(Conn->Exec(
        "CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), Name_a VARCHAR(50), "
        "Name_e VARCHAR(50), Price NUMERIC(19,4));"
        "CREATE TABLE Docs (Doc_no VARCHAR(20) NOT NULL PRIMARY KEY, Note VARCHAR(50));"
        "CREATE TABLE Settings (Setting_id INTEGER NOT NULL, Setting_name VARCHAR(50), Setting_value VARCHAR(128), "
        "Dept_ID INTEGER DEFAULT 0 NOT NULL, User_ID INTEGER DEFAULT 0 NOT NULL, "
        "PRIMARY KEY (Setting_id, User_ID, Dept_ID));"
        "INSERT INTO Items VALUES (1, 'A1', 'أسبرين', 'Aspirin', 2.5);"
        "INSERT INTO Items VALUES (2, 'A2', NULL, NULL, NULL);"
        "INSERT INTO Items VALUES (3, 'A3', 'دواء', 'Drug', 4.25);"))
        << Conn->ErrorMessage;
    // Committed so that a rollback inside a test returns to these rows, and so that the sessions
    // opened by the thread test can see them.
    ASSERT_TRUE(Conn->Db()->commit());
  }
  void TearDown() override {
    Conn.reset();  // before the scratch database goes
    BothEngines::TearDown();
  }
  std::unique_ptr<Tx11AdoConnection> Conn;
};

TEST_P(AdoConn, DLookupNeutralValues) {
  Value found = Conn->DLookup("Items", "Name_e", "Item_id = 3");
  EXPECT_EQ(found.AsString(), "Drug");

  Value missing = Conn->DLookup("Items", "Name_e", "Item_id = 99");
  // The type is checked along with the value, to tell the number 0 from an empty value.
  EXPECT_EQ(missing.type(), db::ValueType::Integer) << "no row gives 0, not null";
  EXPECT_EQ(missing.AsInteger(), 0);

  Value nullValue = Conn->DLookup("Items", "Name_e", "Item_id = 2");
  EXPECT_EQ(nullValue.type(), db::ValueType::Integer);
  EXPECT_EQ(nullValue.AsInteger(), 0);

  EXPECT_TRUE(Conn->ErrorMessage.empty());
  // A syntax error gives the same 0 as a missing row, so ErrorMessage is what tells the two apart.
  Value broken = Conn->DLookup("Items", "Name_e", "Item_id = = 3");
  EXPECT_EQ(broken.type(), db::ValueType::Integer);
  EXPECT_EQ(broken.AsInteger(), 0);
  EXPECT_FALSE(Conn->ErrorMessage.empty());
  std::string kept = Conn->ErrorMessage;
  EXPECT_EQ(Conn->DLookup("Items", "Code", "Item_id = 1").AsString(), "A1");
  EXPECT_EQ(Conn->ErrorMessage, kept) << "a successful call never clears the error";

  // The bound form, and a criteria with a colon that is plain text.
  EXPECT_EQ(Conn->DLookup("Items", "Name_a", "Code = ?", {"A3"}).AsString(), "دواء");
  EXPECT_EQ(Conn->DLookup("Items", "Item_id", "Code <> 'x:y'").AsInteger(), 1);
  // raw() counts ten-thousandths, so 2.5 is 25000.
  EXPECT_EQ(Conn->DLookup("Items", "Price", "Item_id = ?", {1}).AsCurrency().raw(), 25000);

  Conn->Close();
  // On a closed connection the lookup gives null, unlike the 0 for a missing row. The calls below
  // each have their own neutral result: 0, false, nullptr, null or the caller's default.
  EXPECT_TRUE(Conn->DLookup("Items", "Name_e", "Item_id = 3").isNull()) << "closed: an empty value";
  EXPECT_EQ(Conn->DCount("Items", ""), 0);
  EXPECT_EQ(Conn->DSum("Items", "Price", "").AsString(), "0");
  EXPECT_FALSE(Conn->Exec("DELETE FROM Items"));
  EXPECT_EQ(Conn->OpenRecordSet("SELECT * FROM Items", true), nullptr);
  EXPECT_FALSE(Conn->TableExists("Items"));
  EXPECT_TRUE(Conn->GetNextID("Items", "Item_id", "").isNull());
  EXPECT_EQ(Conn->ReadSetting(5, "dflt").AsString(), "dflt");
}

TEST_P(AdoConn, Aggregates) {
  struct Case { const char* criteria; int count; const char* sum; };
  // Item 2 has no price, so it counts as a row but adds nothing to the sum: 2.5 + 4.25 = 6.75 over
  // 3 rows.
  const Case cases[] = {
      {"", 3, "6.75"},
      {"   ", 3, "6.75"},  // spaces only: no WHERE clause
      {"Item_id > 1", 2, "4.25"},
      {"Item_id > 10", 0, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.criteria);
    EXPECT_EQ(Conn->DCount("Items", c.criteria), c.count);
    EXPECT_EQ(Conn->DSum("Items", "Price", c.criteria).AsCurrency(), *db::Currency::parse(c.sum));
  }
  // SQL gives null for a sum over no rows; DSum turns that into 0.
  EXPECT_EQ(Conn->DSum("Items", "Price", "Item_id > 10").AsInteger(), 0);
  EXPECT_EQ(Conn->DMax("Items", "Item_id", "").AsInteger(), 3);
  EXPECT_EQ(Conn->DMin("Items", "Code", "").AsString(), "A1");
  EXPECT_EQ(Conn->DMax("Items", "Item_id", "Item_id > 10").AsInteger(), 0) << "empty aggregate";
  EXPECT_EQ(Conn->DCount("Items", "Code = ?", {"A2"}), 1);
}

TEST_P(AdoConn, DLookupArrayForm) {
  // Filled beforehand so that values left over from an earlier call would show up. The size
  // matters as well, since it must equal the number of fields selected.
  std::vector<Value> data(3, Value("stale"));
  EXPECT_TRUE(Conn->DLookup("SELECT Item_id, Code, Price FROM Items WHERE Item_id = ?", data, {3}));
  EXPECT_EQ(data[0].AsInteger(), 3);
  EXPECT_EQ(data[1].AsString(), "A3");
  EXPECT_EQ(data[2].AsCurrency().raw(), 42500);

  EXPECT_FALSE(Conn->DLookup("SELECT Item_id, Code, Price FROM Items WHERE Item_id = 99", data));
  for (auto& v : data) EXPECT_TRUE(v.isNull()) << "every element is reset";

  EXPECT_FALSE(Conn->DLookup("SELECT Item_id FROM NoTable", data));
  EXPECT_NE(Conn->ErrorMessage.find("\r\nSELECT Item_id FROM NoTable"), std::string::npos) << Conn->ErrorMessage;

  std::string shown;
  SetLibraryDialogHooks({[&](const std::string& m) { shown = m; }, nullptr, nullptr});
  std::vector<Value> two(2);
  // Three fields do not fit two elements, which is reported through the dialog hook and not just
  // by the result.
  EXPECT_FALSE(Conn->DLookup("SELECT Item_id, Code, Price FROM Items", two));
  EXPECT_EQ(shown, "DLookup: number of fields not the same as output array.");
  // The hook refers to the local string shown, so it must be removed before the test returns.
  SetLibraryDialogHooks({});
}

TEST_P(AdoConn, NameLookup) {
  // The reading direction picks the column: right to left reads Name_a, left to right Name_e.
  EXPECT_EQ(Conn->NameLookup("Items", "Item_id = 1", BiDiMode::bdRightToLeft), "أسبرين");
  EXPECT_EQ(Conn->NameLookup("Items", "Item_id = 1", BiDiMode::bdLeftToRight), "Aspirin");
  EXPECT_EQ(Conn->NameLookup("Items", "Item_id = 99", BiDiMode::bdLeftToRight), "") << "no row";
  EXPECT_EQ(Conn->NameLookup("Items", "Item_id = 2", BiDiMode::bdLeftToRight), "") << "null name";
  EXPECT_EQ(Conn->NameLookup("Items", "Code = ?", {"A3"}, BiDiMode::bdLeftToRight), "Drug");
  // Docs has neither name column. That aborts, unlike a missing row or a null name, which give an
  // empty string.
  EXPECT_THROW(Conn->NameLookup("Docs", "Doc_no = '1'", BiDiMode::bdLeftToRight), LibraryAbort);
}

TEST_P(AdoConn, SchemaProbesIgnoreCase) {
  EXPECT_TRUE(Conn->TableExists("items"));
  EXPECT_TRUE(Conn->TableExists("SETTINGS"));
  // A name must match as a whole; a leading part such as Item for Items is not enough.
  EXPECT_FALSE(Conn->TableExists("Item"));
  EXPECT_TRUE(Conn->FieldExists("ITEMS", "name_A"));
  EXPECT_FALSE(Conn->FieldExists("Items", "Name"));
  EXPECT_FALSE(Conn->FieldExists("Nothing", "Name_a"));
}

TEST_P(AdoConn, ExecRunsAScriptUntilTheFirstFailure) {
  // The empty statement between the two semicolons is skipped, and a semicolon or -- inside quotes
  // does not split or cut the text.
  EXPECT_TRUE(Conn->Exec("INSERT INTO Docs VALUES ('1', 'a;b');  ; INSERT INTO Docs VALUES ('2', '-- x');"));
  EXPECT_EQ(Conn->DLookup("Docs", "Note", "Doc_no = '1'").AsString(), "a;b") << "';' inside a literal survives";
  EXPECT_EQ(Conn->DLookup("Docs", "Note", "Doc_no = '2'").AsString(), "-- x");
  // Successful calls leave an old error in place, so it is cleared here to make the check below
  // speak for this script.
  Conn->ErrorMessage.clear();
  EXPECT_FALSE(Conn->Exec("INSERT INTO Docs VALUES ('3', 'first'); INSERT INTO NoTable VALUES (1); "
                          "INSERT INTO Docs VALUES ('4', 'never')"));
  EXPECT_FALSE(Conn->ErrorMessage.empty());
  // PostgreSQL normally refuses further work in a transaction after an error. That this count
  // succeeds and finds row 3 shows that the failed statement did not spoil the earlier one.
  EXPECT_EQ(Conn->DCount("Docs", "Doc_no = '3'"), 1) << "the statement before the failure stays done";
  EXPECT_EQ(Conn->DCount("Docs", "Doc_no = '4'"), 0) << "the walk stops at the failure";
  EXPECT_TRUE(Conn->Db()->commit());
  EXPECT_EQ(Conn->DCount("Docs", ""), 3);
  // A bound value is data and not part of the script, so its quote and semicolon end up in the
  // column as text.
  EXPECT_TRUE(Conn->Exec("UPDATE Docs SET Note = ? WHERE Doc_no = ?", {"x'; DROP TABLE Docs; --", "1"}));
  EXPECT_EQ(Conn->DLookup("Docs", "Note", "Doc_no = ?", {"1"}).AsString(), "x'; DROP TABLE Docs; --");
}

TEST_P(AdoConn, OpenRecordSet) {
  auto ds = Conn->OpenRecordSet("SELECT Item_id, Code FROM Items ORDER BY Item_id", true);
  ASSERT_NE(ds, nullptr) << Conn->ErrorMessage;
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldByName("CODE").AsString(), "A1");
  auto bound = Conn->OpenRecordSet("SELECT Code FROM Items WHERE Item_id = ?", true, {2});
  ASSERT_NE(bound, nullptr) << Conn->ErrorMessage;
  EXPECT_EQ(bound->FieldByName("Code").AsString(), "A2");
  EXPECT_EQ(Conn->OpenRecordSet("SELECT * FROM Missing", false), nullptr);
  // The failing SQL is appended to the error after a line break, which shows which statement went
  // wrong.
  EXPECT_NE(Conn->ErrorMessage.find("\r\nSELECT * FROM Missing"), std::string::npos) << Conn->ErrorMessage;
}

TEST_P(AdoConn, GetNextIdNumericAndText) {
  Value next = Conn->GetNextID("Items", "Item_id", "");
  // A numeric key comes back as a Float even for an integer column, here 3 + 1 = 4, so callers
  // convert it before they insert it.
  EXPECT_EQ(next.type(), db::ValueType::Float);
  EXPECT_EQ(next.AsFloat(), 4.0);
  Conn->Db()->rollback();
  ASSERT_TRUE(Conn->Exec("DELETE FROM Items"));
  EXPECT_EQ(Conn->GetNextID("Items", "Item_id", "").AsFloat(), 1.0) << "empty table";
  EXPECT_EQ(Conn->GetNextID("Items", "Item_id", "Item_id = = 1").AsFloat(), 1.0) << "failing criteria counts as 0";
  // Brings back the three items deleted above.
  Conn->Db()->rollback();

  struct Case { std::vector<std::string> keys; const char* next; };
  const std::vector<Case> cases = {
      {{}, "1"},
      {{"A9"}, "A10"},
      {{"Z"}, "Z1"},
      {{"9"}, "10"},
      {{"9", "10"}, "11"},  // after 10 the next is 11, never 10 again
      {{"A7", "A9", "A10"}, "A11"},
  };
  // Each case builds its keys in an open transaction and rolls back, so no key reaches the next
  // case.
  for (const auto& c : cases) {
    ASSERT_TRUE(Conn->Exec("DELETE FROM Docs"));
    for (const auto& k : c.keys) ASSERT_TRUE(Conn->Exec("INSERT INTO Docs (Doc_no) VALUES (?)", {k}));
    Value v = Conn->GetNextID("Docs", "Doc_no", "");
    EXPECT_EQ(v.type(), db::ValueType::Text);
    EXPECT_EQ(v.AsString(), c.next);
    Conn->Db()->rollback();
  }
  ASSERT_TRUE(Conn->Exec("INSERT INTO Docs (Doc_no) VALUES ('B5'); INSERT INTO Docs (Doc_no) VALUES ('C9')"));
  // C9 has the higher number, but the criteria leaves only B5 to count from. Without it the next
  // key would be C10.
  EXPECT_EQ(Conn->GetNextID("Docs", "Doc_no", "Doc_no LIKE ?", {"B%"}).AsString(), "B6");
  Conn->Db()->rollback();

  std::string shown;
  SetLibraryDialogHooks({[&](const std::string& m) { shown = m; }, nullptr, nullptr});
  // A binary column has no next value. The two engines name that type differently, hence the
  // switch.
  ASSERT_TRUE(Conn->Exec("CREATE TABLE Pics (Id INTEGER PRIMARY KEY, Pic " + std::string(isPg() ? "BYTEA" : "BLOB") + ")"));
  EXPECT_TRUE(Conn->GetNextID("Pics", "Pic", "").isNull());
  EXPECT_EQ(shown, "GetNextID error: Unsupported field data type.");
  SetLibraryDialogHooks({});
  EXPECT_TRUE(Conn->GetNextID("Items", "NoColumn", "").isNull()) << "a missing column is an error value";
  EXPECT_TRUE(Conn->GetNextID("NoTable", "Id", "").isNull());
  EXPECT_FALSE(Conn->ErrorMessage.empty());
}

// Both sessions read the greatest key and insert the next one. Without protection they could read
// the same key, and one insert would break the primary key, so a taken key must stay reserved
// until its session commits or rolls back.
TEST_P(AdoConn, TwoSessionsTakeTheNextKeyAtOnce) {
  constexpr int kPerThread = 25;
  // One list per thread, so the workers share no vector and need no lock; the lists are read after
  // both joins.
  std::vector<std::string> errors[2];
  auto worker = [&](int t) {
    // Each worker opens its own connection, as one shared by both would be a single session and
    // test nothing.
    Tx11AdoConnection c(scratch().connect());
    for (int i = 0; i < kPerThread; ++i) {
      Value id = c.GetNextID("Items", "Item_id", "");
      // Both workers ask for the Items key first and the Docs key second. In opposite orders, each
      // could end up waiting for a key the other holds.
      Value doc = c.GetNextID("Docs", "Doc_no", "");
      if (id.isNull() || doc.isNull() ||
          !c.Exec("INSERT INTO Items (Item_id, Code) VALUES (?, ?)", {id.AsInteger(), "t" + std::to_string(t)}) ||
          !c.Exec("INSERT INTO Docs (Doc_no) VALUES (?)", {doc}) || !c.Db()->commit()) {
        errors[t].push_back(c.ErrorMessage + " / " + c.Db()->lastError());
        // Ends the failed transaction so that the next round starts afresh and the other session
        // is not kept waiting.
        c.Db()->rollback();
      }
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  // front() is evaluated only when the check fails, so an empty list is no problem here.
  EXPECT_TRUE(errors[0].empty()) << errors[0].front();
  EXPECT_TRUE(errors[1].empty()) << errors[1].front();
  EXPECT_EQ(Conn->DCount("Items", ""), 3 + 2 * kPerThread);
  // 53 rows with 53 as the highest number mean that no number was skipped or given twice.
  EXPECT_EQ(Conn->DMax("Items", "Item_id", "").AsInteger(), 3 + 2 * kPerThread);
  EXPECT_EQ(Conn->DCount("Docs", ""), 2 * kPerThread);
  // The text keys run from 1 to 50, so the next is 51. By text order 9 would be the greatest and
  // 10 would be handed out again.
  EXPECT_EQ(Conn->GetNextID("Docs", "Doc_no", "").AsString(), std::to_string(2 * kPerThread + 1));
  Conn->Db()->rollback();
}

TEST_P(AdoConn, Settings) {
  // A missing number inserts a row with an empty name and the default as text.
  EXPECT_EQ(Conn->ReadSetting(40, 12.5).AsFloat(), 12.5);
  std::vector<Value> row(2);
  ASSERT_TRUE(Conn->DLookup("SELECT Setting_name, Setting_value FROM Settings WHERE Setting_id = 40", row));
  EXPECT_EQ(row[0].AsString(), "");
  EXPECT_EQ(row[1].AsString(), "12.5");
  // A later save names it.
  Conn->SaveSetting(40, "Tax rate", Value("15"));
  EXPECT_EQ(Conn->DLookup("Settings", "Setting_name", "Setting_id = 40").AsString(), "Tax rate");
  // The default given here is 0, so 15 proves that the stored row wins over the default.
  EXPECT_EQ(Conn->ReadSetting(40, 0).AsString(), "15");
  // A stored empty value reads as the default.
  Conn->SaveSetting(41, "Footer", Value(""));
  EXPECT_EQ(Conn->ReadSetting(41, "dflt").AsString(), "dflt");
  // Text is stored whole, whatever its script; flags as True/False.
  Conn->SaveSetting(42, "Title", Value("صيدلية Kestrum ✓"));
  EXPECT_EQ(Conn->ReadSetting(42, "").AsString(), "صيدلية Kestrum ✓");
  Conn->SaveSetting(43, "Flag", true);
  EXPECT_EQ(Conn->ReadSetting(43, "").AsString(), "True");
  EXPECT_TRUE(Conn->ReadSetting(43, false).AsBoolean());
  EXPECT_TRUE(Conn->Db()->commit());
  // Numbers 40 to 43 have one row each: saving 40 again updated its row, and reading a stored
  // setting added none.
  EXPECT_EQ(Conn->DCount("Settings", ""), 4);
  Conn->OpenSettingsTable();
  ASSERT_NE(Conn->_Settings(), nullptr);
  EXPECT_TRUE(Conn->_Settings()->Active());
}

TEST_P(AdoConn, OpenCounter) {
  // The connection was handed over already open, which counts as the first user.
  EXPECT_EQ(Conn->TotalUsers(), 1);
  EXPECT_TRUE(Conn->Open());  // already open: counted
  EXPECT_EQ(Conn->TotalUsers(), 2);
  // Close lowers the count by one but disconnects even though a user is still counted.
  // Reconnecting then counts up again, from 1 to 2.
  Conn->Close();
  EXPECT_EQ(Conn->TotalUsers(), 1);
  EXPECT_FALSE(Conn->Connected());
  Conn->SetConnected(true);
  EXPECT_TRUE(Conn->Connected());
  EXPECT_EQ(Conn->TotalUsers(), 2);
}

TEST(AdoConnection, OpenFromAConnectionString) {
  auto dir = std::filesystem::temp_directory_path() / ("kestrum-ado-" + scratch::randomSuffix());
  std::filesystem::create_directories(dir);
  {
    // The inner scope ends both connections before the folder is removed, since some platforms
    // refuse to delete a file that is still open.
    Tx11AdoConnection c;
    EXPECT_FALSE(c.Connected());
    EXPECT_TRUE(c.DLookup("T", "A", "").isNull());
    c.SetConnectionString(db::Kind::Sqlite, (dir / "k.db").string());
    ASSERT_TRUE(c.Open()) << c.Db()->lastError();
    EXPECT_EQ(c.TotalUsers(), 1);
    EXPECT_TRUE(c.Exec("CREATE TABLE T (A INTEGER)"));
    EXPECT_TRUE(c.Db()->commit());
    EXPECT_TRUE(c.TableExists("t"));
    Tx11AdoConnection bad;
    // SQLite creates a missing database file but not a missing folder, so this open has to fail,
    // and a failed open is not counted as a user.
    bad.SetConnectionString(db::Kind::Sqlite, (dir / "missing-folder" / "k.db").string());
    EXPECT_FALSE(bad.Open());
    EXPECT_FALSE(bad.Db()->lastError().empty());
    EXPECT_EQ(bad.TotalUsers(), 0);
  }
  std::filesystem::remove_all(dir);
}

// Instantiates the TEST_P tests above. OpenFromAConnectionString is a plain TEST and runs without
// it.
KESTRUM_BOTH_ENGINES(AdoConn);

}  // namespace
