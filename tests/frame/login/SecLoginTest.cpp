// The login dialog, driven headless on a fresh SQLite database.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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
#include "platform/ui/SessionManager.h"
#include "platform/ui/controls/Edit.h"
#include "support/Patience.h"
#include "support/ProcessorTime.h"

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
  auto& first = Show(&result);
  for (int i = 0; i < 3 && !first.closed(); ++i) Try(first, "Sara", "guess" + std::to_string(i));
  auto& second = Show(&result);
  for (int i = 3; i < TLoginThrottle::kFreeFailures; ++i) Try(second, "Sara", "guess" + std::to_string(i));
  int failures = 0;
  for (const auto& l : lines)
    if (l.find("Login failed from " + ip_ + " for user name \"Sara\"") != std::string::npos) ++failures;
  EXPECT_EQ(failures, TLoginThrottle::kFreeFailures);
  // The fifth failure starts a wait of one second, which a busy machine may spend before the
  // next try: three further failures, each after the wait before it, make it long enough.
  const auto now = TLoginThrottle::Clock::now();
  for (int sec : {2, 5, 10}) ASSERT_EQ(LoginThrottle().Begin(ip_, "Sara", now + std::chrono::seconds(sec)), 0);
  // The next attempt is not even checked.
  Try(second, "Sara", "guess 5");
  ui::SetLogSink(nullptr);
  failures = 0;
  for (const auto& l : lines)
    if (l.find("Login failed from " + ip_ + " for user name \"Sara\"") != std::string::npos) ++failures;
  EXPECT_EQ(failures, TLoginThrottle::kFreeFailures);
  EXPECT_NE(s.t->messages().back().find("Too many failed logins. Try again in "), std::string::npos)
      << s.t->messages().back();
  // Only that name waits: another user behind the same address logs in at once.
  auto& again = Show(&result);
  ASSERT_TRUE(Try(again, "Admin", "admin pw").ok());
  EXPECT_EQ(result, ui::mrOk);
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
  LoginThrottle().Succeeded(ip_, "Sara");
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

TEST(LoginThrottleRule, WaitsGrowPerNameAndAddressAndQuietOnesAreForgotten) {
  TLoginThrottle th;
  const auto t0 = TLoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  using std::chrono::seconds;
  // Every attempt is counted when it begins; the fifth failure starts the wait.
  for (int i = 1; i <= TLoginThrottle::kFreeFailures; ++i) EXPECT_EQ(th.Begin("a", "Sara", t0), 0) << i;
  EXPECT_EQ(th.Failures("a", "Sara"), TLoginThrottle::kFreeFailures);
  EXPECT_EQ(th.Begin("a", "Sara", t0), 1);
  EXPECT_EQ(th.Failures("a", "Sara"), TLoginThrottle::kFreeFailures);  // a waiting attempt is not counted
  EXPECT_EQ(th.Begin("a", "Omar", t0), 0);  // other names from the address go on
  EXPECT_EQ(th.Begin("b", "Sara", t0), 0);  // and the name from other addresses
  EXPECT_EQ(th.Begin("a", "Sara", t0 + seconds(1)), 0);
  EXPECT_EQ(th.Begin("a", "Sara", t0 + seconds(1)), 2);
  EXPECT_EQ(th.Begin("a", "Sara", t0 + seconds(3)), 0);
  EXPECT_EQ(th.Begin("a", "Sara", t0 + seconds(6)), 1);
  for (int i = 0; i < 40; ++i) th.Begin("a", "Sara", t0 + seconds(10) + seconds(300) * i);
  EXPECT_LE(th.Begin("a", "Sara", t0 + seconds(10) + seconds(300) * 39), 300);  // capped
  // Right at last: the name starts afresh.
  th.Succeeded("a", "Sara");
  EXPECT_EQ(th.Failures("a", "Sara"), 0);
  // Quiet for the forgetting time: a clean start.
  const auto later = t0 + seconds(20000) + TLoginThrottle::kForgetAfter;
  th.Begin("a", "Ali", t0 + seconds(20000));
  EXPECT_EQ(th.Begin("a", "Ali", later), 0);
  EXPECT_EQ(th.Failures("a", "Ali"), 1);
}

// Guessing across many names from one address meets the address's own, wider bound.
TEST(LoginThrottleRule, GuessingManyNamesFromOneAddressMakesItWait) {
  TLoginThrottle th;
  const auto t0 = TLoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < TLoginThrottle::kFreeAddressFailures; ++i)
    ASSERT_EQ(th.Begin("a", "user" + std::to_string(i), t0), 0) << i;
  EXPECT_GT(th.Begin("a", "yet another", t0), 0);
  EXPECT_EQ(th.Begin("b", "yet another", t0), 0);
  // A right password takes its attempt back from the address's count.
  th.Succeeded("a", "user0");
  EXPECT_EQ(th.Begin("a", "yet another", t0), 0);
}

// The address's bound comes from the settings: a burst of logins of different users from
// one address (an office behind one router at a shift change) passes a raised bound, and the
// bound is never below a single name's.
TEST(LoginThrottleRule, TheAddressBoundIsSetAndNeverBelowANamesBound) {
  const auto t0 = TLoginThrottle::Clock::time_point{} + std::chrono::hours(1);
  struct Case {
    int set, passing;
  } cases[] = {{100, 100}, {2, TLoginThrottle::kFreeFailures}, {TLoginThrottle::kFreeFailures, TLoginThrottle::kFreeFailures}};
  for (const Case& c : cases) {
    TLoginThrottle th;
    th.SetFreeAddressFailures(c.set);
    EXPECT_EQ(th.FreeAddressFailures(), c.passing) << c.set;
    for (int i = 0; i < c.passing; ++i) ASSERT_EQ(th.Begin("a", "user" + std::to_string(i), t0), 0) << c.set << " " << i;
    EXPECT_GT(th.Begin("a", "one more", t0), 0) << c.set;
  }
}

// Twenty browsers from one address press OK with a wrong password at the same moment: no
// more of them are checked than the free failures allow, and another user behind the same
// address still logs in.
TEST(LoginThrottleRule, ParallelWrongGuessesAreCountedBeforeTheirCheck) {
  const std::string ip = "10.9.0.1";
  SecSession s(Engine::Sqlite, ip);
  s.exec("Update secUsers Set User_pass = ? Where User_id = 2", {HashPassword("admin pw")});
  s.exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values (3, 1, 'Sara', ?)",
         {HashPassword("sara pw")});
  auto browser = [&] {
    auto t = std::make_unique<ui::testing::TestSession>(
        [&](ui::Session& session) {
          auto m = std::make_shared<TUniMainModule>(&session);
          m->Conn = std::make_shared<Tx11AdoConnection>(s.db.openAnother());
          m->AppPath = s.db.dir();
          return std::shared_ptr<void>(m);
        },
        ui::ClientInfo{ip, "test", false});
    return t;
  };
  std::vector<std::string> lines;
  std::mutex mu;
  ui::SetLogSink([&](const std::string& l) {
    std::lock_guard lk(mu);
    lines.push_back(l);
  });
  constexpr int kBrowsers = 20;
  // The presses are meant to arrive together; on a busy machine they may spread over more
  // than the first wait of a second, so the throttle's clock stands still meanwhile.
  const auto t0 = TLoginThrottle::Clock::now();
  LoginThrottle().SetClock([t0] { return t0; });
  struct ClockBack {
    ~ClockBack() { LoginThrottle().SetClock({}); }
  } clockBack;
  std::vector<std::unique_ptr<ui::testing::TestSession>> ts;
  std::vector<TSecLogin*> forms;
  for (int i = 0; i < kBrowsers; ++i) {
    ts.push_back(browser());
    TSecLogin* f = nullptr;
    ts.back()->run([&] {
      f = &GetSecLoginForm();
      f->ShowModal([](int) {});
    });
    ts.back()->setText(*f, "XUserName", "Sara");
    ts.back()->setText(*f, "XPassword", "guess " + std::to_string(i));
    forms.push_back(f);
  }
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kBrowsers; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kBrowsers) std::this_thread::yield();
      ts[i]->click(*forms[i], "btnOk");
    });
  for (auto& t : threads) t.join();
  ui::SetLogSink(nullptr);

  int checked = 0, waited = 0;
  for (const auto& l : lines)
    if (l.find("Login failed from " + ip + " for user name \"Sara\"") != std::string::npos) ++checked;
  for (auto& t : ts)
    for (const auto& m : t->messages())
      if (m.find("Too many failed logins") != std::string::npos) ++waited;
  EXPECT_EQ(checked, TLoginThrottle::kFreeFailures);
  EXPECT_EQ(waited, kBrowsers - TLoginThrottle::kFreeFailures);

  auto admin = browser();
  TSecLogin* f = nullptr;
  int result = 0;
  admin->run([&] {
    f = &GetSecLoginForm();
    f->ShowModal([&](int r) { result = r; });
  });
  admin->setText(*f, "XUserName", "Admin");
  admin->setText(*f, "XPassword", "admin pw");
  admin->click(*f, "btnOk");
  EXPECT_EQ(result, ui::mrOk);
  LoginThrottle().Reset();
}

// The slow password check runs beside the workers: with one worker, eight browsers pressing
// OK together do not hold up another session's event until all their hashes are done.
TEST(LoginHashPool, ABurstOfLoginsDoesNotHoldUpOtherSessions) {
  settingstest::EngineDb db(Engine::Sqlite);
  ASSERT_TRUE(db.conn().exec("Update secUsers Set User_pass = ? Where User_id = 2", {HashPassword("admin pw")}).ok);
  ASSERT_TRUE(db.conn().commit());
  constexpr int kLogins = 8;
  ui::SessionManager manager;
  manager.setWorkerCount(1);
  manager.setSideWorkerCount(1);
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, TSecLogin*> forms;
  std::map<std::string, std::vector<std::string>> received;
  std::atomic<int> accepted{0};
  manager.setModuleFactory([&](ui::Session& s) {
    auto m = std::make_shared<TUniMainModule>(&s);
    m->Conn = std::make_shared<Tx11AdoConnection>(db.openAnother());
    m->AppPath = db.dir();
    return std::shared_ptr<void>(m);
  });
  manager.setStartHook([&](ui::Session& s) {
    TSecLogin& f = GetSecLoginForm();
    f.ShowModal([&](int r) {
      if (r == ui::mrOk) ++accepted;
    });
    std::lock_guard lk(mu);
    forms[s.id()] = &f;
  });
  auto replyOf = [&](const std::string& id, int seq) {
    std::unique_lock lk(mu);
    const std::string mark = "\"seq\":" + std::to_string(seq) + ",";
    return cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(20)), [&] {
      for (const auto& m : received[id])
        if (m.find("\"t\":\"reply\"") != std::string::npos && m.find(mark) != std::string::npos) return true;
      return false;
    });
  };
  auto event = [&](const std::string& id, int seq, const std::string& comp, const std::string& ev,
                   nlohmann::json args) {
    std::string formId;
    {
      std::lock_guard lk(mu);
      formId = forms.at(id)->id();
    }
    return nlohmann::json{{"t", "ev"}, {"seq", seq}, {"form", formId}, {"comp", comp}, {"ev", ev}, {"args", args}}
        .dump();
  };
  std::vector<std::shared_ptr<ui::Session>> sessions;
  for (int i = 0; i <= kLogins; ++i) {
    const std::string id = "s" + std::to_string(i);
    // Addresses of their own: the burst is not a guessing attempt.
    auto s = manager.create(id, {"10.9.1." + std::to_string(i + 1), "test", false});
    s->setSink([&, id](std::string m) {
      std::lock_guard lk(mu);
      received[id].push_back(std::move(m));
      cv.notify_all();
    });
    s->deliver(R"({"t":"hello"})");
    sessions.push_back(s);
  }
  ASSERT_TRUE(std::all_of(sessions.begin(), sessions.end(), [&](auto& s) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, testlimits::Patient(std::chrono::seconds(20)), [&] { return forms.count(s->id()) && !received[s->id()].empty(); });
  }));
  for (int i = 1; i <= kLogins; ++i) {
    const std::string id = "s" + std::to_string(i);
    sessions[i]->deliver(event(id, 1, "XUserName", "change", {{"value", "Admin"}}));
    sessions[i]->deliver(event(id, 2, "XPassword", "change", {{"value", "admin pw"}}));
    ASSERT_TRUE(replyOf(id, 2));
  }
  for (int i = 1; i <= kLogins; ++i) sessions[i]->deliver(event("s" + std::to_string(i), 3, "btnOk", "click", {}));
  // Behind all of them in the one worker's queue: another session's keystroke.
  sessions[0]->deliver(event("s0", 1, "XUserName", "change", {{"value", "S"}}));
  ASSERT_TRUE(replyOf("s0", 1));
  EXPECT_LT(accepted.load(), kLogins) << "the keystroke waited for every hash";
  // And every login still succeeds.
  // A loaded machine hashes slowly: the wait is generous, only a lost login fails it.
  testlimits::WaitUntil([&] { return accepted == kLogins; }, std::chrono::seconds(90));
  EXPECT_EQ(accepted.load(), kLogins);
  for (auto& s : sessions) s->setSink(nullptr);
  manager.shutdown();
  LoginThrottle().Reset();
}

// A wrong password takes as long for a name that does not exist (or an account whose
// password is still letter-coded) as for a user that does: the time does not tell which
// names exist. The work is measured as the processor time of the checking thread, which
// other work on the machine does not lengthen.
TEST(LoginTiming, UnknownNamesTakeAsLongAsKnownOnes) {
  SecSession s(Engine::Sqlite, "10.9.0.2");
  s.exec("Update secUsers Set User_pass = ? Where User_id = 2", {HashPassword("admin pw")});
  s.exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass) Values (3, 1, 'Old', ?)",
         {StrToLetterHex("old pw").value_or("")});
  TUserSecurity sec(*s.module->Conn);
  auto median = [&](const std::string& name) {
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
      const double t = testlimits::ThreadProcessorSeconds();
      EXPECT_EQ(sec.CheckAccount(name, "wrong", 20250101), TLoginCheck::Refused) << name;
      ms.push_back((testlimits::ThreadProcessorSeconds() - t) * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[1];
  };
  sec.CheckAccount("Nobody", "wrong", 20250101);  // the first check makes the comparison hash once
  const double known = median("Admin");
  // Without the comparison hash an unknown name answered some sixty times faster; the
  // margin is wide for a busy machine.
  for (const std::string name : {"Nobody", "Old"}) {
    SCOPED_TRACE(name);
    const double other = median(name);
    EXPECT_GT(other, known / 4);
    EXPECT_LT(other, known * 4);
  }
}

}  // namespace
