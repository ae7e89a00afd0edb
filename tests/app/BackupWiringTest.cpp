// The daily backup as a login runs it, on an installation whose data source is a
// PostgreSQL database: the session's connection is opened from the data source, and the
// backup dumps that database with pg_dump into an archive pg_restore can read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "MainFormSession.h"
#include "app/Wiring.h"
#include "foundation/library/IniFile.h"
#include "foundation/routines/Dates.h"
#include "foundation/schema/DatabaseCreation.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/MainFormServices.h"
#include "platform/db/Open.h"
#include "platform/ui/MessageBox.h"

using ui::testing::TestSession;

namespace {

namespace fs = std::filesystem;

// What a command printed on its standard output, or "" when it failed.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  return pclose(p) == 0 ? out : std::string();
}

// Logs in through the main form's login dialog; answers the messages shown meanwhile.
std::vector<std::string> LogIn(TestSession& t, TMainForm& f, const std::string& name, const std::string& password) {
  EXPECT_TRUE(t.click(f, "btnLogin").ok());
  auto* login = mainformtest::openForm<TSecLogin>(t);
  if (!login) {
    ADD_FAILURE() << "no login dialog";
    return {};
  }
  t.clearMessages();
  EXPECT_TRUE(t.setText(*login, "XUserName", name).ok());
  EXPECT_TRUE(t.setText(*login, "XPassword", password).ok());
  EXPECT_TRUE(t.click(*login, "btnOk").ok());
  const auto shown = t.messages();
  for (const auto& d : t.openDialogs()) t.answer(d.id, ui::mrOk);
  return shown;
}

class BackupWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (schematest::PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    if (std::system("command -v pg_dump > /dev/null 2>&1 && command -v pg_restore > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "pg_dump or pg_restore is not installed";
    server = std::make_unique<schema::TMMConnectionSettings>(schematest::PgServerSettings(inst.files()));
    server->DatabaseName = schematest::UniqueName("backup");
    server->Description = "Shop on the server";
    server->AdminUserPass = "boss pw";
    ASSERT_TRUE(schema::CreateNewPostgresDatabase(*server, true).ok);
    made = true;
    ASSERT_TRUE(server->SaveDBSettings());
    WriteIniSetting("Connection", "DataSource", server->DatabaseName);
  }
  void TearDown() override {
    SetMainFormServices({});
    if (made) schema::DropPostgresDatabase(*server, server->DatabaseName);
  }
  // A statement on the PostgreSQL database, outside any session.
  void Exec(const std::string& sql, const db::Params& params = {}) {
    auto c = db::OpenPostgres(schema::GetSQLConnectionStr(server->ServerName, server->SQLUsr, "",
                                                          server->DatabaseName, true));
    ASSERT_TRUE(c->exec(sql, params).ok) << c->lastError();
    if (c->inUnitOfWork()) {
      ASSERT_TRUE(c->commit());
    }
  }

  mainformtest::Installation inst;
  std::unique_ptr<schema::TMMConnectionSettings> server;
  bool made = false;
};

TEST_F(BackupWiring, ALoginDumpsThePostgresDatabaseOnceADay) {
  const std::string folder = inst.files() + "BackUp/";
  Exec("UPDATE Settings SET Setting_value = 'True' WHERE Setting_name = 'DoBackup'");
  Exec("UPDATE Settings SET Setting_value = ? WHERE Setting_name = 'BackupPath'", {folder});
  InstallFrameServices();

  auto t = inst.newSession("10.1.0.2");
  TMainForm& f = t->open<TMainForm>();
  ASSERT_EQ(f.connectionError(), "");
  const auto told = LogIn(*t, f, "Admin", "boss pw");
  char name[16];
  std::snprintf(name, sizeof name, "%06d.bak", TodayIntDate() % 1000000);
  const std::string file = folder + name;
  ASSERT_TRUE(fs::exists(file)) << (told.empty() ? std::string("nothing told") : told.front());
  int backupMessages = 0;
  for (const auto& m : told) {
    EXPECT_EQ(m.find("The server connection is not known."), std::string::npos) << m;
    if (m == "Today's backup was written: " + file) ++backupMessages;
  }
  EXPECT_EQ(backupMessages, 1);

  // The archive restores: pg_restore lists the tables of the schema in it.
  const std::string listed = Output("pg_restore --list '" + file + "'");
  EXPECT_NE(listed.find("TABLE public secusers"), std::string::npos) << listed;
  EXPECT_NE(listed.find("TABLE DATA public items"), std::string::npos) << listed;

  // The next login of the day, in another browser, writes and tells nothing more.
  fs::remove(file);
  auto other = inst.newSession("10.1.0.3");
  TMainForm& f2 = other->open<TMainForm>();
  for (const auto& m : LogIn(*other, f2, "Admin", "boss pw")) EXPECT_EQ(m.find("backup"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
