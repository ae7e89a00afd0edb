// The main form of a browser session: the first show opens (or makes) the database, the
// login hands over to the button panels and the store choice, panel buttons run their
// actions through the registry, the language button restarts only its own session, and
// changing the user logs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "MainFormSession.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/TaskMarks.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/MainFormServices.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/Permissions.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "frame/wizard/NotConfiguredForm.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "platform/db/Open.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"

namespace {

using namespace mainformtest;
using ui::testing::TestSession;
namespace fs = std::filesystem;

// A screen another part of the program would register; opening it proves the action ran.
class TProbeScreen : public ui::Form {
 public:
  TProbeScreen() { setName("ProbeScreen"); }
};

int probeOpened = 0;

void registerProbeActions() {
  static bool done = false;
  if (done) return;
  done = true;
  // Registered as the master-data screens register it; the main form carries "POSedit".
  RegisterProc("POSEdit", [] {
    ++probeOpened;
    ui::FormInstance<TProbeScreen>().Show();
  });
  // An opener that checks its screen's Open right first, as every opener does.
  RegisterProc("StockIn", [] {
    CheckOpenPermission("Stock_In");
    ui::FormInstance<TProbeScreen>().Show();
  });
}

bool visible(TMainForm& f, const char* name) {
  ui::Component* c = f.findComponent(name);
  return c && c->Visible;
}

std::string captionOf(TestSession& t, TMainForm& f, const char* name) {
  std::string text;
  t.run([&] { text = f.findComponent(name)->caption(); });
  return text;
}

// Clicks "Log  in " and types the name and password into the login dialog.
void logIn(TestSession& t, TMainForm& f, const std::string& name, const std::string& password) {
  ASSERT_TRUE(t.click(f, "btnLogin").ok());
  TSecLogin* login = openForm<TSecLogin>(t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t.setText(*login, "XUserName", name).ok());
  ASSERT_TRUE(t.setText(*login, "XPassword", password).ok());
  auto r = t.click(*login, "btnOk");
  ASSERT_TRUE(r.ok()) << r.refused;
}

class MainFormTest : public ::testing::Test {
 protected:
  // The first session makes the database; the fixtures' rows go in afterwards.
  void makeDatabase() {
    auto first = inst.newSession("10.0.0.1");
    first->open<TMainForm>();
    ASSERT_TRUE(fs::exists(inst.files() + "Kestrum.db"));
  }
  Installation inst;
};

TEST_F(MainFormTest, FirstShowMakesTheDatabaseAndShowsTheFirm) {
  auto t = inst.newSession("10.0.1.1");
  TMainForm& f = t->open<TMainForm>();
  TUniMainModule* m = inst.module(*t);
  EXPECT_EQ(f.connectionError(), "");
  EXPECT_TRUE(fs::exists(inst.files() + "Kestrum.db"));
  // The settings are read; until someone logs in the session holds no connection and no
  // engines (a session nobody logs in to costs no database handles).
  ASSERT_NE(m->SetupData, nullptr);
  EXPECT_TRUE(!m->Conn && !m->StockAdm && !m->CashAdm);
  EXPECT_EQ(db::OpenSqlite(inst.files() + "Kestrum.db")->query("Select Setting_value From Settings Where Setting_id = 1")
                .scalar()
                .AsString(),
            "3.0.23");
  // Before a login only the top bar is there.
  EXPECT_FALSE(visible(f, "PF1"));
  EXPECT_FALSE(visible(f, "btnCurrStore"));
  EXPECT_TRUE(visible(f, "btnLogin"));
  t->click(f, "btnSetupData");  // a forged click on the hidden row opens nothing
  EXPECT_FALSE(visible(f, "pnlSetup"));
  // A firm not set yet: no Arabic placeholder on the English form.
  EXPECT_EQ(captionOf(*t, f, "xFirmName2"), "Firm name :");
  EXPECT_EQ(captionOf(*t, f, "Fax"), "Fax :");

  inst.exec("Update Settings Set Setting_value = 'Nile Pharmacy' Where Setting_id = 100 And User_ID = 0");
  inst.exec("Delete From Settings Where Setting_id In (101, 102, 103)");
  inst.exec("Insert Into Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) Values "
            "(101, 'SetupData.FirmInfo.Address', '5 Tahrir St', 0, 0), "
            "(102, 'SetupData.FirmInfo.Phone', '0221234567', 0, 0), "
            "(103, 'SetupData.FirmInfo.Fax', '0227654321', 0, 0)");
  auto next = inst.newSession("10.0.1.1");
  TMainForm& g = next->open<TMainForm>();
  EXPECT_EQ(captionOf(*next, g, "xFirmName"), "Nile Pharmacy");
  EXPECT_EQ(captionOf(*next, g, "xFirmName2"), "Firm name :Nile Pharmacy");
  EXPECT_EQ(captionOf(*next, g, "Adress"), "Adress :5 Tahrir St");
  EXPECT_EQ(captionOf(*next, g, "Phone"), "Phone :0221234567");
  EXPECT_EQ(captionOf(*next, g, "Fax"), "Fax :0227654321");
}

TEST_F(MainFormTest, AConnectionFailureKeepsTheFormAndTellsAnotherComputerTheServerIsNotConfigured) {
  WriteIniSetting("Connection", "DataSource", std::string("NoSuchSource"));
  auto t = inst.newSession("10.0.2.1");
  TMainForm& f = t->open<TMainForm>();
  EXPECT_FALSE(f.connectionError().empty());
  EXPECT_FALSE(f.closed());
  TUniMainModule* m = inst.module(*t);
  EXPECT_TRUE(!m->Conn || !m->Conn->Connected());
  EXPECT_EQ(m->StockAdm, nullptr);  // no engine on a connection that did not open
  // No usable database anywhere: that browser may only type the setup key; the wizard
  // and the server's own reason stay on the server computer.
  auto* page = openForm<TNotConfiguredForm>(*t);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->lblNotConfigured->caption().find("This server is not configured"), std::string::npos);
  EXPECT_NE(page->findComponent("eSetupKey"), nullptr);
  EXPECT_EQ(openForm<TSelectNewConnectionForm>(*t), nullptr);
  EXPECT_TRUE(t->messages().empty());
}

TEST_F(MainFormTest, LoginHandsOverAndTheStorePickerListsOnlyAllowedStores) {
  makeDatabase();
  inst.addUser(10, "mona", "s3cret");
  inst.addStore(1, "الرئيسي", "Main");
  inst.addStore(2, "الفرع", "Branch");
  inst.addStore(3, "المخزن", "Depot");
  inst.allowStore(10, 1);
  inst.allowStore(10, 3);
  inst.allowStore(2, 2);  // another user's store

  auto t = inst.newSession("10.0.3.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "mona", "s3cret");
  EXPECT_TRUE(visible(f, "PF1"));
  EXPECT_TRUE(visible(f, "btnCurrStore"));
  EXPECT_EQ(captionOf(*t, f, "xLogedin"), "Employee logged in :mona");

  TUniFormSelectStore* picker = openForm<TUniFormSelectStore>(*t);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->StoreCount(), 2);
  // Move to the second row (Depot) and choose it.
  ASSERT_TRUE(t->event(*picker, "GridStores", "gridrow", R"({"row":1})").ok());
  ASSERT_TRUE(t->click(*picker, "btnOk").ok());
  EXPECT_EQ(inst.module(*t)->CurStore_id, 3);
  EXPECT_EQ(captionOf(*t, f, "btnCurrStore"), "Depot");
  EXPECT_EQ(openForm<TUniFormSelectStore>(*t), nullptr);

  // "Select Store" offers the same list again; Cancel keeps the store.
  ASSERT_TRUE(t->click(f, "btnCurrStore").ok());
  picker = openForm<TUniFormSelectStore>(*t);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->StoreCount(), 2);
  ASSERT_TRUE(t->click(*picker, "btnCancel").ok());
  EXPECT_EQ(inst.module(*t)->CurStore_id, 3);
}

// Without a store to choose, the login says what is missing and where it is set up, and
// the rest of the form works.
TEST_F(MainFormTest, AUserWithoutStoresIsToldWhatIsMissingAndKeepsThePanels) {
  makeDatabase();
  inst.addUser(11, "omar", "pw-omar");
  struct Case {
    bool anyStore;
    const char* message;
  } cases[] = {
      {false, "No store is set up yet. An administrator adds stores on Setup Data > Stores and allows them to "
              "users on Setup Data > Allowed Pharmacy; then choose yours with \"Select Store\"."},
      {true, "No store is allowed for this user yet. An administrator allows stores on Setup Data > Allowed "
             "Pharmacy; then choose yours with \"Select Store\"."},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (c.anyStore) inst.addStore(1, "الرئيسي", "Main");
    auto t = inst.newSession("10.0.4." + std::to_string(++n));
    TMainForm& f = t->open<TMainForm>();
    logIn(*t, f, "omar", "pw-omar");
    EXPECT_TRUE(visible(f, "PF1"));
    EXPECT_EQ(openForm<TUniFormSelectStore>(*t), nullptr);
    ASSERT_FALSE(t->messages().empty());
    EXPECT_EQ(t->messages().back(), c.message);
    EXPECT_EQ(inst.module(*t)->CurStore_id, 0);
    // "Select Store" says the same; the Tools panel works without a store.
    t->clearMessages();
    ASSERT_TRUE(t->click(f, "btnCurrStore").ok());
    EXPECT_EQ(t->messages().back(), c.message);
    ASSERT_TRUE(t->click(f, "btnTools").ok());
    EXPECT_TRUE(visible(f, "pnlTools"));
  }
}

// A login that does not succeed while someone is logged in (Cancel, or three wrong
// attempts) leaves nobody logged in: the header, the rights, the panels and the open
// screens all agree.
TEST_F(MainFormTest, ACancelledOrFailedSecondLoginLogsOut) {
  registerProbeActions();
  makeDatabase();
  inst.addUser(23, "first", "pw1");
  inst.addStore(1, "الرئيسي", "Main");
  inst.allowStore(23, 1);
  for (const bool cancel : {true, false}) {
    auto t = inst.newSession(cancel ? "10.0.15.1" : "10.0.15.2");
    TMainForm& f = t->open<TMainForm>();
    logIn(*t, f, "first", "pw1");
    ASSERT_TRUE(t->click(*openForm<TUniFormSelectStore>(*t), "btnOk").ok());
    ASSERT_TRUE(t->click(f, "btnSetupData").ok());
    ASSERT_TRUE(t->click(f, "btnPOSEdit").ok());
    ASSERT_NE(openForm<TProbeScreen>(*t), nullptr);

    ASSERT_TRUE(t->click(f, "btnLogin").ok());
    TSecLogin* login = openForm<TSecLogin>(*t);
    ASSERT_NE(login, nullptr);
    if (cancel) {
      ASSERT_TRUE(t->click(*login, "btnCancel").ok());
    } else {
      for (int i = 0; i < 3; ++i) {
        t->setText(*login, "XUserName", "first");
        t->setText(*login, "XPassword", "wrong");
        ASSERT_TRUE(t->click(*login, "btnOk").ok());
      }
      EXPECT_NE(t->messages().back().find("The login was closed after three failed attempts."), std::string::npos);
    }
    EXPECT_EQ(openForm<TSecLogin>(*t), nullptr);
    TUniMainModule* m = inst.module(*t);
    EXPECT_EQ(captionOf(*t, f, "xLogedin"), "") << cancel;
    EXPECT_EQ(m->UserInfo ? m->UserInfo->User_ID : 0, 0) << cancel;
    EXPECT_TRUE(!m->UserInfo || m->UserInfo->UserRights.empty()) << cancel;
    EXPECT_EQ(m->CurStore_id, 0);
    EXPECT_EQ(openForm<TProbeScreen>(*t), nullptr) << cancel;
    EXPECT_FALSE(visible(f, "PF1"));
    EXPECT_FALSE(visible(f, "btnCurrStore"));
    // No screen opens any more: the panel buttons answer only a logged-in user.
    t->click(f, "btnPOSEdit");
    EXPECT_EQ(openForm<TProbeScreen>(*t), nullptr) << cancel;
  }
}

TEST_F(MainFormTest, AFailedLoginLeavesThePanelsClosed) {
  makeDatabase();
  inst.addUser(12, "sara", "right");
  auto t = inst.newSession("10.0.5.1");
  TMainForm& f = t->open<TMainForm>();
  for (int i = 0; i < 3; ++i) {
    if (i == 0) {
      logIn(*t, f, "sara", "wrong");
    } else {
      TSecLogin* login = openForm<TSecLogin>(*t);
      ASSERT_NE(login, nullptr);
      ASSERT_TRUE(t->click(*login, "btnOk").ok());
    }
  }
  EXPECT_EQ(openForm<TSecLogin>(*t), nullptr);
  EXPECT_FALSE(visible(f, "PF1"));
  EXPECT_EQ(captionOf(*t, f, "xLogedin"), "");
  EXPECT_EQ(inst.module(*t)->CurStore_id, 0);
}

TEST_F(MainFormTest, PanelButtonsRunTheirActionsAndUnregisteredOnesSaySo) {
  registerProbeActions();
  makeDatabase();
  inst.addUser(13, "hana", "pw");
  auto t = inst.newSession("10.0.6.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "hana", "pw");
  t->clearMessages();

  ASSERT_TRUE(t->click(f, "btnSetupData").ok());
  EXPECT_TRUE(visible(f, "pnlSetup"));
  EXPECT_FALSE(visible(f, "pnlSales"));
  // No screen of this build registers "BankEdit": the button opens nothing and says why.
  const std::size_t formsBefore = t->session().forms().size();
  const std::size_t messagesBefore = t->messages().size();
  auto r = t->click(f, "btnBanks");
  EXPECT_TRUE(r.ok()) << r.refused;
  ASSERT_EQ(t->messages().size(), messagesBefore + 1);
  EXPECT_EQ(t->messages().back(), "The specified procedure [BankEdit] not registered.");
  EXPECT_EQ(t->session().forms().size(), formsBefore);
  // The panel stays open: the keys come back to the button when its window closes.
  EXPECT_TRUE(visible(f, "pnlSetup"));

  // "POSedit" on the button runs the action registered as "POSEdit".
  ASSERT_TRUE(t->click(f, "btnSetupData").ok());
  const int before = probeOpened;
  ASSERT_TRUE(t->click(f, "btnPOSEdit").ok());
  EXPECT_EQ(probeOpened, before + 1);
  EXPECT_NE(openForm<TProbeScreen>(*t), nullptr);

  // One panel at a time; the Reports button closes them all.
  ASSERT_TRUE(t->click(f, "btnSales").ok());
  EXPECT_TRUE(visible(f, "pnlSales"));
  EXPECT_FALSE(visible(f, "pnlSetup"));
  ASSERT_TRUE(t->click(f, "btnReports").ok());
  for (const char* p : {"pnlSetup", "pnlTools", "pnlItems", "pnlAccounting", "pnlPOS", "pnlSales", "pnlPurchases"})
    EXPECT_FALSE(visible(f, p)) << p;
  // The hidden accounting button cannot be clicked.
  ASSERT_TRUE(t->click(f, "btnAccounting").ok());
  EXPECT_FALSE(t->click(f, "btnAccPost").ok());
}

TEST_F(MainFormTest, AScreenWithoutTheOpenRightIsRefused) {
  registerProbeActions();
  makeDatabase();
  inst.addUser(14, "adel", "pw");
  inst.setRight(14, "Stock_In", kRightAdd | kRightEdit);  // no Open
  auto t = inst.newSession("10.0.7.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "adel", "pw");
  t->clearMessages();
  ASSERT_TRUE(t->click(f, "btnItemsPanel").ok());
  ASSERT_TRUE(t->click(f, "btnStockIn").ok());
  ASSERT_FALSE(t->messages().empty());
  EXPECT_EQ(t->messages().back(), "You do not have permission to do this task");
  EXPECT_EQ(openForm<TProbeScreen>(*t), nullptr);
}

TEST_F(MainFormTest, RecalcNeedsOpenAndThenAddAndEdit) {
  makeDatabase();
  inst.addUser(15, "noopen", "pw");
  inst.setRight(15, "Recalc_Ledger", 0);
  inst.addUser(16, "noadd", "pw");
  inst.setRight(16, "Recalc_Ledger", kRightOpen | kRightEdit);
  inst.addUser(17, "all", "pw");
  inst.setRight(17, "Recalc_Ledger", kRightOpen | kRightAdd | kRightEdit);

  struct Case {
    const char* user;
    std::string lastDialog;  // "" = nothing at all
  } cases[] = {
      {"noopen", ""},
      {"noadd", "You do not have permission to do this task"},
      {"all", "Recalc Stock Items"},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto t = inst.newSession("10.0.8." + std::to_string(++n));
    TMainForm& f = t->open<TMainForm>();
    logIn(*t, f, c.user, "pw");
    t->clearMessages();
    const std::size_t dialogsBefore = t->dialogs().size();
    ASSERT_TRUE(t->click(f, "btnTools").ok());
    ASSERT_TRUE(t->click(f, "btnRecalc").ok());
    if (c.lastDialog.empty()) {
      EXPECT_EQ(t->dialogs().size(), dialogsBefore) << c.user;
    } else {
      ASSERT_GT(t->dialogs().size(), dialogsBefore) << c.user;
      EXPECT_EQ(t->lastDialog().text, c.lastDialog) << c.user;
    }
  }
}

TEST_F(MainFormTest, RecalcAsksWhetherOnlyProblemItemsAreFixed) {
  makeDatabase();
  inst.addUser(18, "rec", "pw");
  std::vector<bool> calls;
  TMainFormServices services;
  services.RecalcItemStockAndLedger = [&](bool only) { calls.push_back(only); };
  SetMainFormServices(services);
  auto t = inst.newSession("10.0.9.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "rec", "pw");
  for (int answer : {ui::mrYes, ui::mrNo}) {
    ASSERT_TRUE(t->click(f, "btnTools").ok());
    ASSERT_TRUE(t->click(f, "btnRecalc").ok());
    ASSERT_TRUE(t->answerLast(ui::mrYes).ok());
    EXPECT_EQ(t->lastDialog().text, "fix problem only ");
    ASSERT_TRUE(t->answerLast(answer).ok());
  }
  SetMainFormServices({});
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// A recalculation the server never saw end (stopped, crashed) left half the items rebuilt:
// the next recalculation's question says so; one that ended is not said again.
TEST_F(MainFormTest, RecalcCutShortIsSaidAtTheNextRecalcQuestion) {
  makeDatabase();
  inst.addUser(18, "rec", "pw");
  {
    auto c = db::OpenSqlite(inst.files() + "Kestrum.db");
    TTaskRun cut(*c, "Recalculation");
  }
  int calls = 0;
  TMainFormServices services;
  services.RecalcItemStockAndLedger = [&](bool) { ++calls; };
  SetMainFormServices(services);
  auto t = inst.newSession("10.0.9.2");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "rec", "pw");
  const std::string plain = "Recalc Stock Items";
  const std::string cut = "The recalculation stopped before its end: the items before the point where it stopped are "
                          "recalculated, the others are as they were. Run the recalculation again to recalculate every "
                          "item.\r\n" + plain;
  for (const std::string& asked : {cut, plain}) {
    ASSERT_TRUE(t->click(f, "btnTools").ok());
    ASSERT_TRUE(t->click(f, "btnRecalc").ok());
    EXPECT_EQ(t->lastDialog().text, asked);
    ASSERT_TRUE(t->answerLast(ui::mrYes).ok());
    ASSERT_TRUE(t->answerLast(ui::mrNo).ok());
  }
  SetMainFormServices({});
  EXPECT_EQ(calls, 2);
}

TEST_F(MainFormTest, ImportMenuFollowsTheLinkSettingAndReportsTheResult) {
  makeDatabase();
  inst.addUser(19, "imp", "pw");
  std::vector<std::pair<TMainStockCommand, bool>> calls;
  TMainFormServices services;
  services.MainStockCommand = [&](TMainStockCommand c, bool local, std::function<void(bool)> done) {
    calls.emplace_back(c, local);
    done(c == TMainStockCommand::DownloadStoresDataCmd);
  };
  SetMainFormServices(services);
  auto t = inst.newSession("10.0.10.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "imp", "pw");
  auto& menu = t->comp<ui::PopupMenu>(f, "ImportMenu");
  ASSERT_EQ(menu.items().size(), 2u);
  const ui::MenuItem& fromServer = *menu.items()[0];
  const ui::MenuItem& fromFile = *menu.items()[1];
  EXPECT_FALSE(fromServer.Visible);  // LinktoMainStock is off
  EXPECT_TRUE(fromFile.Visible);
  auto clickItem = [&](const ui::MenuItem& item) {
    return t->event(f, "ImportMenu", "click", "{\"item\":" + std::to_string(item.id) + "}");
  };
  EXPECT_FALSE(clickItem(*fromServer.Items[0]).ok());  // hidden entries cannot run

  ASSERT_TRUE(clickItem(*fromFile.Items[0]).ok());
  EXPECT_EQ(t->messages().back(), "Operation failed.");
  ASSERT_TRUE(clickItem(*fromFile.Items[2]).ok());
  EXPECT_EQ(t->messages().back(), "Operation done Successfully");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(TMainStockCommand::DownloadAllItemsData, true));
  EXPECT_EQ(calls[1], std::make_pair(TMainStockCommand::DownloadStoresDataCmd, true));

  // With the link on, the timer shows the server group and the report designer.
  inst.module(*t)->SetupData->LinktoMainStock = true;
  ASSERT_TRUE(t->event(f, "Timer1", "timer").ok());
  EXPECT_TRUE(fromServer.Visible);
  EXPECT_TRUE(inst.module(*t)->SetupData->ShowDesign);
  ASSERT_TRUE(clickItem(*fromServer.Items[1]).ok());
  EXPECT_EQ(calls.back(), std::make_pair(TMainStockCommand::DownloadItemsDataChanges, false));
  SetMainFormServices({});
}

TEST_F(MainFormTest, TheLanguageButtonRestartsOnlyItsOwnSessionInArabic) {
  makeDatabase();
  auto other = inst.newSession("10.0.11.2");
  other->open<TMainForm>();
  auto t = inst.newSession("10.0.11.1");
  TMainForm& f = t->open<TMainForm>();
  EXPECT_FALSE(f.RightToLeft);
  ASSERT_TRUE(t->click(f, "UniSpeedButton1").ok());
  EXPECT_TRUE(t->session().ended());
  EXPECT_EQ(t->ops("session.restart").size(), 1u);
  EXPECT_FALSE(other->session().ended());
  EXPECT_FALSE(inst.module(*other)->RTL);

  // The browser's new session is Arabic, right to left.
  auto again = inst.newSession("10.0.11.1");
  TMainForm& g = again->open<TMainForm>();
  EXPECT_TRUE(inst.module(*again)->RTL);
  EXPECT_TRUE(g.RightToLeft);
  EXPECT_NE(again->hello().find("\"rtl\":true"), std::string::npos);
  EXPECT_EQ(captionOf(*again, g, "btnLogin"), "دخول ");

  // The Tools command asks first and restarts the same way, back to English.
  inst.addUser(20, "lang", "pw");
  logIn(*again, g, "lang", "pw");
  ASSERT_TRUE(again->click(g, "btnTools").ok());
  ASSERT_TRUE(again->click(g, "btnToolsLanguage").ok());
  EXPECT_EQ(again->lastDialog().text, "سيتم إغلاق البرنامج لعمل التغيير فى اللغة");
  EXPECT_FALSE(again->session().ended());
  ASSERT_TRUE(again->answerLast(ui::mrYes).ok());
  EXPECT_TRUE(again->session().ended());
  auto third = inst.newSession("10.0.11.1");
  third->open<TMainForm>();
  EXPECT_FALSE(inst.module(*third)->RTL);
}

TEST_F(MainFormTest, TheExitPictureEndsOnlyItsOwnSession) {
  makeDatabase();
  inst.addUser(22, "bye", "pw");
  auto other = inst.newSession("10.0.14.2");
  other->open<TMainForm>();
  auto t = inst.newSession("10.0.14.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "bye", "pw");
  ASSERT_TRUE(t->click(f, "img1").ok());
  EXPECT_TRUE(t->session().ended());
  EXPECT_EQ(t->ops("session.end").size(), 1u);
  EXPECT_FALSE(other->session().ended());
  TMainForm* still = openForm<TMainForm>(*other);
  ASSERT_NE(still, nullptr);
  EXPECT_TRUE(other->click(*still, "btnLogin").ok());  // the server still serves the others
}

TEST_F(MainFormTest, ChangeCurrentUserLogsOut) {
  registerProbeActions();
  makeDatabase();
  inst.addUser(21, "first", "pw1");
  inst.addStore(1, "الرئيسي", "Main");
  inst.allowStore(21, 1);
  auto t = inst.newSession("10.0.12.1");
  TMainForm& f = t->open<TMainForm>();
  logIn(*t, f, "first", "pw1");
  TUniFormSelectStore* picker = openForm<TUniFormSelectStore>(*t);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(t->click(*picker, "btnOk").ok());
  ASSERT_EQ(inst.module(*t)->CurStore_id, 1);
  ASSERT_TRUE(t->click(f, "btnSetupData").ok());
  ASSERT_TRUE(t->click(f, "btnPOSEdit").ok());
  TProbeScreen* probe = openForm<TProbeScreen>(*t);
  ASSERT_NE(probe, nullptr);
  // The screen holds typing it asks about before closing: the previous user's work goes
  // with the change of user all the same.
  int asked = 0;
  probe->OnClose = [&asked, probe](ui::CloseAction& action) {
    AskBeforeClosingWithTyping(*probe, action, true, [&asked](ui::Form&) { ++asked; });
  };
  ASSERT_TRUE(t->closeForm(*probe).ok());
  ASSERT_EQ(t->lastDialog().kind, "confirm");
  ASSERT_NE(openForm<TProbeScreen>(*t), nullptr) << "a screen that asks stays open until answered";
  ASSERT_EQ(asked, 0);

  ASSERT_TRUE(t->click(f, "btnTools").ok());
  ASSERT_TRUE(t->click(f, "btnChangeUser").ok());
  TUniMainModule* m = inst.module(*t);
  EXPECT_EQ(openForm<TProbeScreen>(*t), nullptr);
  EXPECT_EQ(asked, 1) << "its typing was dropped without a question";
  EXPECT_EQ(m->UserInfo ? m->UserInfo->User_ID : 0, 0);
  EXPECT_EQ(m->CurStore_id, 0);
  EXPECT_TRUE(!m->UserInfo || m->UserInfo->UserRights.empty());
  EXPECT_FALSE(visible(f, "PF1"));
  EXPECT_FALSE(visible(f, "btnCurrStore"));
  EXPECT_EQ(captionOf(*t, f, "xLogedin"), "");
  EXPECT_NE(openForm<TSecLogin>(*t), nullptr);  // the login is offered again

  // Logged in again, the keys start on the row's first button: the Tools button that asked
  // for the login is hidden, and the first button of the page is the language switch.
  const std::size_t focusesBefore = t->ops("focus").size();
  TSecLogin* login = openForm<TSecLogin>(*t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t->setText(*login, "XUserName", "first").ok());
  ASSERT_TRUE(t->setText(*login, "XPassword", "pw1").ok());
  ASSERT_TRUE(t->click(*login, "btnOk").ok());
  const std::vector<std::string> focuses = t->ops("focus");
  ASSERT_GT(focuses.size(), focusesBefore);
  bool onSetupData = false;
  for (std::size_t i = focusesBefore; i < focuses.size(); ++i)
    onSetupData = onSetupData || focuses[i].find("\"btnSetupData\"") != std::string::npos;
  EXPECT_TRUE(onSetupData) << focuses.back();
}

TEST_F(MainFormTest, EachSessionClearsOnlyItsOwnTemporaryFolder) {
  makeDatabase();
  auto a = inst.newSession("10.0.13.1");
  a->open<TMainForm>();
  const std::string folderA = inst.files() + "Temp/" + a->session().id() + "/";
  ASSERT_TRUE(fs::is_directory(folderA));
  std::ofstream(folderA + "package.zip") << "exchange package";

  auto b = inst.newSession("10.0.13.2");
  b->open<TMainForm>();
  const std::string folderB = inst.files() + "Temp/" + b->session().id() + "/";
  EXPECT_TRUE(fs::is_directory(folderB));
  EXPECT_TRUE(fs::exists(folderA + "package.zip"));  // another session's file stays

  a.reset();  // the session ends: its folder goes
  EXPECT_FALSE(fs::exists(folderA));
  EXPECT_TRUE(fs::is_directory(folderB));
}

}  // namespace
