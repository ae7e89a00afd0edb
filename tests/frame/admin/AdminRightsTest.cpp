// What the administration screens must refuse whatever the browser sends: a deletion
// confirmed after the user who asked logged out, and any change that would leave nobody
// able to log in and edit permissions (deleting, editing or regrouping the last such user).
#include <gtest/gtest.h>

#include "AdminSession.h"
#include "GroupsUsersScreen.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/GroupDetails.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/admin/UserDetails.h"
#include "frame/data/TreeFillers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Tree.h"

namespace {

using admintest::AdminSession;

constexpr const char* kLastKeeper = "At least one user who can log in must keep the right to edit permissions.";

TEST(AdminRights, ADeletionConfirmedAfterTheUserChangedDeletesNothing) {
  struct Case {
    const char* after;
    int nowLoggedIn;  // 0: nobody; else another user without the delete right
  } cases[] = {{"logout", 0}, {"another user's login", 4}};
  for (const Case& c : cases) {
    AdminSession a;
    a.addUser(3, 1, "Nour");
    auto& f = OpenScreen(a);
    SelectRow(a, f, 3);
    a.t().click(f, "btnDelete");
    ASSERT_EQ(a.t().lastDialog().kind, "confirm");
    const int question = a.t().lastDialog().id;
    // The session's user changes while the question is still open.
    a.t().run([&] {
      TzSecUserInfo& u = *a.s.module->UserInfo;
      u.Clear();
      if (c.nowLoggedIn != 0) {
        u.User_ID = c.nowLoggedIn;
        u.Parent_ID = 1;
        u.User_name = "Other";
        DecodePrivilegeFlags(4095 & ~8, u);  // no "Delete user"
      }
    });
    a.t().answer(question, ui::mrYes);
    EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 3"), 1) << c.after;
  }
}

// The fixture's database: group 1 "Admins" with user 2 "Admin" (all rights), and user 3
// "Clerk" in group 5 "Clerks" without "Edit permissions".
void AddClerks(AdminSession& a, int clerkFeatures = 63 & ~16) {
  a.exec("Insert Into secUsers (User_id, Parent_id, User_name, Features) Values (5, 0, 'Clerks', ?)",
         {clerkFeatures});
  a.addUser(3, 5, "Clerk", clerkFeatures);
}

struct Change {
  const char* what;
  std::function<void(AdminSession&)> run;
};

const std::vector<Change>& LastKeeperChanges() {
  static const std::vector<Change> changes = {
      {"deleting the last user who edits permissions",
       [](AdminSession& a) {
         // Done by the clerk: nobody deletes the user they are logged in as, nor Admin.
         a.exec("Update secUsers Set User_name = 'Chief' Where User_id = 2");
         a.s.module->UserInfo->User_ID = 3;
         auto& f = OpenScreen(a);
         SelectRow(a, f, 2);
         a.t().click(f, "btnDelete");
         if (a.t().lastDialog().kind == "confirm" && a.t().lastDialog().open) a.t().answerLast(ui::mrYes);
       }},
      {"taking the right from that user in the user editor",
       [](AdminSession& a) {
         a.t().run([] { EditUser(2, 1, 0); });
         TUserDetails* f = a.form<TUserDetails>();
         ASSERT_NE(f, nullptr);
         ASSERT_TRUE(a.t().change(*f, "GEditPerm", "false").ok());
         a.t().click(*f, "btnSave");
       }},
      {"letting that user's account expire",
       [](AdminSession& a) {
         a.t().run([] { EditUser(2, 1, 0); });
         TUserDetails* f = a.form<TUserDetails>();
         ASSERT_NE(f, nullptr);
         a.t().change(*f, "chkExpires", "true");
         a.t().setText(*f, "xExpire_date", "01/01/2000");
         a.t().click(*f, "btnSave");
       }},
      {"taking the right from that user's group",
       [](AdminSession& a) {
         auto& f = OpenScreen(a);
         SelectRow(a, f, 1);
         a.t().click(f, "btnEdit");
         TGroupDetails* g = a.form<TGroupDetails>();
         ASSERT_NE(g, nullptr);
         ASSERT_TRUE(a.t().change(*g, "GEditPerm", "false").ok());
         a.t().click(*g, "btnSave");
       }},
  };
  return changes;
}

TEST(AdminRights, NothingLeavesTheSystemWithoutSomeoneWhoEditsPermissions) {
  for (const Change& c : LastKeeperChanges()) {
    AdminSession a;
    AddClerks(a);
    c.run(a);
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{kLastKeeper}) << c.what;
    EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 2 And Features = 4095 And "
                      "Coalesce(Expires, 0) = 0"),
              1)
        << c.what;
  }
}

TEST(AdminRights, TheSameChangesPassWhileAnotherUserKeepsTheRight) {
  for (const Change& c : LastKeeperChanges()) {
    AdminSession a;
    AddClerks(a, 63);  // the clerk edits permissions too
    c.run(a);
    for (const std::string& m : a.takeMessages()) EXPECT_NE(m, kLastKeeper) << c.what;
    EXPECT_EQ(a.count("Select Count(*) From secUsers Where User_id = 2 And Features = 4095 And "
                      "Coalesce(Expires, 0) = 0"),
              0)
        << c.what;
  }
}

}  // namespace
