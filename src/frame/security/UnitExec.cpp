#include "frame/security/UnitExec.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"

bool ExecInUnit(Tx11AdoConnection& Conn, const std::string& SQL, const db::Params& params, std::string& error) {
  db::Connection* c = Conn.Db();
  if (!c || !c->isOpen()) {
    error = "The database is not connected.";
    return false;
  }
  const bool own = !c->inUnitOfWork();
  auto r = c->exec(SQL, params);
  if (!r.ok) {
    error = r.error;
    Conn.ErrorMessage = r.error + "\r\n" + SQL;
    if (own) c->rollback();
    return false;
  }
  if (own && !c->commit()) {
    error = c->lastError();
    Conn.ErrorMessage = error;
    return false;
  }
  return true;
}

bool ExecInUnit(Tx11AdoConnection& Conn, const std::string& SQL, const db::Params& params) {
  std::string ignored;
  return ExecInUnit(Conn, SQL, params, ignored);
}
