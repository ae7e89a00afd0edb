// A PostgreSQL connection whose server session dies is reported, then reopened.
#include <gtest/gtest.h>

#include "platform/db/ScratchDb.h"

namespace {

// Counts how often the connection reports each ending, so a test can tell one notice from none or
// two.
class Rec : public db::TxParticipant {
 public:
  void unitCommitted() override { ++committed; }
  void unitRolledBack() override { ++rolledBack; }
  int committed = 0, rolledBack = 0;
};

TEST(PgConnectionLost, ReportedThenReopenedOnTheNextCall) {
  scratch::ScratchDb dbase(db::Kind::Postgres);
  if (!dbase.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  auto conn = dbase.connect();
  ASSERT_TRUE(conn->isOpen()) << conn->lastError();
  ASSERT_TRUE(conn->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(conn->commit());
  ASSERT_TRUE(conn->query("SELECT A FROM T WHERE A = ?", {1}).ok);  // a cached statement
  // Opens the unit that will be lost; row 1 is never committed.
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (1)").ok);
  Rec rec;
  // The connection is given a pointer to a local object, which has to live until the unit ends.
  conn->enlist(&rec);
  // Identifies the server session, both to end it and to prove later that a new one replaced it.
  auto pid = conn->query("SELECT pg_backend_pid()").scalar().AsInteger();
  ASSERT_GT(pid, 0);

  auto killer = dbase.connect();
  // The function takes a 4-byte integer and pid is wider, so the cast settles the parameter's
  // type.
  ASSERT_TRUE(killer->query("SELECT pg_terminate_backend(?::int)", {pid}).ok) << killer->lastError();

  // Must fail rather than be retried on a new session: the unit's insert is gone, and a quiet
  // success would hide that from the caller.
  auto failed = conn->query("SELECT A FROM T WHERE A = ?", {1});
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.error.find("lost"), std::string::npos) << failed.error;
  EXPECT_EQ(rec.rolledBack, 1) << "the unit died with the server session";
  EXPECT_FALSE(conn->inUnitOfWork());

  // The next call reconnects; the cached statement is prepared again.
  auto again = conn->query("SELECT COUNT(*) FROM T WHERE A = ?", {1});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.scalar().AsInteger(), 0) << "the insert of the lost unit is gone";
  EXPECT_NE(conn->query("SELECT pg_backend_pid()").scalar().AsInteger(), pid);
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (2)").ok) << conn->lastError();
  EXPECT_TRUE(conn->commit());
  // Seen from another connection, only row 2 was committed.
  EXPECT_EQ(killer->query("SELECT COUNT(*) FROM T").scalar().AsInteger(), 1);
}

// Unlike the test above, no unit is open when the session dies, and the first call to meet the
// dead session is beginUnit.
TEST(PgConnectionLost, AUnitBegunOnADeadSessionFailsItsFirstStatement) {
  scratch::ScratchDb dbase(db::Kind::Postgres);
  if (!dbase.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  auto conn = dbase.connect();
  ASSERT_TRUE(conn->isOpen()) << conn->lastError();
  ASSERT_TRUE(conn->exec("CREATE TABLE T (A INTEGER PRIMARY KEY)").ok);
  ASSERT_TRUE(conn->commit());
  auto pid = conn->query("SELECT pg_backend_pid()").scalar().AsInteger();
  auto killer = dbase.connect();
  ASSERT_TRUE(killer->query("SELECT pg_terminate_backend(?::int)", {pid}).ok) << killer->lastError();

  // The death is not known yet: the unit may seem to begin, but its first statement must
  // fail and the unit end, never run the statement on its own outside a unit.
  if (conn->beginUnit()) {
    // Reconnecting and running this alone would commit row 1 outside a unit. The checks from the
    // other connection below would then find it.
    auto failed = conn->exec("INSERT INTO T (A) VALUES (1)");
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.error.find("lost"), std::string::npos) << failed.error;
    EXPECT_FALSE(conn->inUnitOfWork());
  }
  // By now the loss has been noticed, either by the failed statement or by a beginUnit that
  // returned false, so this call has to open a new session.
  ASSERT_TRUE(conn->beginUnit()) << conn->lastError();
  ASSERT_TRUE(conn->exec("INSERT INTO T (A) VALUES (2)").ok) << conn->lastError();
  // Zero shows two things: row 2 is still private to its unit, and row 1 never reached the table.
  EXPECT_EQ(killer->query("SELECT COUNT(*) FROM T").scalar().AsInteger(), 0) << "the unit is not committed yet";
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  auto rows = killer->query("SELECT A FROM T");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.scalar().AsInteger(), 2);
}

TEST(PgConnectionLost, UnreachableServerIsAnErrorNotACrash) {
  // Needs no scratch database, so it is not skipped without a server. No PostgreSQL server is
  // expected on port 1, and the timeout bounds the wait.
  auto conn = db::OpenPostgres("host=127.0.0.1 port=1 connect_timeout=2");
  // OpenPostgres still returns an object, so callers check isOpen and lastError, and each later
  // call fails in its own way: ok false, an empty list, or false.
  EXPECT_FALSE(conn->isOpen());
  EXPECT_FALSE(conn->lastError().empty());
  auto r = conn->query("SELECT 1");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(conn->exec("INSERT INTO T VALUES (1)").ok);
  EXPECT_TRUE(conn->tables().empty());
  EXPECT_FALSE(conn->beginUnit());
}

}  // namespace
