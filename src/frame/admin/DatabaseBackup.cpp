#include "frame/admin/DatabaseBackup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/BackupRotation.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionSettings.h"
#include "frame/mainform/SessionConnectionMaker.h"
#include "platform/db/Conninfo.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TBackupResult Failed(std::string arabic, std::string english) {
  TBackupResult r;
  r.Arabic = std::move(arabic);
  r.English = std::move(english);
  return r;
}

// "yymmdd.bak" of a yyyymmdd date.
std::string BackupName(int today) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d.bak", today % 1000000);
  return buf;
}

// The file of the main database of an SQLite connection.
std::string SqliteFile(Tx11AdoConnection& conn) {
  if (!conn.ConnectionString().empty()) return conn.ConnectionString();
  db::Connection* c = conn.Db();
  if (!c) return {};
  auto r = c->query("Select file From pragma_database_list Where name = 'main'");
  return r.ok && !r.rows.empty() ? r.rows[0][0].AsString() : std::string();
}

bool SqliteCopy(const std::string& source, const std::string& target, std::string& error) {
  sqlite3* src = nullptr;
  sqlite3* dst = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(src);
  } else if (sqlite3_open_v2(target.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
             SQLITE_OK) {
    error = sqlite3_errmsg(dst);
  } else {
    sqlite3_busy_timeout(src, 5000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
      error = sqlite3_errmsg(dst);
    } else {
      int rc;
      // Another session writing meanwhile makes the step start over: retry while busy,
      // but not for ever (a process holding the database locked would hang the backup).
      int busyWaits = 0;
      constexpr int kMaxBusyWaits = 1200;  // 50 ms each: a minute
      do {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
          if (++busyWaits > kMaxBusyWaits) break;
          sqlite3_sleep(50);
        }
      } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
      sqlite3_backup_finish(b);
      ok = rc == SQLITE_DONE;
      if (!ok)
        error = busyWaits > kMaxBusyWaits ? std::string("the database stayed locked for a minute")
                                          : std::string(sqlite3_errmsg(dst));
    }
  }
  sqlite3_close(src);
  sqlite3_close(dst);
  return ok;
}

// A password-file field: ":" and "\" are escaped with a backslash.
std::string PassFileField(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A folder only this process's user can enter, removed with everything in it.
struct PrivateFolder {
  std::string path;
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "kestrum-dump-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

bool PgDump(const std::string& conninfo, const std::string& target, std::string& error) {
  std::string rest, password;
  // The password goes into a private password file: a command line is readable by every
  // local user of the server.
  if (!db::splitConninfoPassword(conninfo, rest, password, error)) return false;
  PrivateFolder folder;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PGPASSFILE=", 11) != 0 && std::strncmp(*e, "PGPASSWORD=", 11) != 0) env.emplace_back(*e);
  if (!password.empty()) {
    if (folder.path.empty()) {
      error = "No private folder for the password file.";
      return false;
    }
    const std::string passFile = folder.path + "/pgpass";
    const int fd = ::open(passFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const std::string line = "*:*:*:*:" + PassFileField(password) + "\n";
    const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
      error = "The password file cannot be written.";
      return false;
    }
    env.push_back("PGPASSFILE=" + passFile);
  }
  std::vector<std::string> args = {"pg_dump", "--format=custom", "--no-password", "--file=" + target, "--dbname=" + rest};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "pg_dump", nullptr, nullptr, argv.data(), envp.data());
  if (rc != 0) {
    error = "pg_dump could not be started: " + std::string(std::strerror(rc));
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "pg_dump failed.";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// What a copy reads: the database's kind and where it is (the SQLite file, the PostgreSQL
// connection string), taken on the session's connection; the copy itself needs neither.
struct TCopySource {
  db::Kind kind = db::Kind::Sqlite;
  std::string source;
};

std::optional<TCopySource> CopySourceOf(Tx11AdoConnection& Conn, const std::string& Source, TBackupResult& failed) {
  db::Connection* c = Conn.Db();
  if (!c || !c->isOpen()) {
    failed = Failed("قاعدة البيانات غير متصلة.", "The database is not connected.");
    return std::nullopt;
  }
  TCopySource from{Conn.Kind(), Source.empty() ? Conn.ConnectionString() : Source};
  if (from.kind == db::Kind::Sqlite && from.source.empty()) from.source = SqliteFile(Conn);
  if (from.source.empty()) {
    failed = from.kind == db::Kind::Sqlite
                 ? Failed("ملف قاعدة البيانات غير معروف.", "The database file is not known.")
                 : Failed("بيانات الاتصال بالخادم غير معروفة.", "The server connection is not known.");
    return std::nullopt;
  }
  return from;
}

// The copy, on any thread: it touches no session and no session connection.
TBackupResult CopyDatabase(const TCopySource& from, const std::string& Folder, int Keep, int Today) {
  if (Folder.empty()) return Failed("لم يحدد مسار النسخ الاحتياطى.", "No backup folder is set.");
  std::error_code ec;
  fs::create_directories(Folder, ec);
  if (!fs::is_directory(Folder, ec))
    return Failed("تعذر انشاء مسار النسخ الاحتياطى: " + Folder, "The backup folder cannot be made: " + Folder);

  const fs::path target = fs::path(Folder) / BackupName(Today);
  const fs::path temp = fs::path(Folder) / (BackupName(Today) + ".part");
  fs::remove(temp, ec);
  std::string error;
  const bool copied = from.kind == db::Kind::Sqlite ? SqliteCopy(from.source, temp.string(), error)
                                                    : PgDump(from.source, temp.string(), error);
  if (!copied) {
    fs::remove(temp, ec);
    return Failed("فشل النسخ الاحتياطى: " + error, "The backup failed: " + error);
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return Failed("فشل النسخ الاحتياطى: " + ec.message(), "The backup failed: " + ec.message());
  }
  TBackupResult r;
  r.ok = r.written = true;
  r.file = target.string();
  std::string rotateError;
  schema::RotateBackupFiles(Folder, Keep < 1 ? 1 : Keep, &rotateError);
  if (!rotateError.empty()) {
    // The copy is made; an old one that cannot go is reported, not a failure.
    r.Arabic = "تعذر حذف نسخة قديمة: " + rotateError;
    r.English = "An old copy could not be deleted: " + rotateError;
  }
  return r;
}

}  // namespace

TBackupResult BackupDatabase(Tx11AdoConnection& Conn, const std::string& Folder, int Keep, int Today,
                             const std::string& Source) {
  TBackupResult failed;
  const std::optional<TCopySource> from = CopySourceOf(Conn, Source, failed);
  if (!from) return failed;
  return CopyDatabase(*from, Folder, Keep, Today);
}

std::string SessionDataSource() {
  TUniMainModule* m = UniMainModule();
  if (!m) return {};
  // The session's connection was opened from the data source and carries no text of its
  // own: the source is taken from where it came from.
  if (m->DBConnection) {
    const schema::TQVNAdoConnection& from = *m->DBConnection;
    if (!from.ConnectionSettings.ConnectionString.empty()) return from.ConnectionSettings.ConnectionString;
    const std::string described = from.GetSpecificConnection();
    if (!described.empty()) return described;
  }
  if (!m->Conn) return {};
  if (!m->Conn->ConnectionString().empty()) return m->Conn->ConnectionString();
  return m->Conn->Kind() == db::Kind::Sqlite ? SqliteFile(*m->Conn) : std::string();
}

namespace {

// A written copy makes today the date of the last backup in the session's settings.
void RecordBackupDate(TBackupResult& r, int Today) {
  TUniMainModule* m = UniMainModule();
  if (!r.ok || !r.written || !m || !m->SetupData || !m->Conn) return;
  TAppSetupDataRec& d = *m->SetupData;
  const int before = d.BackupLastDate;
  d.BackupLastDate = Today;
  const TSettingsSaveResult saved = SaveBackupSettings();
  if (!saved.ok) {
    d.BackupLastDate = before;
    r.Arabic = saved.Arabic;
    r.English = saved.English;
  }
}

bool BackupDue(const TAppSetupDataRec& d, int Today) { return d.DoBackup && d.BackupLastDate != Today; }

}  // namespace

TBackupResult BackupIfDue(int Today) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->SetupData)
    return Failed("قاعدة البيانات غير متصلة.", "The database is not connected.");
  TAppSetupDataRec& d = *m->SetupData;
  TBackupResult none;
  none.ok = true;
  if (!BackupDue(d, Today)) return none;
  TBackupResult r = BackupDatabase(*m->Conn, d.BackupPath, d.BackupCount, Today, SessionDataSource());
  RecordBackupDate(r, Today);
  return r;
}

namespace {

// What a session was last told about the backup of a database: a failure is told once a
// day, and a backup written later that day is told too. Shared by every session.
struct TToldBackup {
  int date = 0;
  bool ok = false;
};
std::mutex toldLock;
std::map<std::string, TToldBackup> told;

bool ShouldTell(const std::string& database, int today, bool ok) {
  std::lock_guard lock(toldLock);
  TToldBackup& last = told[database];
  if (last.date == today && (last.ok || !ok)) return false;
  last = {today, ok};
  return true;
}

// Databases whose backup is being written by some session of the process: a second
// login meanwhile does not start another copy of the same database.
std::mutex copyingLock;
std::set<std::string> copying;

bool BeginCopy(const std::string& database) {
  std::lock_guard lock(copyingLock);
  return copying.insert(database).second;
}

void EndCopy(const std::string& database) {
  std::lock_guard lock(copyingLock);
  copying.erase(database);
}

// The outcome of the login's backup: the server log, the date, and the user told.
void BackupDone(TBackupResult r, int Today) {
  RecordBackupDate(r, Today);
  if (r.ok) {
    ui::LogLine("database backup written: " + r.file);
    if (!r.English.empty()) ui::LogLine("database backup: " + r.English);
  } else {
    ui::LogLine("database backup failed: " + r.English);
  }
  if (!ShouldTell(SessionDataSource(), Today, r.ok)) return;
  if (r.ok) {
    std::string text = LangText("تم حفظ النسخة الاحتياطية لليوم: ", "Today's backup was written: ") + r.file;
    if (!r.English.empty()) text += "\n" + r.Text(SessionIsRTL());
    ui::ShowMessage(ui::MsgKind::Info, text);
  } else {
    ui::ShowMessage(ui::MsgKind::Warning,
                    LangText("لم تحفظ النسخة الاحتياطية لليوم.", "Today's backup was not written.") + "\n" +
                        r.Text(SessionIsRTL()));
  }
}

}  // namespace

void BackupAfterLogin(int Today) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->SetupData)
    return BackupDone(Failed("قاعدة البيانات غير متصلة.", "The database is not connected."), Today);
  const TAppSetupDataRec& d = *m->SetupData;
  if (!BackupDue(d, Today)) return;
  const std::string database = SessionDataSource();
  TBackupResult failed;
  const std::optional<TCopySource> from = CopySourceOf(*m->Conn, database, failed);
  if (!from) return BackupDone(failed, Today);
  // Another session's copy of this database is under way: it records the day.
  if (!BeginCopy(database)) return;
  // A large database takes minutes to copy, and a server that stops answering meanwhile
  // holds the copy as long: the login is answered at once, and the user hears of the backup
  // when it is done.
  const std::string folder = d.BackupPath;
  const int keep = d.BackupCount;
  ui::Session* session = ui::Session::current();
  if (!session) {
    TBackupResult r = CopyDatabase(*from, folder, keep, Today);
    EndCopy(database);
    return BackupDone(std::move(r), Today);
  }
  // The copy lets go of its database however it ends, also for a session that ended
  // meanwhile (whose continuation never runs).
  session->offload<TBackupResult>(
      [from = *from, folder, keep, Today, database] {
        struct Release {
          const std::string& database;
          ~Release() { EndCopy(database); }
        } release{database};
        return CopyDatabase(from, folder, keep, Today);
      },
      [Today](std::optional<TBackupResult> r) {
        BackupDone(r ? std::move(*r) : Failed("فشل النسخ الاحتياطى.", "The backup failed."), Today);
      });
}
