#include "frame/mainform/SessionDatabase.h"

#include <memory>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/SessionSettings.h"
#include "frame/mainform/SessionConnectionMaker.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Progress.h"

schema::UpgradeResult UpgradeSessionDatabase(db::Connection& conn) {
  std::unique_ptr<ui::Progress> bar;
  auto shown = [&]() -> ui::Progress& {
    if (!bar) bar = std::make_unique<ui::Progress>(LangText("تحديث قاعدة البيانات", "Upgrading the database"));
    return *bar;
  };
  schema::UpgradeWatch watch;
  watch.progress = [&](int done, int steps) {
    shown().step(done, steps,
                 LangText("جارٍ تحديث قاعدة البيانات إلى إصدار البرنامج. قد يستغرق ذلك عدة دقائق.",
                          "The database is being upgraded to this version of the program. This may take some "
                          "minutes."));
  };
  watch.waiting = [&] {
    shown().step(0, 0,
                 LangText("جارٍ تحديث قاعدة البيانات... تنتظر هذه الجلسة انتهاء التحديث الذي بدأته جلسة أخرى.",
                          "The database is being upgraded... This session waits for the upgrade another session "
                          "began."));
  };
  return schema::RunSchemaUpgrade(conn, watch);
}

void CreateSessionEngines() {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->Conn->Connected()) return;
  // The stock engine keeps a ledger engine of its own on the same connection; CashAdm is
  // the session's second one.
  m->CashAdm = TCashLedger::CreateUser(*m->Conn);
  m->StockAdm = TTStock::CreateUser(*m->Conn);
}

void ReleaseSessionDatabase() {
  TUniMainModule* m = UniMainModule();
  if (!m) return;
  // The engines and the security service hold the connection: they go first.
  m->UserSecurity.reset();
  m->StockAdm.reset();
  m->CashAdm.reset();
  m->Conn.reset();
  m->DBConnection.reset();
}

schema::Outcome OpenSessionDatabase() {
  TUniMainModule* m = UniMainModule();
  if (!m) {
    return schema::Outcome::Failure("لا توجد جلسة.", "There is no session.");
  }
  if (m->Conn && m->Conn->Connected()) return schema::Outcome::Success();

  m->DBConnection = std::make_shared<TQVNAdoConnection>(m->AppPath);
  schema::ConnectResult r = m->DBConnection->DoConnectDB();
  if (!r.outcome.ok || !r.Conn || !r.Conn->isOpen()) {
    schema::Outcome failed = r.outcome;
    if (failed.ok) {
      failed = schema::Outcome::Failure("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion.");
    }
    return failed;
  }
  m->Conn = std::make_shared<Tx11AdoConnection>(std::move(r.Conn));
  CreateSessionEngines();

  const schema::UpgradeResult up = UpgradeSessionDatabase(*m->Conn->Db());
  if (!up.outcome.ok) {
    // A database the program cannot bring up to date (or one newer than the program) is
    // not used half-way: the session stays without a connection and the next one retries.
    m->StockAdm.reset();
    m->CashAdm.reset();
    m->Conn.reset();
    return up.outcome;
  }

  if (!LoadSetupData(0, 0)) {
    return schema::Outcome::Failure("تعذر قراءة الإعدادات.", "The settings could not be read.")
        .Append(m->Conn->ErrorMessage);
  }
  return schema::Outcome::Success();
}
