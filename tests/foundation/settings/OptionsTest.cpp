// Per-user option values in the Options table, on both engines.
#include <gtest/gtest.h>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryDialogs.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/SettingsDb.h"

namespace {

using namespace settingstest;

// Each test runs once per engine. The code under test works on conn_, while stored() reads through
// the connection owned by db_, so it sees only what conn_ has committed.
class OptionsTable : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<EngineDb>(GetParam());
    if (!db_->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    conn_ = std::make_unique<Tx11AdoConnection>(db_->openAnother());
    ASSERT_TRUE(conn_->Connected());
    LibraryDialogHooks hooks;
    hooks.showError = [this](const std::string& m) { shown.push_back(m); };
    SetLibraryDialogHooks(hooks);
  }
  // The hook points at this fixture and must not outlive it.
  void TearDown() override { SetLibraryDialogHooks({}); }
  // Compares the name exactly, so it also tells which spelling the row was stored under.
  std::string stored(int user, const std::string& name) {
    auto r = db_->conn().query("Select Option_data From Options Where User_id = ? And Option_name = ?", {user, name});
    return r.rows.empty() ? "<missing>" : r.rows[0][0].AsString();
  }

  std::unique_ptr<EngineDb> db_;
  std::unique_ptr<Tx11AdoConnection> conn_;
  std::vector<std::string> shown;
};

TEST_P(OptionsTable, AMissingOptionAnswersItsDefaultAndKeepsIt) {
  // Reading is also a write here: the missing row is added with the default "0" and committed
  // before the call returns.
  EXPECT_EQ(ReadOption(*conn_, "Version", "0", 0).AsString(), "0");
  EXPECT_FALSE(conn_->Db()->inUnitOfWork());
  EXPECT_EQ(stored(0, "Version"), "0");
  // Now it exists: the stored value wins over another default.
  EXPECT_EQ(ReadOption(*conn_, "Version", "9", 0).AsString(), "0");
  // Reading one option adds no row for another.
  EXPECT_EQ(stored(0, "AppName"), "<missing>");
  EXPECT_TRUE(shown.empty());
}

TEST_P(OptionsTable, WriteAddsOrReplacesMatchingNamesWithoutCase) {
  ASSERT_TRUE(WriteOption(*conn_, "Items_Log_P_ID", 120, -1));
  EXPECT_EQ(stored(-1, "Items_Log_P_ID"), "120");
  ASSERT_TRUE(WriteOption(*conn_, "items_log_p_id", 121, -1));
  // The second write found the row despite the different case: its value went from 120 to 121 and
  // its name kept the first spelling.
  EXPECT_EQ(stored(-1, "Items_Log_P_ID"), "121");
  EXPECT_EQ(stored(-1, "items_log_p_id"), "<missing>");
  EXPECT_EQ(ReadOption(*conn_, "ITEMS_LOG_P_ID", 0, -1).AsString(), "121");
  // Another user's option of the same name is another row.
  EXPECT_EQ(ReadOption(*conn_, "Items_Log_P_ID", 5, 3).AsString(), "5");
  EXPECT_EQ(stored(-1, "Items_Log_P_ID"), "121");
}

TEST_P(OptionsTable, AnUnreadableTableIsShownAndAnswersNull) {
  ASSERT_TRUE(conn_->Exec("Drop Table Options"));
  ASSERT_TRUE(conn_->Db()->commit());
  // Null rather than the default "0", so a caller can tell a failed read from a missing option.
  EXPECT_TRUE(ReadOption(*conn_, "Version", "0", 0).isNull());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("OpenOptionsTable: ", 0), 0u) << shown[0];
  // The write reports its failure as well, which makes the second message.
  EXPECT_FALSE(WriteOption(*conn_, "Version", "1", 0));
  EXPECT_EQ(shown.size(), 2u);
}

TEST_P(OptionsTable, AClosedConnectionAnswersNull) {
  conn_->Close();
  EXPECT_TRUE(ReadOption(*conn_, "Version", "0", 0).isNull());
  EXPECT_FALSE(WriteOption(*conn_, "Version", "1", 0));
}

// The engine name becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, OptionsTable, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& i) { return EngineName(i.param); });

}  // namespace
