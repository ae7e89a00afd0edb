// The session's connection: the default database of a fresh installation, a configured
// file or server, and failures that stay with the session that met them.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/library/IniFile.h"
#include "foundation/library/LibraryPaths.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/schema/SessionConnection.h"
#include "PropertySeed.h"
#include "platform/db/Open.h"

namespace {

using namespace schematest;
namespace fs = std::filesystem;

class SessionConnection : public ProgramFolderTest {};

// A server that takes connections and never says a word, as a paused database server or one
// behind a network that drops its answers does: a listening socket nobody accepts on.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(SessionConnection, AFreshInstallationMakesAndOpensTheDefaultDatabase) {
  schema::TQVNAdoConnection first(files_);
  auto r = first.DoConnectDB();
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  ASSERT_TRUE(r.Conn && r.Conn->isOpen());
  EXPECT_TRUE(r.CreatedDefaultDatabase);
  EXPECT_EQ(r.DatabaseFile, files_ + "Kestrum.db");
  EXPECT_EQ(r.DBKind, 1);
  EXPECT_EQ(ReadIniSetting("Connection", "DataSource", std::string()), "Kestrum");
  // The first administrator has no password yet: it is set at the first login.
  const auto admin = r.Conn->query("SELECT User_pass FROM secUsers WHERE User_id = 2");
  ASSERT_EQ(admin.size(), 1u);
  EXPECT_TRUE(admin.scalar().isNull());
  // The display routines are there on the session's connection.
  EXPECT_EQ(r.Conn->query("SELECT IntToDateStr(20101226, 0)").scalar().AsString(), "26/12/2010");

  // The next session opens the same database without making it again.
  schema::TQVNAdoConnection second(files_);
  auto again = second.DoConnectDB();
  ASSERT_TRUE(again.outcome.ok) << again.outcome.english;
  EXPECT_FALSE(again.CreatedDefaultDatabase);
  EXPECT_EQ(again.Conn->query("SELECT COUNT(*) FROM secUsers").scalar().AsInteger(), 2);
}

// The first sessions of a fresh installation often arrive together: exactly one makes the
// default database, every one opens it, and the file is whole.
TEST_F(SessionConnection, SessionsArrivingTogetherShareOneNewDefaultDatabase) {
  constexpr int kSessions = 6;
  std::vector<schema::ConnectResult> results(kSessions);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      schema::TQVNAdoConnection c(files_);
      while (!go) std::this_thread::yield();
      results[i] = c.DoConnectDB();
    });
  go = true;
  for (auto& t : threads) t.join();
  int made = 0;
  for (const auto& r : results) {
    ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
    ASSERT_TRUE(r.Conn && r.Conn->isOpen());
    EXPECT_EQ(r.Conn->query("SELECT COUNT(*) FROM secUsers").scalar().AsInteger(), 2);
    made += r.CreatedDefaultDatabase ? 1 : 0;
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(db::OpenSqlite(files_ + "Kestrum.db")->query("PRAGMA integrity_check").scalar().AsString(), "ok");
}

// The program killed at any moment while it makes the default database: what is left is
// either no database file at all or a whole one, and the next start opens a whole one with
// its administrator waiting for the first password.
TEST_F(SessionConnection, AFirstStartKilledAtAnyMomentLeavesNoHalfMadeDatabase) {
  const std::string file = files_ + "Kestrum.db";
  auto startInChild = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      schema::TQVNAdoConnection c(files_);
      ::_exit(c.DoConnectDB().outcome.ok ? 0 : 1);
    }
    return pid;
  };
  // How long one creation takes here, so that the kills fall all over it.
  const auto t0 = std::chrono::steady_clock::now();
  {
    const pid_t pid = startInChild();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  std::mt19937 random(proptest::Seed(5401));
  int killedBeforeTheEnd = 0;
  // Each round starts from a fresh installation: no database, no data source recorded.
  auto freshInstallation = [&] {
    fs::remove_all(files_);
    fs::create_directories(files_);
    fs::remove(dir_.path() + "Kestrum.ini");
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    freshInstallation();
    const auto at = std::chrono::microseconds(random() % std::max<long long>(1, whole.count()));
    const pid_t pid = startInChild();
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killedBeforeTheEnd;
    if (fs::exists(file)) {
      auto c = db::OpenSqlite(file);
      EXPECT_TRUE(schema::ValidateApplicationDatabase(*c)) << "killed after " << at.count() << " us";
    }
  }
  EXPECT_GT(killedBeforeTheEnd, 0);

  schema::TQVNAdoConnection next(files_);
  auto r = next.DoConnectDB();
  ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
  EXPECT_TRUE(schema::ValidateApplicationDatabase(*r.Conn));
  const auto admin = r.Conn->query("SELECT User_name, User_pass FROM secUsers WHERE Parent_id > 0");
  ASSERT_EQ(admin.size(), 1u);
  EXPECT_EQ(admin.rows[0][0].AsString(), "Admin");
  EXPECT_TRUE(admin.rows[0][1].isNull());
}

// A default database file without a single table (left by an interrupted first start of an
// older program) is no database: it is removed and made again, and the log says so.
TEST_F(SessionConnection, ADefaultDatabaseFileWithoutTablesIsMadeAgain) {
  const std::string file = files_ + "Kestrum.db";
  for (const bool zeroBytes : {true, false}) {
    SCOPED_TRACE(zeroBytes ? "empty file" : "database without tables");
    fs::remove_all(files_);
    fs::create_directories(files_);
    fs::remove(dir_.path() + "Kestrum.ini");
    if (zeroBytes) {
      std::ofstream(file).close();
    } else {
      auto c = db::OpenSqlite(file);
      c->exec("CREATE TABLE t (x INTEGER)");
      c->exec("DROP TABLE t");
      c->commit();
    }
    schema::TQVNAdoConnection c(files_);
    auto r = c.DoConnectDB();
    ASSERT_TRUE(r.outcome.ok) << r.outcome.english;
    EXPECT_TRUE(r.CreatedDefaultDatabase);
    EXPECT_NE(r.LogNote.find("had no tables"), std::string::npos);
    EXPECT_TRUE(schema::ValidateApplicationDatabase(*r.Conn));
  }
  // A whole database is never touched, and nothing is said.
  schema::TQVNAdoConnection again(files_);
  auto r = again.DoConnectDB();
  ASSERT_TRUE(r.outcome.ok);
  EXPECT_FALSE(r.CreatedDefaultDatabase);
  EXPECT_EQ(r.LogNote, "");
}

TEST_F(SessionConnection, FailuresStayWithTheSession) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* english;
  };
  const Case cases[] = {
      {"unknown data source", [&] { WriteIniSetting("Connection", "DataSource", "Nowhere"); },
       "The selected database does not exist."},
      {"file gone",
       [&] {
         schema::TMMConnectionSettings s(files_);
         s.InitConn();
         s.DatabaseName = "Gone";
         s.EngineType = schema::etSQLite;
         s.DataPath = files_;
         ASSERT_TRUE(s.SaveDBSettings());
         WriteIniSetting("Connection", "DataSource", "Gone");
       },
       "Error in Datbase Connecttion."},
      {"not a Kestrum database",
       [&] {
         {
           auto other = db::OpenSqlite(files_ + "Other.db");
           ASSERT_TRUE(other->exec("CREATE TABLE t (a INTEGER)").ok);
           ASSERT_TRUE(other->commit());
         }
         schema::TMMConnectionSettings s(files_);
         s.InitConn();
         s.DatabaseName = "Other";
         s.EngineType = schema::etSQLite;
         s.DataPath = files_;
         ASSERT_TRUE(s.SaveDBSettings());
         WriteIniSetting("Connection", "DataSource", "Other");
       },
       "Database doesn't belong to this program."},
      {"server that is not there",
       [&] {
         schema::TMMConnectionSettings s(files_);
         s.InitConn();
         s.DatabaseName = "Far";
         s.EngineType = schema::etPostgres;
         s.ServerName = "127.0.0.1:1";
         s.SQLUsr = "nobody";
         ASSERT_TRUE(s.SaveDBSettings());
         WriteIniSetting("Connection", "DataSource", "Far");
       },
       "The database cannot be reached: its server does not answer or refused the connection."},
      // Without a limit of its own the connection would wait for this one for ever.
      {"server that takes the connection and never answers",
       [&] {
         schema::TMMConnectionSettings s(files_);
         s.InitConn();
         s.DatabaseName = "Far";
         s.EngineType = schema::etPostgres;
         s.ServerName = "127.0.0.1:" + std::to_string(silent.port());
         s.SQLUsr = "nobody";
         ASSERT_TRUE(s.SaveDBSettings());
         WriteIniSetting("Connection", "DataSource", "Far");
       },
       "The database cannot be reached: its server does not answer or refused the connection."},
  };
  for (const auto& c : cases) {
    c.arrange();
    schema::TQVNAdoConnection session(files_);
    const auto r = session.DoConnectDB();
    EXPECT_FALSE(r.outcome.ok) << c.what;
    EXPECT_FALSE(r.Conn) << c.what;
    EXPECT_TRUE(r.NeedsNewConnection) << c.what;
    EXPECT_EQ(r.outcome.english.rfind(c.english, 0), 0u) << c.what << ": " << r.outcome.english;
    EXPECT_FALSE(r.outcome.arabic.empty()) << c.what;
    // Only a server that was not reached is one to try again later.
    EXPECT_EQ(r.outcome.Unreachable, std::string(c.what).starts_with("server")) << c.what;
    // The server's own words (libpq's, in English) are for the log.
    for (const std::string& text : {r.outcome.english, r.outcome.arabic}) {
      for (const char* theirs : {"connection to server", "Connection refused", "no answer from"})
        EXPECT_EQ(text.find(theirs), std::string::npos) << c.what << ": " << text;
    }
  }
  // The failing source is not replaced behind the user's back, and no empty file was
  // made for the missing one.
  EXPECT_EQ(ReadIniSetting("Connection", "DataSource", std::string()), "Far");
  EXPECT_FALSE(fs::exists(files_ + "Gone.db"));
}

TEST_F(SessionConnection, OpensAConfiguredPostgresDatabase) {
  if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  auto s = PgServerSettings(files_);
  s.DatabaseName = UniqueName("sess");
  ASSERT_TRUE(schema::CreateNewPostgresDatabase(s, true).ok);
  ASSERT_TRUE(s.SaveDBSettings());
  WriteIniSetting("Connection", "DataSource", s.DatabaseName);

  schema::TQVNAdoConnection session(files_);
  const auto r = session.DoConnectDB();
  EXPECT_TRUE(r.outcome.ok) << r.outcome.english;
  ASSERT_TRUE(r.Conn && r.Conn->isOpen());
  EXPECT_EQ(r.DBKind, 2);
  EXPECT_EQ(r.Conn->kind(), db::Kind::Postgres);
  EXPECT_TRUE(schema::ValidateApplicationDatabase(*r.Conn));
  EXPECT_NE(schema::GetTableFields("LUnit", *r.Conn).find("name_e"), std::string::npos);
  r.Conn->close();
  EXPECT_TRUE(schema::DropPostgresDatabase(s, s.DatabaseName).ok);
}

}  // namespace
