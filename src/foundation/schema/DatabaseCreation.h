#pragma once
// Making a new Kestrum database: an SQLite file or a PostgreSQL database on a server,
// filled by the built-in schema script, then given its first group, user and settings.
// The script runs statement by statement in one unit of work and every result is
// checked: on any failure nothing is left behind (the new file is deleted, the new
// server database dropped) and the reason is answered.
#include <string>
#include <string_view>

#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace schema {

// The names a new database gets for its first group and user when none are given.
inline constexpr const char* kDefaultAdminGroup = "Administrators المديرين";
inline constexpr const char* kDefaultAdminUser = "Admin";

// A database or file name the server accepts: 1 to 63 letters, digits, "_" and "-".
bool IsValidDatabaseName(std::string_view name);

// The form in which a user's password is kept in secUsers.User_pass ("" stays "": the
// user sets a password at the first login).
std::string StoredUserPassword(const std::string& plain);

// Runs every statement of the schema script for the connection's engine in one unit of
// work; the first failure rolls everything back and is answered with the statement.
Outcome RunSchemaScript(db::Connection& conn);

// First group (User_id 1), first user (User_id 2, in that group), both with every
// right, and the first settings rows (version, backup settings under appPath).
Outcome InitUserData(db::Connection& conn, const std::string& GroupName, const std::string& Password,
                     const std::string& UserName, const std::string& appPath);

// A new SQLite database: the file vConnSet.DatabaseFile(), which must not exist yet.
// Group and user come from AdminGroupName / AdminUserName / AdminUserPass (defaults
// above when empty). On success vConnSet.ConnectionString holds the file.
Outcome CreateNewSqliteDatabase(TMMConnectionSettings& vConnSet);

// A new PostgreSQL database named vConnSet.DatabaseName on vConnSet's server (ServerName,
// SQLUsr, SQlpasswrd, Persist_Security_Info). The first users and settings are written
// when WithInitData is set. It is built under a working name and renamed once whole, so a
// creation cut off at any point (a kill included) leaves nothing under the name. An existing
// database of that name that holds data is refused, never touched; an empty one (left by a
// creation from before that was cut off) is replaced. A `mark`, when given, is the new
// database's comment on the server from the moment it bears its name (a move into it says
// so until its copy is committed).
Outcome CreateNewPostgresDatabase(TMMConnectionSettings& vConnSet, bool WithInitData, const std::string& mark = {});

// A database of a name on a PostgreSQL server: none, one without a single table (an
// unfinished creation's), one that holds data, or unknown (the server did not answer; the
// reason in error).
enum class TServerDatabase { Absent, Empty, Holding, Unknown };
TServerDatabase PostgresDatabaseState(const TMMConnectionSettings& server, const std::string& name,
                                      std::string& error);

// Drops a PostgreSQL database (used when a creation fails, and by tests).
Outcome DropPostgresDatabase(const TMMConnectionSettings& server, const std::string& databaseName);

// libpq connection text for a server and database: ServerName "host" or "host:port";
// no password is sent when Persist_Security_Info is set.
std::string GetSQLConnectionStr(const std::string& ServerName, const std::string& SQLUsr,
                                const std::string& SQlpasswrd, const std::string& DBName,
                                bool Persist_Security_Info);

}  // namespace schema
