#pragma once
// The built-in schema script: every table, key, index and code-list row of a Kestrum
// database, with the change logs and display routines of each engine.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Dialect.h"

namespace schema {

// Removes "/* ... */" blocks and "--" and "//" line comments (the line break stays).
// Text between single quotes, double quotes or PostgreSQL dollar quotes is left alone.
std::string StripSqlComments(std::string_view script);

// The statements of a script, split at ";" outside quotes, dollar quotes and comments,
// trimmed, empty ones dropped.
std::vector<std::string> SplitSqlStatements(std::string_view script);

// The script text for one engine: tables and indexes, code lists, then the engine's own
// part (change-log tables; on PostgreSQL also its routines). Types are those of the
// engine (money REAL on SQLite, NUMERIC(19,4) on PostgreSQL).
std::string ReadSQL(db::Kind kind);

// Every statement that makes a new database, in order: ReadSQL split into statements,
// followed by the change-log triggers.
std::vector<std::string> SchemaStatements(db::Kind kind);

// The CREATE TABLE statement of one table of the script (name matched
// case-insensitively), "" when the script has no such table.
std::string CreateTableStatement(db::Kind kind, std::string_view table);
// The names of every table the script creates, in script order.
std::vector<std::string> ScriptTables(db::Kind kind);

// One column as a CREATE TABLE statement declares it.
struct ScriptColumn {
  std::string name;
  std::string definition;  // type, NOT NULL and DEFAULT, as written ("INTEGER NOT NULL DEFAULT 0")
};
// The columns of a CREATE TABLE statement, in order (constraints left out).
std::vector<ScriptColumn> ParseCreateTableColumns(std::string_view createTable);

// The CREATE INDEX statements and code-list INSERTs of one table, in script order.
std::vector<std::string> IndexStatements(db::Kind kind, std::string_view table);
std::vector<std::string> SeedStatements(db::Kind kind, std::string_view table);

}  // namespace schema
