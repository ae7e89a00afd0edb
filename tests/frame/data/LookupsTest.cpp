// Lookups, statements and next numbers on the session's connection, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/db/ReadFailure.h"
#include "DataSession.h"
#include "frame/data/Lookups.h"
#include "platform/db/Connection.h"

namespace {

using namespace datatest;

// The three areas give Parent_id its three cases: a stored 0, a NULL and a real parent.
class SessionLookups : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    s = std::make_unique<DataSession>(GetParam());
    if (!s->available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    s->exec("Insert Into Areas (Area_id, Area_name, Parent_id) Values (1, 'North', 0), (2, 'South', Null), "
            "(3, 'East', 1)");
  }
  std::unique_ptr<DataSession> s;
};

TEST_P(SessionLookups, NeutralValuesForNoRowAndNull) {
  s->run([] {
    EXPECT_EQ(DLookup("Areas", "Area_name", "Area_id = 3").AsString(), "East");
    // A missing row gives a value that is not null and reads as 0, so a caller cannot tell it from
    // a stored 0. The NULL parent of area 2 comes back the same way.
    const db::Value none = DLookup("Areas", "Area_name", "Area_id = 99");
    EXPECT_FALSE(none.isNull());
    EXPECT_EQ(none.AsInteger(), 0);
    EXPECT_EQ(DLookup("Areas", "Parent_id", "Area_id = 2").AsInteger(), 0);
    EXPECT_FALSE(DLookup("Areas", "Parent_id", "Area_id = 2").isNull());
    EXPECT_EQ(DCount("Areas", ""), 3);
    EXPECT_EQ(DCount("Areas", "Parent_id = 1"), 1);
    EXPECT_EQ(DSum("Areas", "Area_id", "Area_id > 100"), Currency());
    EXPECT_EQ(DSum("Areas", "Area_id", ""), Currency::fromInt(6));
    EXPECT_EQ(DMaxSession("Areas", "Area_id", "").AsInteger(), 3);
    // A lookup that cannot be read is a failed read, never a neutral "no such row".
    EXPECT_THROW(DLookup("NoSuchTable", "x", ""), db::DatabaseReadError);
    EXPECT_THROW(DCount("NoSuchTable", ""), db::DatabaseReadError);
  });
  EXPECT_TRUE(s->t->messages().empty());  // lookups show nothing
}

TEST_P(SessionLookups, RecordExistsAndStatements) {
  s->run([] {
    EXPECT_TRUE(RecordExists("Areas", "Area_id", ""));
    EXPECT_TRUE(RecordExists("Areas", "Area_id", "Area_name = 'East'"));
    EXPECT_FALSE(RecordExists("Areas", "Area_id", "Area_id = 42"));
    // An unknown column answers false here, where DLookup and DCount throw for an unknown table.
    EXPECT_FALSE(RecordExists("Areas", "NoColumn", ""));
    // Two statements go in one string: the count drops from 3 to 2 only if the second one ran too.
    // That count is read after a failed update, so the failure must leave the connection usable,
    // although PostgreSQL refuses further statements in a failed transaction.
    EXPECT_TRUE(ExecSQL("Update Areas Set Area_name = 'West' Where Area_id = 2; Delete From Areas Where Area_id = 3"));
    EXPECT_FALSE(ExecSQL_2("Update NoSuchTable Set x = 1"));
    EXPECT_EQ(DCount("Areas", ""), 2);
  });
  EXPECT_TRUE(s->t->messages().empty());
}

TEST_P(SessionLookups, ClosedConnectionGivesEmptyValues) {
  s->module->Conn->Close();
  s->t->run([] {
    // A closed connection gives a null value, unlike the neutral 0 of a missing row. The next
    // number is then 0, which cannot be mistaken for a drawn one, since a type without documents
    // starts at 1.
    EXPECT_TRUE(DLookup("Areas", "Area_name", "").isNull());
    EXPECT_TRUE(DMaxSession("Areas", "Area_id", "").isNull());
    EXPECT_FALSE(RecordExists("Areas", "Area_id", ""));
    EXPECT_EQ(GetNextTransId(0, "Vouchers"), 0);
  });
}

TEST(SessionLookupsNoSession, NothingCurrentGivesEmptyValues) {
  EXPECT_TRUE(DLookup("Areas", "Area_name", "").isNull());
  EXPECT_EQ(DCount("Areas", ""), 0);
  EXPECT_FALSE(ExecSQL("Delete From Areas"));
  EXPECT_EQ(GetNextTransId(0, "Vouchers"), 0);
}

TEST_P(SessionLookups, NextNumbersCountPerType) {
  s->exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date) Values (3, 7, 20260101), (4, 40, 20260101)");
  s->run([] {
    // The next number is the highest of that type plus one: 7 gives 8 and 40 gives 41, while type
    // 0 has no documents and starts at 1.
    EXPECT_EQ(GetNextTransId(3, "Vouchers"), 8);
    EXPECT_EQ(GetNextTransId(4, "Vouchers"), 41);
    EXPECT_EQ(GetNextTransId(0, "Vouchers"), 1);
    EXPECT_EQ(GetNextID("Areas", "Area_id", "").AsInteger(), 4);
  });
}

// Two sessions, each on its own connection and thread, drawing numbers of one type and
// inserting the documents: every number is drawn once and every insert succeeds.
TEST_P(SessionLookups, TwoSessionsDrawingAtOnceGetDistinctNumbers) {
  constexpr int kPerSession = 20;
  struct Drawn {
    std::vector<int> numbers;
    std::vector<std::string> failures;
  };
  // Runs on a worker thread with a connection of its own and writes only to the Drawn it was
  // given, so the two threads share no results. Failures are kept as text and checked after both
  // joins.
  auto draw = [&](Drawn& out) {
    Tx11AdoConnection conn(s->db.openAnother());
    for (int i = 0; i < kPerSession; ++i) {
      const int n = GetNextTransId(conn, 3, "Vouchers");
      if (n <= 0) {
        out.failures.push_back("no number: " + conn.ErrorMessage);
        conn.Db()->rollback();
        continue;
      }
      // Give the other session a chance to draw in between.
      std::this_thread::yield();
      if (!conn.Exec("Insert Into Vouchers (Trans_type, Trans_id, Trans_date) Values (?, ?, 20260101)", {3, n}))
        out.failures.push_back("insert " + std::to_string(n) + ": " + conn.ErrorMessage);
      // The other session sees the new row only after this commit, so two draws must be kept apart
      // from the draw until here, not just during it.
      if (!conn.Db()->commit()) out.failures.push_back("commit: " + conn.Db()->lastError());
      out.numbers.push_back(n);
    }
  };
  Drawn a, b;
  std::thread ta(draw, std::ref(a)), tb(draw, std::ref(b));
  ta.join();
  tb.join();
  // GoogleTest evaluates the streamed part only on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(a.failures.empty()) << a.failures.front();
  EXPECT_TRUE(b.failures.empty()) << b.failures.front();
  std::set<int> all(a.numbers.begin(), a.numbers.end());
  all.insert(b.numbers.begin(), b.numbers.end());
  EXPECT_EQ(all.size(), size_t(2 * kPerSession));
  // Forty distinct numbers above zero with 40 as the largest are exactly 1 to 40, so this also
  // proves that none was skipped.
  EXPECT_EQ(*all.rbegin(), 2 * kPerSession);
  auto r = s->db.conn().query("Select Count(*) From Vouchers Where Trans_type = 3");
  EXPECT_EQ(r.scalar().AsInteger(), 2 * kPerSession);
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionLookups, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& i) { return settingstest::EngineName(i.param); });

}  // namespace
