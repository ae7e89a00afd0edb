#pragma once
// Tests of the routines that work on the current browser session: a test session whose
// module holds this test's connection, stock engine and settings record, and whose events
// run in one unit of work on that connection, as the server runs them.
#include <memory>

#include "StockTestBase.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/ui/Session.h"
#include "platform/ui/testing/TestSession.h"

namespace stocktest {

class SessionTest : public StockTest {
 protected:
  void SetUp() override {
    StockTest::SetUp();
    if (IsSkipped()) return;
    settings = std::make_shared<TAppSetupDataRec>();
    t = std::make_unique<ui::testing::TestSession>([this](ui::Session& session) {
      auto m = std::make_shared<TUniMainModule>(&session);
      // The module shares, never owns, what the test made.
      m->Conn = std::shared_ptr<Tx11AdoConnection>(&s->ado, [](Tx11AdoConnection*) {});
      m->StockAdm = std::shared_ptr<TTStock>(s->stock.get(), [](TTStock*) {});
      m->SetupData = settings;
      module = m.get();
      return m;
    });
    db::Connection* c = &s->conn();
    t->session().setUnitOfWork({[c](ui::Session&) { c->beginUnit(); }, [c](ui::Session&) { c->commit(); },
                                [c](ui::Session&) { c->rollback(); }, {}, {}});
    // The engine follows the settings record like the program's sessions do.
    s->stock->UseExpireDate = [this] { return settings->UseExpireDate; };
  }
  void TearDown() override {
    t.reset();
    StockTest::TearDown();
  }

  // Runs fn as one event; true when it ran to its end (not aborted).
  bool event(const std::function<void()>& fn) {
    bool finished = false;
    t->run([&] {
      fn();
      finished = true;
    });
    return finished;
  }

  std::shared_ptr<TAppSetupDataRec> settings;
  std::unique_ptr<ui::testing::TestSession> t;
  TUniMainModule* module = nullptr;
};

}  // namespace stocktest
