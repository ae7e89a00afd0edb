/*
 * Decides whether a name on a PostgreSQL server can take a new database, and drops what an
 * interrupted move left there. The decision goes from the server's view of the database, to its
 * comment, to a look inside it. Only a marked database that fails validation as an application
 * database leads to a drop. ClearMoveMark ends the marked state from within the target's own
 * connection.
 */
#include "foundation/migration/MoveMark.h"

#include "foundation/migration/Migration.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SessionConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"

namespace migration {
namespace {

std::unique_ptr<db::Connection> OpenOnServer(const schema::TMMConnectionSettings& s, const std::string& database) {
  return db::OpenPostgres(
      schema::GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, database, s.Persist_Security_Info));
}

}  // namespace

NewDatabaseName StateOfNewDatabaseName(const schema::TMMConnectionSettings& server, const std::string& name,
                                       std::string& error) {
  switch (schema::PostgresDatabaseState(server, name, error)) {
    case schema::TServerDatabase::Absent:
    case schema::TServerDatabase::Empty: return NewDatabaseName::Free;
    case schema::TServerDatabase::Unknown: return NewDatabaseName::Unknown;
    case schema::TServerDatabase::Holding: break;
  }
  std::string comment;
  {
    auto c = OpenOnServer(server, "postgres");
    // Database comments live in a catalog shared by the whole server, so the postgres database can
    // read them without connecting to the one in question. No row leaves the comment empty, which
    // counts as Taken below.
    const auto r = c->isOpen() ? c->query("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE "
                                          "datname = ?",
                                          {name})
                               : db::QueryResult{};
    if (!r.ok) {
      error = c->isOpen() ? r.error : c->lastError();
      return NewDatabaseName::Unknown;
    }
    if (!r.rows.empty()) comment = r.scalar().AsString();
    c->close();
  }
  if (comment != kBeingMovedInto) return NewDatabaseName::Taken;
  // Marked. A database that could be worked in is never taken for a left-over, whatever
  // its comment says.
  auto c = OpenOnServer(server, name);
  if (!c->isOpen()) {
    error = c->lastError();
    return NewDatabaseName::Unknown;
  }
  const bool workable = schema::ValidateApplicationDatabase(*c);
  // Closed before answering, because PostgreSQL refuses to drop a database that still has sessions
  // and DropUnfinishedMove may drop this one next.
  c->close();
  return workable ? NewDatabaseName::Taken : NewDatabaseName::UnfinishedMove;
}

schema::Outcome DropUnfinishedMove(const schema::TMMConnectionSettings& server, const std::string& name,
                                   const LogFn& log) {
  std::string error;
  if (StateOfNewDatabaseName(server, name, error) != NewDatabaseName::UnfinishedMove) return schema::Outcome::Success();
  if (log) log("Dropping the database " + name + " that a move cut off before it finished left");
  return DropSQLDB(server, name, log);
}

schema::Outcome ClearMoveMark(db::Connection& target) {
  if (target.kind() != db::Kind::Postgres) return schema::Outcome::Success();
  const auto name = target.query("SELECT current_database()");
  db::ExecResult cleared;
  // Carried over first so that a failed name query is the reason reported when the COMMENT
  // statement is not run.
  cleared.error = name.error;
  if (name.ok) {
    std::string quoted = "\"";
    // COMMENT ON DATABASE takes no bound values, so the name is written as a quoted identifier
    // with inner quotes doubled: a"b becomes "a""b".
    for (char c : name.scalar().AsString()) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    cleared = target.exec("COMMENT ON DATABASE " + quoted + "\" IS NULL");
  }
  if (cleared.ok) return schema::Outcome::Success();
  return schema::Outcome::Failure("تعذر تعليم قاعدة البيانات الجديدة بأن النقل إليها اكتمل.",
                                  "The new database cannot be marked as moved into whole.")
      .Append(cleared.error);
}

}  // namespace migration
