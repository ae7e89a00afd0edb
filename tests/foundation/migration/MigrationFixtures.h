#pragma once
// Source databases for the migration tests: a Kestrum SQLite file whose every table holds
// rows, the rows of a database as comparable texts, and a file with one unreadable table.
#include <map>
#include <string>
#include <vector>

#include "foundation/schema/ConnectionSettings.h"
#include "platform/db/Connection.h"

namespace migrationtest {

// A new Kestrum SQLite database dir + name + ".db" (first users and settings included).
std::string NewKestrumFile(const std::string& dir, const std::string& name);

// Three rows in every table of the database (values made from the row, the column and the
// column's type; unique per row so keys and unique indexes hold), committed.
void FillEveryTable(db::Connection& c);

// `count` items more in the file ("M1", "M2" ..., in unit 1, made when missing), a pharmacy's worth.
void AddItems(const std::string& file, int count);

// Every row of a table as one text per row, sorted; values written by the type family
// of `familyOf`'s column of the same name (numbers of money columns with four decimals),
// so the same data reads the same on both engines. Only the columns both have count.
std::vector<std::string> RowsOf(db::Connection& c, const std::string& table, db::Connection& familyOf,
                                const std::vector<std::string>& columns);
// The columns two databases share for a table (lower case).
std::vector<std::string> SharedColumns(db::Connection& a, db::Connection& b, const std::string& table);

// Makes the table's first page unreadable (the file must not be open anywhere).
void CorruptTable(const std::string& file, const std::string& table);

// Runs one statement through the SQLite library directly, outside the program's
// connection (old tables of an earlier version). Throws on failure.
void SqliteExec(const std::string& file, const std::string& sql);

}  // namespace migrationtest
