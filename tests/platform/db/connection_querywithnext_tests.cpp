// A read queued with queryWithNext goes to the database with the unit's next statement (on
// PostgreSQL in the same exchange) and sees the unit as it stood when it was queued; its
// result is there once that statement ran, or is sent on its own when asked first. It is
// never lost: a level or unit ending first sends it. One queued with queryAfterNext goes
// right after the next statement and sees what it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/ScratchDb.h"

using db::Value;
using scratch::BothEngines;

namespace {

const char* kQty = "SELECT Qty FROM Items WHERE Item_id = ?";
const char* kCount = "SELECT COUNT(*) FROM Items";

class QueryWithNext : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(conn->exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Qty INTEGER)").ok)
        << conn->lastError();
    ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id, Qty) VALUES (1, 5)").ok);
    ASSERT_TRUE(conn->commit());
  }
  std::vector<int64_t> ids() {
    std::vector<int64_t> out;
    for (auto& row : conn->query("SELECT Item_id FROM Items ORDER BY Item_id").rows) out.push_back(row[0].AsInteger());
    return out;
  }
};

TEST_P(QueryWithNext, AReadSeesTheUnitAsItStoodWhenQueued) {
  // Rounds enough for the texts to be prepared and then served from the cache.
  for (int64_t round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = Qty + 1 WHERE Item_id = 1").ok) << conn->lastError();
    auto before = conn->queryWithNext(kQty, {1});
    ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = Qty + 10 WHERE Item_id = 1").ok) << conn->lastError();
    auto after = conn->queryWithNext(kQty, {1});
    auto count = conn->queryWithNext(kCount);
    // Asked before any statement carried it: sent now, with the read queued before it.
    ASSERT_TRUE(count->result().ok) << count->result().error;
    EXPECT_EQ(count->result().scalar().AsInteger(), 1);
    ASSERT_TRUE(before->result().ok) << before->result().error;
    ASSERT_TRUE(after->result().ok) << after->result().error;
    EXPECT_EQ(before->result().scalar().AsInteger(), 5 + 11 * round + 1);
    EXPECT_EQ(after->result().scalar().AsInteger(), 5 + 11 * (round + 1));
    EXPECT_EQ(before->result().columns.size(), 1u);
    ASSERT_TRUE(conn->commit()) << conn->lastError();
  }
}

TEST_P(QueryWithNext, AQueuedReadCostsNoWaitOfItsOwn) {
  // Warm: the texts are prepared and the fences ready, so only the exchanges themselves count.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::uint64_t trips = conn->roundTrips();
    ASSERT_TRUE(conn->beginUnit()) << conn->lastError();
    auto qty = conn->queryWithNext(kQty, {1});
    auto count = conn->queryWithNext(kCount);
    ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = Qty + 1 WHERE Item_id = 1").ok) << conn->lastError();
    ASSERT_TRUE(qty->result().ok) << qty->result().error;
    ASSERT_TRUE(count->result().ok) << count->result().error;
    EXPECT_EQ(qty->result().scalar().AsInteger(), 5 + round);
    const std::uint64_t beforeCommit = conn->roundTrips();
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    if (isPg()) {
      // The two reads, the unit's BEGIN and the update: one exchange; the commit: another.
      EXPECT_EQ(beforeCommit - trips, 1u);
      EXPECT_EQ(conn->roundTrips() - trips, 2u);
    } else {
      // In this process: nothing is waited for.
      EXPECT_EQ(conn->roundTrips(), 0u);
    }
  }
}

TEST_P(QueryWithNext, OutsideAUnitItRunsAtOnceAndBeginsNone) {
  auto r = conn->queryWithNext(kQty, {1});
  EXPECT_FALSE(conn->inUnitOfWork());
  ASSERT_TRUE(r->result().ok) << r->result().error;
  EXPECT_EQ(r->result().scalar().AsInteger(), 5);
}

TEST_P(QueryWithNext, AFailingReadStopsTheStatementItWentWithAndTheUnitGoesOn) {
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  auto good = conn->queryWithNext(kCount);
  auto bad = conn->queryWithNext("SELECT Nope FROM Missing_table WHERE 1 = ?", {1});
  auto after = conn->queryWithNext(kCount);
  auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (3)");
  ASSERT_TRUE(good->result().ok) << good->result().error;
  EXPECT_EQ(good->result().scalar().AsInteger(), 2);
  EXPECT_FALSE(bad->result().ok);
  EXPECT_NE(bad->result().error.find("issing_table"), std::string::npos) << bad->result().error;
  if (isPg()) {
    // Sent together: the read's failure is the statement's, and what came after it waits.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, bad->result().error);
    EXPECT_FALSE(after->result().ok);
  } else {
    // Run at once: the failure was the read's alone.
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(after->result().ok) << after->result().error;
  }
  ASSERT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (4)").ok) << conn->lastError();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(), (isPg() ? std::vector<int64_t>{1, 2, 4} : std::vector<int64_t>{1, 2, 3, 4}));
}

TEST_P(QueryWithNext, ReadsAndLocksGoInTheOrderQueued) {
  const std::string lock = isPg() ? "SELECT pg_advisory_xact_lock(hashtext(?))" : "SELECT ?";
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  auto first = conn->queryWithNext(kCount);
  ASSERT_TRUE(conn->lockWithNext(lock, {Value(std::string("items"))}));
  ASSERT_TRUE(conn->lockWithNext("SELECT Nope FROM Missing_table WHERE 1 = ?", {1}));
  auto second = conn->queryWithNext(kCount);
  auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (3)");
  ASSERT_TRUE(first->result().ok) << first->result().error;
  EXPECT_EQ(first->result().scalar().AsInteger(), 2);
  // Behind the failing lock the read is not run, and tells why.
  EXPECT_FALSE(second->result().ok);
  EXPECT_NE(second->result().error.find("issing_table"), std::string::npos) << second->result().error;
  // Where the read went with the statement, the lock stopped both; where it ran at once,
  // the lock went with it and the statement ran.
  EXPECT_EQ(r.ok, !isPg()) << r.error;
  ASSERT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(), (isPg() ? std::vector<int64_t>{1, 2} : std::vector<int64_t>{1, 2, 3}));
}

// Whatever ends first, a level or the unit, the read is sent before it and sees what the
// level wrote.
TEST_P(QueryWithNext, AReadStillQueuedWhenItsLevelOrUnitEndsIsSentFirst) {
  struct Ending {
    const char* what;
    bool level;
    std::function<bool(db::Connection&)> end;
    std::vector<int64_t> kept;
  };
  const std::vector<Ending> endings = {
      {"CommitTrans", true, [](db::Connection& c) { return c.CommitTrans(); }, {1, 2}},
      {"RollbackTrans", true, [](db::Connection& c) { return c.RollbackTrans(); }, {1}},
      {"commit", false, [](db::Connection& c) { return c.commit(); }, {1, 2}},
      {"rollback", false, [](db::Connection& c) { return c.rollback(); }, {1}},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(e.what);
    if (e.level) {
      ASSERT_TRUE(conn->BeginTrans());
    }
    ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok) << conn->lastError();
    auto r = conn->queryWithNext(kCount);
    ASSERT_TRUE(e.end(*conn)) << conn->lastError();
    ASSERT_TRUE(r->result().ok) << r->result().error;
    EXPECT_EQ(r->result().scalar().AsInteger(), 2);
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    EXPECT_EQ(ids(), e.kept);
    ASSERT_TRUE(conn->exec("DELETE FROM Items WHERE Item_id = 2").ok);
    ASSERT_TRUE(conn->commit());
  }
}

TEST_P(QueryWithNext, AReadAfterTheNextStatementSeesWhatItDid) {
  for (int64_t round = 0; round < 4; ++round) {  // unprepared, prepared, cached
    SCOPED_TRACE("round " + std::to_string(round));
    if (round == 3) {
      ASSERT_TRUE(conn->commit());  // outside a unit too: the statement begins one
    }
    auto after = conn->queryAfterNext(kQty, {1});
    auto r = conn->exec("UPDATE Items SET Qty = Qty + 10 WHERE Item_id = 1");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.affected, 1);
    ASSERT_TRUE(after->result().ok) << after->result().error;
    EXPECT_EQ(after->result().scalar().AsInteger(), 15 + 10 * round);
    EXPECT_EQ(after->sentAt(), conn->statementsRun()) << "nothing went after it";
    ASSERT_TRUE(conn->query(kCount).ok);
    EXPECT_LT(after->sentAt(), conn->statementsRun());
  }
  // Asked for before any statement went: sent now, on its own.
  auto alone = conn->queryAfterNext(kQty, {1});
  ASSERT_TRUE(alone->result().ok) << alone->result().error;
  EXPECT_EQ(alone->result().scalar().AsInteger(), 45);
  EXPECT_EQ(alone->sentAt(), conn->statementsRun());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
}

// A read withdrawn before it went is never sent, whichever queue held it; one that went
// keeps its result.
TEST_P(QueryWithNext, AWithdrawnReadIsNeverSent) {
  ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = 7 WHERE Item_id = 1").ok) << conn->lastError();
  auto with = conn->queryWithNext(kCount);
  auto after = conn->queryAfterNext(kQty, {1});
  EXPECT_TRUE(after->queued());
  after->withdraw();
  with->withdraw();
  EXPECT_FALSE(after->queued());
  const std::uint64_t before = conn->statementsRun();
  ASSERT_TRUE(conn->exec("UPDATE Items SET Qty = 8 WHERE Item_id = 1").ok) << conn->lastError();
  EXPECT_EQ(conn->statementsRun(), before + 1) << "the statement went alone";
  EXPECT_FALSE(after->result().ok);
  // SQLite runs a read queued with the next statement at once: there it had gone already.
  EXPECT_EQ(with->result().ok, conn->kind() == db::Kind::Sqlite);
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(conn->statementsRun(), before + 1) << "nor did the commit send them";

  auto sent = conn->queryAfterNext(kQty, {1});
  ASSERT_TRUE(conn->query(kCount).ok);
  EXPECT_FALSE(sent->queued());
  sent->withdraw();
  ASSERT_TRUE(sent->result().ok) << "taken already: " << sent->result().error;
  EXPECT_EQ(sent->result().scalar().AsInteger(), 8);
}

TEST_P(QueryWithNext, AReadAfterAFailingStatementCarriesItsErrorAndTheUnitGoesOn) {
  ASSERT_TRUE(conn->exec("INSERT INTO Items (Item_id) VALUES (2)").ok);
  auto after = conn->queryAfterNext(kCount);
  auto r = conn->exec("INSERT INTO Items (Item_id) VALUES (1)");
  ASSERT_FALSE(r.ok);
  EXPECT_FALSE(after->result().ok);
  EXPECT_EQ(after->result().error, r.error);
  // A failing read after a statement leaves the statement's work.
  auto bad = conn->queryAfterNext("SELECT Nope FROM Missing_table WHERE 1 = ?", {1});
  auto w = conn->exec("INSERT INTO Items (Item_id) VALUES (3)");
  EXPECT_TRUE(w.ok) << w.error;
  EXPECT_FALSE(bad->result().ok);
  EXPECT_NE(bad->result().error.find("issing_table"), std::string::npos) << bad->result().error;
  ASSERT_TRUE(conn->inUnitOfWork());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(ids(), (std::vector<int64_t>{1, 2, 3}));
}

KESTRUM_BOTH_ENGINES(QueryWithNext);

}  // namespace
