#include "frame/data/SessionConn.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "platform/db/Connection.h"
#include "foundation/session/UniMainModule.h"

Tx11AdoConnection* SessionConn() {
  TUniMainModule* m = UniMainModule();
  return m ? m->Conn.get() : nullptr;
}

bool SessionConnected() {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Connected();
}

db::Connection& SessionDatabase() {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *c->Db();
}

db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p) {
  auto r = SessionDatabase().query(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
  return r;
}

long long ExecOrRaise(const std::string& sql, const db::Params& p) {
  auto r = SessionDatabase().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
  return r.affected;
}
