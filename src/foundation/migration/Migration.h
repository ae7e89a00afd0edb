#pragma once
// Carrying an existing Kestrum database into a new one, and the server-side operations
// around it. The source is an SQLite file (a Kestrum database, possibly of an older
// version, possibly with the old users table sec_Users); the target is a new PostgreSQL
// database or a new SQLite file, made by the usual creation and filled in one unit of
// work that is committed only when everything is copied. Any failure rolls the unit back
// and removes the new database, so a failed migration leaves nothing behind. Every step
// and every skipped value or row goes to the operation log through `log`, the copy's
// progress to `progress`. A big pharmacy's tables take minutes to copy: the whole move runs
// under the long answer limit, whatever limit its caller is under.
#include <string>

#include "foundation/migration/MigratedUsers.h"
#include "foundation/migration/TableCopy.h"
#include "foundation/schema/ConnectionSettings.h"
#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace migration {

// Shown when a migration has completed.
inline constexpr const char* kMigrationDoneAr = "تمت عملية نقل البيانات  بنجاح ";
inline constexpr const char* kMigrationDoneEn = "Migration process completed";

struct MigrationResult {
  schema::Outcome outcome;
  CopyStats stats;
  explicit operator bool() const { return outcome.ok; }
};

// The SQLite file Filename into the new PostgreSQL database vConnSet.DatabaseName on
// vConnSet's server. On failure the new database is dropped again; one that a move cut off
// (a kill, the server stopped) left under the name is dropped first (MoveMark.h). Each move
// reads a private copy of the file, removed when it ends; the copies of moves cut off are
// removed when the next move begins, and at the server's start (SourceSnapshot.h).
MigrationResult MigrateAccessToSQL(const std::string& Filename, schema::TMMConnectionSettings& vConnSet,
                                   const LogFn& log, const ProgressFn& progress = {});
// The SQLite file MigrateFilename into the new SQLite file vConnSet.DatabaseFile(), which
// appears only once whole. On failure the new file is deleted.
MigrationResult MigrateAccessToNewAccess(const std::string& MigrateFilename, schema::TMMConnectionSettings& vConnSet,
                                         const LogFn& log, const ProgressFn& progress = {});

// The same from a database already open (either engine) into a new database.
MigrationResult MigrateIntoNewPostgres(db::Connection& source, schema::TMMConnectionSettings& vConnSet,
                                       const LogFn& log, const ProgressFn& progress = {});
MigrationResult MigrateIntoNewSqlite(db::Connection& source, schema::TMMConnectionSettings& vConnSet,
                                     const LogFn& log, const ProgressFn& progress = {});

// The copy itself on two open connections: triggers of the target held back, tables
// copied, users rebuilt, the version stamp of the new schema kept, identity columns
// moved on. Committed on success, rolled back on failure.
MigrationResult MigrateDatabase(db::Connection& source, db::Connection& target, const FirstUsers& first,
                                const LogFn& log, const ProgressFn& progress = {});

// Drops a PostgreSQL database of vConnSet's server; a failure is logged and answered.
schema::Outcome DropSQLDB(const schema::TMMConnectionSettings& server, const std::string& DatabaseName,
                          const LogFn& log);

// Attaching database files to a running server has no PostgreSQL counterpart: always
// refused, with the reason.
schema::Outcome AttachSQLServerDatabase(const schema::TMMConnectionSettings& vConnSet);

// The administrator of a source file, to confirm that the person migrating it may. The
// old users table keeps the administrator's password in plain text (row User_id -1);
// otherwise the row of the user AdminUserName in secUsers answers its stored form (a hash
// or the old letter code) for the caller to check the typed password against, and whether
// that user administers: belongs to a group, holds "Edit permissions" and has not expired
// by Today (yyyymmdd). A source without either table, or without that user, answers
// nothing found: nobody is confirmed.
struct SourceAdminPassword {
  bool readable = false;       // the file opened as an SQLite database
  bool found = false;          // the administrator's row was read
  bool stored = false;         // value is the stored form of secUsers, not plain text
  bool administrator = false;  // that row may administer the database
  std::string value;
};
SourceAdminPassword GetAppAdminPasswordForAccessDB(const std::string& DBFile, const std::string& AdminUserName,
                                                   int Today);

}  // namespace migration
