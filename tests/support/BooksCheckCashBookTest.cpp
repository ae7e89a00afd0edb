// The cash book against the main cash box's ledger, on a week of cash vouchers whose
// deposit and draw are stored without a pay mode (as older databases hold them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockFixture.h"
#include "support/BooksCheck.h"
#include "support/BooksCheckCashBook.h"

namespace {

using stocktest::C;

constexpr int kMon = 20260209, kTue = 20260210, kWed = 20260211, kThu = 20260212;

class CashBookCheck : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    s = std::make_unique<stocktest::StockSession>(*database);
    s->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (3, 'C3', 'عميل', 'Walk-in')");
  }

  // A voucher row and what the voucher screens post for it. payMode -1: stored without one.
  void voucher(int type, int id, int date, int payMode, const char* debits, const char* credits) {
    s->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Pay_mode, Cust_id, Debits, Credits, Deleted) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
            {type, id, date, payMode < 0 ? db::Value() : db::Value(payMode),
             type == 3 || type == 4 ? db::Value() : db::Value(3), C(debits), C(credits)});
    TCashLedger& l = *s->stock->CashAdm;
    if (type == 0 || type == 1) {
      ASSERT_TRUE(l.UpdateCustLedger(3, 3, date, date, type == 1 ? C(debits) : Currency(),
                                     type == 0 ? C(credits) : Currency(), false))
          << l.ErrorMsg;
    }
    if (payMode <= 0) {
      ASSERT_TRUE(l.UpdateCashLedger(date, date, C(credits), C(debits), false, false)) << l.ErrorMsg;
    }
  }

  // In: the deposit of 2,000.00 and a receipt of 143.35; out: a payment of 450.00 and the
  // draw of 25.75. A cheque receipt of 80.00 never reaches the box.
  void week() {
    voucher(3, 1, kMon, -1, "0", "2000");
    voucher(0, 1, kTue, 0, "0", "143.35");
    voucher(0, 2, kTue, 1, "0", "80");
    voucher(1, 1, kWed, 0, "450", "0");
    voucher(4, 1, kThu, -1, "25.75", "0");
  }

  std::string all(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> s;
};

// The book's month brings in 2,143.35 and takes out 475.75, as the ledger moved.
TEST_P(CashBookCheck, TheBookOfAMonthIsWhatTheBoxMoved) {
  week();
  const std::vector<books::Figure> figures = books::CashBookFigures(s->conn(), false);
  ASSERT_EQ(figures.size(), 2u);
  EXPECT_EQ(figures[0].what, "cash book month 2026-02: money in (against the cash box ledger)");
  EXPECT_EQ(figures[0].kept, C("2143.35"));
  EXPECT_EQ(figures[0].derived, C("2143.35"));
  EXPECT_EQ(figures[1].what, "cash book month 2026-02: money out (against the cash box ledger)");
  EXPECT_EQ(figures[1].kept, C("475.75"));
  EXPECT_EQ(figures[1].derived, C("475.75"));
  EXPECT_EQ(all(BooksDisagreements(s->conn())), "");
}

TEST_P(CashBookCheck, ABookThatLeavesTheBoxIsNamed) {
  struct Fault {
    const char* name;
    const char* sql;
    const char* line;
  };
  const Fault faults[] = {
      // The ledger still holds the deposit; the net of the box's own check is untouched.
      {"a deposit stored as a cheque", "UPDATE Vouchers SET Pay_mode = 1 WHERE Trans_type = 3",
       "cash book month 2026-02: money in (against the cash box ledger): kept 2143.35, from its documents 143.35"},
      {"a draw taken as less money in", "UPDATE Cash_ledger SET Trans_debits = Trans_debits - 25.75, "
                                        "Trans_credits = Trans_credits - 25.75",
       "cash book month 2026-02: money out (against the cash box ledger): kept 450, from its documents 475.75"},
  };
  week();
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(s->conn().beginUnit());
    ASSERT_TRUE(s->conn().exec(f.sql)) << s->conn().lastError();
    const std::string lines = all(BooksDisagreements(s->conn()));
    ASSERT_TRUE(s->conn().rollback());
    EXPECT_NE(lines.find(std::string(f.line) + "\n"), std::string::npos) << lines;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CashBookCheck, testing::Values(db::Kind::Sqlite, db::Kind::Postgres),
                         [](const auto& info) { return info.param == db::Kind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
