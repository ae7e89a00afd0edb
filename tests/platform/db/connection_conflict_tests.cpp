// Two PostgreSQL units that stand in each other's way: the one the server turns down knows
// it met a conflict, and the event that ran it is rolled back and run again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/db/ScratchDb.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/testing/TestSession.h"

namespace {

class PgConflict : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbase.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    auto setup = dbase.connect();
    ASSERT_TRUE(setup->exec("CREATE TABLE Acc (Id INTEGER PRIMARY KEY, Amount INTEGER NOT NULL)").ok);
    ASSERT_TRUE(setup->exec("INSERT INTO Acc (Id, Amount) VALUES (1, 0), (2, 0)").ok);
    ASSERT_TRUE(setup->commit());
    mine = dbase.connect();
    other = dbase.connect();
    ASSERT_TRUE(mine->isOpen() && other->isOpen());
    // The deadlock is found by the unit that waited longest: `mine` waits first, and the
    // other looks late (where the server lets it say so), so `mine` is the one turned down.
    other->exec("SET deadlock_timeout = '10s'");
  }

  // `other` takes row 2 once `mine` holds row 1, then asks for row 1 after `mine` began
  // waiting for row 2, and commits once it has it.
  std::thread crossing(std::shared_future<void> mineHoldsRow1, std::promise<void>& otherHoldsRow2) {
    return std::thread([this, mineHoldsRow1, &otherHoldsRow2] {
      mineHoldsRow1.wait();
      otherOk = other->exec("UPDATE Acc SET Amount = Amount + 10 WHERE Id = 2").ok;
      otherHoldsRow2.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      otherOk = other->exec("UPDATE Acc SET Amount = Amount + 10 WHERE Id = 1").ok && otherOk;
      otherOk = other->commit() && otherOk;
    });
  }

  long long amount(int id) {
    auto r = dbase.connect()->query("SELECT Amount FROM Acc WHERE Id = ?", {id});
    return r.scalar().AsInteger();
  }

  scratch::ScratchDb dbase{db::Kind::Postgres};
  std::unique_ptr<db::Connection> mine, other;
  bool otherOk = false;
};

TEST_F(PgConflict, TheUnitTurnedDownByADeadlockKnowsItAndTheOtherGoesOn) {
  std::promise<void> row1, row2;
  std::thread t = crossing(row1.get_future().share(), row2);
  ASSERT_TRUE(mine->exec("UPDATE Acc SET Amount = Amount + 1 WHERE Id = 1").ok);
  row1.set_value();
  row2.get_future().wait();
  const auto second = mine->exec("UPDATE Acc SET Amount = Amount + 1 WHERE Id = 2");
  EXPECT_FALSE(second.ok);
  EXPECT_TRUE(mine->takeConflict()) << second.error;
  EXPECT_FALSE(mine->takeConflict()) << "asking forgets it";
  EXPECT_TRUE(mine->inUnitOfWork()) << "the statement alone was undone";
  mine->rollback();
  t.join();
  EXPECT_TRUE(otherOk) << other->lastError();
  EXPECT_FALSE(other->takeConflict());
  EXPECT_EQ(amount(1), 10);
  EXPECT_EQ(amount(2), 10);
}

// The event whose unit was turned down runs again once the other committed, and saves;
// the user never sees the server's text.
TEST_F(PgConflict, AnEventTurnedDownByADeadlockRunsAgainAndSaves) {
  ui::testing::TestSession t;
  db::Connection* conn = mine.get();
  ui::UnitOfWork uow;
  uow.commit = [conn](ui::Session&) {
    if (!conn->commit()) throw std::runtime_error(conn->lastError());
  };
  uow.rollback = [conn](ui::Session&) { conn->rollback(); };
  uow.conflicted = [conn](ui::Session&) { return conn->takeConflict(); };
  t.session().setUnitOfWork(uow);

  std::promise<void> row1, row2;
  std::thread crosser = crossing(row1.get_future().share(), row2);
  int runs = 0;
  t.session().runEvent([&] {
    ++runs;
    const auto first = conn->exec("UPDATE Acc SET Amount = Amount + 1 WHERE Id = 1");
    if (runs == 1) {
      row1.set_value();
      row2.get_future().wait();
    }
    const auto second = conn->exec("UPDATE Acc SET Amount = Amount + 1 WHERE Id = 2");
    if (!first.ok || !second.ok) {
      ui::ShowMessage(ui::MsgKind::Error, first.ok ? second.error : first.error);
      throw ui::Abort{};
    }
  });
  crosser.join();
  EXPECT_TRUE(otherOk) << other->lastError();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(t.session().openDialogCount(), 0u) << t.lastDialog().text;
  EXPECT_EQ(amount(1), 11);
  EXPECT_EQ(amount(2), 11);
}

}  // namespace
