// The groups and users screen and the group editor: the tree, the buttons each row and
// each administration right allows, deleting (with the user's rights and stores), and
// saving a group with its name checks and the copy of its rights to its members.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "AdminSession.h"
#include "GroupsUsersScreen.h"
#include "frame/admin/GroupDetails.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/admin/UserDetails.h"
#include "foundation/schema/MasterReferences.h"
#include "frame/admin/UserLog.h"
#include "frame/data/TreeFillers.h"
#include "platform/db/AsciiCase.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/Tree.h"

namespace {

using admintest::AdminSession;

// Works the groups and users screen and its two editors in a headless session and checks the
// outcome in the database. Groups and users share the table secUsers: a group has Parent_id 0 and
// a user carries its group's number. A fresh session holds the group Admins (1) and the user Admin
// (2), so added rows start at 3. Features is a bit mask of administration rights: 1 adds and 2
// deletes groups, 4 adds and 8 deletes users, 16 edits, 32 shows the log. The tests select a row
// first, because the buttons act on the selection.
constexpr const char* kNoRight = "You don't have permission to do this task";
// The edit right has its own wording. The tests compare whole texts, so this spelling must match
// the screen's letter for letter.
constexpr const char* kNoPremission = "You have no premission to do this task";

TEST(GroupsUsersScreen, ButtonsFollowTheSelectedRowAndTheLogRight) {
  struct Case {
    int features;
    bool historyForUser;
  } cases[] = {{4095, true}, {4095 & ~32, false}};
  // 4095 has the twelve lowest bits set; 4095 & ~32 is 4063, which takes away the log right and
  // nothing else.
  for (const Case& c : cases) {
    AdminSession a(c.features);
    a.addUser(3, 1, "Nour");
    auto& f = OpenScreen(a);
    SelectRow(a, f, 1);
    EXPECT_TRUE(f.btnAddGroup->Visible);
    EXPECT_TRUE(f.btnAddUser->Visible);
    // The log belongs to a user, so it stays hidden on a group even with the right.
    EXPECT_FALSE(f.btnLog->Visible);
    SelectRow(a, f, 3);
    EXPECT_FALSE(f.btnAddGroup->Visible);
    EXPECT_FALSE(f.btnAddUser->Visible);
    EXPECT_TRUE(f.btnEdit->Visible && f.btnDelete->Visible);
    // On a user row the log button depends on bit 32 alone, while edit and delete show in both
    // cases.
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
  // Each mask clears one bit. Deleting looks at bit 2 on a group row and bit 8 on a user row,
  // while editing needs bit 16 on either. Group 1 has members here, yet its delete case expects
  // the rights message, so the right is checked before the members.
  for (const Case& c : cases) {
    AdminSession a(c.features);
    a.addUser(3, 1, "Nour");
    auto& f = OpenScreen(a);
    SelectRow(a, f, c.row);
    // Empties the queue, so that the comparison below holds what the click alone produced.
    a.takeMessages();
    a.t().click(f, c.button);
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{c.message}) << c.button << " " << c.features;
    // No editor may open behind the refusal, and the count of 3 (one group, two users) shows that
    // no row was added or removed.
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
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"This group contains groups or users."});
  // This row is also the user Admin, but the expected text is the one about related data: the
  // last-user check comes ahead of the Admin check.
  SelectRow(a, f, 2);  // the only user
  a.t().click(f, "btnDelete");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You can't delete this record it has related data"});
  EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
}

// A session whose user was deleted would go on with that user's rights, and Admin is the
// installation's first administrator: neither is deleted, and the answer to the question
// is checked again.
TEST(GroupsUsersScreen, NobodyDeletesTheirOwnUserOrAdmin) {
  constexpr const char* kOwn = "You cannot delete the user you are logged in as.";
  constexpr const char* kAdmin = "The user Admin cannot be deleted: it is the installation's first administrator.";
  // The first case has user 2 logged in and selected, who is Admin as well; it expects the message
  // about one's own user, so that check comes first. In the last case user 3 is logged in and
  // meets the Admin rule itself.
  struct Case {
    int loggedIn;
    int row;
    const char* message;
  } cases[] = {{2, 2, kOwn}, {3, 3, kOwn}, {3, 2, kAdmin}};
  for (const Case& c : cases) {
    AdminSession a;
    a.addUser(3, 1, "Nour");
    // With several users present, the refusal of the last user cannot answer in place of the two
    // rules tested here.
    a.addUser(4, 1, "Omar");
    // Changes who the session believes is logged in, without a new login.
    a.s.module->UserInfo->User_ID = c.loggedIn;
    auto& f = OpenScreen(a);
    SelectRow(a, f, c.row);
    a.takeMessages();
    a.t().click(f, "btnDelete");
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{c.message}) << c.loggedIn << " " << c.row;
    EXPECT_EQ(a.count("Select Count(*) From secUsers"), 4);
  }
  // Omar becomes "admin" while the question about him is open: the answer deletes nothing.
  AdminSession a;
  a.addUser(3, 1, "Nour");
  a.addUser(4, 1, "Omar");
  // Takes the name Admin away from user 2, so that Omar can get it below without two rows sharing
  // it.
  a.exec("Update secUsers Set User_name = 'Chief' Where User_id = 2");
  auto& f = OpenScreen(a);
  SelectRow(a, f, 4);
  a.t().click(f, "btnDelete");
  // An open question proves that Omar passed the checks made on the click; what follows tests
  // those made on the answer.
  ASSERT_EQ(a.t().lastDialog().kind, "confirm");
  // The lower-case spelling also shows that the protected name is matched without regard to case.
  a.exec("Update secUsers Set User_name = 'admin' Where User_id = 4");
  a.t().answerLast(ui::mrYes);
  // The queue holds the question too, so just the last message is compared.
  EXPECT_EQ(a.takeMessages().back(), kAdmin);
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 4"), 1);
}

TEST(GroupsUsersScreen, DeletingAUserTakesItsRightsAndStoresAlong) {
  AdminSession a;
  a.addUser(3, 1, "Nour");
  // User 2 gets the same kind of rows as user 3, to show that the clean-up is limited to the
  // deleted user.
  a.exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Items_Edit', 15), "
         "(2, 1, 'Items_Edit', 15)");
  a.exec("Insert Into Stores_user (Store_id, User_id) Values (1, 3), (2, 3), (1, 2)");
  auto& f = OpenScreen(a);
  SelectRow(a, f, 3);

  a.t().click(f, "btnDelete");
  ASSERT_EQ(a.t().lastDialog().kind, "confirm");
  // The question names the user, so the administrator can see which row is about to go.
  EXPECT_EQ(a.t().lastDialog().text, "This record will be deleted : \r\nNour\r\n");
  // Answering No must leave the user in place; the same deletion is then started again and
  // confirmed.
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
  // The tree drops the user without a click on Refresh, unlike a save in the editors, which shows
  // after Refresh.
  EXPECT_EQ(FindTreeNodeById(*f.Tree, 3), nullptr);
  EXPECT_NE(FindTreeNodeById(*f.Tree, 2), nullptr);
}

// A user whom a document, a list or the log names is never deleted, whatever table names it
// (each column the schema declares as naming a user, walked), and the refusal says which;
// once nothing names the user, the user goes with every row that belongs to it, so a user
// drawing the same number later inherits no rights, stores or settings.
TEST(GroupsUsersScreen, AUserSomethingNamesStaysAndOneThatGoesTakesWhatBelongsToIt) {
  AdminSession a;
  a.addUser(3, 1, "Nour");
  auto& f = OpenScreen(a);
  // The list comes from the schema, so a newly declared column that names a user is tested without
  // a change here. The assertion below keeps an empty list from passing unnoticed.
  const auto refs = schema::ReferencesNaming("secUsers");
  ASSERT_FALSE(refs.empty());
  for (const auto& r : refs) {
    SCOPED_TRACE(r.table + "." + r.column);
    // Puts in a row of that table whose column holds 3, which makes it the one thing that names
    // Nour.
    schematest::InsertNaming(a.s.db.conn(), db::Kind::Sqlite, r.table, r.column, 3);
    SelectRow(a, f, 3);
    a.takeMessages();
    a.t().click(f, "btnDelete");
    // The refusal shows the table's English title, not its database name, so each table in the
    // list needs one.
    const auto title = schema::TitleOf(r.table);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"This user cannot be deleted because it is already deployed. "
                                                         "It is used by the " +
                                                         title->english +
                                                         ". Its account can be given an expiry date instead."});
    EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3"), 1);
    // Removes the row again; if it stayed, the next refusal might name this table instead of the
    // one under test.
    a.exec("Delete From " + r.table + " Where " + r.column + " = 3");
  }
  // Its own rows: rights, screen rights, stores, settings and options.
  int owned = 0;
  // Adds a row for each column of the BelongsTo kind. Such rows must not hold up the deletion,
  // which is why the click below leads to a question and not to a refusal.
  for (const auto& r : schema::ColumnReferences()) {
    if (r.kind != schema::ReferenceKind::BelongsTo || !db::SameName(r.master, "secUsers")) continue;
    schematest::InsertNaming(a.s.db.conn(), db::Kind::Sqlite, r.table, r.column, 3);
    ++owned;
  }
  // Without at least one owned row, the checks after the deletion would prove nothing.
  EXPECT_GT(owned, 0);
  SelectRow(a, f, 3);
  a.takeMessages();
  a.t().click(f, "btnDelete");
  ASSERT_EQ(a.t().lastDialog().kind, "confirm");
  a.t().answerLast(ui::mrYes);
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3"), 0);
  // Wider than the BelongsTo list: columns of any other kind that point at secUsers must be free
  // of the number 3 too, with the Records kind left out.
  for (const auto& r : schema::ColumnReferences()) {
    if (!db::SameName(r.master, "secUsers") || r.kind == schema::ReferenceKind::Records) continue;
    EXPECT_EQ(a.count("Select Count(*) From " + r.table + " Where " + r.column + " = 3"), 0) << r.table;
  }
}

// The tree as "id:text" lines, children indented, in display order.
std::string TreeShape(const ui::Tree& tree) {
  // The walk is held in a std::function because a lambda needs a name to call itself.
  std::string out;
  std::function<void(const ui::TreeNode&, int)> walk = [&](const ui::TreeNode& n, int depth) {
    // Data is the row's User_id, and Text already starts with the number: Nour with id 3 at depth
    // 1 gives two spaces, then "3", ":" and "3:Nour", so the line reads "  3:3:Nour".
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(n.Data) + ":" + n.Text + "\n";
    for (const auto& c : n.Items) walk(*c, depth + 1);
  };
  for (const auto& n : tree.items()) walk(*n, 0);
  return out;
}

// The tree's description in the full state the browser gets on (re)connect.
nlohmann::json TreeState(AdminSession& a) {
  const nlohmann::json state = nlohmann::json::parse(a.t().hello());
  // Searches depth first and returns the first match, or null if there is none; callers can test
  // the result with is_object.
  std::function<nlohmann::json(const nlohmann::json&)> find = [&](const nlohmann::json& j) -> nlohmann::json {
    if (j.is_object()) {
      // Both name and type have to match, and the empty defaults let objects without these keys
      // pass by.
      if (j.value("name", "") == "Tree" && j.value("type", "") == "tree") return j;
      for (const auto& [k, v] : j.items())
        if (auto r = find(v); !r.is_null()) return r;
    } else if (j.is_array()) {
      for (const auto& v : j)
        if (auto r = find(v); !r.is_null()) return r;
    }
    return nullptr;
  };
  return find(state);
}

TEST(GroupsUsersScreen, RefreshReloadsTheTreeFullyExpandedOnTheFirstGroup) {
  AdminSession a;
  auto& f = OpenScreen(a);
  // Selects a user first, so that finding the first group selected after Refresh means that the
  // selection really moved.
  SelectRow(a, f, 2);
  // Another administrator's changes since the screen was loaded.
  a.exec("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values (5, 0, 'Cashiers', 4095)");
  a.addUser(3, 1, "Nour");
  a.addUser(4, 5, "Sami");
  a.exec("Update secUsers Set User_name = 'Chief' Where User_id = 2");
  const std::string before = TreeShape(*f.Tree);
  // The tree is still the one loaded at opening, although the rows are already in the database.
  EXPECT_EQ(before.find("Cashiers"), std::string::npos);

  ASSERT_TRUE(a.t().click(f, "btnRefresh").ok());
  const std::string after = TreeShape(*f.Tree);
  // Members stand under their own group: Sami has number 4 but comes after group 5, which is his
  // parent.
  EXPECT_EQ(after, "1:1:Admins\n  2:2:Chief\n  3:3:Nour\n5:5:Cashiers\n  4:4:Sami\n");
  // The first group is selected again, with its buttons.
  EXPECT_EQ(f.SelectedId(), 1);
  EXPECT_TRUE(f.btnAddGroup->Visible && f.btnAddUser->Visible);
  EXPECT_FALSE(f.btnLog->Visible);
  // What the browser draws: every node, all expanded, the first group selected.
  const nlohmann::json tree = TreeState(a);
  ASSERT_TRUE(tree.is_object());
  const auto& props = tree["props"];
  EXPECT_EQ(props["expanded"], true);
  // Just the two groups are top-level nodes; the users sit in their items, two under the first and
  // one under the second.
  ASSERT_EQ(props["nodes"].size(), 2u);
  EXPECT_EQ(props["nodes"][0]["items"].size(), 2u);
  EXPECT_EQ(props["nodes"][1]["items"].size(), 1u);
  // The selection is given as the node's own id, which is not the user number that SelectedId
  // returns.
  EXPECT_EQ(props["selected"], props["nodes"][0]["id"]);
}

TEST(GroupsUsersScreen, EditorSavesShowInTheTreeAfterRefresh) {
  struct Case {
    const char* what;
    int row;              // selected before the button
    const char* button;
    // Fills in and saves the editor that the button opened. A fatal assertion inside leaves only
    // this function, so the loop still runs its own checks afterwards.
    std::function<void(AdminSession&)> save;
    const char* listed;   // the saved row as the tree shows it after Refresh
  } cases[] = {
      {"new user", 1, "btnAddUser",
       [](AdminSession& a) {
         TUserDetails* u = a.form<TUserDetails>();
         ASSERT_NE(u, nullptr);
         a.t().setText(*u, "xUser_name", "Nour");
         a.t().setText(*u, "xUser_pass", "pass-1234");
         // The password is typed a second time as confirmation, with the same text as the first.
         a.t().setText(*u, "xpass", "pass-1234");
         a.t().click(*u, "btnSave");
       },
       "  3:3:Nour\n"},
      {"renamed user", 2, "btnEdit",
       [](AdminSession& a) {
         TUserDetails* u = a.form<TUserDetails>();
         ASSERT_NE(u, nullptr);
         a.t().setText(*u, "xUser_name", "Chief");
         a.t().click(*u, "btnSave");
       },
       "  2:2:Chief\n"},
      {"renamed group", 1, "btnEdit",
       [](AdminSession& a) {
         TGroupDetails* g = a.form<TGroupDetails>();
         ASSERT_NE(g, nullptr);
         a.t().setText(*g, "xUser_name", "Staff");
         a.t().click(*g, "btnSave");
       },
       "1:1:Staff\n"},
  };
  for (const Case& c : cases) {
    AdminSession a;
    auto& f = OpenScreen(a);
    SelectRow(a, f, c.row);
    ASSERT_TRUE(a.t().click(f, c.button).ok()) << c.what;
    c.save(a);
    // An empty queue together with closed editors means the save was accepted.
    EXPECT_TRUE(a.takeMessages().empty()) << c.what;
    EXPECT_EQ(a.form<TUserDetails>(), nullptr) << c.what;
    EXPECT_EQ(a.form<TGroupDetails>(), nullptr) << c.what;
    // The screen shows the list as it was last loaded until Refresh.
    EXPECT_EQ(TreeShape(*f.Tree).find(c.listed), std::string::npos) << c.what;
    a.t().click(f, "btnRefresh");
    // The listed text carries its indent and line end: "  3:3:Nour" with two leading spaces must
    // be a member line, whereas "1:1:Staff" is a group.
    EXPECT_NE(TreeShape(*f.Tree).find(c.listed), std::string::npos) << c.what << "\n" << TreeShape(*f.Tree);
    EXPECT_EQ(TreeState(a)["props"]["expanded"], true) << c.what;
  }
}

TEST(GroupDetails, ANewGroupStartsWithEveryRightAndItsNameIsChecked) {
  AdminSession a;
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnAddGroup");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  // Rights holds the editor's check boxes; a new group begins with them ticked, which is what the
  // Features value of 63 below rests on.
  for (ui::CheckBox* c : g->Rights) EXPECT_TRUE(c->checked()) << c->name();

  struct Case {
    const char* name;
    const char* message;
  } refusals[] = {{"   ", "Invalid group name"}, {"Admin", "Group name already Exist"}, {"Admins", "Group name already Exist"}};
  // The same editor serves the three refusals, so it has to stay open after each. "Admin" is a
  // user and "Admins" a group: a new group's name is checked against both.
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
  // The new row gets the next number, 3, and Features 63, which is 1 + 2 + 4 + 8 + 16 + 32, the
  // six rights of the group editor.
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
  // Shows that the group was loaded before anything is changed.
  EXPECT_EQ(g->xUser_name->Link.text(), "Admins");
  // The two boxes stand for bits 2 and 32; the other four keep their ticks.
  a.t().change(*g, "GGDelete", "false");
  a.t().change(*g, "GViewUserLog", "false");
  a.t().click(*g, "btnSave");
  EXPECT_TRUE(a.takeMessages().empty());
  // 63 less 2 and 32 leaves 29. Nour started with 4095 and must end with exactly 29, so a member's
  // mask is replaced by the group's, higher bits included, and not merged with it.
  const int expected = 1 | 4 | 8 | 16;
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 1"), expected);
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 2"), expected);
  EXPECT_EQ(a.count("Select Features From secUsers Where User_id = 3"), expected);
}

TEST(GroupDetails, WithoutEditPermissionsTheEditorOpensButRefusesRights) {
  // Bit 16 is gone but bit 1 is still there, so the button for a new group works and the refusals
  // come from inside the editor.
  AdminSession a(4095 & ~16);
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnAddGroup");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  a.t().change(*g, "GGAdd", "false");
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{kNoPremission});
  // The box must still be ticked after the refusal, or the screen would show a right that was not
  // accepted.
  EXPECT_TRUE(g->Rights[0]->checked());
  a.t().setText(*g, "xUser_name", "Cashiers");
  a.t().click(*g, "btnSave");
  // Saving asks for the edit right as well, so even a valid new name adds no row.
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{kNoPremission});
  EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
}

TEST(GroupDetails, RenamingNeedsTheScreensEditRight) {
  // The third flag, the edit right of this screen, is off while the Features mask is complete. The
  // two are separate: bit 16 lets the editor open, and the screen right then decides about
  // changing the name.
  AdminSession a(4095, {admintest::Right("Group_Details", true, true, false, true)});
  auto& f = OpenScreen(a);
  SelectRow(a, f, 1);
  a.t().click(f, "btnEdit");
  TGroupDetails* g = a.form<TGroupDetails>();
  ASSERT_NE(g, nullptr);
  a.t().setText(*g, "xUser_name", "Renamed");
  // The message comes from typing alone, before any click on btnSave, and its wording differs from
  // both constants at the top.
  EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
  EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_name = 'Admins'"), 1);
}

}  // namespace
