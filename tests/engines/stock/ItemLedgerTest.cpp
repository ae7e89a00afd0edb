// The monthly item ledger: a sequence of postings and the month rows they must leave, and
// a posting that cannot finish leaving nothing behind.
#include <string>
#include <vector>

#include "StockTestBase.h"

namespace stocktest {
namespace {

using ItemLedger = StockTest;

LedgerRow L(int ym, const char* start, const char* in, const char* out, const char* end) {
  return {ym, C(start), C(in), C(out), C(end)};
}

struct Posting {
  int ym;
  const char* in;
  const char* out;
  std::vector<LedgerRow> after;
};

TEST_P(ItemLedger, PostingsOpenMonthsAndCarryForward) {
  s->item("A", "Aspirin");
  const std::vector<Posting> postings = {
      {202403, "5", "0", {L(202403, "0", "5", "0", "5")}},
      // earlier than any row: opens at 0, later rows move by its net
      {202401, "0", "2", {L(202401, "0", "0", "2", "-2"), L(202403, "-2", "5", "0", "3")}},
      // later: opens at the latest earlier closing; no rows for the months between
      {202406, "1", "0",
       {L(202401, "0", "0", "2", "-2"), L(202403, "-2", "5", "0", "3"), L(202406, "3", "1", "0", "4")}},
      // a reversal in March moves March and every later month
      {202403, "-5", "0",
       {L(202401, "0", "0", "2", "-2"), L(202403, "-2", "0", "0", "-2"), L(202406, "-2", "1", "0", "-1")}},
      // a zero posting in a new month only opens it; months of another year order right
      {202312, "0", "0",
       {L(202312, "0", "0", "0", "0"), L(202401, "0", "0", "2", "-2"), L(202403, "-2", "0", "0", "-2"),
        L(202406, "-2", "1", "0", "-1")}},
      {202405, "0.25", "0.1",
       {L(202312, "0", "0", "0", "0"), L(202401, "0", "0", "2", "-2"), L(202403, "-2", "0", "0", "-2"),
        L(202405, "-2", "0.25", "0.1", "-1.85"), L(202406, "-1.85", "1", "0", "-0.85")}},
  };
  for (const auto& p : postings) {
    SCOPED_TRACE(p.ym);
    ASSERT_TRUE(stock().DoUpdateItemLedger("1", "A", p.ym / 100, p.ym % 100, C(p.in), C(p.out))) << stock().ErrorMsg;
    EXPECT_EQ(s->ledgerRows(1, "A"), p.after);
  }
  EXPECT_TRUE(s->ledgerRows(2, "A").empty()) << "another store is another ledger";
}

TEST_P(ItemLedger, MonthOfAllItemsWithHistory) {
  s->ledger(1, "A", 202402, "0", "5", "0", "5");
  s->ledger(1, "B", 202406, "0", "5", "0", "5");
  s->ledger(2, "C", 202401, "0", "5", "0", "5");
  s->ledger(1, "D", 202401, "0", "9", "1", "8");
  s->ledger(1, "D", 202405, "8", "1", "0", "9");
  ASSERT_TRUE(stock().UpdateItemLedgerRep(1, 2024, 5));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector{L(202402, "0", "5", "0", "5"), L(202405, "5", "0", "0", "5")}));
  EXPECT_EQ(s->ledgerRows(1, "B").size(), 1u) << "no history before May";
  EXPECT_EQ(s->ledgerRows(2, "C").size(), 1u) << "another store";
  EXPECT_EQ(s->ledgerRows(1, "D"), (std::vector{L(202401, "0", "9", "1", "8"), L(202405, "8", "1", "0", "9")}))
      << "an existing row keeps its values";
}

// A posting whose carry-forward is refused by the database leaves no new month behind and
// says so.
TEST_P(ItemLedger, FailedCarryForwardFailsThePostingWhole) {
  s->ledger(1, "A", 202401, "0", "5", "0", "5");
  s->ledger(1, "A", 202406, "5", "1", "0", "6");
  if (GetParam() == db::Kind::Sqlite) {
    s->exec("CREATE TRIGGER block_june BEFORE UPDATE ON Items_ledger WHEN OLD.Month_id = 6 "
            "BEGIN SELECT RAISE(ABORT, 'june is closed'); END");
  } else {
    s->exec("CREATE FUNCTION block_june() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'june is closed'; END $$ "
            "LANGUAGE plpgsql");
    s->exec("CREATE TRIGGER block_june BEFORE UPDATE ON Items_ledger FOR EACH ROW WHEN (OLD.Month_id = 6) "
            "EXECUTE FUNCTION block_june()");
  }
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 0, 0, "10", "0");
  const std::string before = s->everything();
  stock().ErrorMsg.clear();
  EXPECT_FALSE(stock().DoUpdateItemLedger("1", "A", 2024, 3, C("2"), C("0")));
  EXPECT_EQ(stock().ErrorMsg.rfind("[UpdateItemLedger]\r\n", 0), 0u) << stock().ErrorMsg;
  EXPECT_NE(stock().ErrorMsg.find("june is closed"), std::string::npos) << stock().ErrorMsg;
  EXPECT_EQ(s->everything(), before) << "March must not stay half posted";
  EXPECT_FALSE(s->conn().inUnitOfWork());
}

STOCK_ENGINES(ItemLedger);

}  // namespace
}  // namespace stocktest
