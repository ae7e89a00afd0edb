// The main form of an installation without a usable database: a browser on the server
// computer gets the new-connection wizard and, after Finish, a connected session, its firm
// data and the login; a fresh installation still makes its default database without asking
// anything, and a database that exists but cannot be used shows why instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MainFormSession.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/SessionConnectionMaker.h"
#include "frame/wizard/NotConfiguredForm.h"
#include "frame/wizard/SelectNewConnectionForm.h"
#include "platform/db/Open.h"
#include "platform/ui/controls/Label.h"

namespace {

using namespace mainformtest;
using ui::testing::TestSession;
namespace fs = std::filesystem;

std::string captionOf(TestSession& t, TMainForm& f, const char* name) {
  std::string text;
  t.run([&] { text = f.findComponent(name)->caption(); });
  return text;
}

// How a configured data source can be broken.
enum class Broken { UnknownName, MissingFile, NotADatabase, ForeignDatabase };

// Names "Branch0" as the data source, its file in the files folder broken as asked.
void configureBrokenSource(const Installation& inst, Broken how) {
  WriteIniSetting("Connection", "DataSource", std::string("Branch0"));
  IniFile ini(inst.files() + "Database.ini");
  if (how == Broken::UnknownName) {
    ini.EraseSection("Branch0");
    return;
  }
  ini.WriteString("Branch0", "Engine", "1");
  ini.WriteString("Branch0", "DataPath", inst.files());
  const std::string file = inst.files() + "Branch0.db";
  if (how == Broken::NotADatabase) {
    std::ofstream(file) << "this is not a database file";
  } else if (how == Broken::ForeignDatabase) {
    auto c = db::OpenSqlite(file);
    ASSERT_TRUE(c && c->isOpen());
    ASSERT_TRUE(c->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)").ok);
    if (c->inUnitOfWork()) {
      ASSERT_TRUE(c->commit());
    }
  }
}

bool connected(TUniMainModule* m) { return m && m->Conn && m->Conn->Connected(); }

class MainFormNewConnectionTest : public ::testing::Test {
 protected:
  Installation inst;
};

TEST_F(MainFormNewConnectionTest, ABrokenDataSourceOffersTheWizardToTheServerComputer) {
  for (Broken how : {Broken::UnknownName, Broken::MissingFile, Broken::NotADatabase, Broken::ForeignDatabase}) {
    SCOPED_TRACE(static_cast<int>(how));
    configureBrokenSource(inst, how);
    auto t = inst.newSession("127.0.0.1");
    TMainForm& f = t->open<TMainForm>();
    TSelectNewConnectionForm* wizard = openForm<TSelectNewConnectionForm>(*t);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(openForm<TNotConfiguredForm>(*t), nullptr);
    // The wizard replaces the error box; the reason is kept on the form and the wizard's
    // first page says it.
    EXPECT_TRUE(t->messages().empty());
    EXPECT_FALSE(f.connectionError().empty());
    EXPECT_TRUE(wizard->lblOpenReason->Visible);
    const std::string reason = wizard->lblOpenReason->Caption.en;
    EXPECT_EQ(reason.rfind("The database configured for this server cannot be used: ", 0), 0u) << reason;
    if (how == Broken::UnknownName) {
      EXPECT_NE(reason.find("The selected database does not exist."), std::string::npos);
    }
    EXPECT_FALSE(connected(inst.module(*t)));
    EXPECT_EQ(inst.module(*t)->StockAdm, nullptr);
    // A named source that does not open is never replaced by a default database behind
    // the user's back.
    EXPECT_FALSE(fs::exists(inst.files() + "Kestrum.db"));
    EXPECT_EQ(ReadIniSetting("Connection", "DataSource", std::string()), "Branch0");
    std::error_code ec;
    fs::remove(inst.files() + "Branch0.db", ec);
  }
}

TEST_F(MainFormNewConnectionTest, AfterFinishTheSessionConnectsShowsTheFirmAndAsksForTheLogin) {
  configureBrokenSource(inst, Broken::MissingFile);
  auto t = inst.newSession("127.0.0.1");
  TMainForm& f = t->open<TMainForm>();
  TSelectNewConnectionForm* wizard = openForm<TSelectNewConnectionForm>(*t);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(openForm<TSecLogin>(*t), nullptr);

  ASSERT_TRUE(t->change(*wizard, "RAccess", "true").ok());
  ASSERT_TRUE(t->click(*wizard, "btnNext").ok());
  ASSERT_TRUE(t->setText(*wizard, "xNewDBName_A", "Branch1").ok());
  auto r = t->click(*wizard, "btnFinish");
  ASSERT_TRUE(r.ok()) << r.refused;
  EXPECT_TRUE(t->messages().empty()) << t->messages().back();
  EXPECT_TRUE(wizard->closed());

  TUniMainModule* m = inst.module(*t);
  ASSERT_TRUE(connected(m));
  EXPECT_EQ(m->DBConnection->ConnectionSettings.DatabaseFile(), inst.files() + "Branch1.db");
  EXPECT_NE(m->StockAdm, nullptr);
  EXPECT_NE(m->CashAdm, nullptr);
  EXPECT_EQ(f.connectionError(), "");
  EXPECT_EQ(ReadIniSetting("Connection", "DataSource", std::string()), "Branch1");
  ASSERT_NE(m->SetupData, nullptr);
  // A new database has no firm name yet: its Arabic placeholder is not shown in English.
  EXPECT_EQ(captionOf(*t, f, "xFirmName2"), "Firm name :");
  EXPECT_NE(openForm<TSecLogin>(*t), nullptr);

  // The firm data comes from the new database: a name written there shows in the next
  // session, which connects straight away without any wizard.
  auto c = db::OpenSqlite(inst.files() + "Branch1.db");
  ASSERT_TRUE(c && c->isOpen());
  ASSERT_TRUE(c->exec("UPDATE Settings SET Setting_value = 'Delta Pharmacy' WHERE Setting_id = 100").ok);
  if (c->inUnitOfWork()) {
    ASSERT_TRUE(c->commit());
  }
  c->close();
  auto next = inst.newSession("127.0.0.1");
  TMainForm& g = next->open<TMainForm>();
  // It read the firm from the database and let the connection go until someone logs in.
  EXPECT_FALSE(connected(inst.module(*next)));
  EXPECT_EQ(g.connectionError(), "");
  EXPECT_EQ(openForm<TSelectNewConnectionForm>(*next), nullptr);
  EXPECT_EQ(captionOf(*next, g, "xFirmName"), "Delta Pharmacy");
}

TEST_F(MainFormNewConnectionTest, CancellingTheWizardShowsWhyThereIsNoDatabase) {
  configureBrokenSource(inst, Broken::MissingFile);
  auto t = inst.newSession("127.0.0.1");
  TMainForm& f = t->open<TMainForm>();
  TSelectNewConnectionForm* wizard = openForm<TSelectNewConnectionForm>(*t);
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(t->click(*wizard, "btnCancel").ok());
  EXPECT_TRUE(wizard->closed());
  ASSERT_FALSE(t->messages().empty());
  EXPECT_EQ(t->messages().back(), f.connectionError());
  EXPECT_FALSE(connected(inst.module(*t)));
  EXPECT_EQ(openForm<TSecLogin>(*t), nullptr);
  EXPECT_FALSE(f.closed());
}

TEST_F(MainFormNewConnectionTest, AFreshInstallationMakesItsDefaultDatabaseWithoutAWizard) {
  for (const char* ip : {"127.0.0.1", "10.0.21.1"}) {
    SCOPED_TRACE(ip);
    auto t = inst.newSession(ip);
    TMainForm& f = t->open<TMainForm>();
    EXPECT_FALSE(connected(inst.module(*t)));  // made, read, and let go until the login
    EXPECT_EQ(f.connectionError(), "");
    EXPECT_TRUE(fs::exists(inst.files() + "Kestrum.db"));
    EXPECT_EQ(openForm<TSelectNewConnectionForm>(*t), nullptr);
    EXPECT_EQ(openForm<TNotConfiguredForm>(*t), nullptr);
    EXPECT_TRUE(t->messages().empty());
  }
}

TEST_F(MainFormNewConnectionTest, ADatabaseThatExistsButCannotBeUsedShowsTheReasonNotTheWizard) {
  {
    auto first = inst.newSession("10.0.22.1");
    first->open<TMainForm>();
  }
  // A database written by a newer program: it is Kestrum's, so no new one is offered.
  inst.exec("Update Settings Set Setting_value = '9.9.99' Where Setting_id = 1");
  auto t = inst.newSession("127.0.0.1");
  TMainForm& f = t->open<TMainForm>();
  EXPECT_EQ(openForm<TSelectNewConnectionForm>(*t), nullptr);
  EXPECT_EQ(openForm<TNotConfiguredForm>(*t), nullptr);
  ASSERT_FALSE(t->messages().empty());
  EXPECT_EQ(t->messages().back(), f.connectionError());
  EXPECT_NE(f.connectionError().find("older than database version"), std::string::npos);
  EXPECT_FALSE(connected(inst.module(*t)));
}

// A database server configured for this installation that cannot be reached (stopped, or
// out of the network) is said at once, in the browser's language, on the server computer as
// on any other: no wizard and no "not configured" page stand in for it, and the login says
// it again rather than waiting on the server.
TEST_F(MainFormNewConnectionTest, AServerThatCannotBeReachedIsSaidInTheBrowsersLanguage) {
  schema::TMMConnectionSettings s(inst.files());
  s.InitConn();
  s.DatabaseName = "Far";
  s.EngineType = schema::etPostgres;
  s.ServerName = "127.0.0.1:1";
  s.SQLUsr = "nobody";
  ASSERT_TRUE(s.SaveDBSettings());
  WriteIniSetting("Connection", "DataSource", std::string("Far"));
  struct Case {
    const char* ip;
    bool arabic;
    const char* begins;
  };
  for (const Case& c : {Case{"127.0.0.1", false, "The database cannot be reached: its server does not answer"},
                        Case{"10.0.23.1", true, "تعذر الوصول إلى قاعدة البيانات: خادمها لا يستجيب"}}) {
    SCOPED_TRACE(c.ip);
    auto t = inst.newSession(c.ip);
    // The browser's language, as the session found it remembered for that address.
    inst.module(*t)->RTL = c.arabic;
    t->session().setRtl(c.arabic);
    TMainForm& f = t->open<TMainForm>();
    EXPECT_EQ(openForm<TSelectNewConnectionForm>(*t), nullptr);
    EXPECT_EQ(openForm<TNotConfiguredForm>(*t), nullptr);
    ASSERT_EQ(t->messages().size(), 1u);
    EXPECT_EQ(t->messages().back().rfind(c.begins, 0), 0u) << t->messages().back();
    EXPECT_EQ(t->messages().back().find("Connection refused"), std::string::npos) << t->messages().back();
    t->clearMessages();
    t->click(f, "btnLogin");
    ASSERT_FALSE(t->messages().empty());
    EXPECT_EQ(t->messages().back().rfind(c.begins, 0), 0u) << t->messages().back();
    EXPECT_FALSE(connected(inst.module(*t)));
  }
}

}  // namespace
