#include "frame/security/UnitExec.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/ui/Session.h"

bool ExecInUnit(Tx11AdoConnection& Conn, const std::string& SQL, const db::Params& params, std::string& error) {
  db::Connection* c = Conn.Db();
  if (!c || !c->isOpen()) {
    error = "The database is not connected.";
    return false;
  }
  // An event's unit begins at its first write and ends with the event: a statement on the
  // session's connection joins it even when it is that first write, so everything the
  // event wrote commits or rolls back together.
  const bool joinsEvent = ui::Session::current() != nullptr && SessionConn() == &Conn;
  const bool own = !c->inUnitOfWork() && !joinsEvent;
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
