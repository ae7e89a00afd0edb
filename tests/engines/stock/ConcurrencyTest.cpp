// Two sessions, each with its own connection and engine, selling the last unit of one
// batch at the same moment (by the two calls, and by the one call a line posts with):
// exactly one sale goes through, the batch never goes below zero, and the ledger holds
// exactly the sales that happened. Each sale writes its line in the same unit of work as
// its take-out, so the books check holds stock, lines and ledger to one another at the end.
#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

#include "StockTestBase.h"
#include "engines/stock/ItemFacts.h"
#include "support/ExpectBooksBalance.h"

namespace stocktest {
namespace {

using Race = StockTest;

// The sale's line of one unit of work, beside its take-out.
bool WriteSaleLine(StockSession& sess, int id, const std::string& item, int batch, int exp, const char* qty) {
  return static_cast<bool>(
      sess.conn().exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Trans_date, Row_id, Item_id, Unit_id, "
                       "Unit_qty, Batch_id, Exp_date, Qty_out, Deleted) VALUES (1, 7, ?, 20240510, 1, ?, 1, ?, ?, ?, ?, 0)",
                       {id, item, C("1"), batch, exp, C(qty)}));
}

// A unit sold of item's batch 4 as a line posts it: the take-out and its ledger month as two
// calls, or as the one call the screens use.
using SellOne = std::function<bool(TTStock&, const std::string& item)>;
const std::pair<const char*, SellOne> kWaysToSell[] = {
    {"two calls",
     [](TTStock& st, const std::string& item) {
       return st.DoOuTfrxomStock("1", item, 4, 20270101, 1, C("1"), C("1")) &&
              st.DoUpdateItemLedger("1", item, 2024, 5, C("0"), C("1"));
     }},
    {"one call",
     [](TTStock& st, const std::string& item) {
       return st.DoMoveAndPostLedger("1", item, 4, 20270101, 1, C("1"), C("0"), C("1"), 2024, 5);
     }},
};

TEST_P(Race, LastUnitsOfOneBatchSoldOnce) {
  const std::pair<const char*, const char*> items[] = {{"A", "Aspirin"}, {"B", "Bandage"}};
  for (const auto& [item, name] : items) {
    s->item(item, name);
    s->stockRow(1, item, 4, 20270101, "10", "9");
  }
  BooksKept books;
  books.Start(*s);
  constexpr int kRounds = 12;
  StockSession one(*database), two(*database);
  for (std::size_t w = 0; w < std::size(kWaysToSell); ++w) {
    const auto& [way, sellOne] = kWaysToSell[w];
    const std::string item = items[w].first;
    SCOPED_TRACE(way);
    const std::string refusal = std::string("[OuTfrxomStock]\r\nBalance of item (") + item + " - " + items[w].second +
                                " ) is (0)";
    int sold = 0;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      std::atomic<int> wins{0}, refusals{0};
      std::latch start(2);
      auto sell = [&](StockSession& sess, int id) {
        start.arrive_and_wait();
        // One browser event: the take-out, its ledger posting and the line in one unit of work.
        ASSERT_TRUE(sess.conn().beginUnit());
        if (sellOne(*sess.stock, item)) {
          ASSERT_TRUE(WriteSaleLine(sess, id, item, 4, 20270101, "1")) << sess.conn().lastError();
          ASSERT_TRUE(sess.conn().commit()) << sess.conn().lastError();
          ++wins;
        } else {
          EXPECT_EQ(sess.stock->ErrorMsg.rfind(refusal, 0), 0u) << sess.stock->ErrorMsg;
          sess.conn().rollback();
          ++refusals;
        }
      };
      const int first = static_cast<int>(w) * 2 * kRounds + 2 * round + 1;
      std::thread a(sell, std::ref(one), first), b(sell, std::ref(two), first + 1);
      a.join();
      b.join();
      EXPECT_EQ(wins.load(), 1);
      EXPECT_EQ(refusals.load(), 1);
      sold += wins.load();
      EXPECT_EQ(s->row(1, item, 4, 20270101), (StockRow{C("10"), C("10"), C("0")}));
      // One unit back on the shelf for the next round.
      s->exec("UPDATE Items_stock SET Qty_out = 9 WHERE Item_id = '" + item + "'");
    }
    const auto months = s->ledgerRows(1, item);
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].out, Currency::fromInt(sold));
    EXPECT_EQ(months[0].end, -Currency::fromInt(sold));
  }
  books.Check();
}

// Sessions working on different items never refuse each other.
TEST_P(Race, DifferentItemsSellSideBySide) {
  constexpr int kSessions = 4, kSales = 15;
  for (int i = 0; i < kSessions; ++i) {
    s->item("I" + std::to_string(i), "Item " + std::to_string(i));
    s->stockRow(1, "I" + std::to_string(i), 0, 0, "100", "0");
  }
  BooksKept books;
  books.Start(*s);
  std::vector<std::unique_ptr<StockSession>> sessions;
  for (int i = 0; i < kSessions; ++i) sessions.push_back(std::make_unique<StockSession>(*database));
  std::latch start(kSessions);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      StockSession& sess = *sessions[i];
      const std::string item = "I" + std::to_string(i);
      start.arrive_and_wait();
      for (int k = 0; k < kSales; ++k) {
        if (!sess.conn().beginUnit() || !sess.stock->DoOuTfrxomStock("1", item, 0, 0, 1, C("1"), C("2")) ||
            !sess.stock->DoUpdateItemLedger("1", item, 2024, 5, C("0"), C("2")) ||
            !WriteSaleLine(sess, i * 100 + k + 1, item, 0, 0, "2") || !sess.conn().commit()) {
          ++failures;
          sess.conn().rollback();
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < kSessions; ++i) {
    EXPECT_EQ(s->row(1, "I" + std::to_string(i)), (StockRow{C("100"), C("30"), C("0")}));
    EXPECT_EQ(s->ledgerRows(1, "I" + std::to_string(i)).at(0).out, C("30"));
  }
  books.Check();
}

// Two sessions giving back units of one receipt at the same moment, when the batch (partly
// sold since) still holds enough for one of them: one reversal goes through, the other is
// refused with the balance it met, and the batch never holds less than went out of it.
TEST_P(Race, TwoReversalsTheBatchHoldsOnceForGoThroughOnce) {
  s->item("A", "Aspirin");
  s->stockRow(1, "A", 4, 20270101, "10", "7");
  BooksKept books;
  books.Start(*s);
  constexpr int kRounds = 8;
  StockSession one(*database), two(*database);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> wins{0}, refusals{0};
    std::latch start(2);
    auto giveBack = [&](StockSession& sess, int id) {
      start.arrive_and_wait();
      ASSERT_TRUE(sess.conn().beginUnit());
      if (sess.stock->DoAddToStock("1", "A", 4, 20270101, 1, C("1"), C("-2"), C("0")) &&
          sess.stock->DoUpdateItemLedger("1", "A", 2024, 5, C("-2"), C("0"))) {
        ASSERT_TRUE(sess.conn()
                        .exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Trans_date, Row_id, Item_id, "
                              "Unit_id, Unit_qty, Batch_id, Exp_date, Qty_in, Deleted) "
                              "VALUES (1, 1, ?, 20240510, 1, 'A', 1, 1, 4, 20270101, -2, 0)",
                              {id})
                        .ok)
            << sess.conn().lastError();
        ASSERT_TRUE(sess.conn().commit()) << sess.conn().lastError();
        ++wins;
      } else {
        EXPECT_EQ(sess.stock->ErrorMsg.rfind("[AddToStock]\r\nBalance of item (A - Aspirin ) is (1)", 0), 0u)
            << sess.stock->ErrorMsg;
        sess.conn().rollback();
        ++refusals;
      }
    };
    std::thread a(giveBack, std::ref(one), 2 * round + 1), b(giveBack, std::ref(two), 2 * round + 2);
    a.join();
    b.join();
    EXPECT_EQ(wins.load(), 1);
    EXPECT_EQ(refusals.load(), 1);
    EXPECT_EQ(s->row(1, "A", 4, 20270101), (StockRow{C("8"), C("7"), C("0")}));
    s->exec("UPDATE Items_stock SET Qty_in = 10");  // the units back for the next round
  }
  const auto months = s->ledgerRows(1, "A");
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(months[0].in, Currency::fromInt(-2 * kRounds));
  books.Check();
}

// A unit that locks a kit's row holds the rows of its components, a kit inside it taken
// apart too, until the unit ends; other items, stores and batches stay free. The same when
// the unit already read the kit's facts (as a line's checks do before its stock is locked)
// and when it locked a plain item's row as such first.
TEST_P(Race, LockingAKitHoldsItsComponentsRowsUntilTheUnitEnds) {
  if (GetParam() != db::Kind::Postgres) GTEST_SKIP() << "on SQLite a unit holds the whole database";
  s->item("A", "Aspirin");
  s->item("B", "Bandage");
  s->item("C", "Cotton");
  s->item("K", "First aid kit", true);
  s->item("L", "Burn kit", true);
  s->part("K", "A", "2");
  s->part("K", "L", "1");
  s->part("L", "B", "1");
  for (const char* item : {"A", "B", "C", "K", "L"}) s->stockRow(1, item, 0, 0, "10", "0");
  s->stockRow(2, "A", 0, 0, "10", "0");
  s->stockRow(1, "A", 5, 0, "10", "0");
  BooksKept books;
  books.Start(*s);
  StockSession one(*database), two(*database);
  auto held = [&](int store, const char* item, int batch) {
    return !two.conn()
                .query("SELECT Qty_in FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND "
                       "Exp_date = 0 FOR UPDATE NOWAIT",
                       {store, item, batch})
                .ok;
  };
  const struct {
    int store;
    const char* item;
    int batch;
    bool held;
  } rows[] = {{1, "K", 0, true}, {1, "A", 0, true}, {1, "L", 0, true}, {1, "B", 0, true},
              {1, "C", 0, false}, {2, "A", 0, false}, {1, "A", 5, false}};
  enum class Before { Nothing, KitsFactsRead, PlainRowLocked };
  for (const Before before : {Before::Nothing, Before::KitsFactsRead, Before::PlainRowLocked}) {
    SCOPED_TRACE(static_cast<int>(before));
    ASSERT_TRUE(one.conn().beginUnit());
    if (before == Before::KitsFactsRead) {
      ASSERT_TRUE(ItemFactsRead(one.conn(), "K").IsKit);
      ASSERT_TRUE(ItemFactsRead(one.conn(), "L").IsKit);
    }
    if (before == Before::PlainRowLocked) {
      ASSERT_FALSE(ItemFactsRead(one.conn(), "A").IsKit);
      ASSERT_TRUE(one.stock->LockStockRows({{1, "A", 5, 0}})) << one.stock->ErrorMsg;
    }
    ASSERT_TRUE(one.stock->LockStockRows({{1, "K", 0, 0}})) << one.stock->ErrorMsg;
    ASSERT_TRUE(one.conn().query("SELECT 1").ok) << "the locks go with the unit's next statement";
    for (const auto& r : rows)
      EXPECT_EQ(held(r.store, r.item, r.batch), r.held || (before == Before::PlainRowLocked && r.batch == 5))
          << r.store << " " << r.item << " " << r.batch;
    ASSERT_TRUE(one.conn().rollback());
    two.conn().rollback();
    EXPECT_FALSE(held(1, "A", 0)) << "the unit's end gives the rows back";
    two.conn().rollback();
  }
  books.Check();
}

STOCK_ENGINES(Race);

}  // namespace
}  // namespace stocktest
