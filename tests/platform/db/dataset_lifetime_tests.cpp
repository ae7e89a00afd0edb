// A connection destroyed before its datasets: the datasets are told, roll back what they
// showed of the open unit, close, and never call the connection again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"
#include "platform/db/DatasetObserver.h"
#include "platform/db/ScratchDb.h"

using db::Dataset;
using db::DatasetError;
using db::DatasetState;
using db::Value;

namespace {

// Records what the dataset showed each time its whole content changed.
class Shown : public db::DatasetObserver {
 public:
  void dataEvent(Dataset& ds, db::DataEvent ev, const db::Field*) override {
    if (ev != db::DataEvent::DatasetChanged) return;
    if (!ds.Active()) return seen.push_back("<closed>");
    seen.push_back((ds.State() == DatasetState::Edit ? "edit " : "browse ") + ds.FieldByName("Name").AsString());
  }
  std::vector<std::string> seen;
};

class DatasetOutlivesConnection : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(20))").ok);
    ASSERT_TRUE(conn->exec("INSERT INTO Items VALUES (1, 'apple')").ok);
    ASSERT_TRUE(conn->exec("CREATE TABLE Lines (Id INTEGER NOT NULL PRIMARY KEY, Item_id INTEGER)").ok);
    ASSERT_TRUE(conn->exec("INSERT INTO Lines VALUES (10, 1)").ok);
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    other = scratch().connect();
    ASSERT_TRUE(other->isOpen()) << other->lastError();
  }

  std::unique_ptr<Dataset> open(const std::string& sql) {
    auto ds = std::make_unique<Dataset>(other.get());
    ds->setCommandText(sql);
    ds->Open();
    return ds;
  }

  std::unique_ptr<db::Connection> other;
};

TEST_P(DatasetOutlivesConnection, BrowsingDatasetIsClosedAndLeftWithoutAConnection) {
  auto ds = open("SELECT * FROM Items");
  ASSERT_EQ(other->attached().size(), 1u);
  other.reset();
  EXPECT_EQ(ds->connection(), nullptr);
  EXPECT_FALSE(ds->Active()) << "rows of a gone connection could be edited with nowhere to write them";
  EXPECT_THROW(ds->Open(), DatasetError);
  EXPECT_THROW(ds->Refresh(), DatasetError);
  // Given another connection it works again; its lists hold it and destruction leaves them.
  ds->setConnection(conn.get());
  ds->Open();
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "apple");
  EXPECT_EQ(conn->attached().size(), 1u);
  ds.reset();
  EXPECT_TRUE(conn->attached().empty());
}

TEST_P(DatasetOutlivesConnection, OpenUnitIsRolledBackAndShownBeforeTheDatasetCloses) {
  auto ds = open("SELECT * FROM Items");
  Shown shown;
  ds->addObserver(&shown);
  ds->Edit();
  ds->FieldByName("Name").setAsString("pear");
  ds->Post();
  ASSERT_TRUE(other->inUnitOfWork());
  other.reset();
  // The unit's rollback puts back the record as the user left it (in edit, with the
  // typed value) before the dataset closes.
  EXPECT_EQ(shown.seen, (std::vector<std::string>{"edit pear", "<closed>"}));
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(conn->query("SELECT Name FROM Items WHERE Id = 1").scalar().AsString(), "apple");
  ds->removeObserver(&shown);
}

TEST_P(DatasetOutlivesConnection, MasterAndDetailOnTheSameConnectionBothClose) {
  auto master = open("SELECT * FROM Items ORDER BY Id");
  auto detail = std::make_unique<Dataset>(other.get());
  detail->setCommandText("SELECT * FROM Lines WHERE Item_id = ?");
  detail->setMaster(master.get(), "Id");
  ASSERT_TRUE(detail->Active());
  ASSERT_EQ(detail->RecordCount(), 1);
  other.reset();
  EXPECT_FALSE(master->Active());
  EXPECT_FALSE(detail->Active());
  EXPECT_EQ(master->connection(), nullptr);
  EXPECT_EQ(detail->connection(), nullptr);
  master.reset();  // the detail hears its master go; neither touches the connection
  detail.reset();
}

TEST_P(DatasetOutlivesConnection, InMemoryDatasetKeepsItsRows) {
  Dataset memory(other.get());
  memory.AddField("Qty", db::FieldType::Integer);
  memory.CreateDataSet();
  memory.AppendRecord({Value(7)});
  other.reset();
  EXPECT_EQ(memory.connection(), nullptr);
  ASSERT_TRUE(memory.Active());
  EXPECT_EQ(memory.RecordCount(), 1);
  EXPECT_EQ(memory.FieldByName("Qty").AsInteger(), 7);
}

KESTRUM_BOTH_ENGINES(DatasetOutlivesConnection);

}  // namespace
