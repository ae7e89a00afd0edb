// A connection keeps the columns it read; every change of the schema this process makes,
// on any of its connections, is seen by the next read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/db/ScratchDb.h"

using scratch::BothEngines;

namespace {

class ColumnCache : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Stock (Item_id INTEGER NOT NULL, Qty INTEGER, PRIMARY KEY (Item_id))").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->commit());
  }
  std::vector<std::string> names(db::Connection& c, const char* table) {
    std::vector<std::string> out;
    for (auto& col : c.columns(table)) {
      std::string n = col.name;
      for (auto& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      out.push_back(n);
    }
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_P(ColumnCache, ChangesOnThisConnectionAreSeen) {
  ASSERT_EQ(names(*conn, "stock"), (Names{"item_id", "qty"}));
  ASSERT_TRUE(conn->exec("ALTER TABLE Stock ADD COLUMN Batch VARCHAR(20)").ok) << conn->lastError();
  EXPECT_EQ(names(*conn, "STOCK"), (Names{"item_id", "qty", "batch"}));  // inside the unit
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(names(*conn, "stock"), (Names{"item_id", "qty", "batch"}));
  ASSERT_TRUE(conn->exec("DROP TABLE Stock").ok);
  ASSERT_TRUE(conn->commit());
  EXPECT_TRUE(conn->columns("stock").empty());
  ASSERT_TRUE(conn->exec("CREATE TABLE Stock (Code VARCHAR(10))").ok);
  ASSERT_TRUE(conn->commit());
  EXPECT_EQ(names(*conn, "stock"), (Names{"code"}));
}

TEST_P(ColumnCache, AChangeUndoneIsUndoneInTheCacheToo) {
  ASSERT_EQ(names(*conn, "stock"), (Names{"item_id", "qty"}));
  // A whole unit, and a nested level, each rolled back after adding a column.
  ASSERT_TRUE(conn->exec("ALTER TABLE Stock ADD COLUMN Batch VARCHAR(20)").ok) << conn->lastError();
  ASSERT_EQ(names(*conn, "stock").size(), 3u);
  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(names(*conn, "stock"), (Names{"item_id", "qty"}));

  ASSERT_TRUE(conn->BeginTrans());
  ASSERT_TRUE(conn->exec("ALTER TABLE Stock ADD COLUMN Expiry VARCHAR(10)").ok) << conn->lastError();
  ASSERT_EQ(names(*conn, "stock").size(), 3u);
  ASSERT_TRUE(conn->RollbackTrans());
  EXPECT_EQ(names(*conn, "stock"), (Names{"item_id", "qty"}));
  ASSERT_TRUE(conn->commit());
}

TEST_P(ColumnCache, ChangesOnAnotherConnectionOfTheProcessAreSeen) {
  auto other = scratch().connect();
  ASSERT_TRUE(other->isOpen()) << other->lastError();
  ASSERT_EQ(names(*conn, "stock"), (Names{"item_id", "qty"}));
  ASSERT_EQ(names(*other, "stock"), (Names{"item_id", "qty"}));
  ASSERT_TRUE(other->exec("ALTER TABLE Stock ADD COLUMN Batch VARCHAR(20)").ok) << other->lastError();
  // Not committed yet: the first connection may read either, but must not keep the old
  // schema once the other's unit ends.
  (void)names(*conn, "stock");
  ASSERT_TRUE(other->commit());
  EXPECT_EQ(names(*conn, "stock"), (Names{"item_id", "qty", "batch"}));
  EXPECT_EQ(names(*other, "stock"), (Names{"item_id", "qty", "batch"}));
}

KESTRUM_BOTH_ENGINES(ColumnCache);

}  // namespace
