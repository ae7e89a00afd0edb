// The sales conversion lists over a long history, on both engines: the offers and the
// bookings still to be made into invoices are listed alone, and read alone, however many
// converted and cancelled ones the store holds (PostgreSQL counts the rows each step of a
// plan touched; SQLite shows its plan).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentSession.h"
#include "platform/db/QueryPlans.h"
#include "sales/BookingPost.h"
#include "sales/OfferPost.h"

namespace docstest {
namespace {

std::vector<int> Numbers(db::Dataset* ds) {
  std::vector<int> out;
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(static_cast<int>(ds->FieldByName("Trans_id").AsInteger()));
  return out;
}

using ConversionLists = DocumentTest;

TEST_P(ConversionLists, OnlyTheOpenOffersAndBookingsOfTheStoreAreReadAndListed) {
  // 300 converted and cancelled offers and bookings of this store (every third cancelled),
  // as many sales, then the open ones: 301 here, 302 of the other store.
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
  const std::string closed = "CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 3 = 0 THEN 0 ELSE -1 END";
  seed->exec("INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Cust_id, User_id, Deleted, Posted) " + series +
             "SELECT 1, i, 20240101 + i % 28, 1, 1, " + closed + " FROM n");
  seed->exec("INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Cust_id, User_id) VALUES "
             "(1, 301, 20240105, 1, 1), (2, 302, 20240106, 2, 1)");
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Deleted, Posted) " + series +
             "SELECT 1, 9, i, 20240101 + i % 28, 1, " + closed + " FROM n");
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) " + series +
             "SELECT 1, 7, i, 20240101 + i % 28, 1 FROM n");
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id) VALUES "
             "(1, 9, 301, 20240105, 2), (2, 9, 302, 20240106, 1)");
  struct Case {
    const char* table;
    std::function<TConversionList*()> open;
  };
  const std::vector<Case> cases = {
      {"Offers_a", [] { return static_cast<TConversionList*>(&ui::FormInstance<TSalesPost>()); }},
      {"Trans_a", [] { return static_cast<TConversionList*>(&ui::FormInstance<TSalesPost2>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TConversionList* f = nullptr;
    const auto reads = scratch::ReadsOf(c.table, [&] {
      ASSERT_TRUE(one->event([&] {
        f = c.open();
        f->OpenLists();
      }));
    });
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Numbers(f->Documents()), (std::vector<int>{301}));
    ASSERT_FALSE(reads.empty());
    for (const auto& [sql, p] : reads) {
      SCOPED_TRACE(sql);
      const std::string plan = scratch::QueryPlan(one->s.conn(), sql, p);
      EXPECT_EQ(scratch::PlanFault(GetParam(), plan, c.table, 15), "") << plan;
    }
  }
}

DOCUMENT_ENGINES(ConversionLists);

}  // namespace
}  // namespace docstest
