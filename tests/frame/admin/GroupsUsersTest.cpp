// The groups and users screen and the group editor: the tree, the buttons each row and
// each administration right allows, deleting (with the user's rights and stores), and
// saving a group with its name checks and the copy of its rights to its members.
#include <gtest/gtest.h>

#include "AdminSession.h"
#include "frame/admin/GroupDetails.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/admin/UserDetails.h"
#include "frame/admin/UserLog.h"
#include "frame/data/TreeFillers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Tree.h"

namespace {

using admintest::AdminSession;

constexpr const char* kNoRight = "You don't have permission to do this task";
constexpr const char* kNoPremission = "You have no premission to do this task";

TGroupsUsersSec& OpenScreen(AdminSession& a) {
  a.t().run([] { ShowGroupsUsers(); });
  TGroupsUsersSec* f = a.form<TGroupsUsersSec>();
  if (!f) throw std::runtime_error("the groups and users screen did not open");
  return *f;
}

void SelectRow(AdminSession& a, TGroupsUsersSec& f, int userId) {
  const ui::TreeNode* n = FindTreeNodeById(*f.Tree, userId);
  ASSERT_NE(n, nullptr) << userId;
  ASSERT_TRUE(a.t().event(f, "Tree", "select", "{\"node\":" + std::to_string(n->id) + "}").ok());
  ASSERT_EQ(f.SelectedId(), userId);
}

TEST(GroupsUsersScreen, ButtonsFollowTheSelectedRowAndTheLogRight) {
  struct Case {
    int features;
    bool historyForUser;
  } cases[] = {{4095, true}, {4095 & ~32, false}};
  for (const Case& c : cases) {
    AdminSession a(c.features);
    a.addUser(3, 1, "Nour");
    auto& f = OpenScreen(a);
    SelectRow(a, f, 1);
    EXPECT_TRUE(f.btnAddGroup->Visible);
    EXPECT_TRUE(f.btnAddUser->Visible);
    EXPECT_FALSE(f.btnLog->Visible);
    SelectRow(a, f, 3);
    EXPECT_FALSE(f.btnAddGroup->Visible);
    EXPECT_FALSE(f.btnAddUser->Visible);
    EXPECT_TRUE(f.btnEdit->Visible && f.btnDelete->Visible);
    EXPECT_EQ(f.btnLog->Visible, c.historyForUser) << c.features;
  }
}

TEST(GroupsUsersScreen, MissingRightsAreRefused) {
  struct Case {
    int features;
    int row;
    const char* button;
    const char* message;
  } cases[] = {
      {4095 & ~1, 1, "btnAddGroup", kNoRight},  {4095 & ~4, 1, "btnAddUser", kNoRight},
      {4095 & ~2, 1, "btnDelete", kNoRight},    {4095 & ~8, 3, "btnDelete", kNoRight},
      {4095 & ~16, 3, "btnEdit", kNoPremission}, {4095 & ~16, 1, "btnEdit", kNoPremission},
  };
  for (const Case& c : cases) {
    AdminSession a(c.features);
    a.addUser(3, 1, "Nour");
    auto& f = OpenScreen(a);
    SelectRow(a, f, c.row);
    a.takeMessages();
    a.t().click(f, c.button);
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{c.message}) << c.button << " " << c.features;
    EXPECT_EQ(a.form<TGroupDetails>(), nullptr);
    EXPECT_EQ(a.form<TUserDetails>(), nullptr);
    EXPECT_EQ(a.count("Select Count(*) From secUsers"), 3);
  }
}

TEST(GroupsUsersScreen, DeletingAGroupWithMembersOrTheLastUserIsRefused) {
  AdminSession a;
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnDelete");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"This Group contain groups or users"});
  SelectRow(a, f, 2);  // the only user
  a.t().click(f, "btnDelete");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You can't delete this record it has related data"});
  EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
}

TEST(GroupsUsersScreen, DeletingAUserTakesItsRightsAndStoresAlong) {
  AdminSession a;
  a.addUser(3, 1, "Nour");
  a.exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Items_Edit', 15), "
         "(2, 1, 'Items_Edit', 15)");
  a.exec("Insert Into Stores_user (Store_id, User_id) Values (1, 3), (2, 3), (1, 2)");
  auto& f = OpenScreen(a);
  SelectRow(a, f, 3);

  a.t().click(f, "btnDelete");
  ASSERT_EQ(a.t().lastDialog().kind, "confirm");
  EXPECT_EQ(a.t().lastDialog().text, "This record will be deleted : \r\nNour\r\n");
  a.t().answerLast(ui::mrNo);
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3"), 1);

  a.t().click(f, "btnDelete");
  a.t().answerLast(ui::mrYes);
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3"), 0);
  EXPECT_EQ(a.count("Select Count(*) From secUsersList Where User_id = 3"), 0);
  EXPECT_EQ(a.count("Select Count(*) From Stores_user Where User_id = 3"), 0);
  // Nobody else loses anything, and the screen shows the list without the user.
  EXPECT_EQ(a.count("Select Count(*) From secUsersList Where User_id = 2"), 1);
  EXPECT_EQ(a.count("Select Count(*) From Stores_user Where User_id = 2"), 1);
  EXPECT_EQ(FindTreeNodeById(*f.Tree, 3), nullptr);
  EXPECT_NE(FindTreeNodeById(*f.Tree, 2), nullptr);
}

TEST(GroupDetails, ANewGroupStartsWithEveryRightAndItsNameIsChecked) {
  AdminSession a;
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnAddGroup");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  for (ui::CheckBox* c : g->Rights) EXPECT_TRUE(c->checked()) << c->name();

  struct Case {
    const char* name;
    const char* message;
  } refusals[] = {{"   ", "Invalid group name"}, {"Admin", "Group name already Exist"}, {"Admins", "Group name already Exist"}};
  for (const auto& r : refusals) {
    a.t().setText(*g, "xUser_name", r.name);
    a.t().click(*g, "btnSave");
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{r.message}) << r.name;
    EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
  }
  a.t().setText(*g, "xUser_name", "Cashiers");
  a.t().click(*g, "btnSave");
  EXPECT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(a.form<TGroupDetails>(), nullptr);
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3 And Parent_id = 0 And User_name = 'Cashiers' "
                    "And Features = 63"),
            1);
  // Listed after a refresh only.
  EXPECT_EQ(FindTreeNodeById(*f.Tree, 3), nullptr);
  a.t().click(f, "btnRefresh");
  EXPECT_NE(FindTreeNodeById(*f.Tree, 3), nullptr);
}

TEST(GroupDetails, SavedRightsReachEveryMember) {
  AdminSession a;
  a.addUser(3, 1, "Nour", 4095);
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnEdit");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->xUser_name->Link.text(), "Admins");
  a.t().change(*g, "GGDelete", "false");
  a.t().change(*g, "GViewUserLog", "false");
  a.t().click(*g, "btnSave");
  EXPECT_TRUE(a.takeMessages().empty());
  const int expected = 1 | 4 | 8 | 16;
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 1"), expected);
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 2"), expected);
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 3"), expected);
}

TEST(GroupDetails, WithoutEditPermissionsTheEditorOpensButRefusesRights) {
  AdminSession a(4095 & ~16);
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnAddGroup");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  a.t().change(*g, "GGAdd", "false");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{kNoPremission});
  EXPECT_TRUE(g->Rights[0]->checked());
  a.t().setText(*g, "xUser_name", "Cashiers");
  a.t().click(*g, "btnSave");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{kNoPremission});
  EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
}

TEST(GroupDetails, RenamingNeedsTheScreensEditRight) {
  AdminSession a(4095, {admintest::Right("Group_Details", true, true, false, true)});
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnEdit");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  a.t().setText(*g, "xUser_name", "Renamed");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_name = 'Admins'"), 1);
}

}  // namespace
