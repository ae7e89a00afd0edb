#pragma once
// The connection the data shortcuts use by default: Conn of the current session's module.
#include <string>

#include "platform/db/Value.h"

class Tx11AdoConnection;
namespace db {
class Connection;
struct QueryResult;
}  // namespace db

// Null when no session is current or it has no connection yet.
Tx11AdoConnection* SessionConn();
// True when the current session's connection is open.
bool SessionConnected();

// The current session's database; without one the event ends with the bilingual "There is
// no database connection.".
db::Connection& SessionDatabase();
// A statement that must run on it: a refusal ends the event with the bilingual "could not
// be saved" (the database's text and the statement go to the log). ExecOrRaise answers the
// rows changed.
db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p);
long long ExecOrRaise(const std::string& sql, const db::Params& p);
