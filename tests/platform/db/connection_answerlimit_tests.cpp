// A database that stops answering (its server paused or stopped, another connection's lock
// held) is told within the answer limit in force, the unit rolled back whole, and the
// connection works again once the database answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "OwnCluster.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/ScratchDb.h"
#include "platform/ui/DatabaseFailure.h"
#include "support/Patience.h"

namespace {

using namespace std::chrono_literals;

// Gives a paused cluster back once the call under test ended (or, when it never does, after
// a minute made patient), and says whether it gave it back before the call ended: a call that
// waited for the server to come back is answered only then.
class Watchdog {
 public:
  explicit Watchdog(scratch::OwnCluster& c)
      : thread_([this, &c] {
          if (!testlimits::WaitUntil([this] { return done_.load(); }, 60s)) {
            gaveBack_ = true;
            c.resume();
          }
        }) {}
  ~Watchdog() { ended(); }
  // The call under test ended; whether the server was given back before.
  bool ended() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return gaveBack_;
  }

 private:
  std::atomic<bool> done_{false}, gaveBack_{false};
  std::thread thread_;
};

struct Moment {
  const char* name;
  // What the unit has done when the server goes quiet, and the call that then meets it.
  bool insertFirst;
  bool atCommit;
  db::Silence expected;
};

class PgServerAway : public testing::TestWithParam<Moment> {};

TEST_P(PgServerAway, APausedServerIsToldWithinTheLimitAndTheConnectionComesBack) {
  const Moment m = GetParam();
  scratch::OwnCluster cluster;
  if (!cluster.available()) GTEST_SKIP() << "no PostgreSQL given (KESTRUM_PG_DSN) or no server programs";
  auto conn = db::OpenPostgres(cluster.dsn());
  ASSERT_TRUE(conn->isOpen()) << conn->lastError();
  ASSERT_TRUE(conn->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(conn->commit());
  auto other = db::OpenPostgres(cluster.dsn());
  ASSERT_TRUE(other->isOpen());

  {
    // The limit a person's event has: a second, made patient so that the insert before the
    // pause is answered within it on a loaded machine.
    db::ScopedAnswerLimit limit(testlimits::Patient(1s));
    if (m.insertFirst) {
      ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (1)").ok) << conn->lastError();
    }
    cluster.pause();
    Watchdog watchdog(cluster);
    bool ok = true;
    std::string error;
    if (m.atCommit) {
      ok = conn->commit();
      error = conn->lastError();
    } else {
      auto r = conn->exec("INSERT INTO T (A) VALUES (2)");
      ok = r.ok;
      error = r.error;
    }
    EXPECT_FALSE(watchdog.ended()) << "answered only when the server came back";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(db::Unanswered(error)) << error;
    EXPECT_EQ(conn->takeSilence(), m.expected);
    EXPECT_FALSE(conn->inUnitOfWork()) << "the unit ended with the connection";
    // The rest of the event fails at once, without waiting for the server again.
    auto again = conn->query("SELECT COUNT(*) FROM T");
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(db::Unanswered(again.error)) << again.error;
    EXPECT_EQ(conn->takeSilence(), db::Silence::Away);
    cluster.resume();
  }

  // The next event makes the connection again; what the cut unit wrote before its commit
  // went is gone.
  db::ScopedAnswerLimit next(testlimits::Patient(5s));
  auto rows = conn->query("SELECT A FROM T ORDER BY A");
  ASSERT_TRUE(rows.ok) << rows.error;
  if (!m.atCommit) {
    EXPECT_TRUE(rows.empty()) << "a row of the cut unit was kept";
  }
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (3)").ok) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(other->query("SELECT COUNT(*) FROM T WHERE A = 3").scalar().AsInteger(), 1);
  EXPECT_EQ(conn->takeSilence(), db::Silence::None);
}

INSTANTIATE_TEST_SUITE_P(Moments, PgServerAway,
                         testing::Values(Moment{"FirstStatement", false, false, db::Silence::Away},
                                         Moment{"InsideTheUnit", true, false, db::Silence::Away},
                                         Moment{"AtCommit", true, true, db::Silence::AwayAtCommit}),
                         [](const testing::TestParamInfo<Moment>& i) { return std::string(i.param.name); });

TEST(PgServerStopped, IsToldAtOnceAndTheConnectionComesBackWithTheServer) {
  scratch::OwnCluster cluster;
  if (!cluster.available()) GTEST_SKIP() << "no PostgreSQL given (KESTRUM_PG_DSN) or no server programs";
  auto conn = db::OpenPostgres(cluster.dsn());
  ASSERT_TRUE(conn->isOpen()) << conn->lastError();
  ASSERT_TRUE(conn->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(conn->commit());
  {
    db::ScopedAnswerLimit limit(testlimits::Patient(1s));
    ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (1)").ok);
    ASSERT_TRUE(cluster.stop());
    auto r = conn->exec("INSERT INTO T (A) VALUES (2)");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(db::Unanswered(r.error)) << r.error;
    EXPECT_EQ(conn->takeSilence(), db::Silence::Away);
    EXPECT_FALSE(conn->inUnitOfWork());
  }
  {
    // The next event: the server is tried again, and is still away.
    db::ScopedAnswerLimit limit(testlimits::Patient(1s));
    auto r = conn->query("SELECT 1");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(db::Unanswered(r.error)) << r.error;
    EXPECT_EQ(conn->takeSilence(), db::Silence::Away);
  }
  ASSERT_TRUE(cluster.start());
  db::ScopedAnswerLimit limit(testlimits::Patient(5s));
  auto rows = conn->query("SELECT COUNT(*) FROM T");
  ASSERT_TRUE(rows.ok) << rows.error;
  EXPECT_EQ(rows.scalar().AsInteger(), 0) << "the unit the stop cut short was kept";
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (3)").ok) << conn->lastError();
  EXPECT_TRUE(conn->commit()) << conn->lastError();
}

// A write that waits for another connection's write lock gives up at the limit, said as the
// database being busy, and goes through once the lock is let go.
TEST(SqliteAnswerLimit, AWriteWaitingForAnotherUnitGivesUpAtTheLimit) {
  scratch::ScratchDb dbase(db::Kind::Sqlite);
  auto holder = dbase.connect();
  auto waiter = dbase.connect();
  ASSERT_TRUE(holder->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(holder->commit());
  ASSERT_TRUE(holder->exec("INSERT INTO T (A) VALUES (1)").ok);  // holds the write lock
  {
    db::ScopedAnswerLimit limit(300ms);
    auto r = waiter->exec("INSERT INTO T (A) VALUES (2)");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(waiter->takeSilence(), db::Silence::Busy);
    EXPECT_FALSE(waiter->inUnitOfWork());
  }
  ASSERT_TRUE(holder->commit());
  db::ScopedAnswerLimit limit(testlimits::Patient(5s));
  ASSERT_TRUE(waiter->exec("INSERT INTO T (A) VALUES (2)").ok) << waiter->lastError();
  ASSERT_TRUE(waiter->commit());
  EXPECT_EQ(holder->query("SELECT COUNT(*) FROM T").scalar().AsInteger(), 2);
  EXPECT_EQ(waiter->takeSilence(), db::Silence::None);
}

// Work that takes longer than the limit while the database answers is stopped at the limit
// and said as what it is: the server is not away, the connection is kept (no new server
// session), and the unit it was part of leaves nothing behind.
class WorkPastTheLimit : public testing::TestWithParam<db::Kind> {};

TEST_P(WorkPastTheLimit, IsStoppedAtTheLimitAndSaidAsLongWorkNotAsAServerAway) {
  scratch::ScratchDb dbase(GetParam());
  if (!dbase.available()) GTEST_SKIP() << "no PostgreSQL given (KESTRUM_PG_DSN)";
  auto conn = dbase.connect();
  ASSERT_TRUE(conn->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(conn->commit());
  const bool pg = GetParam() == db::Kind::Postgres;
  const auto session = [&] { return pg ? conn->query("SELECT pg_backend_pid()").scalar().AsInteger() : 0; };
  const long long before = session();
  // Minutes of work on either engine, were it not stopped, writing its one row at the end
  // (so a machine shared with others is not filled with rows meanwhile).
  const std::string billion =
      pg ? "INSERT INTO T (A) SELECT 2 FROM pg_sleep(600)"
         : "INSERT INTO T (A) WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000000) "
           "SELECT COUNT(*) FROM n";
  {
    // The event's own limit: the server stops the statement a second before the wait for its
    // answer gives up (the most room it leaves), and the insert before has this machine's.
    db::ScopedAnswerLimit limit(testlimits::Patient(10s));
    ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (1)").ok) << conn->lastError();
    const db::ExecResult r = conn->exec(billion);
    EXPECT_FALSE(r.ok) << "the statement ran to its end";
    EXPECT_TRUE(db::Overran(r.error)) << r.error;
    EXPECT_FALSE(db::Unanswered(r.error)) << r.error;
    EXPECT_EQ(conn->takeSilence(), db::Silence::Overran);
    const std::string said = ui::DatabaseFailureText(r.error, billion);
    EXPECT_EQ(said, "The work took longer than the database's answer limit allows and was stopped: nothing of it "
                    "was saved, and the screen is as it was before. The database itself is answering; the details "
                    "are in the program's log.");
    EXPECT_EQ(ui::DatabaseReadFailureText(r.error, billion), said);
    if (conn->inUnitOfWork()) conn->rollback();
    // The same event goes on at once on the same connection.
    auto rows = conn->query("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(rows.ok) << rows.error;
    EXPECT_EQ(rows.scalar().AsInteger(), 0) << "a row of the stopped unit was kept";
    EXPECT_EQ(conn->takeSilence(), db::Silence::None);
  }
  EXPECT_EQ(session(), before) << "the connection was cut and made again";
  // Outside the limit the same server runs long statements to their end.
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (1)").ok) << conn->lastError();
  ASSERT_TRUE(conn->commit());
  const std::string longer =
      pg ? "SELECT pg_sleep(0.5)"
         : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) SELECT COUNT(*) FROM n";
  {
    db::ScopedAnswerLimit limit(testlimits::Patient(60s));
    EXPECT_TRUE(conn->query(longer).ok) << conn->lastError();
  }
  EXPECT_TRUE(conn->query(longer).ok) << conn->lastError();
  EXPECT_EQ(conn->takeSilence(), db::Silence::None);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkPastTheLimit, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const testing::TestParamInfo<db::Kind>& i) {
                           return std::string(i.param == db::Kind::Sqlite ? "Sqlite" : "Postgres");
                         });

// A PostgreSQL write that waits for another unit's lock until the limit is said as the
// database being busy, and the connection goes on.
TEST(PgAnswerLimit, AWriteWaitingForAnotherUnitsLockIsSaidAsBusy) {
  scratch::ScratchDb dbase(db::Kind::Postgres);
  if (!dbase.available()) GTEST_SKIP() << "no PostgreSQL given (KESTRUM_PG_DSN)";
  auto holder = dbase.connect();
  auto waiter = dbase.connect();
  ASSERT_TRUE(holder->exec("CREATE TABLE T (A INTEGER PRIMARY KEY, B INTEGER)").ok);
  ASSERT_TRUE(holder->exec("INSERT INTO T (A, B) VALUES (1, 0)").ok);
  ASSERT_TRUE(holder->commit());
  ASSERT_TRUE(holder->exec("UPDATE T SET B = 1 WHERE A = 1").ok);  // holds the row
  {
    // The server gives up the wait for the lock at nine tenths of its own limit, which is a
    // second under this one (the most room it leaves): time for a loaded machine to answer.
    db::ScopedAnswerLimit limit(testlimits::Patient(10s));
    auto r = waiter->exec("UPDATE T SET B = 2 WHERE A = 1");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(db::Unanswered(r.error)) << r.error;
    EXPECT_EQ(waiter->takeSilence(), db::Silence::Busy);
    if (waiter->inUnitOfWork()) waiter->rollback();
    EXPECT_TRUE(waiter->query("SELECT COUNT(*) FROM T").ok) << waiter->lastError();
  }
  ASSERT_TRUE(holder->commit());
  db::ScopedAnswerLimit limit(testlimits::Patient(5s));
  ASSERT_TRUE(waiter->exec("UPDATE T SET B = 2 WHERE A = 1").ok) << waiter->lastError();
  ASSERT_TRUE(waiter->commit());
  EXPECT_EQ(holder->query("SELECT B FROM T").scalar().AsInteger(), 2);
  EXPECT_EQ(waiter->takeSilence(), db::Silence::None);
}

}  // namespace
