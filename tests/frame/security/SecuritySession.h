#pragma once
// A headless browser session on a fresh Kestrum database (either engine) whose module
// holds the session connection, with the program's unit of work per event. Used by the
// security and login tests.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/SettingsDb.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/ui/testing/TestSession.h"

namespace sectest {

using settingstest::Engine;

class SecSession {
 public:
  explicit SecSession(Engine e, const std::string& clientIp = "10.0.0.1", bool arabic = false) : db(e) {
    if (!db.available()) return;
    auto* self = this;
    t = std::make_unique<ui::testing::TestSession>(
        [self, arabic](ui::Session& s) {
          auto m = std::make_shared<TUniMainModule>(&s);
          m->Conn = std::make_shared<Tx11AdoConnection>(self->db.openAnother());
          m->AppPath = self->db.dir();
          m->RTL = arabic;
          s.setRtl(arabic);
          self->module = m.get();
          return std::shared_ptr<void>(m);
        },
        ui::ClientInfo{clientIp, "test", clientIp.rfind("127.", 0) == 0});
    ui::UnitOfWork uow;
    uow.commit = [self](ui::Session&) {
      db::Connection* c = self->module->Conn->Db();
      if (c->inUnitOfWork()) c->commit();
    };
    uow.rollback = [self](ui::Session&) {
      db::Connection* c = self->module->Conn->Db();
      if (c->inUnitOfWork()) c->rollback();
    };
    t->session().setUnitOfWork(std::move(uow));
  }
  bool available() const { return db.available(); }

  // A statement on the fixture's own connection, committed.
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto r = db.conn().exec(sql, params);
    if (!r.ok) throw std::runtime_error(r.error + "\n" + sql);
    if (!db.conn().commit()) throw std::runtime_error(db.conn().lastError());
  }
  db::Value scalar(const std::string& sql, const db::Params& params = {}) {
    return db.conn().query(sql, params).scalar();
  }

  settingstest::EngineDb db;
  std::unique_ptr<ui::testing::TestSession> t;
  TUniMainModule* module = nullptr;
};

// A user's rights on one screen key.
inline TzSecUsersFormPreviliges Right(const std::string& key, bool open, bool add, bool edit, bool del) {
  TzSecUsersFormPreviliges r;
  r.ScreenKey = key;
  r.CanOperate = open;
  r.CanAdd = add;
  r.CanEdit = edit;
  r.CanDel = del;
  return r;
}

// Runs the body on SQLite and, when KESTRUM_PG_DSN is set, on PostgreSQL.
class BothEngines : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres && schematest::PgDsn().empty())
      GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  }
};

}  // namespace sectest
