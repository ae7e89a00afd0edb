// A list read a window at a time (FetchOnDemand over an ordered list), windows of a few
// rows over a longer list, on SQLite and on PostgreSQL: it must show, reach and find what a
// dataset that read every row shows, in the same order, whatever window the cursor is in;
// edits, appends, deletes and rollbacks behave as on any dataset. Each read is one bounded
// index range: the statements read are looked at through their plans.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/ListWindow.h"
#include "platform/db/QueryPlans.h"
#include "platform/db/ScratchDb.h"

using db::Dataset;
using db::Value;

namespace {

class DatasetWindow : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE Docs (Store INTEGER NOT NULL, Kind INTEGER NOT NULL, Num INTEGER NOT NULL, Day INTEGER NOT NULL, "
         "Party VARCHAR(10), Gone INTEGER DEFAULT 0, PRIMARY KEY (Store, Kind, Num))");
    exec("CREATE INDEX Docs_Kind ON Docs (Kind, Num, Store)");
    exec("CREATE INDEX Docs_Day ON Docs (Store, Kind, Day, Num)");
    // 36 documents: kinds 7 and 11 share one number range over two stores, kind 5 has its
    // own; days repeat so the day order ties and the key settles it. Inserted out of order.
    for (int n = 12; n >= 1; --n) {
      exec("INSERT INTO Docs VALUES (?, ?, ?, ?, ?, ?)",
           {Value(n % 2 + 1), Value(n % 3 == 0 ? 11 : 7), Value(n), Value(20240100 + n % 4), Value(n % 5 == 0 ? "p" : "q"),
            Value(n == 6 ? 1 : 0)});
      exec("INSERT INTO Docs VALUES (1, 5, ?, ?, 'v', 0)", {Value(n), Value(20240100 + n % 3)});
      exec("INSERT INTO Docs VALUES (2, 5, ?, ?, 'v', 0)", {Value(n), Value(20240100 + n % 3)});
    }
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }

  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = conn->exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }

  std::unique_ptr<Dataset> open(const std::string& sql, const db::Params& p, size_t window) {
    auto ds = std::make_unique<Dataset>(conn.get());
    ds->FetchOnDemand = window > 0;
    db::SetListWindowRows(window);
    ds->setCommandText(sql);
    ds->setParams(p);
    ds->Open();
    db::SetListWindowRows(0);
    return ds;
  }

  static std::string row(const Dataset& ds) {
    if (ds.IsEmpty()) return "none";
    std::string out;
    for (const char* f : {"Store", "Kind", "Num", "Day", "Party"}) out += ds.FieldByName(f).AsString() + "|";
    return out;
  }

  // Every record forwards, then backwards, then forwards again from the last.
  static std::vector<std::string> walk(Dataset& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(row(ds));
    for (ds.Last(); !ds.Bof(); ds.Prior()) out.push_back(row(ds));
    ds.Last();
    ds.Next();
    out.push_back(row(ds) + (ds.Eof() ? "eof" : ""));
    return out;
  }
};

struct Listing {
  const char* window;  // read a window at a time
  const char* whole;   // the same rows in the same order, read whole
  db::Params params;
  bool indexed = true;  // the table has an index for the order under the fixed columns
};

const std::vector<Listing> kListings = {
    {"SELECT * FROM Docs WHERE Kind IN (7, 11) ORDER BY Num", "SELECT * FROM Docs WHERE Kind IN (7, 11) ORDER BY Num, Store, Kind",
     {}},
    {"SELECT * FROM Docs WHERE (Store = ?) AND (Kind IN (5)) AND (Gone = 0) ORDER BY Num",
     "SELECT * FROM Docs WHERE Store = ? AND Kind = 5 AND Gone = 0 ORDER BY Num", {Value(2)}},
    {"select * from Docs where Kind = 5 and Store = ? order by Day, Num",
     "SELECT * FROM Docs WHERE Kind = 5 AND Store = ? ORDER BY Day, Num", {Value(1)}},
    {"SELECT * FROM Docs WHERE Kind IN (7, 11) AND Gone = 0 ORDER BY Day", "SELECT * FROM Docs WHERE Kind IN (7, 11) AND Gone = 0 ORDER BY Day, Store, Kind, Num",
     {}, false},
    {"SELECT * FROM Docs WHERE Party = ? ORDER BY Num, Store, Kind", "SELECT * FROM Docs WHERE Party = ? ORDER BY Num, Store, Kind",
     {Value("nobody")}, false},
};

TEST_P(DatasetWindow, ShowsReachesAndFindsWhatAWholeReadDoes) {
  for (const Listing& l : kListings) {
    for (size_t window : {1, 2, 5}) {
      SCOPED_TRACE(std::string(l.window) + " window " + std::to_string(window));
      auto whole = open(l.whole, l.params, 0);
      auto part = open(l.window, l.params, window);
      EXPECT_EQ(walk(*part), walk(*whole));
      struct Search {
        const char* fields;
        std::vector<Value> values;
      };
      const std::vector<Search> searches = {
          {"Num", {Value(9)}},                                  // first by the list's order
          {"Store;Kind;Num", {Value(2), Value(7), Value(11)}},  // one row by its whole key
          {"Store;Kind;Num", {Value(1), Value(5), Value(12)}},
          {"Day", {Value(20240102)}},
          {"Party", {Value("p")}},
          {"Num", {Value(99)}},
          {"Day", {Value("not a day")}},
      };
      for (const Search& s : searches) {
        SCOPED_TRACE(s.fields + std::string(" ") + s.values.back().AsString());
        // From either end of the list, so the row may lie outside the rows held.
        for (bool fromLast : {false, true}) {
          fromLast ? whole->Last() : whole->First();
          fromLast ? part->Last() : part->First();
          const bool found = whole->Locate(s.fields, s.values);
          ASSERT_EQ(part->Locate(s.fields, s.values), found);
          EXPECT_EQ(row(*part), row(*whole));
          // Its neighbours are the list's, on both sides.
          whole->Next();
          part->Next();
          EXPECT_EQ(row(*part), row(*whole));
          whole->Prior();
          whole->Prior();
          part->Prior();
          part->Prior();
          EXPECT_EQ(row(*part), row(*whole));
          EXPECT_EQ(part->Bof(), whole->Bof());
        }
      }
    }
  }
}

TEST_P(DatasetWindow, AppendsDeletesAndRollsBackAsAWholeRead) {
  // One row held at a time: every move beyond it reads.
  auto ds = open("SELECT * FROM Docs WHERE Kind IN (7, 11) ORDER BY Num", {}, 1);
  ASSERT_EQ(row(*ds), "2|7|1|20240101|q|");
  // A new row goes after the list's last; cancelled, the cursor is back where it was.
  ds->Append();
  ds->Cancel();
  EXPECT_EQ(row(*ds), "2|7|1|20240101|q|");
  ds->Next();
  ASSERT_TRUE(conn->beginUnit());
  ds->Append();
  ds->FieldByName("Store").setAsInteger(1);
  ds->FieldByName("Kind").setAsInteger(7);
  ds->FieldByName("Num").setAsInteger(13);
  ds->FieldByName("Day").setAsInteger(20240301);
  ds->Post();
  ds->Prior();
  EXPECT_EQ(row(*ds), "1|11|12|20240100|q|") << "the list's last row comes before the new one";
  // Deleting the one row held holds the row after it.
  ASSERT_TRUE(ds->Locate("Num", Value(5)));
  ds->Delete();
  EXPECT_EQ(row(*ds), "1|11|6|20240102|q|");
  ds->Next();
  EXPECT_EQ(row(*ds), "2|7|7|20240103|q|");
  // Rolled back, the dataset shows the new row as the user left it; cancelled, the row
  // shown before it, and the list is as stored.
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(ds->State(), db::DatasetState::Insert);
  ds->Cancel();
  EXPECT_EQ(row(*ds), "1|7|2|20240102|q|");
  ds->Prior();
  EXPECT_EQ(row(*ds), "2|7|1|20240101|q|");
  std::vector<std::string> nums;
  for (ds->First(); !ds->Eof(); ds->Next()) nums.push_back(ds->FieldByName("Num").AsString());
  EXPECT_EQ(nums, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  // A row written by another statement shows after Refresh, which stays on the record.
  ASSERT_TRUE(ds->Locate("Num", Value(8)));
  exec("UPDATE Docs SET Party = 'new' WHERE Num = 8 AND Kind = 7");
  ASSERT_TRUE(conn->commit());
  ds->Refresh();
  EXPECT_EQ(row(*ds), "1|7|8|20240100|new|");
  ds->Prior();
  EXPECT_EQ(row(*ds), "2|7|7|20240103|q|");
}

// What opening the list and moving through it reads: every statement an index range, none
// a pass over the table, whatever the move.
TEST_P(DatasetWindow, EveryReadIsAnIndexRange) {
  for (const Listing& l : kListings) {
    if (!l.indexed) continue;
    SCOPED_TRACE(l.window);
    std::vector<std::pair<std::string, db::Params>> reads;
    db::WatchListReads([&](std::string_view sql, const db::Params& p) { reads.emplace_back(std::string(sql), p); });
    auto ds = open(l.window, l.params, 2);
    ds->Last();
    ds->Prior();
    ds->Prior();
    ds->First();
    ds->Next();
    ds->Next();
    ds->Locate("Num", Value(9));
    ds->Locate("Store;Kind;Num", {Value(1), Value(5), Value(12)});
    db::WatchListReads(nullptr);
    ASSERT_GE(reads.size(), 5u);
    for (const auto& [sql, p] : reads) {
      SCOPED_TRACE(sql);
      const std::string plan = scratch::QueryPlan(*conn, sql, p);
      // Two rows a window, a cancelled one passed over, a tie on the first column.
      EXPECT_EQ(scratch::PlanFault(conn->kind(), plan, "Docs", 5), "") << plan;
    }
  }
}

KESTRUM_BOTH_ENGINES(DatasetWindow);

}  // namespace
