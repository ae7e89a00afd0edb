/*
 * Builds a throwaway program folder and opens headless sessions on it, each with its own session
 * module. The constructor must run first, since it points the program's folder and settings file
 * at the temporary directory. Opening the main form in a session makes the database; only then can
 * the row helpers work, as they all go through one statement runner that opens Kestrum.db by
 * itself.
 */
#include "MainFormSession.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LibraryPaths.h"
#include "frame/data/SessionSettings.h"
#include "frame/mainform/MainForm.h"
#include "frame/security/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/SessionManager.h"

namespace mainformtest {

namespace fs = std::filesystem;

Installation::Installation() {
  start_ = dir_.path();
  files_ = start_ + "files/";
  // The folder must exist before a session starts, because databases are created inside it.
  fs::create_directories(files_);
  SetProgramDir(start_);
  SetMainIniName(start_ + "Kestrum.ini");
  InstallSessionSettingsHooks();
  // The test sessions have no manager: the start hook is set only for the login's opener.
  static ui::SessionManager unused;
  InstallMainFormStart(unused);
}

Installation::~Installation() = default;

std::unique_ptr<ui::testing::TestSession> Installation::newSession(const std::string& ip) {
  // The module factory captures this copy of the path, so it holds no pointer to the Installation.
  const std::string start = start_;
  auto t = std::make_unique<ui::testing::TestSession>(
      [start](ui::Session& s) {
        auto m = std::make_shared<TUniMainModule>(&s);
        m->Create(start, s.client().ip);
        return std::shared_ptr<void>(m);
      },
      // As the web layer sees it: the server computer's own browser comes from 127.x or ::1.
      ui::ClientInfo{ip, "test", ip.rfind("127.", 0) == 0 || ip == "::1"});
  // The program's unit of work: what an event wrote is committed when it ends.
  ui::UnitOfWork uow;
  // Looked up again at each commit or rollback, since a session drops its connection until login
  // and may open another; null means there is nothing to end.
  auto connOf = [](ui::Session& s) -> db::Connection* {
    auto* m = static_cast<TUniMainModule*>(s.module().get());
    return m && m->Conn ? m->Conn->Db() : nullptr;
  };
  uow.commit = [connOf](ui::Session& s) {
    if (db::Connection* c = connOf(s); c && c->inUnitOfWork()) c->commit();
  };
  uow.rollback = [connOf](ui::Session& s) {
    if (db::Connection* c = connOf(s); c && c->inUnitOfWork()) c->rollback();
  };
  t->session().setUnitOfWork(uow);
  return t;
}

TUniMainModule* Installation::module(ui::testing::TestSession& t) const {
  // The cast from void is valid only because newSession stored a TUniMainModule there.
  return static_cast<TUniMainModule*>(t.session().module().get());
}

void Installation::exec(const std::string& sql) {
  auto conn = db::OpenSqlite(files_ + "Kestrum.db");
  // A failed assertion leaves only this function; the calling test runs on.
  ASSERT_TRUE(conn && conn->isOpen()) << "no database yet";
  auto r = conn->exec(sql);
  ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  // Without the commit, sessions on their own connections would not see the row.
  if (conn->inUnitOfWork()) {
    ASSERT_TRUE(conn->commit());
  }
}

void Installation::addUser(int id, const std::string& name, const std::string& password) {
  exec("Insert Into secUsers (User_id, Parent_id, User_name, User_pass, Features) Values (" +
       std::to_string(id) + ", 1, '" + name + "', '" + HashPassword(password) + "', 4095)");
}

void Installation::addStore(int id, const std::string& nameA, const std::string& nameE) {
  exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (" + std::to_string(id) + ", '" + nameA +
       "', '" + nameE + "')");
}

void Installation::allowStore(int user, int store) {
  exec("Insert Into Stores_user (Store_id, User_id) Values (" + std::to_string(store) + ", " +
       std::to_string(user) + ")");
}

void Installation::setRight(int user, const std::string& key, int features) {
  // Shared by all installations in the process and raised before use, so the first row gets 1001
  // and no id repeats.
  static int secId = 1000;
  exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (" + std::to_string(user) + ", " +
       std::to_string(++secId) + ", '" + key + "', " + std::to_string(features) + ")");
}

}  // namespace mainformtest
