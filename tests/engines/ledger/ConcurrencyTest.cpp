// Sessions posting at the same time, each on its own connection: no update is lost and no
// box goes below zero. Each call writes the voucher it stands for, so the books check holds
// the ledgers to them at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "EngineParam.h"
#include "foundation/routines/CashBoxTexts.h"
#include "support/ExpectBooksBalance.h"

namespace ledgertest {
namespace {

class Concurrency : public OnEachEngine {
 protected:
  void TearDown() override { books.Check(); }
  BooksKept books;
};
LEDGER_ON_EACH_ENGINE(Concurrency);

constexpr int kSessions = 8;

TEST_P(Concurrency, EightSessionsPostingToOneCustomerAndOneBox) {
  constexpr int kPostings = 500;
  D().AddCustomer(1);
  books.Start(C());
  std::atomic<int> failures{0};
  std::vector<std::string> firstError(kSessions);
  std::vector<std::thread> sessions;
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&, s] {
      auto conn = D().openAnother();
      TCashLedger engine(*conn);
      auto fail = [&](const std::string& why) {
        if (failures++ == 0 || firstError[s].empty()) firstError[s] = why;
      };
      for (int i = 0; i < kPostings; ++i) {
        // A sale paid in cash: the customer's month and the box in one unit, as one
        // browser event saves them; the months rotate so carry-forwards cross sessions.
        const int date = 20240100 + (i % 3) * 100 + 10;
        if (!conn->Db()->beginUnit()) fail(conn->Db()->lastError());
        const int id = (s + 1) * 10000 + i;
        if (!engine.UpdateCustLedger(1, 0, date, 0, M("1.0001"), M("0"), false)) fail(engine.ErrorMsg);
        if (!engine.UpdateCashLedger(20240215, 0, M("1.25"), M("0"), false, false)) fail(engine.ErrorMsg);
        if (!WriteStandIn(*conn->Db(), Account::Customer, 1, id, date, M("1.0001"), M("0")) ||
            !WriteStandIn(*conn->Db(), Account::CashBox, 0, id, 20240215, M("1.25"), M("0")))
          fail(conn->Db()->lastError());
        if (!conn->Db()->commit()) fail(conn->Db()->lastError());
        // Every other round pays half of it out in March, on its own.
        if (i % 2 == 1) {
          if (!conn->Db()->beginUnit()) fail(conn->Db()->lastError());
          if (!engine.UpdateCashLedger(20240310, 0, M("0"), M("1.25"), false, false)) fail(engine.ErrorMsg);
          if (!WriteStandIn(*conn->Db(), Account::CashBox, 0, -id, 20240310, M("0"), M("1.25")))
            fail(conn->Db()->lastError());
          if (!conn->Db()->commit()) fail(conn->Db()->lastError());
        }
      }
    });
  }
  for (auto& t : sessions) t.join();
  for (const auto& e : firstError) EXPECT_EQ(e, "");
  ASSERT_EQ(failures.load(), 0);

  const int n = kSessions * kPostings;
  auto rows = Rows(C(), "Cust_ledger", "Cust_id = 1");
  ASSERT_EQ(rows.size(), 3u);
  Currency trans;
  for (const auto& r : rows) trans += r.td;
  EXPECT_EQ(trans, M("1.0001") * n);
  EXPECT_EQ(rows.back().ed, M("1.0001") * n) << "the latest month carries every posting";
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 1"), M("1.0001") * n);
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""),
            (std::vector<MonthRow>{Row(202402, "0", "0", "5000", "0", "5000", "0"),
                                   Row(202403, "5000", "0", "0", "2500", "2500", "0")}));
}

TEST_P(Concurrency, ABoxIsNeverOverdrawn) {
  books.Start(C());
  ASSERT_TRUE(E().UpdateCashLedger(20240301, 0, M("100"), M("0"), false, false));
  ASSERT_TRUE(WriteStandIn(C(), Account::CashBox, 0, 1, 20240301, M("100"), M("0")));
  std::atomic<int> accepted{0}, refused{0}, failed{0};
  std::vector<std::thread> sessions;
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&, s] {
      auto conn = D().openAnother();
      TCashLedger engine(*conn);
      for (int i = 0; i < 25; ++i) {
        // A draw the box allows is then written as its voucher.
        if (engine.UpdateCashLedger(20240305, 0, M("0"), M("1"), false, false)) {
          if (WriteStandIn(*conn->Db(), Account::CashBox, 0, (s + 1) * 100 + i, 20240305, M("0"), M("1")))
            ++accepted;
          else
            ++failed;
        } else if (engine.ErrorMsg == kMainCashShortE)
          ++refused;
        else
          ++failed;
      }
    });
  }
  for (auto& t : sessions) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(accepted.load(), 100);
  EXPECT_EQ(refused.load(), kSessions * 25 - 100);
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""), std::vector<MonthRow>{Row(202403, "0", "0", "100", "100", "0", "0")});
}

}  // namespace
}  // namespace ledgertest
