// The stores each user may work in: the data routines and the screen that keeps them.
#include <gtest/gtest.h>

#include "SecuritySession.h"
#include "frame/security/AllowedStores.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/security/StoresAllowed.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"

namespace {

using namespace sectest;

// Checks which stores a user may work in, first through the data routines on both database
// engines, then through the screen on Sqlite. The routines and most screen tests start from the
// three stores that AddStores commits; LoggedIn adds a session in which user 2 is logged in with
// chosen rights. The screen tests send grid and button events, then compare the form's datasets
// and buttons with the rows in Stores_user.
std::vector<int> Ids(const std::vector<TAllowedStore>& stores) {
  std::vector<int> ids;
  for (const auto& s : stores) ids.push_back(s.Store_id);
  return ids;
}

// An ASSERT returns only from the function it stands in, which must be void for that. A failed
// insert therefore ends this helper, but not the test that called it.
void AddStores(settingstest::EngineDb& db) {
  for (int id : {1, 2, 3}) {
    auto r = db.conn().exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (?, ?, ?)",
                            {id, "مخزن " + std::to_string(id), "Store " + std::to_string(id)});
    ASSERT_TRUE(r.ok) << r.error;
  }
  // Without the commit, a second connection such as the one from openAnother would not see the
  // stores.
  ASSERT_TRUE(db.conn().commit());
}

class AllowedStoresData : public BothEngines {};

TEST_P(AllowedStoresData, AllowRemoveAndClearPerUser) {
  settingstest::EngineDb db(GetParam());
  AddStores(db);
  Tx11AdoConnection conn(db.openAnother());
  EXPECT_TRUE(AllowedStores(conn, 2).empty());
  EXPECT_EQ(Ids(StoresNotAllowed(conn, 2)), (std::vector<int>{1, 2, 3}));

  // Store 3 is allowed before store 1, so the expected list {1, 3} shows that the result is
  // ordered by id and not by the order of adding.
  ASSERT_TRUE(AllowStore(conn, 2, 3));
  ASSERT_TRUE(AllowStore(conn, 2, 1));
  ASSERT_TRUE(AllowStore(conn, 5, 2));                     // another user
  // The refusal must leave the transaction usable. Postgres rejects further work in a transaction
  // after a failed statement, yet the commit below has to keep the three rows added before.
  EXPECT_FALSE(AllowStore(conn, 2, 1));                    // already allowed
  ASSERT_TRUE(conn.Db()->commit());
  const auto allowed = AllowedStores(conn, 2);
  EXPECT_EQ(Ids(allowed), (std::vector<int>{1, 3}));
  EXPECT_EQ(allowed[0].Store_name, "مخزن 1");
  EXPECT_EQ(allowed[0].Store_nameE, "Store 1");
  EXPECT_EQ(Ids(StoresNotAllowed(conn, 2)), (std::vector<int>{2}));
  EXPECT_TRUE(IsStoreAllowed(conn, 2, 3));
  EXPECT_FALSE(IsStoreAllowed(conn, 2, 2));

  ASSERT_TRUE(RemoveAllowedStore(conn, 2, 3));
  EXPECT_EQ(Ids(AllowedStores(conn, 2)), (std::vector<int>{1}));
  ASSERT_TRUE(ClearAllowedStores(conn, 2));
  EXPECT_TRUE(AllowedStores(conn, 2).empty());
  EXPECT_EQ(Ids(AllowedStores(conn, 5)), (std::vector<int>{2}));  // untouched
}

// Runs each test of the suite once per engine and puts the engine's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, AllowedStoresData, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

// A Sqlite session with stores 1 to 3 and user 2 logged in. The default empty rights list
// restricts nothing, because a screen key that isn't listed is allowed. The user is set here,
// before a test opens the screen, since the screen closes at once when nobody is logged in.
struct LoggedIn {
  explicit LoggedIn(const std::vector<TzSecUsersFormPreviliges>& rights = {}) : s(Engine::Sqlite) {
    AddStores(s.db);
    s.module->UserInfo = std::make_shared<TzSecUserInfo>();
    s.module->UserInfo->User_ID = 2;
    s.module->UserInfo->UserRights = rights;
  }
  SecSession s;
};

TEST(StoresAllowedScreen, AddMovesAStoreAndClearEmptiesTheUsersList) {
  LoggedIn l;
  auto& t = *l.s.t;
  auto& f = t.open<TStoresAllowed>();
  ASSERT_FALSE(f.closed());
  // Users and groups by id, each row saying which it is; the list opens on the user who is
  // logged in (a store allowed to a group lets none of its members choose it).
  ASSERT_TRUE(f.db1);
  EXPECT_EQ(f.db1->RecordCount(), 2);
  EXPECT_EQ(f.SelectedUserId(), 2);
  EXPECT_EQ(f.lblUser->caption(), "Admin");
  auto& users = t.comp<ui::DBGrid>(f, "grdUsers");
  ASSERT_NE(users.column("Kind"), nullptr);
  // Row 0 is the group with id 1 and row 1 is the user with id 2, so clicking a row changes
  // SelectedUserId to match.
  EXPECT_EQ(users.cellText(0, *users.column("Kind")), "Group");
  EXPECT_EQ(users.cellText(1, *users.column("Kind")), "User");
  t.event(f, "grdUsers", "gridrow", R"({"row":0})");
  EXPECT_EQ(f.SelectedUserId(), 1);
  t.event(f, "grdUsers", "gridrow", R"({"row":1})");
  EXPECT_EQ(f.SelectedUserId(), 2);
  // db2 holds the stores not yet allowed to the selected user and db3 the allowed ones. Adding one
  // store turns 3 and 0 into 2 and 1.
  EXPECT_EQ(f.db2->RecordCount(), 3);
  EXPECT_EQ(f.db3->RecordCount(), 0);
  // With no allowed store there is nothing to remove, so both buttons stay disabled until the
  // first add.
  EXPECT_FALSE(f.btnDel->Enabled);
  EXPECT_FALSE(f.btnClear->Enabled);

  t.event(f, "grdStores", "gridrow", R"({"row":1})");  // Store 2
  ASSERT_TRUE(t.click(f, "btnAdd").ok());
  EXPECT_EQ(Ids(AllowedStores(*l.s.module->Conn, 2)), (std::vector<int>{2}));
  EXPECT_EQ(f.db2->RecordCount(), 2);
  EXPECT_EQ(f.db3->RecordCount(), 1);
  EXPECT_EQ(f.db3->FieldByName("Store_name").AsString(), "مخزن 2");
  EXPECT_TRUE(f.btnDel->Enabled);
  EXPECT_TRUE(f.btnClear->Enabled);
  ASSERT_TRUE(t.click(f, "btnAdd").ok());  // the first remaining store: Store 1
  EXPECT_EQ(Ids(AllowedStores(*l.s.module->Conn, 2)), (std::vector<int>{1, 2}));
  // Committed: another session sees it.
  EXPECT_EQ(l.s.scalar("Select Count(*) From Stores_user Where User_id = 2").AsInteger(), 2);

  ASSERT_TRUE(t.click(f, "btnDel").ok());  // the current allowed row: Store 1
  EXPECT_EQ(Ids(AllowedStores(*l.s.module->Conn, 2)), (std::vector<int>{2}));
  ASSERT_TRUE(t.click(f, "btnClear").ok());
  EXPECT_EQ(l.s.scalar("Select Count(*) From Stores_user Where User_id = 2").AsInteger(), 0);
  EXPECT_EQ(f.db2->RecordCount(), 3);
  EXPECT_FALSE(f.btnDel->Enabled);
  EXPECT_FALSE(f.btnClear->Enabled);
  // Disabled buttons refuse their clicks.
  EXPECT_FALSE(t.click(f, "btnClear").ok());
}

TEST(StoresAllowedScreen, TheActionOpensOnceAndBringsTheOpenScreenToTheFront) {
  // The name must be in the registry before CallProc looks it up; otherwise the call only shows
  // the message that it is not registered.
  RegisterStoresAllowed();
  LoggedIn l;
  auto& t = *l.s.t;
  t.run([] { CallProc("StoresAllowed"); });
  t.run([] { CallProc("storesallowed"); });
  int open = 0;
  // Each open form of this type adds 1. Closed forms are left out, because the session's list may
  // still hold them.
  for (ui::Form* f : t.session().forms()) open += dynamic_cast<TStoresAllowed*>(f) && !f->closed();
  EXPECT_EQ(open, 1);
  EXPECT_TRUE(t.messages().empty());
  std::string title;
  t.run([&] { title = GetScreenName("Stores_Allowed"); });
  EXPECT_EQ(title, "Stores Allowed for users");
}

TEST(StoresAllowedScreen, AUserWithoutTheOpenRightIsRefused) {
  // The four flags are open, add, edit and delete, in that order. Only open is refused here, so
  // the other rights don't help.
  LoggedIn l({{"Stores_Allowed", "", "", false, true, true, true}});
  auto& t = *l.s.t;
  t.run([] { ShowStoresAllowed(); });
  // The right is checked before a form is left in the session, so a refusal leaves the list of
  // forms empty.
  EXPECT_TRUE(t.session().forms().empty());
  ASSERT_EQ(t.messages().size(), 1u);
  EXPECT_EQ(t.messages()[0], "You do not have permission to do this task");
}

TEST(StoresAllowedScreen, AddingAndRemovingNeedTheirOwnRights) {
  // Each case gives one right and withholds the other. For example, btnAdd with the add right
  // takes user 2 from one store to two, and btnClear with the delete right takes the user from one
  // to none.
  struct Case {
    const char* button;
    bool add, del;        // the screen rights besides Open
    const char* refusal;  // "" = allowed
    int storesAfter;      // user 2 starts with store 1 allowed; store 2 is the first not allowed
  } cases[] = {
      {"btnAdd", false, true, "Sorry, you are not permitted to add.", 1},
      {"btnAdd", true, false, "", 2},
      {"btnDel", true, false, "Sorry, you are not permitted to delete.", 1},
      {"btnClear", true, false, "Sorry, you are not permitted to delete.", 1},
      {"btnDel", false, true, "", 0},
      {"btnClear", false, true, "", 0},
  };
  for (const Case& c : cases) {
    LoggedIn l({{"Stores_Allowed", "", "", true, c.add, true, c.del}});
    // The row must exist before the screen opens, so that the allowed list is filled and btnDel
    // and btnClear are enabled; a disabled button would refuse the click before any right was
    // checked.
    l.s.exec("Insert Into Stores_user (Store_id, User_id) Values (1, 2)");
    auto& t = *l.s.t;
    t.run([] { ShowStoresAllowed(); });
    auto* f = dynamic_cast<TStoresAllowed*>(t.session().formOfType(typeid(TStoresAllowed)));
    ASSERT_TRUE(f && !f->closed());
    ASSERT_TRUE(t.event(*f, "grdUsers", "gridrow", R"({"row":1})").ok());
    ASSERT_EQ(f->SelectedUserId(), 2);
    // Drops whatever opening the screen may have said, so that only the click's own messages are
    // compared.
    t.clearMessages();
    // The click counts as ok even when the right is missing: the refusal comes as a message from
    // the handler, not as a disabled button.
    ASSERT_TRUE(t.click(*f, c.button).ok()) << c.button;
    const std::string what = std::string(c.button) + (c.add ? " +add" : "") + (c.del ? " +delete" : "");
    if (*c.refusal) {
      EXPECT_EQ(t.messages(), std::vector<std::string>{c.refusal}) << what;
    } else {
      EXPECT_TRUE(t.messages().empty()) << what;
    }
    EXPECT_EQ(l.s.scalar("Select Count(*) From Stores_user Where User_id = 2").AsInteger(), c.storesAfter) << what;
  }
}

TEST(StoresAllowedScreen, NobodyLoggedInClosesTheScreenAtOnce) {
  // SecSession is used directly, without LoggedIn, so the test puts no user into the module.
  SecSession s(Engine::Sqlite);
  TStoresAllowed* f = nullptr;
  s.t->run([&] {
    // The pointer is kept so that the form's state can be read after the event in which Show
    // closed it.
    f = &ui::FormInstance<TStoresAllowed>();
    f->Show();
  });
  EXPECT_TRUE(f->closed());
}

}  // namespace
