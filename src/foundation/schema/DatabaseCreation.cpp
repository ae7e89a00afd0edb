#include "foundation/schema/DatabaseCreation.h"

#include <libpq-fe.h>
#include <sodium.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>
#include <system_error>

#include "foundation/library/LetterCode.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/schema/SchemaScript.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Conninfo.h"
#include "platform/db/Open.h"

namespace schema {
namespace {

namespace fs = std::filesystem;

Outcome CreationFailed(const std::string& detail) {
  return Outcome::Failure("خطأ عند إنشاء قاعدة البيانات.", "Error While Creating Database.").Append(detail);
}

void RemoveSqliteFiles(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file + suffix, ec);
}

// Renames a finished database file to its name, never over a file that appeared there
// meanwhile, and makes the rename itself durable (the folder is synced).
Outcome MoveIntoPlace(const std::string& from, const std::string& to) {
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EINVAL) {  // a file system without RENAME_NOREPLACE
    std::error_code ec;
    rc = fs::exists(to, ec) ? (errno = EEXIST, -1) : ::rename(from.c_str(), to.c_str());
  }
  if (rc != 0) return CreationFailed(std::string(std::strerror(errno)) + ": " + to);
  const std::string folder = fs::path(to).parent_path().string();
  if (int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return Outcome::Success();
}

// One statement on the server's maintenance database, outside any transaction (CREATE
// and DROP DATABASE refuse to run inside one). "" on success, else the server's text.
std::string ServerCommand(const TMMConnectionSettings& s, const std::string& sql) {
  const std::string info =
      GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, "postgres", s.Persist_Security_Info);
  PGconn* pg = PQconnectdb(info.c_str());
  std::string error;
  if (PQstatus(pg) != CONNECTION_OK) {
    error = PQerrorMessage(pg);
  } else {
    PGresult* res = PQexec(pg, sql.c_str());
    if (PQresultStatus(res) != PGRES_COMMAND_OK) error = PQresultErrorMessage(res);
    PQclear(res);
  }
  PQfinish(pg);
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  return error;
}

std::string AdminOr(const std::string& v, const char* fallback) { return v.empty() ? fallback : v; }

}  // namespace

bool IsValidDatabaseName(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

std::string StoredUserPassword(const std::string& plain) {
  if (plain.empty()) return {};
  // A salted slow hash (argon2id), the same form the login verifies and stores.
  if (sodium_init() < 0) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return out;
}

std::string GetSQLConnectionStr(const std::string& ServerName, const std::string& SQLUsr,
                                const std::string& SQlpasswrd, const std::string& DBName,
                                bool Persist_Security_Info) {
  std::string host = ServerName, port;
  const size_t colon = ServerName.rfind(':');
  if (colon != std::string::npos && ServerName.find(':') == colon) {
    host = ServerName.substr(0, colon);
    port = ServerName.substr(colon + 1);
  }
  std::string info = "host=" + db::conninfoValue(host.empty() ? "localhost" : host);
  if (!port.empty()) info += " port=" + db::conninfoValue(port);
  info += " dbname=" + db::conninfoValue(DBName);
  if (!SQLUsr.empty()) info += " user=" + db::conninfoValue(SQLUsr);
  if (!Persist_Security_Info && !SQlpasswrd.empty()) info += " password=" + db::conninfoValue(SQlpasswrd);
  info += " connect_timeout=10";
  return info;
}

Outcome RunSchemaScript(db::Connection& conn) {
  if (!conn.beginUnit()) return CreationFailed(conn.lastError());
  for (const auto& stmt : SchemaStatements(conn.kind())) {
    const auto r = conn.exec(stmt);
    if (!r.ok) {
      const std::string error = r.error.empty() ? conn.lastError() : r.error;
      conn.rollback();
      return CreationFailed(error + "\n" + stmt.substr(0, 200));
    }
  }
  return Outcome::Success();
}

Outcome InitUserData(db::Connection& conn, const std::string& GroupName, const std::string& Password,
                     const std::string& UserName, const std::string& appPath) {
  auto fail = [&](const std::string& e) {
    return Outcome::Failure("تعذر إنشاء المستخدم الأول.", "The first user could not be created.").Append(e);
  };
  auto r = conn.exec("INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (1, 0, ?, 4095)",
                     {GroupName});
  if (!r.ok) return fail(r.error);
  const std::string stored = StoredUserPassword(Password);
  r = conn.exec("INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (2, 1, ?, ?, 4095)",
                {UserName, stored.empty() ? db::Value() : db::Value(stored)});
  if (!r.ok) return fail(r.error);
  std::string dir = appPath;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const struct {
    int id;
    const char* name;
    std::string value;
  } rows[] = {{kVersionSettingId, "Version", kSchemaVersion},
              {3, "DoBackup", "False"},
              {4, "BackupPath", dir + "BackUp/"},
              {6, "BackupCount", "1"},
              {5, "BackupLastDate", "0"},
              // A new database holds no rows of an older version to move.
              {kDataVersionSettingId, kDataVersionSettingName, std::to_string(kDataVersion)}};
  for (const auto& row : rows)
    if (!SaveSettingText(conn, row.id, row.name, row.value)) return fail(conn.lastError());
  return Outcome::Success();
}

Outcome CreateNewSqliteDatabase(TMMConnectionSettings& vConnSet) {
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  if (!IsValidDatabaseName(vConnSet.DatabaseName))
    return Outcome::Failure("اسم قاعدة البيانات غير صالح: حروف وأرقام و _ و - فقط.",
                            "Invalid database name: letters, digits, \"_\" and \"-\" only.")
        .Append(vConnSet.DatabaseName);
  const std::string file = vConnSet.DatabaseFile();
  std::error_code ec;
  if (fs::exists(file, ec))
    return Outcome::Failure("يوجد ملف قاعدة بيانات بهذا الاسم.", "A database file of this name already exists.")
        .Append(file);
  fs::create_directories(fs::path(file).parent_path(), ec);

  // Made under a name of its own and moved into place whole, once its schema is committed
  // and the file closed: a start killed half-way leaves no file of the database's name
  // (the next start makes it again), never one without tables that looks made.
  const std::string building = file + ".creating";
  RemoveSqliteFiles(building);  // what a killed attempt left
  RegisterSqliteFormatFunctions();
  Outcome result;
  {
    auto conn = db::OpenSqlite(building);
    if (!conn->isOpen()) {
      result = CreationFailed(conn->lastError());
    } else {
      result = RunSchemaScript(*conn);
      if (result)
        result = InitUserData(*conn, AdminOr(vConnSet.AdminGroupName, kDefaultAdminGroup), vConnSet.AdminUserPass,
                              AdminOr(vConnSet.AdminUserName, kDefaultAdminUser), vConnSet.AppPath());
      if (result && !conn->commit()) result = CreationFailed(conn->lastError());
      if (!result) conn->rollback();
      conn->close();
    }
  }
  // Closing moved everything from the write-ahead log into the file; a log still there
  // holds part of the database, which the file alone would lack.
  if (result && fs::file_size(building + "-wal", ec) > 0 && !ec)
    result = CreationFailed("the write-ahead log was not emptied");
  if (result) result = MoveIntoPlace(building, file);
  if (!result) {
    RemoveSqliteFiles(building);
    return result;
  }
  vConnSet.EngineType = etSQLite;
  vConnSet.ConnectionString = file;
  return result;
}

namespace {

// The rows of a query on the server's maintenance database, as texts; nullopt with the
// server's reason when it could not answer.
std::optional<std::vector<std::string>> ServerColumn(const TMMConnectionSettings& s, const std::string& database,
                                                     const char* sql, const std::string& param, std::string& error) {
  const std::string info = GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, database, s.Persist_Security_Info);
  PGconn* pg = PQconnectdb(info.c_str());
  std::optional<std::vector<std::string>> rows;
  if (PQstatus(pg) != CONNECTION_OK) {
    error = PQerrorMessage(pg);
  } else {
    const char* values[] = {param.c_str()};
    PGresult* res = PQexecParams(pg, sql, param.empty() ? 0 : 1, nullptr, param.empty() ? nullptr : values, nullptr,
                                 nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
      error = PQresultErrorMessage(res);
    } else {
      rows.emplace();
      for (int i = 0; i < PQntuples(res); ++i) rows->push_back(PQgetvalue(res, i, 0));
    }
    PQclear(res);
  }
  PQfinish(pg);
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  return rows;
}

// The name a database is built under until it is whole: the database's own name stays free
// until then, so a start killed half-way never leaves an empty database under it.
std::string WorkingName(const std::string& name) {
  constexpr const char* kSuffix = "__creating";
  if (name.size() + std::strlen(kSuffix) <= 63) return name + kSuffix;
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a: a long name's short, stable stand-in
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return name.substr(0, 63 - 16 - std::strlen(kSuffix)) + hex + kSuffix;
}

Outcome DatabaseTaken(const std::string& name) {
  return Outcome::Failure("توجد قاعدة بيانات بهذا الاسم على الخادم وفيها بيانات. اختر اسما آخر، أو اخترها من "
                          "\"اختيار قاعدة بيانات موجودة\".",
                          "A database of this name already exists on the server and holds data. Choose another "
                          "name, or choose it under \"Choose Existed Database\".")
      .Append(name);
}

}  // namespace

TServerDatabase PostgresDatabaseState(const TMMConnectionSettings& server, const std::string& name,
                                      std::string& error) {
  error.clear();
  const auto found = ServerColumn(server, "postgres", "SELECT datname FROM pg_database WHERE datname = $1", name, error);
  if (!found) return TServerDatabase::Unknown;
  if (found->empty()) return TServerDatabase::Absent;
  // The server's own databases are never taken for left-overs, empty as they may be.
  for (const char* own : {"postgres", "template0", "template1"})
    if (name == own) return TServerDatabase::Holding;
  // Any table, view or sequence outside the server's own schemas counts as data.
  const auto held = ServerColumn(server, name,
                                 "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE "
                                 "'pg_toast%' AND c.relkind IN ('r', 'v', 'm', 'p', 'S', 'f')",
                                 std::string(), error);
  if (!held || held->empty()) return TServerDatabase::Unknown;
  return (*held)[0] == "0" ? TServerDatabase::Empty : TServerDatabase::Holding;
}

Outcome CreateNewPostgresDatabase(TMMConnectionSettings& vConnSet, bool WithInitData, const std::string& mark) {
  // Making a database rightly takes a while; the wizard says it is working.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  const std::string name = vConnSet.DatabaseName;
  if (!IsValidDatabaseName(name))
    return Outcome::Failure("اسم قاعدة البيانات غير صالح: حروف وأرقام و _ و - فقط.",
                            "Invalid database name: letters, digits, \"_\" and \"-\" only.")
        .Append(name);
  std::string error;
  switch (PostgresDatabaseState(vConnSet, name, error)) {
    case TServerDatabase::Unknown: return CreationFailed(error);
    case TServerDatabase::Holding: return DatabaseTaken(name);
    case TServerDatabase::Empty:
      // Nothing in it: what an earlier creation, cut off before it finished, left behind.
      if (Outcome dropped = DropPostgresDatabase(vConnSet, name); !dropped) return dropped;
      break;
    case TServerDatabase::Absent: break;
  }
  // Built whole under a working name, then renamed: a creation cut off at any point leaves
  // nothing under the database's own name. What a killed attempt left is dropped first.
  const std::string working = WorkingName(name);
  if (Outcome dropped = DropPostgresDatabase(vConnSet, working); !dropped) return dropped;
  // The names are validated above, so double quotes cannot occur in them.
  const std::string created =
      ServerCommand(vConnSet, "CREATE DATABASE \"" + working + "\" ENCODING 'UTF8' TEMPLATE template0");
  if (!created.empty()) return CreationFailed(created);

  Outcome result;
  {
    auto conn = db::OpenPostgres(
        GetSQLConnectionStr(vConnSet.ServerName, vConnSet.SQLUsr, vConnSet.SQlpasswrd, working,
                            vConnSet.Persist_Security_Info));
    if (!conn->isOpen()) {
      result = CreationFailed(conn->lastError());
    } else {
      result = RunSchemaScript(*conn);
      if (result && WithInitData)
        result = InitUserData(*conn, AdminOr(vConnSet.AdminGroupName, kDefaultAdminGroup), vConnSet.AdminUserPass,
                              AdminOr(vConnSet.AdminUserName, kDefaultAdminUser), vConnSet.AppPath());
      // The comment is committed with the schema, so the database never bears its name unmarked.
      if (result && !mark.empty()) {
        std::string quoted;
        for (char c : mark) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        const auto marked = conn->exec("COMMENT ON DATABASE \"" + working + "\" IS '" + quoted + "'");
        if (!marked.ok) result = CreationFailed(marked.error);
      }
      if (result && !conn->commit()) result = CreationFailed(conn->lastError());
      if (!result) conn->rollback();
      conn->close();
    }
  }
  if (result) {
    const std::string renamed =
        ServerCommand(vConnSet, "ALTER DATABASE \"" + working + "\" RENAME TO \"" + name + "\"");
    // Another database of the name made meanwhile keeps it.
    if (!renamed.empty())
      result = PostgresDatabaseState(vConnSet, name, error) == TServerDatabase::Holding ? DatabaseTaken(name)
                                                                                          : CreationFailed(renamed);
  }
  if (!result) {
    DropPostgresDatabase(vConnSet, working);
    return result;
  }
  vConnSet.EngineType = etPostgres;
  vConnSet.ConnectionString = GetSQLConnectionStr(vConnSet.ServerName, vConnSet.SQLUsr, vConnSet.SQlpasswrd, name,
                                                  vConnSet.Persist_Security_Info);
  return result;
}

Outcome DropPostgresDatabase(const TMMConnectionSettings& server, const std::string& databaseName) {
  if (!IsValidDatabaseName(databaseName))
    return Outcome::Failure("اسم قاعدة البيانات غير صالح.", "Invalid database name.").Append(databaseName);
  const std::string e = ServerCommand(server, "DROP DATABASE IF EXISTS \"" + databaseName + "\" WITH (FORCE)");
  if (!e.empty())
    return Outcome::Failure("تعذر حذف قاعدة البيانات.", "The database could not be dropped.").Append(e);
  return Outcome::Success();
}

}  // namespace schema
