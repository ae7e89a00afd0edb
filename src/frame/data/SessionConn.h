#pragma once
// The connection the data shortcuts use by default: Conn of the current session's module.
#include <string_view>

#include "platform/db/Connection.h"

class Tx11AdoConnection;

// Null when no session is current or it has no connection yet.
Tx11AdoConnection* SessionConn();
// True when the current session's connection is open.
bool SessionConnected();
// A read on the session's connection whose failure ends the event, said in the session's
// language (ReadOrFail); a session without a connection is refused the same way. The
// answer is always a read that worked: no row means there is none.
db::QueryResult SessionRead(std::string_view sql, const db::Params& params = {});
