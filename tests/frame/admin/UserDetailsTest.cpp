// The user editor: a new user's starting rights, the screen rights grid, the name and
// password checks, passwords that are never shown and are stored hashed, the expiry switch,
// and a saved user who then logs in with the rights given.
#include <gtest/gtest.h>

#include "AdminSession.h"
#include "foundation/routines/Dates.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/GeneralOptions.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/admin/UserDetails.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/Registries.h"
#include "frame/security/UserSecurity.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"

namespace {

using admintest::AdminSession;

// These tests drive the user editor through a browserless session and compare what it shows with
// what it stores. OpenEditor runs EditUser as a session event, Type fills the name and both
// password boxes, and GridRights reads the rights dataset behind the grid. Most saves go through a
// click on btnSave, after which messages, the secUsers and secUsersList tables and logins through
// TUserSecurity are checked. A user id of 0 opens a new user, while 3 opens one the test stored
// first. The accounts table starts with two rows, so the first saved user becomes number 3.
TUserDetails& OpenEditor(AdminSession& a, int userId, int groupId, int features) {
  a.t().run([&] { EditUser(userId, groupId, features); });
  TUserDetails* f = a.form<TUserDetails>();
  // An exception is used because the ASSERT macros only work in functions returning void;
  // GoogleTest reports it as a failure of the calling test.
  if (!f) throw std::runtime_error("the user editor did not open");
  return *f;
}

// Rows of the grid as key -> "OAED" flags.
std::map<std::string, std::string> GridRights(TUserDetails& f) {
  std::map<std::string, std::string> out;
  db::Dataset& d = f.dbScrPerm;
  for (int i = 0; i < d.RecordCount(); ++i) {
    std::string flags;
    // The order of these names fixes the digit positions: open, add, edit, delete. A row with only
    // Open and Edit therefore reads "1010".
    for (const char* c : {"CanOperate", "CanAdd", "CanEdit", "CanDelete"})
      flags += d.ValueAt(i, d.FieldByName(c).Index()).AsBoolean() ? "1" : "0";
    // Keying by screen name merges repeated rows, so a size check on the result also notices a
    // screen listed twice.
    out[d.ValueAt(i, d.FieldByName("Sec_name").Index()).AsString()] = flags;
  }
  return out;
}

void Type(AdminSession& a, TUserDetails& f, const std::string& name, const std::string& pass,
          const std::string& confirm) {
  a.t().setText(f, "xUser_name", name);
  a.t().setText(f, "xUser_pass", pass);
  a.t().setText(f, "xpass", confirm);
}

TEST(UserDetails, ANewUserStartsWithTheGroupsRightsAndEveryScreen) {
  AdminSession a;
  // Groups are rows of secUsers too, and row 1 is the group the new user joins. The value 5 is 1 +
  // 4, so rights 0 and 2 are on while 1 and 4 are off.
  a.exec("Update secUsers Set Features = 5 Where User_id = 1");
  auto& f = OpenEditor(a, 0, 1, 5);
  EXPECT_TRUE(f.Rights[0]->checked());
  EXPECT_FALSE(f.Rights[1]->checked());
  EXPECT_TRUE(f.Rights[2]->checked());
  EXPECT_FALSE(f.Rights[4]->checked());
  const auto grid = GridRights(f);
  // The size is asserted first because the loop below would pass without checking anything on an
  // empty grid.
  ASSERT_EQ(grid.size(), ScreenList().size());
  for (const auto& [key, flags] : grid) EXPECT_EQ(flags, "1111") << key;
}

TEST(UserDetails, SavingANewUserHashesThePasswordAndTheUserLogsIn) {
  AdminSession a;
  auto& f = OpenEditor(a, 0, 1, 4095);
  Type(a, f, "Nour", "s3cret-pass", "s3cret-pass");
  // The rights of one screen: no delete.
  const int row = [&] {
    for (int i = 0; i < f.dbScrPerm.RecordCount(); ++i)
      if (f.dbScrPerm.ValueAt(i, f.dbScrPerm.FieldByName("Sec_name").Index()).AsString() == "Items_Edit") return i;
    // A missing screen gives -1, which the assertion below stops before it can be sent as a grid
    // row.
    return -1;
  }();
  ASSERT_GE(row, 0);
  // The event toggles the cell. Every right of a new user starts on, so one toggle takes Delete
  // away.
  ASSERT_TRUE(a.t().event(f, "grdScreens", "gridcheck", "{\"row\":" + std::to_string(row) + ",\"field\":\"CanDelete\"}").ok());
  a.t().click(f, "btnSave");
  ASSERT_TRUE(a.takeMessages().empty());
  // An accepted save closes the editor, so f must not be used from here on.
  EXPECT_EQ(a.form<TUserDetails>(), nullptr);

  const std::string stored = a.scalar("Select User_pass From secUsers Where User_name = 'Nour'").AsString();
  EXPECT_TRUE(IsPasswordHash(stored)) << stored;
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  // The count helper returns the first value of the row, here the new id. The later queries on
  // User_id = 3 depend on it.
  EXPECT_EQ(a.count("Select User_id From secUsers Where User_name = 'Nour'"), 3);
  EXPECT_EQ(a.count("Select Parent_id From secUsers Where User_name = 'Nour'"), 1);
  // One rights row per screen, numbered from 1.
  const int screens = static_cast<int>(ScreenList().size());
  EXPECT_EQ(a.count("Select Count(*) From secUsersList Where User_id = 3"), screens);
  EXPECT_EQ(a.count("Select Min(Sec_ID) From secUsersList Where User_id = 3"), 1);
  EXPECT_EQ(a.count("Select Max(Sec_ID) From secUsersList Where User_id = 3"), screens);
  // Open, Add and Edit together are stored as 7. Open and Edit alone are 5, as another test below
  // shows, so Add contributes 2 and the removed Delete right contributes nothing.
  EXPECT_EQ(a.count("Select Features From secUsersList Where User_id = 3 And Sec_name = 'Items_Edit'"), 7);

  Tx11AdoConnection conn(a.s.db.openAnother());
  TUserSecurity sec(conn);
  EXPECT_EQ(sec.CheckAccount("Nour", "s3cret-pass", TodayIntDate()), TLoginCheck::Accepted);
  EXPECT_EQ(sec.CheckAccount("Nour", "wrong", TodayIntDate()), TLoginCheck::Refused);
  std::string user, perm;
  // The login data arrives as two encoded strings, which DecodeUserInfo unpacks into the user
  // record and the list of screen rights.
  sec.GetAccountInfo("Nour", user, perm);
  TzSecUserInfo info;
  TzSecUsersFormPreviligesList rights;
  ASSERT_TRUE(DecodeUserInfo(user, perm, info, rights));
  // Without this flag a decoded list that lacks Items_Edit would skip the checks in the loop and
  // still pass.
  bool found = false;
  for (const auto& r : rights)
    if (r.ScreenKey == "Items_Edit") {
      found = true;
      EXPECT_TRUE(r.CanOperate && r.CanEdit && r.CanAdd);
      EXPECT_FALSE(r.CanDel);
    }
  EXPECT_TRUE(found);
}

TEST(UserDetails, AUserWithoutAScreensOpenRightIsRefusedIt) {
  AdminSession a;
  auto& f = OpenEditor(a, 0, 1, 4095);
  Type(a, f, "Nour", "pw-1-long", "pw-1-long");
  int row = -1;
  for (int i = 0; i < f.dbScrPerm.RecordCount(); ++i)
    if (f.dbScrPerm.ValueAt(i, f.dbScrPerm.FieldByName("Sec_name").Index()).AsString() == "Settings_General") row = i;
  ASSERT_GE(row, 0);
  // Only Open is switched off; Add, Edit and Delete stay on, so the refusal further down comes
  // from the missing Open right alone.
  a.t().event(f, "grdScreens", "gridcheck", "{\"row\":" + std::to_string(row) + ",\"field\":\"CanOperate\"}");
  a.t().click(f, "btnSave");
  ASSERT_TRUE(a.takeMessages().empty());

  // The new user's own rights, as a login reads them, now rule the session.
  Tx11AdoConnection conn(a.s.db.openAnother());
  TUserSecurity sec(conn);
  ASSERT_EQ(sec.CheckAccount("Nour", "pw-1-long", TodayIntDate()), TLoginCheck::Accepted);
  std::string user, perm;
  sec.GetAccountInfo("Nour", user, perm);
  auto info = std::make_shared<TzSecUserInfo>();
  // The rights are decoded into the record's own list, because that record becomes the session's
  // UserInfo below.
  ASSERT_TRUE(DecodeUserInfo(user, perm, *info, info->UserRights));
  a.s.module->UserInfo = info;
  a.t().run([] { ShowGeneralOptions(); });
  EXPECT_EQ(a.form<TGeneralOptions>(), nullptr);
  // A second screen whose Open right was left on still opens, which shows that the refusal is per
  // screen and not for the whole user.
  a.t().run([] { ShowGroupsUsers(); });
  EXPECT_NE(a.form<TGroupsUsersSec>(), nullptr);
}

TEST(UserDetails, RefusedSavesWriteNothing) {
  struct Case {
    const char* name;
    const char* pass;
    const char* confirm;
    const char* message;
  } cases[] = {
      {"  ", "pass-one-1", "pass-one-1", "Invalid user name"},
      {"Nour", "", "", "Password is empty"},
      {"Nour", "pass-one-1", "pass-two-2", "Password not the same"},
      {"Nour", "1234567", "1234567", "A password must have at least 8 characters."},
      {"Nour", "كلمة", "كلمة", "A password must have at least 8 characters."},  // 8 bytes, 4 letters
      {"Admin", "pass-one-1", "pass-one-1", "User name already exist"},
      {"admin", "pass-one-1", "pass-one-1", "User name already exist"},  // only the case differs
      {"ADMINS", "pass-one-1", "pass-one-1", "User name already exist"},  // a group's name
  };
  for (const Case& c : cases) {
    // A new session for each case keeps rows and messages of one refusal from counting in the
    // next.
    AdminSession a;
    auto& f = OpenEditor(a, 0, 1, 4095);
    Type(a, f, c.name, c.pass, c.confirm);
    a.t().click(f, "btnSave");
    // Comparing the whole list demands exactly one message, so a refused save must stop at its
    // first failed check.
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{c.message}) << c.name << "/" << c.pass;
    EXPECT_NE(a.form<TUserDetails>(), nullptr);
    // Two accounts and no rights rows are the starting state, so a refusal may leave neither a
    // user nor part of the rights behind.
    EXPECT_EQ(a.count("Select Count(*) From secUsers"), 2);
    EXPECT_EQ(a.count("Select Count(*) From secUsersList"), 0);
  }
}

TEST(UserDetails, TheStoredPasswordIsNeverShownAndBlankKeepsIt) {
  AdminSession a;
  a.addUser(3, 1, "Nour");
  // Stored before passwords had to be 8 characters long: it keeps working.
  const std::string hash = HashPassword("old");
  // The hash is written by SQL because the editor itself would refuse a password of three letters.
  a.exec("Update secUsers Set User_pass = ? Where User_id = 3", {hash});
  a.exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Items_Edit', 5)");

  auto& f = OpenEditor(a, 3, 1, 0);
  EXPECT_EQ(f.xUser_pass->Text, "");
  EXPECT_EQ(f.xpass->Text, "");
  EXPECT_EQ(a.t().hello().find(hash), std::string::npos);
  // Exactly the stored screens with their stored rights (Open and Edit).
  EXPECT_EQ(GridRights(f), (std::map<std::string, std::string>{{"Items_Edit", "1010"}}));

  // Only the phone changes and both password boxes stay empty. For a stored user that means
  // keeping the hash, whereas a new user with an empty password is refused.
  a.t().setText(f, "xPhone", "0555");
  a.t().click(f, "btnSave");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(a.scalar("Select User_pass From secUsers Where User_id = 3").AsString(), hash);
  EXPECT_EQ(a.scalar("Select Phone From secUsers Where User_id = 3").AsString(), "0555");
  {
    Tx11AdoConnection conn(a.s.db.openAnother());
    EXPECT_EQ(TUserSecurity(conn).CheckAccount("Nour", "old", TodayIntDate()), TLoginCheck::Accepted);
  }

  // The first save closed its form, so the editor is opened again and the old reference is left
  // alone.
  auto& again = OpenEditor(a, 3, 1, 0);
  Type(a, again, "Nour", "new-pass", "new-pass");
  a.t().click(again, "btnSave");
  ASSERT_TRUE(a.takeMessages().empty());
  Tx11AdoConnection conn(a.s.db.openAnother());
  TUserSecurity sec(conn);
  EXPECT_EQ(sec.CheckAccount("Nour", "new-pass", TodayIntDate()), TLoginCheck::Accepted);
  // Refusing the old password proves that the new one replaced it and was not merely accepted
  // beside it.
  EXPECT_EQ(sec.CheckAccount("Nour", "old", TodayIntDate()), TLoginCheck::Refused);
}

TEST(UserDetails, AllBoxesSetAColumnAndNeedEditPermissions) {
  {
    AdminSession a;
    auto& f = OpenEditor(a, 0, 1, 4095);
    a.t().change(f, "chkDeleteAll", "true");
    // Delete is already on in each row, so checking the box leaves "1111" and unchecking it clears
    // the last digit, giving "1110".
    a.t().change(f, "chkDeleteAll", "false");
    for (const auto& [key, flags] : GridRights(f)) EXPECT_EQ(flags, "1110") << key;
    // A double click toggles the clicked cell.
    const std::string first = f.dbScrPerm.ValueAt(0, f.dbScrPerm.FieldByName("Sec_name").Index()).AsString();
    ASSERT_TRUE(a.t().event(f, "grdScreens", "dblclick", "{\"row\":0,\"field\":\"CanOperate\"}").ok());
    // Only the first digit of the clicked row flips, from "1110" to "0110".
    EXPECT_EQ(GridRights(f)[first], "0110");
  }
  {
    // Removing 16 from 4095 leaves 4079, a session with every one of the twelve low bits except
    // the one that permits these edits.
    AdminSession a(4095 & ~16);
    auto& f = OpenEditor(a, 0, 1, 4095);
    a.t().change(f, "chkDeleteAll", "true");
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You have no premission to do this task"});
    for (const auto& [key, flags] : GridRights(f)) EXPECT_EQ(flags, "1111") << key;
    // The refused box must jump back to unchecked, or it would show a state that the grid does not
    // have.
    EXPECT_FALSE(f.chkDeleteAll->Checked);
    a.t().event(f, "grdScreens", "gridcheck", "{\"row\":0,\"field\":\"CanAdd\"}");
    // takeMessages empties the list, so this sees the refusal of the single cell and not the
    // earlier one again.
    EXPECT_EQ(a.takeMessages(), std::vector<std::string>{"You have no premission to do this task"});
    for (const auto& [key, flags] : GridRights(f)) EXPECT_EQ(flags, "1111") << key;
  }
}

TEST(UserDetails, TheExpirySwitchAndDateAreStored) {
  AdminSession a;
  a.addUser(3, 1, "Nour");
  auto& f = OpenEditor(a, 3, 1, 0);
  EXPECT_FALSE(f.xExpire_date->Enabled);
  a.t().change(f, "chkExpires", "true");
  EXPECT_TRUE(f.xExpire_date->Enabled);
  // The date is typed with dots and reads back with slashes, while the table holds it as the
  // number 20301231.
  a.t().setText(f, "xExpire_date", "31.12.2030");
  EXPECT_EQ(f.xExpire_date->Text, "31/12/2030");
  a.t().click(f, "btnSave");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(a.count("Select Expires From secUsers Where User_id = 3"), 1);
  EXPECT_EQ(a.count("Select Expire_date From secUsers Where User_id = 3"), 20301231);
}

TEST(UserDetails, OpeningTheEditorLeavesTheSessionsOwnRightsAlone) {
  // The session's user may only open Items_Edit. The editor loads the rights of user 3, and that
  // must not overwrite the record the session checks its own screens against.
  AdminSession a(4095, {admintest::Right("Items_Edit", true, false, false, false)});
  a.addUser(3, 1, "Nour");
  OpenEditor(a, 3, 1, 0);
  const TzSecUserInfo& me = *a.s.module->UserInfo;
  EXPECT_EQ(me.User_ID, 2);
  // The size is asserted before the first entry is read, since indexing an empty list would be
  // undefined.
  ASSERT_EQ(me.UserRights.size(), 1u);
  EXPECT_FALSE(me.UserRights[0].CanAdd);
}

}  // namespace
