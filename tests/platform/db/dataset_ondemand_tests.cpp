// Datasets that read their rows on demand (FetchOnDemand), each test on SQLite and on
// PostgreSQL: what they show and find must be what a dataset that read every row shows and
// finds, in the statement's order; writes and rollbacks behave as on any dataset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/ScratchDb.h"

using db::Dataset;
using db::DatasetState;
using db::Value;

namespace {

// Compares datasets opened with FetchOnDemand against ordinary ones over one small table, then
// writes through an on-demand dataset. The first test runs the same statement both ways on one
// connection and takes the ordinary dataset's answers as the expected ones. The second has fixed
// expectations and is one sequence: each step relies on the current record and the pending changes
// left by the step before.
class DatasetOnDemand : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before conn is used.
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE Docs (Store INTEGER NOT NULL, Num INTEGER NOT NULL, Day INTEGER, Party VARCHAR(10), "
         "Gone INTEGER DEFAULT 0, PRIMARY KEY (Store, Num))");
    // Inserted out of order: the statement's order is not the table's.
    exec("INSERT INTO Docs (Store, Num, Day, Party, Gone) VALUES "
         "(1, 40, 20240110, 'b', 0), (1, 10, 20240105, 'a', 0), (1, 30, 20240105, NULL, 0), "
         "(1, 20, 20240120, 'B', 1), (2, 50, 20240130, 'c', 0), (1, 60, 20240120, 'a', 0)");
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }

  // A failed ASSERT leaves only this helper; the calling test carries on.
  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = conn->exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }

  // Binds store 1 to the statement's single placeholder, so record 50 of store 2 must never show
  // up or be found.
  std::unique_ptr<Dataset> open(const std::string& sql, bool onDemand) {
    auto ds = std::make_unique<Dataset>(conn.get());
    ds->FetchOnDemand = onDemand;
    ds->setCommandText(sql);
    ds->setParams({Value(1)});
    ds->Open();
    return ds;
  }

  // Fields are read by name, so a statement listing its columns in another order gives the same
  // text.
  static std::string row(const Dataset& ds) {
    std::string out;
    for (const char* f : {"Store", "Num", "Day", "Party", "Gone"})
      out += (ds.FieldByName(f).IsNull() ? std::string("null") : ds.FieldByName(f).AsString()) + "|";
    return out;
  }

  // Every record forwards, then backwards.
  static std::vector<std::string> walk(Dataset& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(row(ds));
    for (ds.Last(); !ds.Bof(); ds.Prior()) out.push_back(row(ds));
    return out;
  }
};

TEST_P(DatasetOnDemand, ShowsAndFindsWhatAWholeReadShowsAndFinds) {
  // The three orders differ: 60, 40, 30, 10 (20 is Gone), then 10, 30, 40, 20, 60, then 10, 20,
  // 30, 40, 60. A search for Day 20240105 must therefore land on 30 in the first and on 10 in the
  // others.
  for (const char* sql : {"SELECT * FROM Docs WHERE Store = ? AND Gone = 0 ORDER BY Num DESC",
                          "select *  from Docs where Store = ? order by Day, Num",
                          "SELECT Num, Day, Party, Store, Gone FROM Docs WHERE Store = ? ORDER BY Num"}) {
    SCOPED_TRACE(sql);
    auto whole = open(sql, false);
    auto lazy = open(sql, true);
    EXPECT_EQ(lazy->RecordCount(), whole->RecordCount());
    EXPECT_EQ(walk(*lazy), walk(*whole));
    struct Search {
      const char* fields;
      std::vector<Value> values;
      db::LocateOptions opt;
    };
    const std::vector<Search> searches = {
        {"Num", {Value(30)}, {}},
        {"Store;Num", {Value(1), Value(20)}, {}},
        {"Num", {Value(50)}, {}},  // another store's
        {"Day", {Value(20240105)}, {}},  // two records: the first in the statement's order
        {"Day", {Value(20240120)}, {}},
        {"Party", {Value("a")}, {}},
        {"Party", {Value("A")}, {}},
        {"Party", {Value("A")}, {true, false}},
        {"Party", {Value()}, {}},
        {"Day;Party", {Value(20240120), Value("a")}, {}},
        {"Day", {Value("not a day")}, {}},
        {"Day", {Value(20240130)}, {}},  // only in another store
    };
    for (const Search& s : searches) {
      SCOPED_TRACE(s.fields + std::string(" ") + s.values[0].AsString());
      // Both start from the first record because the position is compared after a miss too.
      whole->First();
      lazy->First();
      const bool found = whole->Locate(s.fields, s.values, s.opt);
      EXPECT_EQ(lazy->Locate(s.fields, s.values, s.opt), found);
      EXPECT_EQ(lazy->RecNo(), whole->RecNo());
      EXPECT_EQ(row(*lazy), row(*whole));
      // Lookup is called without options, so this search would only repeat the exact one for "A".
      if (s.opt.caseInsensitive) continue;
      std::vector<Value> a = whole->Lookup(s.fields, s.values, "Num;Party");
      std::vector<Value> b = lazy->Lookup(s.fields, s.values, "Num;Party");
      // Must stop the test on a mismatch, since the loop indexes b by a's size.
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << a[i].AsString() << " " << b[i].AsString();
    }
  }
}

TEST_P(DatasetOnDemand, WritesAndRollbacksAsAnyDataset) {
  auto ds = open("SELECT * FROM Docs WHERE Store = ? ORDER BY Num", true);
  ASSERT_TRUE(ds->CanModify());
  // A record not shown yet is read when it is first shown: it shows what is stored then.
  exec("UPDATE Docs SET Day = 20240121 WHERE Num = 60");
  // Committed before the unit begins, so the later rollback does not undo it.
  ASSERT_TRUE(conn->commit());
  ds->Last();
  EXPECT_EQ(ds->FieldByName("Day").AsInteger(), 20240121);
  ASSERT_TRUE(ds->Locate("Num", Value(40)));
  ASSERT_TRUE(conn->beginUnit());
  ds->Edit();
  ds->FieldByName("Party").setAsString("changed");
  ds->Post();
  ds->Append();
  ds->FieldByName("Store").setAsInteger(1);
  ds->FieldByName("Num").setAsInteger(70);
  ds->FieldByName("Day").setAsInteger(20240201);
  ds->Post();
  ASSERT_TRUE(ds->Locate("Num", Value(10)));
  ds->Delete();
  // Five records, plus 70 appended, minus 10 deleted.
  EXPECT_EQ(ds->RecordCount(), 5);
  ASSERT_TRUE(ds->Locate("Day", Value(20240201))) << "a record added here is found by its other columns";
  EXPECT_EQ(ds->FieldByName("Num").AsInteger(), 70);
  ASSERT_TRUE(conn->rollback());
  // The rollback puts the dataset back in edit on record 40 with "changed" still typed in; Cancel
  // drops that before the walk.
  ds->Cancel();
  std::vector<std::string> nums;
  for (ds->First(); !ds->Eof(); ds->Next()) nums.push_back(ds->FieldByName("Num").AsString() + ds->FieldByName("Party").AsString());
  // Record 30 has a NULL Party, which reads as empty text.
  EXPECT_EQ(nums, (std::vector<std::string>{"10a", "20B", "30", "40b", "60a"}));
  // Written again and committed, it holds.
  ASSERT_TRUE(ds->Locate("Party", Value("b")));
  // This is record 40: the exact search passes over 20, whose "B" comes earlier.
  ds->Edit();
  ds->FieldByName("Party").setAsString("kept");
  ds->Post();
  ASSERT_TRUE(conn->commit());
  // Asks the table directly, not the dataset's own copy.
  EXPECT_EQ(conn->query("SELECT Party FROM Docs WHERE Num = 40").scalar().AsString(), "kept");
  ds->Requery();
  ASSERT_TRUE(ds->Locate("Party", Value("kept")));
  EXPECT_EQ(ds->FieldByName("Num").AsInteger(), 40);
}

KESTRUM_BOTH_ENGINES(DatasetOnDemand);

}  // namespace
