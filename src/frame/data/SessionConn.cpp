/*
 * Looks up the current session's connection afresh on each call; the pointer handed out is
 * borrowed, and the session's module keeps ownership.
 */
#include "frame/data/SessionConn.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "foundation/session/UniMainModule.h"

Tx11AdoConnection* SessionConn() {
  TUniMainModule* m = UniMainModule();
  return m ? m->Conn.get() : nullptr;
}

bool SessionConnected() {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Connected();
}

db::QueryResult SessionRead(std::string_view sql, const db::Params& params) {
  Tx11AdoConnection* c = SessionConn();
  // This test has to come first, since the read dereferences both c and its Db().
  if (!c || !c->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return ReadOrFail(*c->Db(), sql, params);
}
