/*
 * Looks up the session's stock engine and connection through the main module on each call, caching
 * neither.
 */
#include "engines/stock/SessionStock.h"

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"

TTStock* SessionStock() {
  TUniMainModule* m = UniMainModule();
  return m ? m->StockAdm.get() : nullptr;
}

db::Connection* SessionDb() {
  TUniMainModule* m = UniMainModule();
  if (!m) return nullptr;
  if (m->StockAdm) return &m->StockAdm->Db();
  // Before the engine exists, the module's own connection serves, but only once open.
  return m->Conn && m->Conn->Db() && m->Conn->Db()->isOpen() ? m->Conn->Db() : nullptr;
}
