// The display routines give the same text in C++, as SQLite functions and as PostgreSQL
// functions.
#include <gtest/gtest.h>

#include "foundation/schema/FormatFunctions.h"
#include "foundation/schema/SchemaFixtures.h"

namespace {

using namespace schematest;

// One call as SQL text that both engines can run after SELECT, and the text it must give.
struct Case {
  const char* sql;
  std::string expected;
};

// Two time forms are covered: 810 as a minute index is 13 hours and 30 minutes, so 01:30p, while
// 1415 is hours and minutes written together, so 02:15. A second argument of 0 leaves out the a or
// p, and a third of 1 gives the Arabic suffix. Minute index 0, day 8 and 29 February 2023 give
// empty text.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"sp_MinIndexToTimeStr(810, 1, 0)", "01:30p"},
      {"sp_MinIndexToTimeStr(0, 1, 0)", ""},
      {"sp_MinIndexToTimeStr(725, 1, 1)", "12:05م"},
      {"sp_MinIndexToTimeStr(65, 0, 0)", "01:05"},
      {"sp_IntToTimeStr(930, 0, 0)", "09:30"},
      {"sp_IntToTimeStr(1415, 1, 1)", "02:15م"},
      {"sp_IntToTimeStr(815, 1, 0)", "08:15a"},
      {"IntToDateStr(20101226, 0)", "26/12/2010"},
      {"IntToDateStr(20101226, 1)", "2010/12/26"},
      {"DayName(1, 0)", "Saturday"},
      {"DayName(7, 1)", "الجمعة"},
      {"DayName(8, 0)", ""},
      // 26 December 2010 was a Sunday; 1 Muharram 1445 (tabular) fell on Wednesday 19 July 2023.
      {"DateDayName(20101226, 0, 0)", "Sunday"},
      {"DateDayName(14450101, 1, 0)", "Wednesday"},
      {"DateDayName(20240229, 0, 1)", "الخميس"},
      {"DateDayName(20230229, 0, 0)", ""},
  };
  return cases;
}

TEST(FormatFunctions, CxxGivesTheTexts) {
  EXPECT_EQ(schema::MinIndexToTimeStr(810, 1, 0), "01:30p");
  EXPECT_EQ(schema::IntToTimeStr(1415, 1, 1), "02:15م");
  EXPECT_EQ(schema::IntToDateStr(20101226, 1), "2010/12/26");
  // Days count from Saturday as 1 to Friday as 7, which leaves 0 free to mean that the date does
  // not exist.
  EXPECT_EQ(schema::DateDayNo(20101225, 0), 1);  // a Saturday
  EXPECT_EQ(schema::DateDayNo(20101231, 0), 7);  // a Friday
  EXPECT_EQ(schema::DateDayNo(20101232, 0), 0);
  EXPECT_EQ(schema::DateDayNo(14450131, 1), 0);  // Hijri months have at most 30 days
}

// Runs the same cases on either engine, so a difference between the two shows up as a failure on
// one of them.
void CheckEngine(db::Connection& conn) {
  for (const auto& c : Cases()) {
    const auto r = conn.query(std::string("SELECT ") + c.sql);
    ASSERT_TRUE(r.ok) << c.sql << ": " << r.error;
    EXPECT_EQ(r.scalar().AsString(), c.expected) << c.sql;
  }
  const auto n = conn.query("SELECT DateDayNo(20101226, 0)");
  // A Sunday, the day after Saturday's 1.
  EXPECT_EQ(n.scalar().AsInteger(), 2);
}

TEST(FormatFunctions, RegisteredOnSqlite) {
  TempDir dir;
  auto conn = NewSqliteSchema(dir.path() + "f.db");
  CheckEngine(*conn);
}

TEST(FormatFunctions, SqlFunctionsOnPostgres) {
  if (PgDsn().empty()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  TempPgDatabase database;
  auto conn = NewPgSchema(database);
  CheckEngine(*conn);
}

}  // namespace
