#include "foundation/migration/Migration.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/migration/MoveMark.h"
#include "foundation/migration/SourceSnapshot.h"
#include "foundation/migration/StepFailure.h"
#include "foundation/schema/ChangeLogTriggers.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/LineVersions.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"

namespace migration {
namespace {

namespace fs = std::filesystem;

schema::Outcome ConvertFailed(const schema::Outcome& why) {
  schema::Outcome o = schema::Outcome::Failure("خطأ عند تحويل قاعدة البيانات، سيتم حذف البيانات المرحلة.",
                                               "Error While Converting Database, Migrated Data will be deleted.");
  if (!why.ok) {
    o.arabic += "\n" + why.arabic;
    o.english += "\n" + why.english;
  }
  return o;
}

void Say(const LogFn& log, const std::string& line) {
  if (log) log(line);
}

// Runs statements in the target's unit; the first failure is answered (the statement and
// the database's words logged).
schema::Outcome RunAll(db::Connection& target, const std::vector<std::string>& statements, const LogFn& log) {
  for (const auto& s : statements) {
    const auto r = target.exec(s);
    if (!r.ok) {
      Say(log, "Statement failed: " + s.substr(0, 200));
      return StepFailed("تعذر تنفيذ أمر على قاعدة البيانات الجديدة.", "A statement failed on the new database.",
                        r.error, log);
    }
  }
  return schema::Outcome::Success();
}

void RemoveSqliteFiles(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
}

FirstUsers FirstUsersOf(const schema::TMMConnectionSettings& s) { return {s.AdminGroupName, s.AdminUserName}; }

}  // namespace

MigrationResult MigrateDatabase(db::Connection& source, db::Connection& target, const FirstUsers& first,
                                const LogFn& log, const ProgressFn& progress) {
  MigrationResult result;
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  Say(log, "Migration process started");
  if (!target.beginUnit()) {
    result.outcome = ConvertFailed(StepFailed("تعذر بدء النقل في قاعدة البيانات الجديدة.",
                                              "The move into the new database cannot begin.", target.lastError(), log));
    return result;
  }
  // The change-log triggers would log every copied row as a new change, and the line
  // versions' would note every copied document; the named-record checks would refuse an old
  // row that names a record deleted long ago (or a row copied before its master): they are
  // dropped for the copy and made again before the commit.
  std::vector<std::string> drops, triggers = schema::ChangeLogTriggerStatements(target.kind());
  for (auto& s : schema::LineVersionTriggerStatements(target.kind())) triggers.push_back(std::move(s));
  for (auto& s : schema::NamedRecordCheckStatements(target.kind())) triggers.push_back(std::move(s));
  for (const auto& s : triggers)
    if (s.rfind("DROP", 0) == 0) drops.push_back(s);

  schema::Outcome step = RunAll(target, drops, log);
  if (step) step = CopyTables(source, target, log, result.stats, progress);
  if (step) step = FixMigratedDB(source, target, first, log);
  // The tables are those of this program's schema, whatever version the source was.
  if (step && !schema::SaveSettingText(target, schema::kVersionSettingId, "Version", schema::kSchemaVersion))
    step = StepFailed("تعذر حفظ إصدار قاعدة البيانات الجديدة.", "The version of the new database cannot be saved.",
                      target.lastError(), log);
  if (step) step = RunAll(target, triggers, log);
  if (step) step = ResetIdentityColumns(target, log);
  if (step) step = ClearMoveMark(target);
  if (step) {
    Say(log, "start Commiting");
    if (!target.commit())
      step = StepFailed("تعذر حفظ البيانات المنقولة في قاعدة البيانات الجديدة.",
                        "The moved data cannot be saved in the new database.", target.lastError(), log);
  }
  if (step) {
    Say(log, "Commiting completed");
    return result;
  }
  Say(log, "Process of migration failed");
  Say(log, "start Rollingback");
  target.rollback();
  Say(log, "Rollingback completed");
  result.outcome = ConvertFailed(step);
  return result;
}

MigrationResult MigrateIntoNewPostgres(db::Connection& source, schema::TMMConnectionSettings& vConnSet,
                                       const LogFn& log, const ProgressFn& progress) {
  MigrationResult result;
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  vConnSet.InitUSerData = false;
  // What an earlier move under the name left when it was cut off goes first; the new
  // database bears the mark until its copy is committed.
  result.outcome = DropUnfinishedMove(vConnSet, vConnSet.DatabaseName, log);
  if (result.outcome) result.outcome = schema::CreateNewPostgresDatabase(vConnSet, false, kBeingMovedInto);
  if (!result.outcome) return result;
  {
    auto target = db::OpenPostgres(vConnSet.ConnectionString);
    if (!target->isOpen()) {
      result.outcome = ConvertFailed(StepFailed("تعذر فتح قاعدة البيانات الجديدة.", "The new database cannot be opened.",
                                                target->lastError(), log));
    } else {
      result = MigrateDatabase(source, *target, FirstUsersOf(vConnSet), log, progress);
    }
    target->close();
  }
  if (!result.outcome) {
    Say(log, "Droping SQL Database started");
    DropSQLDB(vConnSet, vConnSet.DatabaseName, log);
  }
  return result;
}

MigrationResult MigrateIntoNewSqlite(db::Connection& source, schema::TMMConnectionSettings& vConnSet,
                                     const LogFn& log, const ProgressFn& progress) {
  MigrationResult result;
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  vConnSet.InitUSerData = false;
  const std::string file = vConnSet.DatabaseFile();
  std::error_code ec;
  if (fs::exists(file, ec)) {
    result.outcome =
        schema::Outcome::Failure("يوجد ملف قاعدة بيانات بهذا الاسم.", "A database file of this name already exists.")
            .Append(file);
    return result;
  }
  // Made and filled in the "Temp" folder beside it, which the server empties at its start,
  // and moved into place once committed: a move cut off leaves no file of the name. What an
  // earlier move under the name left there goes first.
  schema::TMMConnectionSettings working = vConnSet;
  working.DataPath = fs::path(file).parent_path().string() + "/Temp/moving/";
  const std::string filling = working.DatabaseFile();
  RemoveSqliteFiles(filling);
  result.outcome = schema::CreateNewSqliteDatabase(working);
  if (!result.outcome) return result;
  {
    auto target = db::OpenSqlite(filling);
    if (!target->isOpen()) {
      result.outcome = ConvertFailed(StepFailed("تعذر فتح قاعدة البيانات الجديدة.", "The new database cannot be opened.",
                                                target->lastError(), log));
    } else {
      result = MigrateDatabase(source, *target, FirstUsersOf(vConnSet), log, progress);
    }
    target->close();
  }
  // Closing moved everything out of the write-ahead log; a log still there holds part of
  // the database, which the file alone would lack.
  if (result.outcome && fs::file_size(filling + "-wal", ec) > 0 && !ec)
    result.outcome = ConvertFailed(schema::Outcome::Failure("تعذر إغلاق قاعدة البيانات الجديدة.",
                                                            "The new database cannot be closed.")
                                       .Append(filling + "-wal"));
  // Never over a file that appeared under the name meanwhile.
  if (result.outcome && ::link(filling.c_str(), file.c_str()) != 0)
    result.outcome = ConvertFailed(schema::Outcome::Failure("تعذر وضع قاعدة البيانات الجديدة في مكانها.",
                                                            "The new database cannot be put in its place.")
                                       .Append(std::string(std::strerror(errno)) + ": " + file));
  if (!result.outcome) Say(log, "Deleting the new database file " + filling);
  RemoveSqliteFiles(filling);
  if (result.outcome) {
    vConnSet.EngineType = working.EngineType;
    vConnSet.ConnectionString = file;
  }
  return result;
}

namespace {

// Takes the private copy of a source file and opens it; on success `open` holds it.
schema::Outcome OpenSourceCopy(const std::string& file, SourceSnapshot& copy, std::unique_ptr<db::Connection>& open) {
  schema::Outcome taken = copy.Take(file);
  if (!taken) return taken;
  open = db::OpenSqlite(copy.file());
  if (!open->isOpen())
    return schema::Outcome::Failure("تعذرت قراءة قاعدة البيانات المصدر.", "The source database cannot be read.")
        .Append(open->lastError());
  return schema::Outcome::Success();
}

template <class Into>
MigrationResult FromFile(const std::string& file, schema::TMMConnectionSettings& vConnSet, const LogFn& log,
                         const ProgressFn& progress, Into into) {
  MigrationResult result;
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  // The copies moves cut off before they ended took with them (a kill leaves its copy).
  SourceSnapshot::RemoveLeftovers(vConnSet.AppPath(), log);
  SourceSnapshot copy(vConnSet.AppPath());
  std::unique_ptr<db::Connection> source;
  result.outcome = OpenSourceCopy(file, copy, source);
  if (result.outcome) {
    result = into(*source, vConnSet, log, progress);
    source->close();
  }
  Say(log, "Deleting Temp SQLite file started");
  copy.Remove();
  Say(log, "Deleting Temp SQLite file Completed");
  if (result.outcome) Say(log, kMigrationDoneEn);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

MigrationResult MigrateAccessToSQL(const std::string& Filename, schema::TMMConnectionSettings& vConnSet,
                                   const LogFn& log, const ProgressFn& progress) {
  return FromFile(Filename, vConnSet, log, progress, MigrateIntoNewPostgres);
}

MigrationResult MigrateAccessToNewAccess(const std::string& MigrateFilename, schema::TMMConnectionSettings& vConnSet,
                                         const LogFn& log, const ProgressFn& progress) {
  if (SameFile(MigrateFilename, vConnSet.DatabaseFile())) {
    MigrationResult r;
    r.outcome = schema::Outcome::Failure("الملف موجود.", "File Already Exists.").Append(vConnSet.DatabaseFile());
    return r;
  }
  return FromFile(MigrateFilename, vConnSet, log, progress, MigrateIntoNewSqlite);
}

schema::Outcome DropSQLDB(const schema::TMMConnectionSettings& server, const std::string& DatabaseName,
                          const LogFn& log) {
  schema::Outcome r = schema::DropPostgresDatabase(server, DatabaseName);
  if (r) return r;
  Say(log, "No Authority to Delete the PostgreSQL Database,Please tell Administrator to delete it Manualy.");
  Say(log, r.english);
  return schema::Outcome::Failure("لا توجد صلاحية لحذف قاعدة بيانات الإس كيو إل.برجاء إخبار مدير النظام لحذفها.",
                                  "No Authority to Delete the PostgreSQL Database,Please tell Administrator to delete "
                                  "it Manualy.")
      .Append(DatabaseName);
}

schema::Outcome AttachSQLServerDatabase(const schema::TMMConnectionSettings& vConnSet) {
  schema::Outcome o = schema::Outcome::Failure("خطأ عند ربط قاعدة البيانات.", "Error While Attaching Database.");
  o.arabic += "\nلا يمكن ربط ملفات قاعدة بيانات بخادم PostgreSQL.";
  o.english += "\nA PostgreSQL server cannot attach database files.";
  return o.Append(vConnSet.DatabaseName);
}

namespace {

// "Edit permissions" among the administration rights of secUsers.Features.
constexpr long long kEditPermissions = 16;

// Reads a source file without the program's layers: read-only, nothing written, not even
// the re-stored hash a login would write.
class ReadOnlySource {
 public:
  explicit ReadOnlySource(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
    readable_ = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ReadOnlySource() { sqlite3_close(db_); }
  ReadOnlySource(const ReadOnlySource&) = delete;
  ReadOnlySource& operator=(const ReadOnlySource&) = delete;

  bool readable() const { return readable_; }

  // The first row of sql (each "?" bound to one text) as texts; false when there is none
  // or the statement fails (a missing table).
  bool firstRow(const char* sql, const std::vector<std::string>& binds, std::vector<std::string>& row) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK) {
      for (size_t i = 0; i < binds.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), binds[i].c_str(), static_cast<int>(binds[i].size()),
                          SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        found = true;
        row.clear();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
          const unsigned char* t = sqlite3_column_text(st, c);
          row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
      }
    }
    sqlite3_finalize(st);
    return found;
  }

 private:
  sqlite3* db_ = nullptr;
  bool readable_ = false;
};

long long AsNumber(const std::string& text) {
  try {
    return text.empty() ? 0 : std::stoll(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

SourceAdminPassword GetAppAdminPasswordForAccessDB(const std::string& DBFile, const std::string& AdminUserName,
                                                   int Today) {
  SourceAdminPassword out;
  std::error_code ec;
  if (!fs::is_regular_file(DBFile, ec)) return out;
  ReadOnlySource source(DBFile);
  out.readable = source.readable();
  if (!out.readable) return out;
  std::vector<std::string> row;
  // The old users table: its administrator row, whose password is plain text.
  if (source.firstRow("SELECT User_pass FROM sec_Users WHERE User_id = -1", {}, row)) {
    out.found = true;
    out.administrator = true;
    out.value = row[0];
    return out;
  }
  if (AdminUserName.empty()) return out;
  // The users table of this program's schema; the name matches exactly, as at the login.
  // Databases of older versions may lack the expiry columns: such a user never expires.
  const bool withExpiry = source.firstRow(
      "SELECT User_pass, Parent_id, Features, Expires, Expire_date FROM secUsers "
      "WHERE User_name = ?",
      {AdminUserName}, row);
  if (!withExpiry &&
      !source.firstRow("SELECT User_pass, Parent_id, Features FROM secUsers WHERE User_name = ?",
                       {AdminUserName}, row))
    return out;
  out.found = true;
  out.stored = true;
  out.value = row[0];
  const bool expired = withExpiry && AsNumber(row[3]) != 0 && AsNumber(row[4]) > 0 && Today > AsNumber(row[4]);
  out.administrator = AsNumber(row[1]) > 0 && (AsNumber(row[2]) & kEditPermissions) != 0 && !expired;
  return out;
}

}  // namespace migration
