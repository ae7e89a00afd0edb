#include "frame/data/SessionConn.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"

Tx11AdoConnection* SessionConn() {
  TUniMainModule* m = UniMainModule();
  return m ? m->Conn.get() : nullptr;
}

bool SessionConnected() {
  Tx11AdoConnection* c = SessionConn();
  return c && c->Connected();
}
