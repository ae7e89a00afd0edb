#pragma once
// The connection the data shortcuts use by default: Conn of the current session's module.
class Tx11AdoConnection;

// Null when no session is current or it has no connection yet.
Tx11AdoConnection* SessionConn();
// True when the current session's connection is open.
bool SessionConnected();
