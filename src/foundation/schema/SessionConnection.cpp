#include "foundation/schema/SessionConnection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include <sqlite3.h>

#include "foundation/library/IniFile.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "platform/ui/Log.h"

namespace schema {
namespace {

namespace fs = std::filesystem;

std::mutex& DefaultDatabaseCreation() {
  static std::mutex m;
  return m;
}

// A file SQLite reads as a database without a single table: what a start killed while it
// made the default database in place (older programs did) leaves behind. A file that is
// not a database at all, or cannot be read, is not this.
bool IsSqliteFileWithoutTables(const std::string& file) {
  sqlite3* db = nullptr;
  bool empty = false;
  // Read-write (never creating): a log left beside the file is rolled back as it opens.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      empty = sqlite3_column_int64(st, 0) == 0;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return empty;
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

Outcome ConnectFailed(const std::string& detail) {
  return Outcome::Failure("خطأ فى الإتصال بقاعدة البيانات.", "Error in Datbase Connecttion.").Append(detail);
}

// The configured server did not let us in (stopped, out of the network, refusing): said in
// the user's words, the server's own text logged.
Outcome ServerUnreachable(const std::string& detail) {
  ui::LogLine("the database could not be connected: " + (detail.empty() ? std::string("(no text)") : detail));
  Outcome o = Outcome::Failure(
      "تعذر الوصول إلى قاعدة البيانات: خادمها لا يستجيب أو رفض الاتصال. لم يتغير شيء؛ أعد المحاولة بعد قليل. "
      "التفاصيل في سجل البرنامج.",
      "The database cannot be reached: its server does not answer or refused the connection. Nothing was changed; "
      "try again in a moment. The details are in the program's log.");
  o.Unreachable = true;
  return o;
}

bool WriteDataSourceIfChanged(const std::string& name) {
  try {
    if (ReadIniSetting("Connection", "DataSource", std::string("\x01")) != name)
      WriteIniSetting("Connection", "DataSource", name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TQVNAdoConnection::TQVNAdoConnection(std::string appPath)
    : ConnectionSettings(appPath), appPath_(std::move(appPath)) {}

TQVNAdoConnection::~TQVNAdoConnection() = default;

std::string TQVNAdoConnection::GetSpecificConnection() const {
  const auto& s = ConnectionSettings;
  if (s.EngineType == etSQLite) return s.DatabaseFile();
  if (s.EngineType == etPostgres)
    return GetSQLConnectionStr(s.ServerName, s.SQLUsr, s.SQlpasswrd, s.DatabaseName, s.Persist_Security_Info);
  return {};
}

ConnectResult TQVNAdoConnection::OpenMainModuleSpecificConnection() {
  ConnectResult r;
  auto& s = ConnectionSettings;
  const std::string target = GetSpecificConnection();
  if (target.empty()) {
    r.outcome = ConnectFailed("");
    r.NeedsNewConnection = true;
    return r;
  }
  if (s.EngineType == etSQLite) {
    // Opening would create a missing file: a configured file that is gone is an error,
    // not a new empty database.
    std::error_code ec;
    if (!fs::exists(target, ec)) {
      r.outcome = ConnectFailed("").Append(target);
      r.NeedsNewConnection = true;
      return r;
    }
    RegisterSqliteFormatFunctions();
    r.Conn = db::OpenSqlite(target);
    r.DBKind = 1;
  } else {
    r.Conn = db::OpenPostgres(target);
    r.DBKind = 2;
  }
  if (!r.Conn || !r.Conn->isOpen()) {
    const std::string why = r.Conn ? r.Conn->lastError() : std::string();
    r.outcome = s.EngineType == etPostgres ? ServerUnreachable(why) : ConnectFailed(why);
    r.Conn.reset();
    r.NeedsNewConnection = true;
    return r;
  }
  if (!ValidateApplicationDatabase(*r.Conn)) {
    r.outcome = Outcome::Failure("قاعدة البيانات لاتخص البرنامج.", "Database doesn't belong to this program.")
                    .Append(s.DatabaseName);
    r.Conn.reset();
    r.NeedsNewConnection = true;
    return r;
  }
  // The source is remembered for the next sessions; the files change only when needed.
  s.SaveDBSettings();
  WriteDataSourceIfChanged(s.DatabaseName);
  s.ConnectionString = target;
  if (s.EngineType == etSQLite) r.DatabaseFile = target;
  return r;
}

ConnectResult TQVNAdoConnection::DoConnectDB() {
  auto& s = ConnectionSettings;
  std::string name;
  try {
    name = ReadIniSetting("Connection", "DataSource", std::string());
  } catch (const std::exception&) {
  }
  s.InitConn();

  bool createdDefault = false;
  std::string note;
  if (IsBlank(name)) {
    // A database server described in the main settings file, else the default file.
    if (s.ReadDBSettings("")) {
      name = s.DatabaseName;
    } else {
      s.InitConn();
      s.DatabaseName = kDefaultDataSource;
      s.Description = "Kestrum";
      s.EngineType = etSQLite;
      s.DataPath = appPath_;
      // Sessions of a fresh installation arrive together: one makes the default database
      // while the others wait, then find it made. Unguarded, two could both make it, and
      // one's failure removed the other's file.
      std::lock_guard creating(DefaultDatabaseCreation());
      std::error_code ec;
      if (fs::exists(s.DatabaseFile(), ec) && IsSqliteFileWithoutTables(s.DatabaseFile())) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(s.DatabaseFile() + suffix, ec);
        note = "The default database " + s.DatabaseFile() +
               " had no tables (a first start was interrupted): it was removed and is made again.";
      }
      if (!fs::exists(s.DatabaseFile(), ec)) {
        s.AdminGroupName = kDefaultAdminGroup;
        s.AdminUserName = kDefaultAdminUser;
        s.AdminUserPass.clear();  // the first login sets it
        Outcome made = CreateNewSqliteDatabase(s);
        if (!made) {
          ConnectResult r;
          r.outcome = made;
          r.NeedsNewConnection = true;
          r.LogNote = note;
          return r;
        }
        createdDefault = true;
      }
      name = s.DatabaseName;
    }
  } else if (!s.ReadDBSettings(name)) {
    ConnectResult r;
    r.outcome = s.LastError().ok ? Outcome::Failure("قاعدة البيانات المحددة غير موجودة.",
                                                    "The selected database does not exist.")
                                       .Append(name)
                                 : s.LastError();
    r.NeedsNewConnection = true;
    return r;
  }

  ConnectResult r = OpenMainModuleSpecificConnection();
  r.CreatedDefaultDatabase = createdDefault && r.outcome.ok;
  r.LogNote = note;
  return r;
}

bool ValidateApplicationDatabase(db::Connection& conn) {
  std::vector<std::string> have;
  for (const auto& t : conn.tables()) have.push_back(db::AsciiLower(t));
  for (const char* key : {"settings", "secusers", "items", "items_stock", "trans_a", "trans_b", "vouchers"})
    if (std::find(have.begin(), have.end(), key) == have.end()) return false;
  bool found = false;
  const std::string v = ReadSettingText(conn, kVersionSettingId, "", &found);
  return found && IsWellFormedVersion(v);
}

std::vector<std::string> FillTableList(db::Connection& conn) { return conn.tables(); }

std::string GetTableFields(const std::string& TableName, db::Connection& conn) {
  std::string out;
  for (const auto& c : conn.columns(TableName)) {
    if (!out.empty()) out += ",";
    out += c.name;
  }
  return out;
}

}  // namespace schema
