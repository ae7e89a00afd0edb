#pragma once
// A headless browser session for the dialog tests: a module with a logged-in user and,
// when asked, a connection to a fresh Kestrum database (SQLite), plus the settings record.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsDb.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/testing/TestSession.h"

namespace dialogstest {

struct Options {
  bool database = false;
  bool loggedIn = true;
  bool arabic = false;
  bool webCustomer = false;
};

class DialogsSession {
 public:
  explicit DialogsSession(Options o = {}) {
    if (o.database) db = std::make_unique<settingstest::EngineDb>(settingstest::Engine::Sqlite);
    auto* self = this;
    t = std::make_unique<ui::testing::TestSession>([self, o](ui::Session& s) {
      auto m = std::make_shared<TUniMainModule>(&s);
      if (self->db) {
        m->Conn = std::make_shared<Tx11AdoConnection>(self->db->openAnother());
        m->AppPath = self->db->dir();
      }
      m->RTL = o.arabic;
      s.setRtl(o.arabic);
      m->UserInfo = std::make_shared<TzSecUserInfo>();
      m->UserInfo->User_ID = o.loggedIn ? 7 : 0;
      m->UserInfo->ISCustomer = o.webCustomer;
      m->SetupData = std::make_shared<TAppSetupDataRec>();
      self->module = m.get();
      return std::shared_ptr<void>(m);
    });
  }

  // A statement on the fixture's own connection, committed.
  void exec(const std::string& sql) {
    auto r = db->conn().exec(sql, {});
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
    ASSERT_TRUE(db->conn().commit());
  }

  std::unique_ptr<settingstest::EngineDb> db;
  std::unique_ptr<ui::testing::TestSession> t;
  TUniMainModule* module = nullptr;
};

// The open form of class F in the session, or null.
template <class F>
F* OpenForm(ui::testing::TestSession& t) {
  for (ui::Form* f : t.session().forms())
    if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
  return nullptr;
}

}  // namespace dialogstest
