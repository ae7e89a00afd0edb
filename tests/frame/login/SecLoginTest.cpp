// The login dialog, driven headless on a fresh SQLite database.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/library/LetterCode.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/login/LoginThrottle.h"
#include "frame/login/SecLogin.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/security/SetupKey.h"
#include "frame/security/UserSecurity.h"
#include "frame/security/SecuritySession.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"

namespace {

using namespace sectest;

// Each test logs in from an address of its own: the throttle is shared by the process.
class Login : public ::testing::Test {
 protected:
  explicit Login(const std::string& ip = NextIp()) : s(Engine::Sqlite, ip), ip_(ip) {
    s.exec("Update secUsers Set User_pass = ? Where User_id = 2", {HashPassword("admin pw")});
    s.exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features) Values (3, 1, 'Sara', ?, 5)",
           {HashPassword("sara pw")});
    s.exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (3, 1, 'Sales', 1)");
  }
  static std::string NextIp() {
    static int n = 0;
    return "10.1.0." + std::to_string(++n);
  }
  TSecLogin& Show(int* result) {
    TSecLogin* out = nullptr;
    s.t->run([&] {
      out = &GetSecLoginForm();
      out->ShowModal([result](int r) { *result = r; });
    });
    return *out;
  }
  ui::testing::Reply Try(TSecLogin& f, const std::string& name, const std::string& pass) {
    s.t->setText(f, "XUserName", name);
    s.t->setText(f, "XPassword", pass);
    return s.t->click(f, "btnOk");
  }
  TzSecUserInfo User() { return s.module->UserInfo ? *s.module->UserInfo : TzSecUserInfo{}; }

  SecSession s;
  std::string ip_;
};

TEST_F(Login, TheRightPasswordLogsInWithRightsAndTheUsersSettings) {
  // A setting stored for Sara replaces the shared value in her session.
  s.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
         "Values (152, 'Valid_days', '21', 0, 3)");
  int result = 0;
  auto& f = Show(&result);
  EXPECT_EQ(f.AttemptsLeft(), 3);
  ASSERT_TRUE(Try(f, "Sara", "sara pw").ok());
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_TRUE(f.closed());
  EXPECT_TRUE(s.t->messages().empty());
  const auto u = User();
  EXPECT_EQ(u.User_ID, 3);
  EXPECT_EQ(u.User_name, "Sara");
  EXPECT_EQ(u.Parent_ID, 1);
  EXPECT_TRUE(u.secUser.CanAddGroup);
  EXPECT_FALSE(u.secUser.CanDelGroup);
  ASSERT_EQ(u.UserRights.size(), 1u);
  EXPECT_EQ(u.UserRights[0].ScreenKey, "Sales");
  EXPECT_TRUE(u.UserRights[0].CanOperate);
  EXPECT_FALSE(u.UserRights[0].CanAdd);
  ASSERT_TRUE(s.module->SetupData);
  EXPECT_EQ(s.module->SetupData->Valid_days, 21);
  ASSERT_TRUE(s.module->UserSecurity);
}

TEST_F(Login, ThreeWrongAttemptsCloseTheDialogWithCancel) {
  int result = 0;
  auto& f = Show(&result);
  const char* wrong[][2] = {{"Sara", "SARA PW"}, {"Sara ", "sara pw"}, {"", ""}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Try(f, wrong[i][0], wrong[i][1]).ok());
    EXPECT_EQ(s.t->messages().size(), static_cast<std::size_t>(i + 1));
    // The third refusal also says why the dialog goes away.
    EXPECT_EQ(s.t->messages().back(), i < 2 ? "Incorrect user name or password."
                                            : "Incorrect user name or password.\r\nThe login was closed after "
                                              "three failed attempts.");
    if (i < 2) {
      EXPECT_FALSE(f.closed());
      EXPECT_EQ(f.AttemptsLeft(), 2 - i);
      EXPECT_EQ(f.XUserName->Text, wrong[i][0]);  // what was typed stays
    }
  }
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_TRUE(f.closed());
  EXPECT_EQ(User().User_ID, 0);

  // Shown again, the dialog starts with three attempts and empty edits.
  auto& again = Show(&result);
  EXPECT_EQ(again.AttemptsLeft(), 3);
  EXPECT_EQ(again.XUserName->Text, "");
  ASSERT_TRUE(Try(again, "Admin", "admin pw").ok());
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(User().User_ID, 2);
  EXPECT_EQ(User().UserRights.size(), ScreenList().size());
}

TEST_F(Login, AGroupCannotLogIn) {
  s.exec("Update secUsers Set User_pass = ? Where User_id = 1", {HashPassword("group pw")});
  int result = 0;
  auto& f = Show(&result);
  ASSERT_TRUE(Try(f, "Admins", "group pw").ok());
  EXPECT_EQ(s.t->messages().back(), "Incorrect user name or password.");
  EXPECT_EQ(User().User_ID, 0);
}

TEST_F(Login, AnExpiredAccountIsRefused) {
  s.exec("Update secUsers Set Expires = 1, Expire_date = 20000101 Where User_id = 3");
  int result = 0;
  auto& f = Show(&result);
  ASSERT_TRUE(Try(f, "Sara", "sara pw").ok());
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(s.t->messages().back(), "This account has expired.");
  EXPECT_EQ(f.AttemptsLeft(), 2);
  EXPECT_EQ(User().User_ID, 0);
}

TEST_F(Login, ALetterCodedPasswordLogsInOnceAndIsStoredHashed) {
  const std::string old = *StrToLetterHex("old pw");
  s.exec("Update secUsers Set User_pass = ? Where User_id = 3", {old});
  int result = 0;
  auto& f = Show(&result);
  ASSERT_TRUE(Try(f, "Sara", "old pw").ok());
  EXPECT_EQ(result, ui::mrOk);
  const std::string stored = s.scalar("Select User_pass From secUsers Where User_id = 3").AsString();
  EXPECT_TRUE(IsPasswordHash(stored)) << stored;
  EXPECT_EQ(CheckStoredPassword(stored, "old pw"), PasswordCheck::Match);
  // The next login checks the hash; the old stored text is no password.
  auto& next = Show(&result);
  ASSERT_TRUE(Try(next, "Sara", old).ok());
  EXPECT_EQ(s.t->messages().back(), "Incorrect user name or password.");
  ASSERT_TRUE(Try(next, "Sara", "old pw").ok());
  EXPECT_EQ(result, ui::mrOk);
}

TEST_F(Login, FailuresAreLoggedWithTheClientAddressAndManyMakeTheAddressWait) {
  std::vector<std::string> lines;
  std::mutex mu;
  ui::SetLogSink([&](const std::string& l) {
    std::lock_guard lk(mu);
    lines.push_back(l);
  });
  int result = 0;
  for (int round = 0; round < 2; ++round) {
    auto& f = Show(&result);
    for (int i = 0; i < 3 && !f.closed(); ++i) Try(f, "Sara", "guess" + std::to_string(i));
  }
  ui::SetLogSink(nullptr);
  int failures = 0;
  for (const auto& l : lines)
    if (l.find("Login failed from " + ip_ + " for user name \"Sara\"") != std::string::npos) ++failures;
  // The fifth failure starts the wait: the sixth attempt is not even checked.
  EXPECT_EQ(failures, TLoginThrottle::kFreeFailures);
  EXPECT_NE(s.t->messages().back().find("Too many failed logins from this address"), std::string::npos)
      << s.t->messages().back();
  // Not an account lock: the same user logs in from another address at once.
  SecSession other(Engine::Sqlite, "10.2.0.99");
  other.exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values (3, 1, 'Sara', ?)",
             {HashPassword("sara pw")});
  TSecLogin* f2 = nullptr;
  int r2 = 0;
  other.t->run([&] {
    f2 = &GetSecLoginForm();
    f2->ShowModal([&](int r) { r2 = r; });
  });
  other.t->setText(*f2, "XUserName", "Sara");
  other.t->setText(*f2, "XPassword", "sara pw");
  other.t->click(*f2, "btnOk");
  EXPECT_EQ(r2, ui::mrOk);
  LoginThrottle().Succeeded(ip_);
}

class FirstLogin : public ::testing::Test {
 protected:
  FirstLogin() : s(Engine::Sqlite, "10.3.0.1") {}  // the Admin of a new database has no password
  SecSession s;
};

TEST_F(FirstLogin, TheFirstAdministratorChoosesThePasswordTypedTwice) {
  int result = 0;
  TSecLogin* f = nullptr;
  s.t->run([&] {
    f = &GetSecLoginForm();
    f->ShowModal([&](int r) { result = r; });
  });
  EXPECT_FALSE(f->XConfirm->Visible);
  s.t->setText(*f, "XUserName", "Admin");
  s.t->setText(*f, "XPassword", "new pw 1");
  s.t->click(*f, "btnOk");
  EXPECT_TRUE(f->ChoosingFirstPassword());
  EXPECT_TRUE(f->XConfirm->Visible);
  EXPECT_EQ(f->AttemptsLeft(), 3);
  // Each wrong choice is refused with its own reason, and nothing is stored.
  struct Choice {
    const char* password;
    const char* confirm;
    const char* message;
  } refused[] = {
      {"", "", "Type the new password in \"Password\" and again in \"Confirm password\"."},
      {"a", "a", "A password must have at least 8 characters."},
      {"1234567", "1234567", "A password must have at least 8 characters."},
      {"new pw 1", "new pW 1", "The two passwords differ."},
  };
  for (const Choice& c : refused) {
    s.t->setText(*f, "XPassword", c.password);
    s.t->setText(*f, "XConfirm", c.confirm);
    s.t->click(*f, "btnOk");
    EXPECT_EQ(s.t->messages().back(), c.message) << c.password;
    EXPECT_TRUE(s.scalar("Select User_pass From secUsers Where User_id = 2").isNull()) << c.password;
    EXPECT_TRUE(f->ChoosingFirstPassword());
  }
  s.t->setText(*f, "XPassword", "new pw 1");
  // From another computer the password also needs the setup key the server printed.
  EXPECT_TRUE(f->XSetupKey->Visible);
  for (const std::string& key : {std::string(), std::string("not the key")}) {
    s.t->setText(*f, "XConfirm", "new pw 1");
    s.t->setText(*f, "XSetupKey", key);
    s.t->click(*f, "btnOk");
    EXPECT_EQ(s.t->messages().back(),
              "From another computer the first password is chosen only with the setup key the server printed at "
              "start.");
    EXPECT_TRUE(s.scalar("Select User_pass From secUsers Where User_id = 2").isNull()) << key;
    EXPECT_FALSE(s.module->UserInfo);
  }
  s.t->setText(*f, "XConfirm", "new pw 1");
  s.t->setText(*f, "XSetupKey", " " + ServerSetupKey() + " ");
  s.t->click(*f, "btnOk");
  EXPECT_EQ(result, ui::mrOk);
  ASSERT_TRUE(s.module->UserInfo);
  EXPECT_EQ(s.module->UserInfo->User_ID, 2);
  const std::string stored = s.scalar("Select User_pass From secUsers Where User_id = 2").AsString();
  EXPECT_EQ(CheckStoredPassword(stored, "new pw 1"), PasswordCheck::Match);
  LoginThrottle().Succeeded("10.3.0.1");
}

// On the server computer itself no key is asked for, nor from a browser whose user already
// typed the setup key in this session to configure the server.
TEST(FirstLoginWithoutKey, OnTheServerOrAfterTheKeyWasTyped) {
  struct Case { const char* ip; bool keyTyped; };
  for (const Case c : {Case{"127.0.0.1", false}, Case{"10.3.0.2", true}}) {
    SCOPED_TRACE(c.ip);
    SecSession s(Engine::Sqlite, c.ip);
    s.module->SetupKeyAccepted = c.keyTyped;
    int result = 0;
    TSecLogin* f = nullptr;
    s.t->run([&] {
      f = &GetSecLoginForm();
      f->ShowModal([&](int r) { result = r; });
    });
    s.t->setText(*f, "XUserName", "Admin");
    s.t->setText(*f, "XPassword", "local pw 1");
    s.t->click(*f, "btnOk");
    ASSERT_TRUE(f->ChoosingFirstPassword());
    EXPECT_FALSE(f->XSetupKey->Visible);
    s.t->setText(*f, "XConfirm", "local pw 1");
    s.t->click(*f, "btnOk");
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(CheckStoredPassword(s.scalar("Select User_pass From secUsers Where User_id = 2").AsString(), "local pw 1"),
              PasswordCheck::Match);
  }
}

TEST(LoginThrottleRule, WaitsGrowAfterTheFreeFailuresAndQuietAddressesAreForgotten) {
  TLoginThrottle th;
  const auto t0 = TLoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  using std::chrono::seconds;
  for (int i = 1; i < TLoginThrottle::kFreeFailures; ++i) {
    th.Failed("a", t0);
    EXPECT_EQ(th.WaitSeconds("a", t0), 0) << i;
  }
  th.Failed("a", t0);  // the fifth
  EXPECT_EQ(th.WaitSeconds("a", t0), 1);
  EXPECT_EQ(th.WaitSeconds("b", t0), 0);  // other addresses are not touched
  th.Failed("a", t0 + seconds(1));
  EXPECT_EQ(th.WaitSeconds("a", t0 + seconds(1)), 2);
  th.Failed("a", t0 + seconds(3));
  EXPECT_EQ(th.WaitSeconds("a", t0 + seconds(3)), 4);
  EXPECT_EQ(th.WaitSeconds("a", t0 + seconds(6)), 1);
  EXPECT_EQ(th.WaitSeconds("a", t0 + seconds(7)), 0);
  for (int i = 0; i < 40; ++i) th.Failed("a", t0 + seconds(10));
  EXPECT_EQ(th.WaitSeconds("a", t0 + seconds(10)), 300);  // capped
  // Quiet for the forgetting time: a clean start.
  const auto later = t0 + seconds(10) + TLoginThrottle::kForgetAfter;
  EXPECT_EQ(th.WaitSeconds("a", later), 0);
  EXPECT_EQ(th.Failed("a", later), 1);
  th.Succeeded("a");
  EXPECT_EQ(th.Failed("a", later), 1);
}

}  // namespace
