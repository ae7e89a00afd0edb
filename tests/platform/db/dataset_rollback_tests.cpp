// A unit of work rolled back puts every dataset that wrote in it back exactly as it was
// shown before its first write (rows, their order and identity, position, state and edit
// buffer), whatever happened to its rows meanwhile: edits, inserts, deletes, a requery,
// other datasets writing in the same unit, savepoints inside it. On both engines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/ScratchDb.h"

using db::Dataset;
using db::DatasetState;
using db::Value;

namespace {

// What a dataset shows: its visible rows with their values and bookmarks, where it stands
// and in which state. Read without moving the cursor.
struct Shown {
  std::vector<std::vector<std::string>> rows;
  int recNo = 0;
  DatasetState state = DatasetState::Inactive;
  std::string editedName;  // the edit buffer's name while editing

  static Shown of(Dataset& ds) {
    Shown s;
    for (const auto& r : ds.Window(0, ds.RecordCount())) {
      std::vector<std::string> text;
      for (const Value& v : r) text.push_back(v.isNull() ? "<null>" : v.AsString());
      s.rows.push_back(std::move(text));
    }
    s.recNo = ds.RecNo();
    s.state = ds.State();
    if (ds.IsEditing() && ds.FindField("Name")) s.editedName = ds.FieldByName("Name").AsString();
    return s;
  }
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Shown& s) {
  o << "state " << db::DatasetStateName(s.state) << ", record " << s.recNo << ", buffer '" << s.editedName << "':";
  for (const auto& r : s.rows) {
    o << " [";
    for (const auto& v : r) o << v << ' ';
    o << ']';
  }
  return o;
}

class DatasetRollback : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE Lines (Id INTEGER PRIMARY KEY, Name VARCHAR(20), Qty INTEGER)");
    exec("CREATE TABLE Hdr (Id INTEGER PRIMARY KEY, Total INTEGER)");
    for (int i = 1; i <= 6; ++i)
      exec("INSERT INTO Lines VALUES (?, ?, ?)", {Value(i * 10), Value("line" + std::to_string(i)), Value(i)});
    exec("INSERT INTO Hdr VALUES (1, 21)");
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }

  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = conn->exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }

  std::string table(const std::string& sql) {
    auto r = conn->query(sql);
    EXPECT_TRUE(r.ok) << r.error;
    std::string out;
    for (const auto& row : r.rows) {
      for (const auto& v : row) out += (v.isNull() ? std::string("<null>") : v.AsString()) + ",";
      out += ";";
    }
    return out;
  }

  std::unique_ptr<Dataset> open(const std::string& sql) {
    auto ds = std::make_unique<Dataset>(conn.get());
    ds->setCommandText(sql);
    ds->Open();
    return ds;
  }

  static void editName(Dataset& ds, const std::string& name) {
    ds.Edit();
    ds.FieldByName("Name").setAsString(name);
    ds.Post();
  }
  static void add(Dataset& ds, bool append, int id, const std::string& name) {
    append ? ds.Append() : ds.Insert();
    ds.FieldByName("Id").setAsInteger(id);
    ds.FieldByName("Name").setAsString(name);
    ds.FieldByName("Qty").setAsInteger(0);
    ds.Post();
  }
};

struct Case {
  const char* name;
  std::function<void(Dataset&)> before;  // leaves the dataset as the user left it (no write)
  std::function<void(Dataset&)> unit;    // the writes of the unit (the first one included)
};

TEST_P(DatasetRollback, EveryChangeOfTheUnitIsUndoneExactly) {
  auto edit = [](Dataset& ds, int recNo, const std::string& name) {
    ds.setRecNo(recNo);
    editName(ds, name);
  };
  auto pendingEdit = [](int recNo, const std::string& name) {
    return [=](Dataset& ds) {
      ds.setRecNo(recNo);
      ds.Edit();
      ds.FieldByName("Name").setAsString(name);
    };
  };
  auto pendingInsert = [](int recNo, int id, const std::string& name) {
    return [=](Dataset& ds) {
      ds.setRecNo(recNo);
      ds.Insert();
      ds.FieldByName("Id").setAsInteger(id);
      ds.FieldByName("Name").setAsString(name);
      ds.FieldByName("Qty").setAsInteger(0);
    };
  };
  // `before` leaves the dataset as it is at the unit's first write, which `unit` starts with.
  const std::vector<Case> cases = {
      {"the same row posted twice, then another", pendingEdit(2, "first"),
       [&](Dataset& ds) {
         ds.Post();
         edit(ds, 2, "second");
         edit(ds, 5, "other");
       }},
      {"a row inserted before the current one, one appended, the inserted one edited, the appended deleted",
       pendingInsert(3, 25, "inserted"),
       [&](Dataset& ds) {
         ds.Post();
         add(ds, true, 99, "appended");
         ASSERT_TRUE(ds.Locate("Id", Value(25)));
         editName(ds, "inserted2");
         ds.Last();
         ds.Delete();
       }},
      {"first, last and middle rows deleted, one after an edit", [](Dataset& ds) { ds.First(); },
       [&](Dataset& ds) {
         ds.Delete();
         ds.Last();
         ds.Delete();
         edit(ds, 2, "edited then deleted");
         ds.Delete();
       }},
      {"a requery after a write, then a delete among the rows read again", pendingEdit(6, "before requery"),
       [&](Dataset& ds) {
         ds.Post();
         ds.Requery();
         ds.setRecNo(3);
         ds.Delete();
         edit(ds, 1, "after requery");
       }},
      {"a posted edit followed by a delete and an append", pendingEdit(2, "typed"),
       [&](Dataset& ds) {
         ds.Post();
         ds.Next();
         ds.Delete();
         add(ds, true, 70, "more");
       }},
      {"a new record posted, then deleted", pendingInsert(2, 15, "new"),
       [&](Dataset& ds) {
         ds.Post();
         ds.Delete();
       }},
      {"records read again from the database after changes made beside the dataset", pendingEdit(1, "mine"),
       [&](Dataset& ds) {
         ds.Post();
         ASSERT_TRUE(ds.connection()->exec("UPDATE Lines SET Qty = 77 WHERE Id = 40").ok);
         ds.setRecNo(4);
         ds.RefreshRecord();
         ASSERT_TRUE(ds.connection()->exec("DELETE FROM Lines WHERE Id = 50").ok);
         ds.setRecNo(5);
         ds.RefreshRecord();
       }},
  };
  const std::string tableBefore = table("SELECT * FROM Lines ORDER BY Id");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = open("SELECT * FROM Lines ORDER BY Id");
    std::vector<db::Bookmark> marks;
    for (ds->First(); !ds->Eof(); ds->Next()) marks.push_back(ds->GetBookmark());
    c.before(*ds);
    const Shown before = Shown::of(*ds);
    c.unit(*ds);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(Shown::of(*ds), before) << "the unit changed nothing the dataset shows";
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(Shown::of(*ds), before);
    for (db::Bookmark b : marks) EXPECT_TRUE(ds->BookmarkValid(b)) << "the rows put back are the same records";
    EXPECT_EQ(table("SELECT * FROM Lines ORDER BY Id"), tableBefore);
    // What is shown is what the database holds, and it can be written again.
    ds->Cancel();
    ds->setRecNo(2);
    editName(*ds, "retried");
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    ds->Requery();
    ds->setRecNo(2);
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "retried");
    exec("UPDATE Lines SET Name = 'line2' WHERE Id = 20");
    ASSERT_TRUE(conn->commit());
  }
}

// A header and its lines write in one unit (the lines' save posts the header, as a
// document screen does); another statement began the unit before either wrote, and a
// savepoint inside it was released. A refusal at the end undoes both datasets and every
// table; a unit committed earlier stays.
TEST_P(DatasetRollback, DatasetsJoiningOneUnitAreAllUndoneAndACommittedUnitStays) {
  auto hdr = open("SELECT * FROM Hdr");
  auto lines = open("SELECT * FROM Lines ORDER BY Id");
  lines->AfterPost = [&](Dataset& l) {
    hdr->Edit();
    hdr->FieldByName("Total").setAsInteger(hdr->FieldByName("Total").AsInteger() + l.FieldByName("Qty").AsInteger());
    hdr->Post();
  };
  lines->setRecNo(3);
  lines->Edit();
  lines->FieldByName("Qty").setAsInteger(10);
  lines->Post();  // Total 21 + 10
  ASSERT_TRUE(conn->commit());
  const Shown hdrCommitted = Shown::of(*hdr);
  const Shown linesCommitted = Shown::of(*lines);
  const std::string tables = table("SELECT * FROM Lines ORDER BY Id") + table("SELECT * FROM Hdr");

  exec("UPDATE Hdr SET Total = Total WHERE Id = 1");  // the unit begins before the datasets write
  ASSERT_TRUE(conn->BeginTrans());
  add(*lines, true, 80, "in savepoint");
  ASSERT_TRUE(conn->CommitTrans());
  ASSERT_TRUE(conn->BeginTrans());
  lines->First();
  lines->Delete();
  editName(*lines, "nested");
  ASSERT_EQ(conn->transactionLevel(), 1);
  EXPECT_EQ(hdr->FieldByName("Total").AsInteger(), 33);
  ASSERT_TRUE(conn->rollback());

  // Each is back at its own first write of the unit: the lines at the appended record, the
  // header in the edit the lines' save made.
  EXPECT_EQ(lines->State(), DatasetState::Insert);
  EXPECT_EQ(lines->FieldByName("Name").AsString(), "in savepoint");
  EXPECT_EQ(hdr->State(), DatasetState::Edit);
  lines->Cancel();
  hdr->Cancel();
  EXPECT_EQ(Shown::of(*hdr), hdrCommitted);
  EXPECT_EQ(Shown::of(*lines), linesCommitted);
  EXPECT_EQ(hdr->FieldByName("Total").AsInteger(), 31);
  EXPECT_EQ(table("SELECT * FROM Lines ORDER BY Id") + table("SELECT * FROM Hdr"), tables);
}

// A dataset of many rows that writes one keeps only what it changed: the rows it did not
// touch are the very records it showed (bookmarks hold), and a rollback after thousands of
// units of one edit each is as exact as after the first.
TEST_P(DatasetRollback, ManyUnitsOnALargeDatasetEachUndoOnlyTheirOwnRow) {
  ASSERT_TRUE(conn->beginUnit());
  for (int i = 100; i < 3100; ++i)
    exec("INSERT INTO Lines VALUES (?, ?, ?)", {Value(i), Value("n" + std::to_string(i)), Value(i)});
  ASSERT_TRUE(conn->commit());
  auto ds = open("SELECT * FROM Lines ORDER BY Id");
  ASSERT_EQ(ds->RecordCount(), 3006);
  for (int i = 0; i < 300; ++i) {
    ds->setRecNo(7 + i * 10);
    editName(*ds, "kept" + std::to_string(i));
    ASSERT_TRUE(conn->commit());
  }
  const Shown committed = Shown::of(*ds);
  ds->setRecNo(3006);
  ds->Delete();
  ds->setRecNo(1500);
  editName(*ds, "undone");
  ASSERT_TRUE(conn->rollback());
  const Shown after = Shown::of(*ds);
  EXPECT_EQ(after.rows, committed.rows);
  EXPECT_EQ(after.recNo, 3006) << "back where the unit's first write was made";
}

KESTRUM_BOTH_ENGINES(DatasetRollback);

}  // namespace
