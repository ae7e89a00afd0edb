// How a document screen reads its list, over more documents than it holds at once, on both
// engines: opening, First, Last, Next, Prior and the go-to reach the documents a whole read
// reaches, in its order, and each statement is one bounded range of an index (PostgreSQL
// counts the rows each step of the plan touched; SQLite shows its plan).
#include <string>
#include <utility>
#include <vector>

#include "DocumentSession.h"
#include "platform/db/ListWindow.h"
#include "platform/db/QueryPlans.h"

namespace docstest {
namespace {

using ListReads = DocumentTest;

constexpr int kStored = 300;

TEST_P(ListReads, MovesReachTheListsDocumentsByBoundedIndexRanges) {
  // 300 sales of store 1 (every fifth of the second customer, every seventh cancelled), and
  // as many of store 2 and of another type, which the list leaves out.
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Deleted) " + series +
                 "SELECT 1, 7, 2 * i, 20240101 + i % 20, CASE WHEN i % 5 = 0 THEN 2 ELSE 1 END, "
                 "CASE WHEN i % 7 = 0 THEN 1 ELSE 0 END FROM n",
             {kStored});
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) " + series +
                 "SELECT 2, 7, 2 * i + 1, 20240101, 1 FROM n",
             {kStored});
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) " + series +
                 "SELECT 1, 5, i, 20240101, 1 FROM n",
             {kStored});
  std::vector<std::pair<std::string, db::Params>> reads;
  db::WatchListReads([&](std::string_view sql, const db::Params& p) { reads.emplace_back(std::string(sql), p); });
  TTestDocument* f = one->open(false);
  ASSERT_NE(f, nullptr);
  auto at = [&] { return f->CurrentKey().Trans_id; };
  // The list: store 1's sales by number, the cancelled left out.
  EXPECT_EQ(at(), 2);
  ASSERT_TRUE(one->t->click(*f, "btnLast_db1").ok());
  EXPECT_EQ(at(), 600);
  ASSERT_TRUE(one->t->click(*f, "btnPrior_db1").ok());
  EXPECT_EQ(at(), 598);
  ASSERT_TRUE(one->t->click(*f, "btnPrior_db1").ok());
  EXPECT_EQ(at(), 596);
  ASSERT_TRUE(one->event([&] { f->GotoNumber(300); }));
  EXPECT_EQ(at(), 300);
  for (int i = 0; i < 45; ++i) ASSERT_TRUE(one->t->click(*f, "btnPrior_db1").ok());
  EXPECT_EQ(at(), 194) << "past the rows first held, the cancelled ones still left out";
  for (int number : {301, 588}) {  // store 2's; a cancelled one
    ASSERT_TRUE(one->event([&] { EXPECT_FALSE(f->GotoNumber(number)); }));
    EXPECT_EQ(at(), 194);
  }
  ASSERT_TRUE(one->event([&] { f->GotoKey({1, 7, 450}); }));
  ASSERT_TRUE(one->t->click(*f, "btnNext_db1").ok());
  EXPECT_EQ(at(), 452);
  ASSERT_TRUE(one->t->click(*f, "btnFirst_db1").ok());
  EXPECT_EQ(at(), 2);
  ASSERT_TRUE(one->t->click(*f, "btnNext_db1").ok());
  EXPECT_EQ(at(), 4);
  db::WatchListReads(nullptr);
  ASSERT_GE(reads.size(), 6u);
  for (const auto& [sql, p] : reads) {
    SCOPED_TRACE(sql);
    const std::string plan = scratch::QueryPlan(one->s.conn(), sql, p);
    // A window of 40 and the one before or after it, with the cancelled passed over.
    EXPECT_EQ(scratch::PlanFault(GetParam(), plan, "Trans_a", 2 * 40 + 15), "") << plan;
  }
}

DOCUMENT_ENGINES(ListReads);

}  // namespace
}  // namespace docstest
