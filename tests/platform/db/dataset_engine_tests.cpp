// Datasets over real databases, each test on SQLite and on PostgreSQL: reading, writing
// by key, defaults and identities, refusals, optimistic concurrency between two
// connections, rollback of a unit of work, master/detail and refresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/DatasetSql.h"
#include "platform/db/ScratchDb.h"

using db::Dataset;
using db::DatasetConflict;
using db::DatasetError;
using db::DatasetState;
using db::Value;

namespace {

// Runs datasets against a live database, once per engine, and checks what they show against what
// the tables hold. SetUp builds Items with three committed rows; a test opens datasets over it
// with open(), edits through them, and reads the result with dbValue(), which uses the same
// connection and so also sees writes not yet committed. Concurrency tests take a second connection
// to the same scratch database, where a change crosses over after its commit. The master/detail
// fixture adds Docs and Lines on top, so the base SetUp has to run first.
class DatasetOnEngine : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or fatal assertion in the base SetUp returns from that function alone, so it has to
    // be tested here before conn is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The column is exact decimal on PostgreSQL and floating point on SQLite. Price checks
    // therefore compare AsCurrency, which has to give the same amount on both.
    std::string money = isPg() ? "NUMERIC(19,4)" : "REAL";
    exec("CREATE TABLE Items (Item_id " + std::string(conn->dialect().identityColumn()) +
         ", Item_name VARCHAR(50) NOT NULL, Price " + money +
         " DEFAULT 0, Qty INTEGER DEFAULT 5, Note VARCHAR(20) DEFAULT 'none')");
    // Insert order fixes the identities the tests count on: apple is 1, bread 2, cheese 3, and the
    // next row gets 4. Bread gives NULL explicitly, so its Note stays null instead of taking the
    // default 'none'.
    exec("INSERT INTO Items (Item_name, Price, Qty, Note) VALUES ('apple', 1.25, 10, 'red')");
    exec("INSERT INTO Items (Item_name, Price, Qty, Note) VALUES ('bread', 2.5, 20, NULL)");
    exec("INSERT INTO Items (Item_name, Price, Qty, Note) VALUES ('cheese', 10, 30, 'old')");
    // Committed so that a rollback inside a test returns to these three rows instead of removing
    // the table, and so that a second connection can see them.
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }

  // A failed ASSERT leaves this helper but not the test that called it. Nothing is committed here;
  // a caller whose rows must survive a rollback commits them itself.
  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = conn->exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }

  // A value straight from the database, outside any dataset.
  Value dbValue(const std::string& sql, const db::Params& p = {}) {
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
    // void. After a failed query the test still goes on with the scalar of that result.
    auto r = conn->query(sql, p);
    EXPECT_TRUE(r.ok) << r.error;
    return r.scalar();
  }

  // The parameters are set before Open because the statement's question marks need their values
  // when it runs. They are matched by position, first value to first mark.
  std::unique_ptr<Dataset> open(db::Connection& c, const std::string& sql, std::vector<Value> params = {}) {
    auto ds = std::make_unique<Dataset>(&c);
    ds->setCommandText(sql);
    ds->setParams(std::move(params));
    ds->Open();
    return ds;
  }
};

TEST_P(DatasetOnEngine, OpensWithTypedFieldsFoundWhateverTheCase) {
  auto ds = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->State(), DatasetState::Browse);
  db::Field& name = ds->FieldByName("ITEM_NAME");
  EXPECT_EQ(name.DataType(), db::FieldType::Text);
  EXPECT_EQ(name.Size(), 50);
  EXPECT_EQ(ds->FieldByName("item_id").DataType(), db::FieldType::Integer);
  EXPECT_EQ(name.AsString(), "apple");
  // Raw currency counts ten-thousandths, so 1.25 is 12500.
  EXPECT_EQ(ds->FieldByName("Price").AsCurrency(), db::Currency::fromRaw(12500));
  ds->Last();
  EXPECT_EQ(ds->FieldByName("Price").AsCurrency(), db::Currency::fromInt(10));
  // Tests the field's own type instead of the engine, as the type depends on what each database
  // reports for the column. Where it is Currency, the value must be Currency too, including
  // cheese's whole 10.
  if (ds->FieldByName("Price").DataType() == db::FieldType::Currency) {
    EXPECT_EQ(ds->FieldByName("Price").AsValue().type(), db::ValueType::Currency) << "one value type per money field";
  }
  // Steps from cheese back to bread, the row inserted with a NULL Note.
  ds->Prior();
  EXPECT_TRUE(ds->FieldByName("Note").IsNull());
  EXPECT_TRUE(ds->CanModify());
  EXPECT_TRUE(db::SameName(ds->BaseTable(), "Items"));
  ASSERT_EQ(ds->KeyFields().size(), 1u);
  EXPECT_TRUE(db::SameName(ds->KeyFields()[0], "Item_id"));
}

TEST_P(DatasetOnEngine, FieldObjectsSurviveReopenAndDetachWhenTheirColumnGoes) {
  Dataset ds(conn.get());
  db::Field& label = ds.AddField("Item_name", db::FieldType::Text);
  label.DisplayLabel = "الصنف";  // set up before the first open
  ds.setCommandText("SELECT Item_id, Item_name, Qty FROM Items ORDER BY Item_id");
  ds.Open();
  // Compares addresses: the field made before the open must be the very object bound to the
  // column, with the name matched regardless of case. Code that holds a reference to a field
  // depends on this.
  EXPECT_EQ(&ds.FieldByName("item_name"), &label);
  EXPECT_EQ(label.Label(), "الصنف");
  EXPECT_EQ(label.Size(), 50) << "typed from the result";
  db::Field* qty = &ds.FieldByName("Qty");
  ds.Requery();
  EXPECT_EQ(&ds.FieldByName("Qty"), qty);
  // The new statement no longer selects Qty. The pointer taken earlier must still be usable,
  // though the dataset no longer finds the field by name.
  ds.setCommandText("SELECT Item_id, Item_name FROM Items ORDER BY Item_id");
  ds.Open();
  EXPECT_EQ(ds.FindField("Qty"), nullptr);
  EXPECT_TRUE(qty->IsNull()) << "a detached field reads Null";
  // Edit comes first so that the refusal is due to the missing column. In browse state setting a
  // field is refused anyway, and the check would prove nothing.
  ds.Edit();
  EXPECT_THROW(qty->setAsInteger(1), DatasetError);
  ds.Cancel();
  EXPECT_EQ(label.AsString(), "apple");
}

TEST_P(DatasetOnEngine, ColonIsPlainTextAndValuesAreBound) {
  // Bread and cheese have Qty of at least 20. The second value carries quotes and an OR, but bound
  // as a value it is merely a name that no row has, so both rows stay.
  auto ds = open(*conn, "SELECT Item_name, ':Tag' AS Tag FROM Items WHERE Qty >= ? AND Item_name <> ? ORDER BY Item_id",
                 {Value(20), Value("x' OR '1'='1")});
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->FieldByName("tag").AsString(), ":Tag");
  // Params() can be assigned to in place, and the new values count from the next Requery. Qty >=
  // 30 leaves cheese, which the second value then excludes, so the result is empty.
  ds->Params() = {Value(30), Value("cheese")};
  ds->Requery();
  EXPECT_TRUE(ds->IsEmpty());
}

TEST_P(DatasetOnEngine, BrokenStatementReportsTheDatabaseTextAndTheSql) {
  Dataset ds(conn.get());
  ds.setCommandText("SELECT * FROM NoSuchTable");
  // Caught by hand rather than with EXPECT_THROW because the error's text and statement are
  // examined.
  try {
    ds.Open();
    FAIL() << "opened a missing table";
  } catch (const DatasetError& e) {
    EXPECT_FALSE(e.english().empty());
    EXPECT_EQ(e.sql(), "SELECT * FROM NoSuchTable");
  }
  // PostgreSQL refuses further statements in a transaction after one has failed, until it is
  // rolled back. The second Open below therefore also shows that the failed one left no such state
  // behind.
  EXPECT_FALSE(ds.Active());
  ds.setCommandText("SELECT * FROM Items");
  ds.Open();  // the connection is still usable
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_P(DatasetOnEngine, InsertShowsColumnDefaultsAndReadsIdentityBack) {
  auto ds = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  ds->Append();
  // Nothing has been written yet: the defaults declared in the table are already in the new
  // record, while the identity stays Null until Post.
  EXPECT_EQ(ds->FieldByName("Qty").AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("Note").AsString(), "none");
  EXPECT_EQ(ds->FieldByName("Price").AsCurrency(), db::Currency());
  EXPECT_TRUE(ds->FieldByName("Item_id").IsNull());
  ds->FieldByName("Item_name").setAsString("dates");
  ds->FieldByName("Price").setAsString("3.75");
  ds->Post();
  // Read from the same field after Post, without a requery. Three rows came before, so the
  // database hands out 4.
  int64_t id = ds->FieldByName("Item_id").AsInteger();
  EXPECT_EQ(id, 4);
  EXPECT_EQ(ds->FieldByName("Qty").AsInteger(), 5);
  EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Item_id = ?", {Value(id)}).AsString(), "dates");
  EXPECT_EQ(dbValue("SELECT Price FROM Items WHERE Item_id = ?", {Value(id)}).AsCurrency(), db::Currency::fromRaw(37500));
  ASSERT_TRUE(conn->commit());
}

TEST_P(DatasetOnEngine, EditAndDeleteWriteByKey) {
  auto ds = open(*conn, "SELECT Item_id, Item_name, Qty, Note FROM Items ORDER BY Item_id");
  ds->Locate("Item_name", Value("bread"));
  ds->Edit();
  // SQL's = matches nothing against NULL, so an update that compares the old value must treat Null
  // apart; otherwise this Post would be taken for a conflict.
  ds->FieldByName("Note").setAsString("fresh");  // original Null
  ds->FieldByName("Qty").setAsInteger(21);
  ds->Post();
  EXPECT_EQ(dbValue("SELECT Note FROM Items WHERE Item_name = 'bread'").AsString(), "fresh");
  EXPECT_EQ(dbValue("SELECT Qty FROM Items WHERE Item_name = 'bread'").AsInteger(), 21);
  EXPECT_EQ(dbValue("SELECT Qty FROM Items WHERE Item_name = 'apple'").AsInteger(), 10) << "only that row";
  ds->First();
  // Deletes apple, the first row. The cursor lands on the following record, bread, which the check
  // below expects.
  ds->Delete();
  EXPECT_EQ(dbValue("SELECT COUNT(*) FROM Items").AsInteger(), 2);
  EXPECT_EQ(ds->FieldByName("Item_name").AsString(), "bread");
  ASSERT_TRUE(conn->commit());
}

TEST_P(DatasetOnEngine, FailedWriteStaysInEditWithTheUsersValues) {
  auto ds = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  ds->Edit();
  ds->FieldByName("Item_name").Clear();  // NOT NULL column
  ds->FieldByName("Qty").setAsInteger(99);
  // The database, not the dataset, refuses the null name. The record must remain in edit with 99
  // in Qty so that the user corrects one field and posts again in the same transaction.
  EXPECT_THROW(ds->Post(), DatasetError);
  EXPECT_EQ(ds->State(), DatasetState::Edit);
  EXPECT_EQ(ds->FieldByName("Qty").AsInteger(), 99);
  ds->FieldByName("Item_name").setAsString("apple2");
  ds->Post();
  EXPECT_EQ(dbValue("SELECT Qty FROM Items WHERE Item_name = 'apple2'").AsInteger(), 99);
  ASSERT_TRUE(conn->commit());
}

TEST_P(DatasetOnEngine, JoinedAndComputedResultsAreReadOnly) {
  exec("CREATE TABLE Stock (Item_id INTEGER PRIMARY KEY, Qty INTEGER)");
  ASSERT_TRUE(conn->commit());
  // Each statement is read-only for its own reason: two tables joined either way, an aggregate, a
  // grouping, DISTINCT, or a result without the key that a write would need to find its row.
  const char* readOnly[] = {
      "SELECT i.Item_id, s.Qty FROM Items i JOIN Stock s ON s.Item_id = i.Item_id",
      "SELECT i.Item_id, s.Qty FROM Items i, Stock s WHERE s.Item_id = i.Item_id",
      "SELECT COUNT(*) AS n FROM Items",
      "SELECT Qty, MAX(Price) AS p FROM Items GROUP BY Qty",
      "SELECT DISTINCT Qty FROM Items",
      "SELECT Item_name FROM Items",  // key not among the fields
  };
  for (const char* sql : readOnly) {
    auto ds = open(*conn, sql);
    EXPECT_FALSE(ds->CanModify()) << sql;
    try {
      // CanModify is only a question, so Edit itself must refuse as well. ADD_FAILURE lets the
      // loop go on to the remaining statements, where FAIL would leave the test.
      ds->Edit();
      ADD_FAILURE() << "edit accepted: " << sql;
    } catch (const DatasetError& e) {
      EXPECT_FALSE(e.arabic().empty()) << sql;
    }
    EXPECT_EQ(ds->State(), DatasetState::Browse) << sql;
  }
  auto sub = open(*conn, "SELECT * FROM Items WHERE Item_id IN (SELECT MAX(Item_id) FROM Items)");
  EXPECT_TRUE(sub->CanModify()) << "a sub-select in WHERE keeps the table writable";
  auto ro = open(*conn, "SELECT * FROM Items");
  // The flag works on an open dataset at once, and on a statement that is writable without it.
  ro->ReadOnly = true;
  EXPECT_FALSE(ro->CanModify());
  EXPECT_THROW(ro->Delete(), DatasetError);
}

TEST_P(DatasetOnEngine, ExplicitBaseTableMakesAComplexStatementWritable) {
  auto ds = std::make_unique<Dataset>(conn.get());
  ds->setCommandText("SELECT Item_id, Item_name, Qty * 2 AS Twice FROM Items WHERE Qty > 0 UNION ALL "
                     "SELECT Item_id, Item_name, 0 FROM Items WHERE Qty <= 0");
  ds->Open();
  EXPECT_FALSE(ds->CanModify());
  ds->Close();
  // Naming the table makes the union writable after a reopen, because its result carries the key
  // Item_id. The table is set while the dataset is closed.
  ds->setBaseTable("Items");
  ds->Open();
  ASSERT_TRUE(ds->CanModify());
  ds->Locate("Item_name", Value("cheese"));
  ds->Edit();
  ds->FieldByName("Item_name").setAsString("brie");
  ds->Post();  // the expression column is not written
  EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Qty = 30").AsString(), "brie");
}

// --- optimistic concurrency ------------------------------------------------------------------

TEST_P(DatasetOnEngine, SecondEditOfTheSameRowIsRefusedAndNothingIsOverwritten) {
  auto other = scratch().connect();
  ASSERT_TRUE(other->isOpen());
  {
    auto mine = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
    // Both datasets read before either writes, so each holds 'apple' as the stored name of record
    // 1.
    auto theirs = open(*other, "SELECT * FROM Items ORDER BY Item_id");

    theirs->Edit();
    theirs->FieldByName("Item_name").setAsString("theirs");
    theirs->Post();
    // The commit has to precede the other Post. An uncommitted update would still hold its lock,
    // and the second write would wait or fail as busy instead of meeting a changed row.
    ASSERT_TRUE(other->commit());

    mine->Edit();
    mine->FieldByName("Item_name").setAsString("mine");
    try {
      // This edit started from 'apple' but the row now says 'theirs', so the update finds no row
      // with the old value and is reported as a conflict.
      mine->Post();
      FAIL() << "overwrote another session's change";
    } catch (const DatasetConflict& e) {
      EXPECT_NE(e.english().find("changed or deleted by another user"), std::string::npos);
      EXPECT_FALSE(e.arabic().empty());
    }
    EXPECT_EQ(mine->State(), DatasetState::Edit);
    EXPECT_EQ(mine->FieldByName("Item_name").AsString(), "mine");
    // Ends this connection's transaction so that the next query reads the committed row.
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Item_id = 1").AsString(), "theirs");

    // After reading the record again the edit goes through.
    mine->Cancel();
    mine->RefreshRecord();
    EXPECT_EQ(mine->FieldByName("Item_name").AsString(), "theirs");
    mine->Edit();
    mine->FieldByName("Item_name").setAsString("mine");
    mine->Post();
    ASSERT_TRUE(conn->commit());
    EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Item_id = 1").AsString(), "mine");
  }
}

TEST_P(DatasetOnEngine, EditsOfDifferentColumnsBothSurvive) {
  auto other = scratch().connect();
  auto mine = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  auto theirs = open(*other, "SELECT * FROM Items ORDER BY Item_id");
  theirs->Next();
  theirs->Edit();
  theirs->FieldByName("Price").setAsString("9.99");
  theirs->Post();
  ASSERT_TRUE(other->commit());
  mine->Next();
  mine->Edit();
  // This dataset's copy of bread still has the old price, yet the Post must pass: Qty is the
  // column it changes, and nobody else touched that one.
  mine->FieldByName("Qty").setAsInteger(7);
  mine->Post();
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(dbValue("SELECT Price FROM Items WHERE Item_id = 2").AsCurrency(), db::Currency::fromRaw(99900));
  EXPECT_EQ(dbValue("SELECT Qty FROM Items WHERE Item_id = 2").AsInteger(), 7);
  // A money column compared after the other side changed it: refused.
  mine->Edit();
  // The cached price is still 2.5 while the database has 9.99. Now Price is the changed column, so
  // its old value is compared and the write is refused.
  mine->FieldByName("Price").setAsString("1");
  EXPECT_THROW(mine->Post(), DatasetConflict);
  conn->rollback();
}

TEST_P(DatasetOnEngine, DeletingARowAnotherSessionDeletedIsRefused) {
  auto other = scratch().connect();
  auto mine = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  auto theirs = open(*other, "SELECT * FROM Items ORDER BY Item_id");
  theirs->Delete();
  ASSERT_TRUE(other->commit());
  EXPECT_THROW(mine->Delete(), DatasetConflict);
  EXPECT_EQ(mine->RecordCount(), 3) << "the record stays until refreshed";
  conn->rollback();
  // Reading the record again by its key finds nothing, so it is dropped and the cursor falls on
  // the next one, bread.
  mine->RefreshRecord();
  EXPECT_EQ(mine->RecordCount(), 2) << "a record gone from the database leaves the cache";
  EXPECT_EQ(mine->FieldByName("Item_name").AsString(), "bread");
}

// --- units of work ----------------------------------------------------------------------------

TEST_P(DatasetOnEngine, RollbackPutsTheDatasetBackAsItWasBeforeItsFirstWrite) {
  auto ds = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  ds->Next();
  ds->Edit();
  ds->FieldByName("Item_name").setAsString("changed");
  ds->Post();
  ds->Append();
  ds->FieldByName("Item_name").setAsString("added");
  ds->Post();
  ds->First();
  ds->Delete();
  // Three rows, one appended, one deleted: the count is back at 3 although the contents differ,
  // which is why the names are compared after the rollback.
  EXPECT_EQ(ds->RecordCount(), 3);
  int stateChanges = 0;
  // Attached after the writes, so it counts the rollback's own state changes. Going from Browse
  // back to Edit must be reported once, not once for each write undone.
  ds->OnStateChange = [&](Dataset&) { ++stateChanges; };
  ASSERT_TRUE(conn->rollback());
  // Before the first write the dataset was in edit on record 2 with the user's value.
  EXPECT_EQ(ds->State(), DatasetState::Edit);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(ds->FieldByName("Item_name").AsString(), "changed");
  EXPECT_EQ(stateChanges, 1);
  ds->Cancel();
  std::vector<std::string> names;
  for (ds->First(); !ds->Eof(); ds->Next()) names.push_back(ds->FieldByName("Item_name").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "bread", "cheese"}));
  EXPECT_EQ(dbValue("SELECT COUNT(*) FROM Items").AsInteger(), 3);
  EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Item_id = 2").AsString(), "bread");
  // The dataset writes again after the restore, as the user would retry.
  ds->Locate("Item_id", Value(2));
  ds->Edit();
  ds->FieldByName("Item_name").setAsString("retried");
  ds->Post();
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(dbValue("SELECT Item_name FROM Items WHERE Item_id = 2").AsString(), "retried");
}

TEST_P(DatasetOnEngine, CommitKeepsTheRowsAndALaterRollbackGoesBackOnlyToIt) {
  auto ds = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  ds->Delete();
  ASSERT_TRUE(conn->commit());
  // The commit moves the point a rollback returns to. Rows go 3, 2 (committed), 1, and back to 2;
  // the state is Browse because this delete began while browsing.
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 1);
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->State(), DatasetState::Browse);
  EXPECT_EQ(ds->FieldByName("Item_name").AsString(), "bread");
  EXPECT_EQ(dbValue("SELECT COUNT(*) FROM Items").AsInteger(), 2);
}

TEST_P(DatasetOnEngine, ARefusalAfterALineWasSavedUndoesTheLineToo) {
  // The line's AfterPost saves its header; the header refuses; the event's unit rolls
  // back and both datasets show what they showed before.
  exec("CREATE TABLE Hdr (Trans_id INTEGER PRIMARY KEY, Total INTEGER)");
  exec("INSERT INTO Hdr VALUES (1, 30)");
  ASSERT_TRUE(conn->commit());
  auto hdr = open(*conn, "SELECT * FROM Hdr");
  auto lines = open(*conn, "SELECT * FROM Items ORDER BY Item_id");
  // The header starts at 30 and the line adds its new Qty of 50, so the total of 80 passes the
  // limit of 60 and the header's Post is refused.
  hdr->BeforePost = [](Dataset& h) {
    if (h.FieldByName("Total").AsInteger() > 60) throw DatasetError("تجاوز الحد", "limit exceeded");
  };
  lines->AfterPost = [&](Dataset& l) {
    hdr->Edit();
    hdr->FieldByName("Total").setAsInteger(hdr->FieldByName("Total").AsInteger() + l.FieldByName("Qty").AsInteger());
    hdr->Post();
  };
  lines->Edit();
  lines->FieldByName("Qty").setAsInteger(50);
  // The exception starts in the header and passes out through the line's AfterPost, when the
  // line's row is already written. The rollback is what takes that write back.
  EXPECT_THROW(lines->Post(), DatasetError);
  conn->rollback();  // what the event dispatcher does on a refusal
  EXPECT_EQ(dbValue("SELECT Qty FROM Items WHERE Item_id = 1").AsInteger(), 10);
  EXPECT_EQ(lines->State(), DatasetState::Edit);
  EXPECT_EQ(lines->FieldByName("Qty").AsInteger(), 50) << "the user's value is still there to correct";
  EXPECT_EQ(lines->FieldByName("Qty").OldValue().AsInteger(), 10);
  hdr->Cancel();
  EXPECT_EQ(hdr->FieldByName("Total").AsInteger(), 30);
}

// --- master/detail, refresh, locate --------------------------------------------------------------

class DatasetMasterDetailOnEngine : public DatasetOnEngine {
 protected:
  void SetUp() override {
    DatasetOnEngine::SetUp();
    // Checked again because a return from the parent's SetUp does not stop this one.
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE Docs (Trans_id INTEGER NOT NULL, Trans_type INTEGER NOT NULL, Title VARCHAR(20), "
         "PRIMARY KEY (Trans_id, Trans_type))");
    exec("CREATE TABLE Lines (Trans_id INTEGER NOT NULL, Trans_type INTEGER NOT NULL, Row_id INTEGER NOT NULL, "
         "Qty INTEGER, PRIMARY KEY (Trans_id, Trans_type, Row_id))");
    exec("INSERT INTO Docs VALUES (1, 1, 'one'), (1, 2, 'one-b'), (2, 1, 'two'), (3, 1, 'empty')");
    // Documents have 3, 1, 1 and 0 lines in key order. Trans_id 1 occurs with two types, so a
    // detail linked by only half of the key would show four lines.
    exec("INSERT INTO Lines VALUES (1, 1, 1, 5), (1, 1, 2, 6), (1, 1, 3, 7), (1, 2, 1, 8), (2, 1, 1, 9)");
    ASSERT_TRUE(conn->commit());
  }
};

TEST_P(DatasetMasterDetailOnEngine, DetailFollowsTheMastersRecord) {
  auto docs = open(*conn, "SELECT * FROM Docs ORDER BY Trans_id, Trans_type");
  Dataset lines(conn.get());
  lines.setCommandText("SELECT * FROM Lines WHERE Trans_id = ? AND Trans_type = ? ORDER BY Row_id");
  // Linking is enough to open the detail, with no Open call. The master's two key values become
  // the parameters, in the order the fields are listed.
  lines.setMaster(docs.get(), "Trans_id;Trans_type", "Trans_id;Trans_type");
  ASSERT_TRUE(lines.Active());
  EXPECT_EQ(lines.RecordCount(), 3);
  EXPECT_TRUE(docs->Locate("Trans_Id;Trans_Type", {Value(1), Value(2)}));
  EXPECT_EQ(lines.RecordCount(), 1);
  EXPECT_EQ(lines.FieldByName("Qty").AsInteger(), 8);
  docs->Last();
  EXPECT_TRUE(lines.IsEmpty());
  // A new line takes the master's key.
  lines.Append();
  // Just the line's own columns are set. The two NOT NULL link columns are filled from the current
  // document (3,1), or the Post would fail.
  lines.FieldByName("Row_id").setAsInteger(1);
  lines.FieldByName("Qty").setAsInteger(1);
  lines.Post();
  EXPECT_EQ(dbValue("SELECT COUNT(*) FROM Lines WHERE Trans_id = 3 AND Trans_type = 1").AsInteger(), 1);
  // Back on the first document, positioned on its second line; a requery of the master
  // that lands on the same document keeps the line.
  docs->First();
  lines.Locate("Row_id", Value(2));
  docs->Refresh();
  EXPECT_EQ(lines.RecNo(), 2);
  EXPECT_EQ(lines.FieldByName("Qty").AsInteger(), 6);
  docs->Close();
  EXPECT_FALSE(lines.Active());
  docs->Open();
  EXPECT_TRUE(lines.Active());
  EXPECT_EQ(lines.RecordCount(), 3);
  // Holding details back spares a query for each step of a longer move. The lines of (1,1) stay
  // until controls are enabled, then those of (1,2) are read.
  docs->DisableControls();
  docs->Next();
  EXPECT_EQ(lines.RecordCount(), 3) << "details wait while controls are disabled";
  docs->EnableControls();
  EXPECT_EQ(lines.RecordCount(), 1);
  lines.setMaster(nullptr, {});
  docs->Next();
  EXPECT_EQ(lines.RecordCount(), 1);
  ASSERT_TRUE(conn->commit());
}

TEST_P(DatasetMasterDetailOnEngine, RollbackBringsTheDetailBackWithItsMaster) {
  auto docs = open(*conn, "SELECT * FROM Docs ORDER BY Trans_id, Trans_type");
  Dataset lines(conn.get());
  lines.setCommandText("SELECT * FROM Lines WHERE Trans_id = ? AND Trans_type = ? ORDER BY Row_id");
  lines.setMaster(docs.get(), "Trans_id;Trans_type");
  docs->Edit();
  docs->FieldByName("Title").setAsString("renamed");
  docs->Post();  // the master's first write, on document (1,1)
  docs->Next();  // then it moves on: the detail follows to (1,2)
  EXPECT_EQ(lines.RecordCount(), 1);
  // The detail wrote nothing itself, yet it must change: its master jumps back from (1,2) to
  // (1,1), whose three lines have to be read again.
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(docs->RecNo(), 1);
  EXPECT_EQ(docs->State(), DatasetState::Edit) << "back in the edit the write came from";
  EXPECT_EQ(docs->FieldByName("Title").OldValue().AsString(), "one");
  EXPECT_EQ(lines.RecordCount(), 3) << "the detail shows the restored master's lines";
  docs->Cancel();
  EXPECT_EQ(docs->FieldByName("Title").AsString(), "one");
  EXPECT_EQ(lines.RecordCount(), 3);
}

TEST_P(DatasetMasterDetailOnEngine, MasterFreedBeforeDetailIsSafe) {
  Dataset lines(conn.get());
  lines.setCommandText("SELECT * FROM Lines WHERE Trans_id = ? AND Trans_type = ?");
  {
    auto docs = open(*conn, "SELECT * FROM Docs ORDER BY Trans_id, Trans_type");
    lines.setMaster(docs.get(), "Trans_id;Trans_type");
    EXPECT_EQ(lines.RecordCount(), 3);
  }
  // The master's destructor unlinks the detail, so no dangling pointer is left. The last key
  // values (1,1) remain as parameters, and the requery still finds three lines.
  EXPECT_EQ(lines.Master(), nullptr);
  lines.Requery();
  EXPECT_EQ(lines.RecordCount(), 3);
}

TEST_P(DatasetMasterDetailOnEngine, RefreshKeepsTheRecordByKeyWhenRowsMove) {
  auto docs = open(*conn, "SELECT * FROM Docs ORDER BY Title");
  ASSERT_TRUE(docs->Locate("Trans_Id;Trans_Type", {Value(2), Value(1)}));
  // By title the order is empty, one, one-b, two, so this is record 4. After 'aaa' goes in ahead
  // of them, the same key is at 5.
  int recNo = docs->RecNo();
  exec("INSERT INTO Docs VALUES (9, 1, 'aaa')");  // sorts first
  ASSERT_TRUE(conn->commit());
  docs->Refresh();
  EXPECT_EQ(docs->RecordCount(), 5);
  EXPECT_EQ(docs->RecNo(), recNo + 1);
  EXPECT_EQ(docs->FieldByName("Title").AsString(), "two");
  docs->Requery();
  EXPECT_EQ(docs->RecNo(), 1) << "Requery goes to the first record";
  // The connection asks its attached datasets to refresh (browsing ones only).
  exec("UPDATE Docs SET Title = 'AAA' WHERE Trans_id = 9");
  ASSERT_TRUE(conn->commit());
  // The cursor is on document 9 after the Requery, and a refresh follows the key, so the new title
  // is read wherever it now sorts.
  for (db::AttachedDataset* a : conn->attached()) a->refreshIfBrowsing();
  EXPECT_EQ(docs->FieldByName("Title").AsString(), "AAA");
}

TEST_P(DatasetOnEngine, LargeResultReadsWindowsWithoutMoving) {
  exec("CREATE TABLE Big (Id INTEGER PRIMARY KEY, Name VARCHAR(30))");
  // One unit around all the inserts, so that they are committed together instead of one by one.
  ASSERT_TRUE(conn->beginUnit());
  for (int i = 1; i <= 2000; ++i) exec("INSERT INTO Big VALUES (?, ?)", {Value(i), Value("n" + std::to_string(i))});
  ASSERT_TRUE(conn->commit());
  auto ds = open(*conn, "SELECT * FROM Big ORDER BY Id");
  EXPECT_EQ(ds->RecordCount(), 2000);
  // Window counts from 0 while RecNo counts from 1: position 1500 is Id 1501, and the third row is
  // 1503.
  auto w = ds->Window(1500, 3);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0][0].AsInteger(), 1501);
  EXPECT_EQ(w[2][1].AsString(), "n1503");
  EXPECT_EQ(ds->RecNo(), 1);
}

// GoogleTest runs a TEST_P only for fixtures that are instantiated by name. The derived fixture
// does not inherit this, so it needs its own line.
KESTRUM_BOTH_ENGINES(DatasetOnEngine);
KESTRUM_BOTH_ENGINES(DatasetMasterDetailOnEngine);

}  // namespace
