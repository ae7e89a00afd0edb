// The user security service on a real database of either engine.
#include <gtest/gtest.h>

#include "SecuritySession.h"
#include "foundation/library/LetterCode.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UserSecurity.h"

namespace {

using namespace sectest;

// Runs TUserSecurity against a real database on each engine and checks both its answers and the
// rows it leaves behind. Two connections share that database: the service works on its own one,
// while the tests prepare and read rows through the fixture's. Rows prepared there must be
// committed before the service can see them, and a read there shows what the service itself has
// committed. A new database already holds group 1, "Admins", and its member, user 2, "Admin",
// which has no password yet; the tests build on those two rows and add their own users from id 3
// up.
class UserSecurity : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the
    // PostgreSQL run would go on to open a database that is not configured.
    if (IsSkipped()) return;
    db = std::make_unique<settingstest::EngineDb>(GetParam());
    conn = std::make_unique<Tx11AdoConnection>(db->openAnother());
    sec = TUserSecurity::CreateUser(*conn);
  }
  // A failed ASSERT here leaves only this helper; the calling test is marked failed but carries on
  // with its next line.
  void Exec(const std::string& sql, const db::Params& p = {}) {
    auto r = db->conn().exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
    ASSERT_TRUE(db->conn().commit());
  }
  // The password is a db::Value so that a test can store a null one as well as a hash or a
  // letter-coded text. Features 4095 sets the twelve lowest bits. Dates are whole numbers in the
  // form 20250131.
  void AddUser(int id, int parent, const std::string& name, const db::Value& pass, int expires = 0,
               int expireDate = 0) {
    Exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features, Expires, Expire_date) "
         "Values (?, ?, ?, ?, 4095, ?, ?)",
         {id, parent, name, pass, expires, expireDate});
  }
  std::string StoredPass(int id) {
    return db->conn().query("Select User_pass From secUsers Where User_id = ?", {id}).scalar().AsString();
  }

  // Members are destroyed in reverse order, so the service goes before the connection it was
  // created on, and that connection before the database. Keep this order.
  std::unique_ptr<settingstest::EngineDb> db;
  std::unique_ptr<Tx11AdoConnection> conn;
  std::unique_ptr<TUserSecurity> sec;
};

TEST_P(UserSecurity, OnlyAUserWithTheExactNameAndPasswordIsAccepted) {
  AddUser(3, 1, "Sara", HashPassword("pa ss"));
  // The group gets a real password so that its refusal below comes from being a group and not from
  // having no password.
  Exec("Update secUsers Set User_pass = ? Where User_id = 1", {HashPassword("group pass")});
  struct Case {
    const char* name;
    const char* pass;
    TLoginCheck expected;
  } cases[] = {{"Sara", "pa ss", TLoginCheck::Accepted},   {"Sara", "pa  ss", TLoginCheck::Refused},
               {"Sara ", "pa ss", TLoginCheck::Refused},   {"sara", "pa ss", TLoginCheck::Refused},
               {"Admins", "group pass", TLoginCheck::Refused},  // a group never logs in
               {"Nobody", "pa ss", TLoginCheck::Refused},  {"", "", TLoginCheck::Refused},
               {"Sara' Or '1'='1", "x", TLoginCheck::Refused}};
  for (const auto& c : cases)
    EXPECT_EQ(sec->CheckAccount(c.name, c.pass, 20250101), c.expected) << "[" << c.name << "] [" << c.pass << "]";
  // The transport-coded entry gives the same answers.
  EXPECT_TRUE(sec->Login_User(TransportEncode("Sara"), TransportEncode("pa ss")));
  // "pass" is "pa ss" without its blank, so the blank has to survive the transport coding and
  // count in the comparison.
  EXPECT_FALSE(sec->Login_User(TransportEncode("Sara"), TransportEncode("pass")));
}

// The stored form changes only on a successful login: the typed password is checked against the
// letter code, then a hash of it replaces the code in the same row. Later logins are checked
// against the hash.
TEST_P(UserSecurity, ALetterCodedPasswordLogsInOnceAndIsThenStoredHashed) {
  const std::string old = *StrToLetterHex("legacy1");
  AddUser(3, 1, "Old", old);
  EXPECT_EQ(sec->CheckAccount("Old", "wrong", 20250101), TLoginCheck::Refused);
  EXPECT_EQ(StoredPass(3), old);  // a refusal changes nothing
  EXPECT_EQ(sec->CheckAccount("Old", "legacy1", 20250101), TLoginCheck::Accepted);
  const std::string now = StoredPass(3);
  EXPECT_TRUE(IsPasswordHash(now)) << now;
  EXPECT_EQ(CheckStoredPassword(now, "legacy1"), PasswordCheck::Match);
  EXPECT_EQ(sec->CheckAccount("Old", "legacy1", 20250101), TLoginCheck::Accepted);
  EXPECT_EQ(StoredPass(3), now);  // a current hash is not written again
  // The old stored text is not itself a password: someone who types the code as read from the
  // table is refused.
  EXPECT_EQ(sec->CheckAccount("Old", old, 20250101), TLoginCheck::Refused);
}

// Expire_date is the last day that still works: with 20250131 stored, a login on 20250131 passes
// and one on 20250201 is Expired. Expiry is reported only when the password is right.
TEST_P(UserSecurity, AnExpiredAccountIsRefusedAfterItsLastDay) {
  AddUser(3, 1, "Temp", HashPassword("pw"), 1, 20250131);
  AddUser(4, 1, "NoLimit", HashPassword("pw"), 0, 20200101);  // a date without the flag counts nothing
  EXPECT_EQ(sec->CheckAccount("Temp", "pw", 20250131), TLoginCheck::Accepted);
  EXPECT_EQ(sec->CheckAccount("Temp", "pw", 20250201), TLoginCheck::Expired);
  EXPECT_EQ(sec->CheckAccount("Temp", "bad", 20250201), TLoginCheck::Refused);  // says nothing of expiry
  EXPECT_EQ(sec->CheckAccount("NoLimit", "pw", 20250201), TLoginCheck::Accepted);
}

TEST_P(UserSecurity, OnlyTheFirstUserOfANewDatabaseMaySetAMissingPassword) {
  // While no user has a password, the answer is NoPassword whatever was typed, which tells the
  // caller to ask for a first one.
  EXPECT_EQ(sec->CheckAccount("Admin", "", 20250101), TLoginCheck::NoPassword);
  EXPECT_EQ(sec->CheckAccount("Admin", "anything", 20250101), TLoginCheck::NoPassword);
  EXPECT_FALSE(sec->SetFirstPassword("Admin", ""));
  EXPECT_FALSE(sec->SetFirstPassword("Admins", "x"));  // the group
  ASSERT_TRUE(sec->SetFirstPassword("Admin", "first!")) << sec->ErrorMsg;
  EXPECT_EQ(sec->CheckAccount("Admin", "first!", 20250101), TLoginCheck::Accepted);
  // The first call has ended the new-database state, so a second one cannot overwrite the
  // password.
  EXPECT_FALSE(sec->SetFirstPassword("Admin", "again"));
  // Once any user has a password, an empty one matches nothing.
  AddUser(3, 1, "Later", db::Value());
  // This user's password is null just as Admin's was at the start, but the answer is now Refused,
  // since Admin has one.
  EXPECT_EQ(sec->CheckAccount("Later", "", 20250101), TLoginCheck::Refused);
  EXPECT_FALSE(sec->SetFirstPassword("Later", "x"));
}

TEST_P(UserSecurity, AccountInfoCarriesTheUserAndItsScreenRights) {
  AddUser(3, 1, "Sara", HashPassword("pw"));
  // 21 is 1 + 4 + 16. The flags are written lowest bit first, giving TRUE, FALSE, TRUE, FALSE,
  // TRUE, FALSE at the end of the user text. The screen rights read the same way: 5 is 1 + 4 and
  // 10 is 2 + 8.
  Exec("Update secUsers Set Features = 21 Where User_id = 3");
  Exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Sales', 5), "
       "(3, 2, 'Items', 10)");
  std::string user, perm;
  sec->GetAccountInfo("Sara", user, perm);
  EXPECT_EQ(user, "0|3|Sara|1|TRUE|FALSE|TRUE|FALSE|TRUE|FALSE");
  EXPECT_EQ(perm, "Sales|TRUE|FALSE|TRUE|FALSE|Items|FALSE|TRUE|FALSE|TRUE");
  // Both strings still hold Sara's texts here, so this shows that an unknown name clears them.
  sec->GetAccountInfo("Nobody", user, perm);
  EXPECT_EQ(user, "");
  EXPECT_EQ(perm, "");
  // By id the texts come transport-coded and without the group.
  sec->GetUserInfo(3, user, perm);
  EXPECT_EQ(TransportDecode(user), "0|3|Sara|0|TRUE|FALSE|TRUE|FALSE|TRUE|FALSE");
  EXPECT_EQ(TransportDecode(perm), "Sales|TRUE|FALSE|TRUE|FALSE|Items|FALSE|TRUE|FALSE|TRUE");
}

TEST_P(UserSecurity, UpdateAccountInfoReplacesTheRightsOrOnlyTheUser) {
  AddUser(3, 1, "Sara", HashPassword("pw"));
  Exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Old', 15)");
  TzSecUserInfo u;
  u.User_ID = 3;
  u.User_name = "Sara N";
  DecodePrivilegeFlags(2 + 16, u);
  TzSecUsersFormPreviligesList rights;
  // Every screen can be opened (1) and deleted from (8), and those with an even index also added
  // to (2). Screen0 is therefore stored as 11 and Screen1 as 9.
  for (int i = 0; i < 137; ++i) rights.push_back({"Screen" + std::to_string(i), "", "", true, i % 2 == 0, false, true});
  std::string perm, user;
  // The third argument is the index of the last right, not the count: 136 for 137 rights, and -1
  // further down for none.
  EncodeUserInfo(u, rights, 136, perm, user);
  ASSERT_TRUE(sec->UpdateAccountInfo(3, TransportEncode(user), TransportEncode(perm))) << sec->ErrorMsg;
  auto rows = db->conn().query("Select Sec_ID, Sec_name, Features From secUsersList Where User_id = 3 Order By Sec_ID");
  // Exactly 137 rows means the earlier 'Old' row was replaced and not kept beside the new ones.
  // Sec_ID is numbered from 1 in list order.
  ASSERT_EQ(rows.size(), 137u);
  EXPECT_EQ(rows.rows[0][0].AsInteger(), 1);
  EXPECT_EQ(rows.rows[136][0].AsInteger(), 137);
  EXPECT_EQ(rows.rows[0][1].AsString(), "Screen0");
  EXPECT_EQ(rows.rows[0][2].AsInteger(), 1 + 2 + 8);
  EXPECT_EQ(rows.rows[1][2].AsInteger(), 1 + 8);
  EXPECT_EQ(db->conn().query("Select User_name From secUsers Where User_id = 3").scalar().AsString(), "Sara N");
  EXPECT_EQ(db->conn().query("Select Features From secUsers Where User_id = 3").scalar().AsInteger(), 18);
  EXPECT_TRUE(IsPasswordHash(StoredPass(3)));  // the password is not touched

  // Blank rights: only the user row changes.
  u.User_name = "Sara M";
  EncodeUserInfo(u, {}, -1, perm, user);
  ASSERT_TRUE(sec->UpdateAccountInfo(3, TransportEncode(user), "  "));
  EXPECT_EQ(db->conn().query("Select Count(*) From secUsersList Where User_id = 3").scalar().AsInteger(), 137);
  EXPECT_EQ(db->conn().query("Select User_name From secUsers Where User_id = 3").scalar().AsString(), "Sara M");
}

TEST_P(UserSecurity, AFailedRightsUpdateLeavesEverythingAsItWas) {
  AddUser(3, 1, "Sara", HashPassword("pw"));
  Exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Kept', 15)");
  TzSecUserInfo u;
  u.User_ID = 3;
  u.User_name = "Renamed";
  // A screen key longer than the column takes fails on PostgreSQL; on SQLite the name
  // clash with user 2 fails the user row instead. Either way nothing is half-written.
  TzSecUsersFormPreviligesList rights = {{"Fine", "", "", true, true, true, true},
                                         {std::string(80, 'k'), "", "", true, true, true, true}};
  // SQLite does not enforce a declared text length, so the long key alone would be stored there
  // without an error.
  if (GetParam() == Engine::Sqlite) u.User_name = "Admin";
  std::string perm, user;
  EncodeUserInfo(u, rights, 1, perm, user);
  EXPECT_FALSE(sec->UpdateAccountInfo(3, TransportEncode(user), TransportEncode(perm)));
  EXPECT_FALSE(sec->ErrorMsg.empty());
  // The user row and the rights must stand or fall together, so both are read back after the
  // failure.
  EXPECT_EQ(db->conn().query("Select User_name From secUsers Where User_id = 3").scalar().AsString(), "Sara");
  auto rows = db->conn().query("Select Sec_name From secUsersList Where User_id = 3");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.rows[0][0].AsString(), "Kept");
}

// The second argument says whether the id is a group. The calls only ask and delete nothing, which
// is why users 2 and 3 can both be deletable at the end: each is judged with the other still
// present.
TEST_P(UserSecurity, DeletingUsersAndGroups) {
  EXPECT_FALSE(sec->CanDeleteUser(2, false));  // the only user
  EXPECT_FALSE(sec->CanDeleteUser(1, true));   // a group with a member
  Exec("Insert Into secUsers (User_id, Parent_id, User_name) Values (5, 0, 'Empty group')");
  EXPECT_TRUE(sec->CanDeleteUser(5, true));
  AddUser(3, 1, "Sara", HashPassword("pw"));
  EXPECT_TRUE(sec->CanDeleteUser(2, false));
  EXPECT_TRUE(sec->CanDeleteUser(3, false));
}

TEST_P(UserSecurity, AGroupPassesItsRightsToItsMembers) {
  AddUser(3, 1, "Sara", HashPassword("pw"));
  Exec("Update secUsers Set Features = 5 Where User_id = 1");
  Exec("Update secUsers Set Features = 63 Where User_id In (2, 3)");
  // A value of 0 means the group's own Features, here 5, are copied to its members. A value other
  // than 0, such as 12 below, is written to the members as given and leaves the group's row at 5.
  ASSERT_TRUE(sec->OverrideChildrenPremissions(1, 0));
  auto r = db->conn().query("Select Features From secUsers Where Parent_id = 1");
  ASSERT_EQ(r.size(), 2u);
  for (const auto& row : r.rows) EXPECT_EQ(row[0].AsInteger(), 5);
  ASSERT_TRUE(sec->OverrideChildrenPremissions(1, 12));
  EXPECT_EQ(db->conn().query("Select Min(Features) From secUsers Where Parent_id = 1").scalar().AsInteger(), 12);
  int features = -1;
  sec->GetUserMainPerm(1, features);
  EXPECT_EQ(features, 5);
  // An unknown id sets the result to 0; it does not leave the 5 from the call before.
  sec->GetUserMainPerm(999, features);
  EXPECT_EQ(features, 0);
}

TEST_P(UserSecurity, ClearingTheLogTouchesOnlyThatUserAndThoseDays) {
  Exec("Insert Into secLog (Log_date, Log_time, User_id, Sec_ID, OP_Remarks) Values "
       "(20250101, 900, 2, 1, 'a'), (20250115, 900, 2, 1, 'b'), (20250201, 900, 2, 1, 'c'), "
       "(20250115, 900, 3, 1, 'd')");
  // Both end days belong to the range: 'a' lies on the first day and is deleted. 'c' falls after
  // the range and 'd' belongs to user 3, so these two stay.
  ASSERT_TRUE(sec->CLearUserLog(2, 20250101, 20250131));
  auto r = db->conn().query("Select OP_Remarks From secLog Order By OP_Remarks");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.rows[0][0].AsString(), "c");
  EXPECT_EQ(r.rows[1][0].AsString(), "d");
}

// The id names the user who is to carry the name, and that user's own row does not count as a
// clash.
TEST_P(UserSecurity, UserNamesMustBeUniqueAndFitTheTexts) {
  AddUser(3, 1, "Sara", HashPassword("pw"));
  EXPECT_TRUE(sec->IsUserNameValid(3, "Sara"));  // its own name
  EXPECT_FALSE(sec->IsUserNameValid(4, "Sara"));
  // Names that differ only in the case of their Latin letters are one name.
  for (const char* same : {"sara", "SARA", "sArA"}) EXPECT_FALSE(sec->IsUserNameValid(4, same)) << same;
  EXPECT_TRUE(sec->IsUserNameValid(3, "SARA"));  // its own name in other letters
  EXPECT_TRUE(sec->IsUserNameValid(4, "Sara2"));
  // The bar separates the fields of the account texts, so a name containing one would shift the
  // fields after it.
  EXPECT_FALSE(sec->IsUserNameValid(4, "Sa|ra"));
}

TEST_P(UserSecurity, WebCustomersLogInByTheirCodedNameWithAHashedPassword) {
  Exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Favourite_Store_id) "
       "Values (7, 'C7', 'عميل', 'Customer', 2)");
  ASSERT_TRUE(sec->SetCustLogin(7, "mona@shop", "cust pw")) << sec->ErrorMsg;
  EXPECT_EQ(db->conn().query("Select User_name From Customers Where Cust_id = 7").scalar().AsString(),
            *StrToLetterHex("mona@shop"));
  EXPECT_TRUE(IsPasswordHash(
      db->conn().query("Select User_pass From Customers Where Cust_id = 7").scalar().AsString()));
  EXPECT_TRUE(sec->IsCustAccountValid("mona@shop", "cust pw"));
  EXPECT_FALSE(sec->IsCustAccountValid("mona@shop", "cust pW"));
  EXPECT_TRUE(sec->Login_CustUser(TransportEncode("mona@shop"), TransportEncode("cust pw")));
  // Customer 7 already holds this name, so it is refused to 8 but stays valid for 7 itself.
  EXPECT_FALSE(sec->IsCustUserNameValid(8, "mona@shop"));
  EXPECT_TRUE(sec->IsCustUserNameValid(7, "mona@shop"));

  std::string user, perm;
  sec->GetCustAccountInfo("mona@shop", user, perm);
  TzSecUserInfo u;
  TzSecUsersFormPreviligesList r;
  // The customer text has the same bar-separated layout as a user's, so the common decoder reads
  // it; the customer's id arrives in User_ID. The rights text stays empty.
  ASSERT_TRUE(DecodeUserInfo(user, "|", u, r));
  EXPECT_TRUE(u.ISCustomer);
  EXPECT_EQ(u.User_ID, 7);
  EXPECT_EQ(u.Favourite_Store_id, 2);
  EXPECT_EQ(perm, "");

  // An older customer row with a letter-coded password is moved to a hash at its login.
  Exec("Update Customers Set User_pass = ?, Expires = 1, Expire_date = 20990101 Where Cust_id = 7",
       {*StrToLetterHex("old")});
  EXPECT_TRUE(sec->IsCustAccountValid("mona@shop", "old"));
  EXPECT_TRUE(IsPasswordHash(
      db->conn().query("Select User_pass From Customers Where Cust_id = 7").scalar().AsString()));
  // The day after the stored last day is refused for customers as well, here with the password
  // already checked against the new hash.
  EXPECT_EQ(sec->CheckCustAccount("mona@shop", "old", 20990102), TLoginCheck::Expired);
}

// The failure has to come back as false with a text in ErrorMessage(); an exception would fail the
// test.
TEST_P(UserSecurity, CopyingFolderRightsReportsTheMissingTable) {
  EXPECT_FALSE(sec->CopyUserPermitions(2, 3));
  EXPECT_FALSE(sec->ErrorMessage().empty());
}

// Each test runs once per engine, with the engine's name as its suffix. Without a PostgreSQL DSN
// those runs are reported as skipped, not passed.
INSTANTIATE_TEST_SUITE_P(Engines, UserSecurity, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return settingstest::EngineName(info.param); });

}  // namespace
