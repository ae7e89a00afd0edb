#pragma once
// Opens the current session's database the first time a screen needs it: connects the
// configured data source (a fresh installation gets its default database), makes the
// session's ledger and stock engines on it, brings the schema up to date and loads the
// settings record with user 0. Later calls in the same session do nothing.
#include "foundation/schema/Outcome.h"
#include "foundation/schema/SchemaUpgrade.h"

namespace db {
class Connection;
}

// Success when the session is connected afterwards; otherwise the reason in both
// languages, for the caller to show. Nothing is made on a connection that did not open.
schema::Outcome OpenSessionDatabase();

// Makes the session's engines on its open connection (replacing earlier ones).
void CreateSessionEngines();

// Lets the session's connection and engines go (the settings record stays): a session
// nobody has logged in to holds no database handles and little memory; the login opens
// the connection again when it needs it.
void ReleaseSessionDatabase();

// Brings the session's database up to this version of the program, with the upgrade's
// progress in the browser and, while another session is upgrading, a word that this one
// waits for it.
schema::UpgradeResult UpgradeSessionDatabase(db::Connection& conn);
