// Statements written through ExecInUnit during an event belong to the event's unit of work
// from the first one on: an event that refuses after them leaves nothing behind; outside
// an event each statement commits at once.
#include <gtest/gtest.h>

#include "SecuritySession.h"
#include "foundation/routines/Messages.h"
#include "frame/security/UnitExec.h"

namespace {

TEST(ExecInUnit, TheFirstWriteOfAnEventJoinsItsUnit) {
  sectest::SecSession s(sectest::Engine::Sqlite);
  ASSERT_TRUE(s.available());
  s.t->run([&] {
    ASSERT_FALSE(s.module->Conn->Db()->inUnitOfWork());
    ASSERT_TRUE(ExecInUnit(*s.module->Conn, "Insert Into Drivers (Driver_id, Driver_name) Values (1, 'a')", {}));
    ASSERT_TRUE(ExecInUnit(*s.module->Conn, "Insert Into Drivers (Driver_id, Driver_name) Values (2, 'b')", {}));
    RaiseError("refused after both");
  });
  EXPECT_EQ(s.scalar("Select Count(*) From Drivers").AsInteger(), 0);
  s.t->run([&] {
    ASSERT_TRUE(ExecInUnit(*s.module->Conn, "Insert Into Drivers (Driver_id, Driver_name) Values (3, 'c')", {}));
  });
  EXPECT_EQ(s.scalar("Select Count(*) From Drivers").AsInteger(), 1);
  // Outside an event the statement is its own unit.
  ASSERT_TRUE(ExecInUnit(*s.module->Conn, "Insert Into Drivers (Driver_id, Driver_name) Values (4, 'd')", {}));
  EXPECT_FALSE(s.module->Conn->Db()->inUnitOfWork());
  EXPECT_EQ(s.scalar("Select Count(*) From Drivers").AsInteger(), 2);
}

}  // namespace
