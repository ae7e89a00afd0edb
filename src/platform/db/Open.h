#pragma once
// Making connections. Each answers a connection object even when opening failed: check
// isOpen() and lastError(); open() may be tried again later.
#include <memory>
#include <string>

#include "platform/db/Connection.h"

namespace db {

// SQLite database file (created when missing); WAL journal, 5 s busy timeout,
// foreign keys enforced.
std::unique_ptr<Connection> OpenSqlite(const std::string& path);
// Whether SQLite keeps a statement's undo copy in memory (set at load; false when SQLite was
// started before), which spares bulk writes to tables with triggers a temporary file.
bool SqliteStatementUndoInMemory();
// PostgreSQL by libpq conninfo ("host=... port=... dbname=... user=...").
std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo);

}  // namespace db
