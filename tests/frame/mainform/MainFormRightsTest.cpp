// What a browser can make the main form do without the right to: the exchange menus (never
// drawn, so their entries answer whatever the panels show) before anyone logs in, and the
// questions still open when the user changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "MainFormSession.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/MainFormLogin.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/mainform/MainFormServices.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/PopupMenu.h"

namespace {

using namespace mainformtest;
using ui::testing::TestSession;
namespace fs = std::filesystem;

int LoggedInUserIdOf(TestSession& t) {
  int id = -1;
  t.run([&] { id = LoggedInUserId(); });
  return id;
}

void logIn(TestSession& t, TMainForm& f, const std::string& name, const std::string& password) {
  ASSERT_TRUE(t.click(f, "btnLogin").ok());
  TSecLogin* login = openForm<TSecLogin>(t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t.setText(*login, "XUserName", name).ok());
  ASSERT_TRUE(t.setText(*login, "XPassword", password).ok());
  ASSERT_TRUE(t.click(*login, "btnOk").ok());
  ASSERT_NE(f.findComponent("PF1"), nullptr);
  ASSERT_TRUE(f.findComponent("PF1")->Visible) << "login of " << name << " failed";
}

void logOut(TestSession& t, TMainForm& f) {
  ASSERT_TRUE(t.click(f, "btnTools").ok());
  ASSERT_TRUE(t.click(f, "btnChangeUser").ok());
  ASSERT_EQ(LoggedInUserIdOf(t), 0);
}

class MainFormRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto first = inst.newSession("10.0.0.1");
    first->open<TMainForm>();
    ASSERT_TRUE(fs::exists(inst.files() + "Kestrum.db"));
  }
  void TearDown() override { SetMainFormServices({}); }
  Installation inst;
};

// Every entry of both exchange menus, as a browser would click it.
std::vector<ui::testing::Reply> ClickEveryExchangeEntry(TestSession& t, TMainForm& f) {
  std::vector<ui::testing::Reply> replies;
  for (const char* name : {"ImportMenu", "ExportMenu"}) {
    auto& menu = t.comp<ui::PopupMenu>(f, name);
    for (const auto& group : menu.items())
      for (const auto& item : group->Items)
        replies.push_back(t.event(f, name, "click", "{\"item\":" + std::to_string(item->id) + "}"));
  }
  return replies;
}

TEST_F(MainFormRightsTest, TheExchangeMenusRunNothingBeforeLoginOrAfterLogout) {
  inst.addUser(30, "ex", "pw");
  int runs = 0;
  TMainFormServices services;
  services.MainStockCommand = [&](TMainStockCommand, bool, std::function<void(bool)> done) {
    ++runs;
    done(true);
  };
  SetMainFormServices(services);
  auto t = inst.newSession("10.0.30.1");
  TMainForm& f = t->open<TMainForm>();

  // Before anyone logs in the menus are not made at all: a forged click finds nothing.
  for (const char* name : {"ImportMenu", "ExportMenu"}) {
    EXPECT_EQ(f.findComponent(name), nullptr);
    EXPECT_FALSE(t->event(f, name, "click", "{\"item\":1}").ok());
  }
  EXPECT_EQ(runs, 0) << "an exchange command ran before anyone logged in";

  logIn(*t, f, "ex", "pw");
  t->run([] { UniMainModule()->SetupData->LinktoMainStock = true; });
  ASSERT_TRUE(t->event(f, "Timer1", "timer").ok());
  for (const auto& r : ClickEveryExchangeEntry(*t, f)) EXPECT_TRUE(r.ok()) << r.refused;
  EXPECT_EQ(runs, 12);  // 3 + 2 + 3 imports, 2 + 2 exports: a logged-in user runs them all

  logOut(*t, f);
  ClickEveryExchangeEntry(*t, f);
  EXPECT_EQ(runs, 12) << "an exchange command ran after the user logged out";
}

TEST_F(MainFormRightsTest, ARecalcQuestionAnsweredAfterLogoutRunsNothing) {
  inst.addUser(31, "rec", "pw");
  int runs = 0;
  TMainFormServices services;
  services.RecalcItemStockAndLedger = [&](bool) { ++runs; };
  SetMainFormServices(services);
  auto t = inst.newSession("10.0.31.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "rec", "pw");

  struct Case {
    const char* when;
    bool logOutAfterFirst;  // else after the second question
  } cases[] = {{"first question", true}, {"second question", false}};
  for (const Case& c : cases) {
    if (LoggedInUserIdOf(*t) == 0) logIn(*t, f, "rec", "pw");
    ASSERT_TRUE(t->click(f, "btnTools").ok());
    ASSERT_TRUE(t->click(f, "btnRecalc").ok());
    const int first = t->lastDialog().id;
    ASSERT_EQ(t->lastDialog().text, "Recalc Stock Items");
    if (c.logOutAfterFirst) {
      logOut(*t, f);
      t->answer(first, ui::mrYes);
      for (const auto& d : t->openDialogs())
        if (d.kind == "confirm") t->answer(d.id, ui::mrYes);
    } else {
      ASSERT_TRUE(t->answer(first, ui::mrYes).ok());
      const int second = t->lastDialog().id;
      ASSERT_EQ(t->lastDialog().text, "fix problem only ");
      logOut(*t, f);
      t->answer(second, ui::mrYes);
    }
    EXPECT_EQ(runs, 0) << "the recalculation ran after logout, answered at the " << c.when;
  }
}

// A screen the first user opened; it must not serve the next one.
class TOpenedEarlier : public ui::Form {
 public:
  TOpenedEarlier() { setName("OpenedEarlier"); }
};

TEST_F(MainFormRightsTest, LoggingInOverAnotherUserKeepsNeitherTheirStoreNorTheirScreens) {
  inst.addUser(32, "amal", "pw-a");
  inst.addUser(33, "badr", "pw-b");
  inst.addStore(1, "الرئيسي", "Main");
  inst.addStore(2, "الفرع", "Branch");
  inst.allowStore(32, 1);
  inst.allowStore(33, 2);
  auto t = inst.newSession("10.0.32.1");
  TMainForm& f = t->open<TMainForm>();
  TUniMainModule* m = inst.module(*t);

  struct Case {
    const char* next;
    const char* password;
    int storeKept;       // after the next user cancels the store choice
    bool screenKept;
  } cases[] = {
      {"amal", "pw-a", 1, true},   // the same user again keeps the store and the screens
      {"badr", "pw-b", 0, false},  // another user gets neither
  };
  for (const Case& c : cases) {
    if (LoggedInUserIdOf(*t) != 0) logOut(*t, f);
    logIn(*t, f, "amal", "pw-a");
    TUniFormSelectStore* picker = openForm<TUniFormSelectStore>(*t);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(t->click(*picker, "btnOk").ok());
    ASSERT_EQ(m->CurStore_id, 1);
    t->open<TOpenedEarlier>();

    // "Log  in " stays available while someone is logged in.
    logIn(*t, f, c.next, c.password);
    picker = openForm<TUniFormSelectStore>(*t);
    ASSERT_NE(picker, nullptr) << c.next;
    ASSERT_TRUE(t->click(*picker, "btnCancel").ok());
    EXPECT_EQ(m->CurStore_id, c.storeKept) << c.next;
    EXPECT_EQ(openForm<TOpenedEarlier>(*t) != nullptr, c.screenKept) << c.next;
  }
}

}  // namespace
