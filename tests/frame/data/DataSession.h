#pragma once
// A browser session without a browser whose module holds a connection to a fresh
// database of either engine, for the data shortcuts that work on the session's connection.
#include <memory>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/SettingsDb.h"
#include "platform/ui/testing/TestSession.h"

namespace datatest {

using settingstest::Engine;

class DataSession {
 public:
  explicit DataSession(Engine e) : db(e) {
    if (!db.available()) return;
    auto* self = this;
    t = std::make_unique<ui::testing::TestSession>([self](ui::Session& s) {
      auto m = std::make_shared<TUniMainModule>(&s);
      m->Conn = std::make_shared<Tx11AdoConnection>(self->db.openAnother());
      self->module = m.get();
      return std::shared_ptr<void>(m);
    });
  }
  bool available() const { return db.available(); }
  // Runs fn as an event of the session and ends its unit of work.
  void run(const std::function<void()>& fn) {
    t->run(fn);
    if (module->Conn->Db()->inUnitOfWork()) module->Conn->Db()->commit();
  }
  // A statement on the fixture's own connection, committed.
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto r = db.conn().exec(sql, params);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
    ASSERT_TRUE(db.conn().commit());
  }

  settingstest::EngineDb db;
  std::unique_ptr<ui::testing::TestSession> t;
  TUniMainModule* module = nullptr;
};

}  // namespace datatest
