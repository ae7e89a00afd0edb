// A line's movement and its ledger month in one call: the same stock, months and refusal
// texts as the movement call and the ledger call one after the other, all or nothing.
#include <string>
#include <vector>

#include "StockTestBase.h"

namespace stocktest {
namespace {

using LinePosting = StockTest;

struct Move {
  const char* name;
  const char* item;
  int batch;
  const char* in;
  const char* out;
  int ym;
};

// Each case twice from the same start: the two calls in one unit of work, then the one
// call. Both must leave the same database and say the same.
TEST_P(LinePosting, LeavesWhatTheMovementAndLedgerCallsLeave) {
  s->item("A", "Aspirin");
  s->item("B", "Bandage");
  s->item("K", "First aid kit", true);
  s->part("K", "A", "2");
  s->part("K", "B", "3");
  const std::vector<Move> moves = {
      {"take-out, the month opened at the last closing", "A", 7, "0", "3", 202405},
      {"take-out of the whole balance", "A", 7, "0", "4", 202404},
      {"take-out beyond the balance refused", "A", 7, "0", "5", 202404},
      {"take-out from a missing row refused", "A", 9, "0", "1", 202405},
      {"give-back lowers what went out", "A", 7, "0", "-2", 202405},
      {"an earlier month carries into the later ones", "A", 7, "0", "1", 202402},
      {"addition creates the row", "A", 8, "5", "0", 202405},
      {"addition grows the row", "A", 7, "2.5", "0", 202404},
      {"reversal the batch still holds", "A", 7, "-4", "0", 202405},
      {"reversal the batch no longer holds refused", "A", 7, "-5", "0", 202404},
      {"a kit's take-out moves its components and posts the kit", "K", 7, "0", "1", 202405},
      {"a kit's take-out a component cannot give refused", "K", 7, "0", "2", 202405},
      {"a kit's addition", "K", 7, "1", "0", 202405},
      {"both ways at once", "A", 7, "3", "2", 202405},
  };
  auto seed = [&] {
    s->exec("DELETE FROM Items_stock");
    s->exec("DELETE FROM Items_ledger");
    s->stockRow(1, "A", 7, 0, "10", "6");
    s->stockRow(1, "B", 7, 0, "5", "0");
    s->ledger(1, "A", 202404, "0", "10", "6", "4");
    s->ledger(1, "K", 202404, "0", "0", "0", "0");
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.name);
    seed();
    const std::string start = s->everything();
    ASSERT_TRUE(s->conn().beginUnit());
    stock().ErrorMsg = "";
    const bool apart = (C(m.in).isZero() || stock().DoAddToStock("1", m.item, m.batch, 0, 1, C("1"), C(m.in), C("0"))) &&
                       (C(m.out).isZero() || stock().DoOuTfrxomStock("1", m.item, m.batch, 0, 1, C("1"), C(m.out))) &&
                       stock().DoUpdateItemLedger("1", m.item, m.ym / 100, m.ym % 100, C(m.in), C(m.out));
    ASSERT_TRUE(apart ? s->conn().commit() : s->conn().rollback());
    const std::string apartText = stock().ErrorMsg, apartAfter = s->everything();

    seed();
    stock().ErrorMsg = "";
    const bool together =
        stock().DoMoveAndPostLedger("1", m.item, m.batch, 0, 1, C("1"), C(m.in), C(m.out), m.ym / 100, m.ym % 100);
    EXPECT_EQ(together, apart) << stock().ErrorMsg;
    EXPECT_EQ(stock().ErrorMsg, apartText);
    EXPECT_EQ(s->everything(), apartAfter);
    EXPECT_EQ(s->everything() == start, !together) << "a posting changes the books, a refusal leaves them";
    EXPECT_FALSE(s->conn().inUnitOfWork()) << "a call outside an event commits its own unit";
  }
}

// Inside the caller's unit: a refusal undoes only itself, and the caller's rollback takes
// the earlier posting with it.
TEST_P(LinePosting, JoinsTheCallersUnitOfWork) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 0, 0, "10", "0");
  const std::string start = s->everything();
  ASSERT_TRUE(s->conn().beginUnit());
  ASSERT_TRUE(stock().DoMoveAndPostLedger("1", "A", 0, 0, 1, C("1"), C("0"), C("4"), 2024, 5)) << stock().ErrorMsg;
  EXPECT_FALSE(stock().DoMoveAndPostLedger("1", "A", 0, 0, 1, C("1"), C("0"), C("7"), 2024, 5));
  EXPECT_EQ(stock().ErrorMsg.rfind("[OuTfrxomStock]\r\nBalance of item (A - Aspirin ) is (6)", 0), 0u)
      << stock().ErrorMsg;
  EXPECT_TRUE(s->conn().inUnitOfWork()) << "a refusal must not end the caller's unit";
  EXPECT_EQ(s->row(1, "A"), (StockRow{C("10"), C("4"), C("0")}));
  ASSERT_EQ(s->ledgerRows(1, "A").size(), 1u);
  EXPECT_EQ(s->ledgerRows(1, "A")[0].out, C("4")) << "the refused posting left the month as it was";
  ASSERT_TRUE(s->conn().rollback());
  EXPECT_EQ(s->everything(), start);
}

STOCK_ENGINES(LinePosting);

}  // namespace
}  // namespace stocktest
