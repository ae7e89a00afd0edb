// An edited line's movement in one call must leave what the give-back and the new movement
// left as two calls: the same batch rows, item-ledger months and refusal texts, in fewer
// statements when the line stays on its batch row and month. Store 1 takes the two calls,
// store 2 the one; both start alike.
#include <string>
#include <vector>

#include "StockTestBase.h"

namespace stocktest {
namespace {

using LineMovement = StockTest;
using Move = TTStock::TLineMove;

struct Case {
  const char* what;
  const char* stocked;  // the batch row's Qty_in before the old line was posted
  Move old, now;        // Store_id is set per store
  bool passes;
  const char* soldSince = nullptr;  // Qty_out of the old line's batch row once it was posted
};

constexpr int kMarch = 20240315, kMarchLater = 20240328, kApril = 20240410;

Move M(const std::string& item, int batch, int date, const char* qty, int unit = 1) {
  return {0, item, batch, 0, unit, date, C(qty)};
}

class Runner {
 public:
  Runner(StockSession& s, TTStock& e, bool takeOut) : s_(s), e_(e), out_(takeOut) {}

  // The old line as the document posted it when it was saved.
  void post(Move m) {
    ASSERT_TRUE(move(m, m.Qty)) << e_.ErrorMsg;
    ASSERT_TRUE(s_.conn().commit());
  }
  // Give-back and new movement as two calls, inside one unit that a refusal rolls back.
  bool twoCalls(Move old, Move now) {
    EXPECT_TRUE(s_.conn().beginUnit());
    const bool ok = move(old, -old.Qty) && move(now, now.Qty);
    ok ? s_.conn().commit() : s_.conn().rollback();
    return ok;
  }
  bool oneCall(const Move& old, const Move& now) {
    EXPECT_TRUE(s_.conn().beginUnit());
    const bool ok = out_ ? e_.MoveOutLine(old, now) : e_.MoveInLine(old, now, Currency{});
    ok ? s_.conn().commit() : s_.conn().rollback();
    return ok;
  }
  std::string rows(int store, const std::vector<std::string>& items) {
    std::string t;
    for (const auto& item : items) {
      for (int batch : {0, 7}) {
        const auto r = s_.row(store, item, batch);
        t += item + "/" + std::to_string(batch) + ": " +
             (r ? r->in.toString() + " " + r->out.toString() : std::string("none")) + "\n";
      }
      for (const auto& l : s_.ledgerRows(store, item))
        t += std::to_string(l.ym) + " " + l.start.toString() + " " + l.in.toString() + " " + l.out.toString() + " " +
             l.end.toString() + "\n";
    }
    return t;
  }

 private:
  bool move(const Move& m, Currency q) {
    if (q.isZero()) return true;
    const std::string store = std::to_string(m.Store_id);
    const int y = m.Trans_date / 10000, mo = m.Trans_date / 100 % 100;
    return out_ ? e_.DoOuTfrxomStock(store, m.Item_id, m.Batch_id, m.Exp_date, m.Unit_id, Currency{}, q) &&
                      e_.DoUpdateItemLedger(store, m.Item_id, y, mo, Currency{}, q)
                : e_.DoAddToStock(store, m.Item_id, m.Batch_id, m.Exp_date, m.Unit_id, Currency{}, q, Currency{}) &&
                      e_.DoUpdateItemLedger(store, m.Item_id, y, mo, q, Currency{});
  }
  StockSession& s_;
  TTStock& e_;
  bool out_;
};

void RunCases(StockSession& s, TTStock& e, bool takeOut, const std::vector<Case>& cases) {
  s.item("A", "Aspirin");
  s.item("K", "First aid kit", true);
  s.item("P", "Plaster");
  s.part("K", "P", "2");
  s.unit("A", 2, "10");
  Runner run(s, e, takeOut);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string texts[2];
    bool passed[2] = {false, false};
    for (int store : {1, 2}) {
      Move old = k.old, now = k.now;
      old.Store_id = now.Store_id = store;
      for (const auto& item : {"A", "P"})
        for (int batch : {0, 7}) s.exec("DELETE FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ?", {store, item, batch});
      s.exec("DELETE FROM Items_ledger WHERE Store_id = ?", {store});
      for (const auto& item : {"A", "P"})
        for (int batch : {0, 7}) s.stockRow(store, item, batch, 0, k.stocked, "0");
      run.post(old);
      if (testing::Test::HasFatalFailure()) return;
      if (k.soldSince)
        s.exec("UPDATE Items_stock SET Qty_out = ? WHERE Store_id = ? AND Item_id = ? AND Batch_id = ?",
               {C(k.soldSince), store, old.Item_id, old.Batch_id});
      e.ErrorMsg.clear();
      passed[store - 1] = store == 1 ? run.twoCalls(old, now) : run.oneCall(old, now);
      texts[store - 1] = e.ErrorMsg;
    }
    EXPECT_EQ(passed[0], k.passes) << texts[0];
    EXPECT_EQ(passed[1], passed[0]) << texts[1];
    EXPECT_EQ(texts[1], texts[0]) << "the same refusal, word for word";
    EXPECT_EQ(run.rows(2, {"A", "P", "K"}), run.rows(1, {"A", "P", "K"}));
  }
}

TEST_P(LineMovement, TakeOutLinesEndAsTwoCallsLeaveThem) {
  RunCases(*s, stock(), true,
           {
               {"more, within the batch", "10", M("A", 0, kMarch, "4"), M("A", 0, kMarchLater, "6"), true},
               {"less", "10", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "1"), true},
               {"all the batch holds", "10", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "10"), true},
               {"more than the batch holds", "10", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "11", 2), false},
               {"the same quantity", "10", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "4"), true},
               {"another batch", "10", M("A", 0, kMarch, "4"), M("A", 7, kMarch, "6"), true},
               {"another batch that cannot give it", "10", M("A", 0, kMarch, "4"), M("A", 7, kMarch, "12"), false},
               {"another month", "10", M("A", 0, kMarch, "4"), M("A", 0, kApril, "9"), true},
               {"another item", "10", M("A", 0, kMarch, "4"), M("P", 0, kMarch, "3"), true},
               {"a kit takes its parts", "10", M("K", 0, kMarch, "2"), M("K", 0, kMarch, "5"), true},
               {"a kit its parts cannot make", "10", M("K", 0, kMarch, "2"), M("K", 0, kMarch, "6"), false},
           });
}

TEST_P(LineMovement, BringInLinesEndAsTwoCallsLeaveThem) {
  RunCases(*s, stock(), false,
           {
               {"more", "0", M("A", 0, kMarch, "4"), M("A", 0, kMarchLater, "6"), true},
               {"less", "0", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "1"), true},
               {"the same quantity", "0", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "4"), true},
               {"another month", "0", M("A", 0, kMarch, "4"), M("A", 0, kApril, "4"), true},
               {"another batch", "0", M("A", 0, kMarch, "4"), M("A", 7, kMarch, "5"), true},
               {"a kit", "0", M("K", 0, kMarch, "2"), M("K", 0, kMarch, "3"), true},
               // Sold since it came in: giving the old quantity back is refused, so the
               // edit is, even when the new quantity would cover what was sold.
               {"more, part of it sold since", "0", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "6"), false, "3"},
               {"less, part of it sold since", "0", M("A", 0, kMarch, "4"), M("A", 0, kMarch, "3"), false, "3"},
           });
}

TEST_P(LineMovement, ALineOnItsBatchAndMonthMovesInFewerStatements) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 0, 0, "100", "0");
  Runner run(*s, stock(), true);
  Move four = M("A", 0, kMarch, "4"), six = M("A", 0, kMarch, "6"), eight = M("A", 0, kMarch, "8");
  four.Store_id = six.Store_id = eight.Store_id = 1;
  run.post(four);
  // As a document saves an edited line: its rows locked, then the movement.
  ASSERT_TRUE(stock().LockStockRows({{1, "A", 0, 0}}));
  auto before = s->conn().statementsRun();
  ASSERT_TRUE(run.twoCalls(four, six)) << stock().ErrorMsg;
  const auto twoCalls = s->conn().statementsRun() - before;
  ASSERT_TRUE(stock().LockStockRows({{1, "A", 0, 0}}));
  before = s->conn().statementsRun();
  ASSERT_TRUE(run.oneCall(six, eight)) << stock().ErrorMsg;
  const auto oneCall = s->conn().statementsRun() - before;
  // The batch's statement and the month's posting, with the row and ledger locks riding
  // along on PostgreSQL and the month's opening on SQLite.
  EXPECT_LE(oneCall, 4u);
  EXPECT_LT(oneCall, twoCalls);
  EXPECT_EQ(s->row(1, "A")->out, C("8"));
  EXPECT_EQ(s->ledgerRows(1, "A"), (std::vector<LedgerRow>{{202403, C("0"), C("0"), C("8"), C("-8")}}));
}

STOCK_ENGINES(LineMovement);

}  // namespace
}  // namespace stocktest
