#pragma once
// One writing statement that belongs to a unit of work: inside an event it joins the
// event's unit; called outside any (a remote call, a tool) it commits at once, so no
// write is left pending on the connection.
#include <string>

#include "platform/db/Value.h"

class Tx11AdoConnection;

// False with the database's text in error (and in the connection's ErrorMessage).
bool ExecInUnit(Tx11AdoConnection& Conn, const std::string& SQL, const db::Params& params, std::string& error);
bool ExecInUnit(Tx11AdoConnection& Conn, const std::string& SQL, const db::Params& params);
