// Backup options (only the backup settings are written, the date of the last backup is
// cleared), the database backup itself with its rotation, and the about box.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "AdminSession.h"
#include "foundation/schema/BackupRotation.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsDb.h"
#include "frame/admin/AppAbout.h"
#include "frame/admin/BackupOptions.h"
#include "frame/admin/DatabaseBackup.h"
#include "frame/data/SessionSettings.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Open.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/PageControl.h"

namespace {

namespace fs = std::filesystem;
using admintest::AdminSession;

std::string Row(AdminSession& a, int id, int user) { return settingstest::SettingRow(a.s.db.conn(), id, user); }

// Users in an SQLite file, read without the program's layers.
int UsersIn(const std::string& file) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "Select Count(*) From secUsers", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

TEST(BackupOptions, OkStoresTheSwitchClearsTheLastDateAndWritesNothingElse) {
  AdminSession a;
  a.t().run([] { LoadSetupData(2, 0); });
  TAppSetupDataRec& d = *a.s.module->SetupData;
  d.BackupLastDate = 20260101;
  d.Valid_days = 99;  // a per-user value that must not become the shared one
  const std::string path = d.BackupPath;
  const std::string count = Row(a, 6, 0);
  const std::string sharedDays = Row(a, 152, 0);

  a.t().run([] { ShowBackupOptions(); });
  TBackupOptions* f = a.form<TBackupOptions>();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->pg2->TabVisible);
  EXPECT_FALSE(f->BackupPath->Enabled);
  EXPECT_EQ(f->BackupPath->Text, path);
  a.t().change(*f, "DoBackup", f->DoBackup->Checked ? "false" : "true");
  const bool on = f->DoBackup->Checked;
  a.t().click(*f, "btnOk");
  ASSERT_TRUE(a.takeMessages().empty());
  EXPECT_EQ(a.form<TBackupOptions>(), nullptr);
  EXPECT_EQ(Row(a, 3, 0), on ? "True" : "False");
  EXPECT_EQ(Row(a, 4, 0), path);
  EXPECT_EQ(Row(a, 5, 0), "0");
  EXPECT_EQ(Row(a, 6, 0), count);
  EXPECT_EQ(Row(a, 152, 0), sharedDays);
}

TEST(BackupOptions, CancelChangesNothing) {
  AdminSession a;
  a.t().run([] { LoadSetupData(2, 0); });
  a.s.module->SetupData->BackupLastDate = 20260101;
  a.t().run([] { ShowBackupOptions(); });
  TBackupOptions* f = a.form<TBackupOptions>();
  ASSERT_NE(f, nullptr);
  a.t().change(*f, "DoBackup", f->DoBackup->Checked ? "false" : "true");
  a.t().click(*f, "btnCancel");
  EXPECT_EQ(a.s.module->SetupData->BackupLastDate, 20260101);
}

TEST(DatabaseBackup, WritesAReadableCopyAndKeepsTheNewest) {
  AdminSession a;
  const std::string folder = a.s.db.dir() + "copies/";
  Tx11AdoConnection& conn = *a.s.module->Conn;
  conn.SetConnectionString(db::Kind::Sqlite, a.s.db.dir() + "kestrum.db");
  for (int day : {20260101, 20260102, 20260103}) {
    const TBackupResult r = BackupDatabase(conn, folder, 2, day);
    ASSERT_TRUE(r.ok) << r.English;
  }
  EXPECT_EQ(schema::ListBackupFiles(folder), (std::vector<std::string>{"260103.bak", "260102.bak"}));
  EXPECT_EQ(UsersIn(folder + "260103.bak"), 2);
  EXPECT_FALSE(fs::exists(folder + "260103.bak.part"));
}

TEST(DatabaseBackup, RunsOncePerDayOnlyWhenSwitchedOn) {
  AdminSession a;
  a.t().run([] { LoadSetupData(2, 0); });
  TAppSetupDataRec& d = *a.s.module->SetupData;
  d.BackupPath = a.s.db.dir() + "daily/";
  d.BackupCount = 3;
  d.DoBackup = false;
  TBackupResult r;
  a.t().run([&] { r = BackupIfDue(20260105); });
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(fs::exists(d.BackupPath));

  d.DoBackup = true;
  a.t().run([&] { r = BackupIfDue(20260105); });
  ASSERT_TRUE(r.ok) << r.English;
  EXPECT_TRUE(r.written);
  EXPECT_EQ(UsersIn(d.BackupPath + "260105.bak"), 2);
  EXPECT_EQ(Row(a, 5, 0), "20260105");
  a.t().run([&] { r = BackupIfDue(20260105); });
  EXPECT_FALSE(r.written);
}

TEST(DatabaseBackup, AFolderThatCannotBeMadeIsReported) {
  AdminSession a;
  const std::string blocker = a.s.db.dir() + "file";
  std::ofstream(blocker) << "x";
  const TBackupResult r = BackupDatabase(*a.s.module->Conn, blocker + "/sub/", 1, 20260101);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.English.find("cannot be made"), std::string::npos);
}

// The user hears of the backup after a login: a written backup once (it is written once a
// day), a failure once a day although each login tries again, and a backup written after
// a failure was told is told too.
TEST(DatabaseBackup, TheUserIsToldOnceADayInTheSessionsLanguage) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "arabic" : "english");
    AdminSession a(4095, {}, arabic);
    a.t().run([] { LoadSetupData(2, 0); });
    TAppSetupDataRec& d = *a.s.module->SetupData;
    const std::string blocker = a.s.db.dir() + "file";
    std::ofstream(blocker) << "x";
    const std::string good = a.s.db.dir() + "copies/";
    d.DoBackup = true;
    d.BackupCount = 5;
    auto loginOn = [&](int day, const std::string& folder) {
      d.BackupPath = folder;
      a.t().run([day] { BackupAfterLogin(day); });
      return a.takeMessages();
    };
    const std::string failed = arabic ? "لم تحفظ النسخة الاحتياطية لليوم.\n" : "Today's backup was not written.\n";
    const std::string written =
        arabic ? "تم حفظ النسخة الاحتياطية لليوم: " : "Today's backup was written: ";

    auto told = loginOn(20260105, blocker + "/sub/");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(failed, 0), 0u) << told[0];
    EXPECT_NE(told[0].find(blocker), std::string::npos) << told[0];
    EXPECT_TRUE(loginOn(20260105, blocker + "/sub/").empty());  // tried again, not told again
    EXPECT_EQ(d.BackupLastDate, 0);

    told = loginOn(20260105, good);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], written + good + "260105.bak");
    EXPECT_TRUE(fs::exists(good + "260105.bak"));
    EXPECT_TRUE(loginOn(20260105, good).empty());  // done for today

    EXPECT_EQ(loginOn(20260106, blocker + "/sub/").size(), 1u);  // a new day is told again
    EXPECT_TRUE(loginOn(20260106, blocker + "/sub/").empty());
  }
}

TEST(AppAbout, ShowsTheVersionInBothLanguages) {
  AdminSession a;
  a.t().run([] { ShowAppAbout(); });
  TAppAbout* f = a.form<TAppAbout>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->LVer->Caption, ui::BiStr("الإصدار: 3.0.23", "Ver: 3.0.23"));
  EXPECT_EQ(f->xappName->Caption.en, "Dravik  System 6");
  EXPECT_EQ(f->Info1->Caption.en, "Dravik System");
  a.t().click(*f, "btnOk");
  EXPECT_EQ(a.form<TAppAbout>(), nullptr);
}

// The client draws a left alignment at the reading start of the form's direction, so the
// texts start at the reading edge only when they stay left-aligned in both languages: a
// right alignment would push them to the far edge.
TEST(AppAbout, TextsStartAtTheReadingEdgeAndNoEmptyLogoIsDrawn) {
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "arabic" : "english");
    AdminSession a(4095, {}, arabic);
    a.t().run([] { ShowAppAbout(); });
    TAppAbout* f = a.form<TAppAbout>();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Logo->Visible);
    EXPECT_EQ(f->RightToLeft, arabic);
    for (const char* name : {"xappName", "LVer", "Info1", "lblNotice1", "lblNotice2"}) {
      auto* l = dynamic_cast<ui::Label*>(f->findComponent(name));
      ASSERT_NE(l, nullptr) << name;
      EXPECT_EQ(l->TextAlignment, ui::TextAlign::Left) << name;
    }
  }
}

}  // namespace

namespace {

TEST(DatabaseBackup, APostgresDatabaseIsDumpedWhenPgDumpIsThere) {
  if (schematest::PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  if (std::system("command -v pg_dump > /dev/null 2>&1") != 0) GTEST_SKIP() << "pg_dump is not installed";
  schematest::TempPgDatabase pg;
  schematest::NewPgSchema(pg);
  Tx11AdoConnection conn;
  // The throw-away server trusts loopback, so any password serves; it must reach pg_dump
  // through its password file and leave the rest of the connection string intact.
  conn.SetConnectionString(db::Kind::Postgres, pg.conninfo() + " password='not:a\\\\secret'");
  ASSERT_TRUE(conn.Open());
  schematest::TempDir dir;
  const TBackupResult r = BackupDatabase(conn, dir.path(), 1, 20260107);
  ASSERT_TRUE(r.ok) << r.English;
  std::ifstream in(dir.path() + "260107.bak", std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "PGDMP");  // a pg_dump archive
}

// A stand-in pg_dump on the PATH records what it was given: the server password must
// never be on a command line (any local user can list those), only in a password file
// that only this user can read and that is gone after the dump.
TEST(DatabaseBackup, TheServerPasswordTravelsInAPrivateFileNotOnTheCommandLine) {
  if (schematest::PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  schematest::TempPgDatabase pg;
  schematest::TempDir bin, out;
  const std::string script = bin.path() + "pg_dump";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\n"
         "printf '%s\\n' \"$@\" > '" << out.path() << "args'\n"
         "rm -f '" << out.path() << "pass'\n"
         "if [ -n \"$PGPASSFILE\" ]; then cat \"$PGPASSFILE\" > '" << out.path() << "pass';"
         " stat -c %a \"$PGPASSFILE\" > '" << out.path() << "mode'; printf %s \"$PGPASSFILE\" > '" << out.path()
      << "where'; fi\n"
         "for a; do case $a in --file=*) printf PGDMP > \"${a#--file=}\";; esac; done\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
  auto read = [&](const std::string& name) {
    std::ifstream in(out.path() + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case { std::string password, passLine; };
  const Case cases[] = {
      {"plain", "*:*:*:*:plain\n"},
      {"it's a:b\\c", "*:*:*:*:it's a\\:b\\\\c\n"},
      {"", ""},  // no password: no password file at all
  };
  for (const Case& c : cases) {
    std::string conninfo = pg.conninfo();
    if (!c.password.empty()) {
      conninfo += " password='";
      for (char ch : c.password) conninfo += (ch == '\'' || ch == '\\') ? std::string("\\") + ch : std::string(1, ch);
      conninfo += "'";
    }
    Tx11AdoConnection conn;
    conn.SetConnectionString(db::Kind::Postgres, conninfo);
    ASSERT_TRUE(conn.Open()) << conninfo;
    const TBackupResult r = BackupDatabase(conn, out.path() + "backups", 1, 20260107);
    ASSERT_TRUE(r.ok) << r.English;
    const std::string args = read("args");
    EXPECT_NE(args.find("--dbname="), std::string::npos) << args;
    EXPECT_EQ(args.find("password="), std::string::npos) << args;
    if (!c.password.empty()) {
      EXPECT_EQ(args.find(c.password), std::string::npos) << args;
    }
    EXPECT_EQ(read("pass"), c.passLine) << c.password;
    if (!c.password.empty()) {
      EXPECT_EQ(read("mode"), "600\n");
      EXPECT_FALSE(fs::exists(read("where"))) << "the password file outlived the dump";
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace

namespace {

// Rows of every kind the schema holds, from a seed: integers and dates, money amounts
// with four decimals (REAL here), floating numbers, texts with quotes, backslashes,
// Arabic, emoji and line breaks, long texts, empty texts and nulls.
void FillForBackup(db::Connection& c, uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  const char* pieces[] = {"O'Brien", "back\\slash", "\"q\"", "صيدلية", "😀", "\r\n", "", "%_?", "ـــ"};
  for (const std::string& table : c.tables()) {
    const auto cols = c.columns(table);
    std::string names, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
      names += (i ? ", " : "") + cols[i].name;
      marks += i ? ", ?" : "?";
    }
    c.exec("DELETE FROM " + table);
    for (int row = 1; row <= 25; ++row) {
      db::Params p;
      for (const auto& col : cols) {
        const auto family = db::typeFamily(col.declaredType);
        const bool bounded = col.declaredType.find('(') != std::string::npos;
        if (col.primaryKey) {
          p.push_back(family == db::TypeFamily::Text ? db::Value(std::to_string(row)) : db::Value(row * 11 + col.keyOrder));
        } else if (col.nullable && pick(0, 9) == 0) {
          p.emplace_back();
        } else if (family == db::TypeFamily::Integer) {
          p.emplace_back(pick(0, 1) ? pick(19000101, 21991231) : pick(INT32_MIN, INT32_MAX));
        } else if (family == db::TypeFamily::Numeric) {  // money on PostgreSQL
          p.emplace_back(db::Currency::fromRaw(pick(-9999999999999999, 9999999999999999)));
        } else if (family == db::TypeFamily::Float) {
          p.emplace_back(db::Currency::fromRaw(pick(-999999999999999, 999999999999999)).toDouble());
        } else {
          std::string t;
          const int n = bounded ? static_cast<int>(pick(0, 3)) : static_cast<int>(pick(0, 400));
          for (int k = 0; k < n; ++k) t += pieces[pick(0, 8)];
          if (bounded && t.size() > 10) t.resize(0);
          p.emplace_back(t + std::to_string(row));
        }
      }
      c.exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", p);
    }
  }
  ASSERT_TRUE(c.commit()) << c.lastError();
}

// Every row of a table in insertion order (SQLite) or key order, as the data layer reads it.
std::vector<std::vector<db::Value>> AllRows(db::Connection& c, const std::string& table) {
  std::string order;
  if (c.kind() == db::Kind::Sqlite) {
    order = "rowid";
  } else {
    for (const auto& k : c.primaryKey(table)) order += (order.empty() ? "" : ", ") + k;
    if (order.empty()) order = "1";
  }
  const auto r = c.query("SELECT * FROM " + table + " ORDER BY " + order);
  EXPECT_TRUE(r.ok) << table << ": " << r.error;
  return r.rows;
}

bool SameRows(const std::vector<std::vector<db::Value>>& a, const std::vector<std::vector<db::Value>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t k = 0; k < a[i].size(); ++k)
      if (a[i][k].type() != b[i][k].type() || !(a[i][k] == b[i][k])) return false;
  }
  return true;
}

// The copy is the database as it stood at one moment, even while another connection keeps
// writing: every table the writer leaves alone is identical, the two log tables the writer
// fills in one unit each time hold the same number of new rows (never half a unit), and
// every row the copy has is the row the database has.
TEST(DatabaseBackup, TheCopyHoldsExactlyTheSameRowsWhileAnotherConnectionWrites) {
  schematest::TempDir dir;
  const std::string file = dir.path() + "shop.db";
  int64_t baseItems = 0, baseOps = 0;
  {
    auto c = schematest::NewSqliteSchema(file);
    FillForBackup(*c, 20260112);
    baseItems = c->query("SELECT COUNT(*) FROM Items_Log").scalar().AsInteger();
    baseOps = c->query("SELECT COUNT(*) FROM Operation_Log").scalar().AsInteger();
  }
  Tx11AdoConnection conn;
  conn.SetConnectionString(db::Kind::Sqlite, file);
  ASSERT_TRUE(conn.Open());

  std::atomic<bool> stop{false};
  std::atomic<int> units{0};
  std::string writerError;
  std::thread writer([&] {
    auto w = db::OpenSqlite(file);
    const std::string batch(2000, 'x');
    while (!stop) {
      const auto a = w->exec("INSERT INTO Items_Log (Ch_Date, Ch_Time, SQL_Batch) VALUES (20260112, 1, ?)", {batch});
      const auto b = w->exec(
          "INSERT INTO Operation_Log (Store_Id, Operation_date, Operation_Time, Operation_Id) VALUES (1, 20260112, 1, 1)");
      if (!a.ok || !b.ok || !w->commit()) {
        writerError = a.ok ? (b.ok ? w->lastError() : b.error) : a.error;
        return;
      }
      ++units;
    }
  });
  std::vector<std::string> copies;
  for (int day = 1; day <= 5; ++day) {
    const TBackupResult r = BackupDatabase(conn, dir.path() + "copies/", 10, 20260100 + day);
    EXPECT_TRUE(r.ok) << r.English;
    if (r.ok) copies.push_back(r.file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  writer.join();
  ASSERT_TRUE(writerError.empty()) << writerError;
  EXPECT_GT(units.load(), 0);

  auto source = db::OpenSqlite(file);
  std::set<int64_t> logCounts;
  for (const std::string& copyFile : copies) {
    SCOPED_TRACE(copyFile);
    auto copy = db::OpenSqlite(copyFile);
    ASSERT_TRUE(copy->isOpen()) << copy->lastError();
    EXPECT_EQ(copy->query("PRAGMA integrity_check").scalar().AsString(), "ok");
    EXPECT_EQ(copy->tables(), source->tables());
    for (const std::string& table : source->tables()) {
      SCOPED_TRACE(table);
      const auto theirs = AllRows(*copy, table);
      auto ours = AllRows(*source, table);
      if (db::SameName(table, "Items_Log") || db::SameName(table, "Operation_Log")) {
        ASSERT_LE(theirs.size(), ours.size());
        ours.resize(theirs.size());  // the writer only adds
      }
      EXPECT_TRUE(SameRows(theirs, ours));
    }
    const int64_t logged = copy->query("SELECT COUNT(*) FROM Items_Log").scalar().AsInteger();
    EXPECT_EQ(logged - baseItems, copy->query("SELECT COUNT(*) FROM Operation_Log").scalar().AsInteger() - baseOps);
    logCounts.insert(logged);
  }
  // The writer did move on between the copies: they were taken from a database in motion.
  EXPECT_GT(logCounts.size(), 1u);
}

}  // namespace

namespace {

// The archive pg_dump writes restores into an empty database with every row as it was.
TEST(DatabaseBackup, APostgresArchiveRestoresEveryRow) {
  if (schematest::PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  if (std::system("command -v pg_dump > /dev/null 2>&1 && command -v pg_restore > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "pg_dump or pg_restore is not installed";
  schematest::TempPgDatabase pg, restored;
  {
    auto c = schematest::NewPgSchema(pg);
    FillForBackup(*c, 7);
  }
  Tx11AdoConnection conn;
  conn.SetConnectionString(db::Kind::Postgres, pg.conninfo());
  ASSERT_TRUE(conn.Open());
  schematest::TempDir dir;
  const TBackupResult r = BackupDatabase(conn, dir.path(), 1, 20260107);
  ASSERT_TRUE(r.ok) << r.English;
  const std::string restore =
      "pg_restore --no-owner --exit-on-error --dbname='" + restored.conninfo() + "' '" + r.file + "' 2>&1";
  ASSERT_EQ(std::system(restore.c_str()), 0) << restore;

  auto source = pg.open();
  auto copy = restored.open();
  ASSERT_TRUE(copy->isOpen()) << copy->lastError();
  EXPECT_EQ(copy->tables(), source->tables());
  int64_t rows = 0;
  for (const std::string& table : source->tables()) {
    SCOPED_TRACE(table);
    const auto ours = AllRows(*source, table);
    EXPECT_TRUE(SameRows(AllRows(*copy, table), ours));
    rows += static_cast<int64_t>(ours.size());
  }
  EXPECT_GT(rows, 1000);
}

}  // namespace
