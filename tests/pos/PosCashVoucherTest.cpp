// Cash put into and drawn from a terminal's box headless on both engines: the box never
// goes below zero, edits and deletes move the box of the voucher's own terminal, numbers
// run per terminal, and a refusal leaves every table as it was.
#include <gtest/gtest.h>

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "pos/PosCashVoucher.h"
#include "pos/PosLedgerCalls.h"

namespace docstest {
namespace {

constexpr const char* kNegative = "Cash becomes negative amount. Can't continue this process.";

class CashBoxTest : public testing::TestWithParam<db::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    one = std::make_unique<DocSession>(*database);
    one->settings->POSNo = 1;
  }
  void TearDown() override {
    one.reset();
    seed.reset();
    database.reset();
  }
  template <class F>
  F* open() {
    F* f = nullptr;
    one->t->run([&] {
      if (std::is_same_v<F, TPOSCashDraw>) OpenPOSCashDraw();
      else OpenPOSCashDeposit();
      f = OpenDocumentScreen<F>();
    });
    return f;
  }
  // Saves amount (and remarks) on the voucher in edit, a new one when none is; true when saved.
  bool save(TPOSCashVoucher& f, const char* amount, const char* remarks = nullptr) {
    const std::size_t shown = one->t->messages().size();
    one->event([&] {
      if (!f.Header().IsEditing()) f.Header().Edit();
      f.Header().FieldByName(f.IsDraw() ? "Debits" : "Credits").setAsCurrency(C(amount));
      if (remarks) f.Header().FieldByName("Remarks").setAsString(remarks);
      f.Header().Post();
    });
    const bool saved = one->t->messages().size() == shown && !f.Header().IsEditing();
    if (f.Header().IsEditing()) one->event([&] { f.Header().Cancel(); });
    return saved;
  }
  bool fresh(TPOSCashVoucher& f, const char* amount) {
    one->event([&] {
      if (f.Header().State() != db::DatasetState::Insert) f.Header().Append();
    });
    return save(f, amount);
  }
  Currency box(int pos = 1) {
    const db::Value v = one->scalar(
        "SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM POS_Cash_ledger WHERE POS_id = ?", {pos});
    return v.AsCurrency();
  }
  std::string tables() {
    std::string out;
    for (const char* sql : {"SELECT POS_id, Trans_type, Trans_id, Debits, Credits, Remarks, Deleted FROM POS_Vouchers "
                            "ORDER BY POS_id, Trans_type, Trans_id",
                            "SELECT POS_id, Year_id, Month_id, Trans_debits, Trans_credits FROM POS_Cash_ledger "
                            "ORDER BY POS_id, Year_id, Month_id"}) {
      for (const auto& row : seed->conn().query(sql).rows) {
        for (const auto& v : row) out += v.AsString() + "|";
        out += "\n";
      }
    }
    return out;
  }

  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<DocSession> one;
};

using CashBox = CashBoxTest;

TEST_P(CashBox, ADrawNeverTakesTheBoxBelowZero) {
  TPOSCashDraw* draw = open<TPOSCashDraw>();
  ASSERT_NE(draw, nullptr);
  // No ledger month yet: a draw is refused, a deposit is taken.
  EXPECT_FALSE(save(*draw, "10"));
  EXPECT_EQ(one->lastMessage(), kNegative);
  TPOSCashDeposit* deposit = open<TPOSCashDeposit>();
  ASSERT_NE(deposit, nullptr);
  ASSERT_TRUE(save(*deposit, "100")) << one->lastMessage();
  EXPECT_EQ(box(), C("100"));
  EXPECT_EQ(one->scalar("SELECT Trans_id FROM POS_Vouchers WHERE Trans_type = 3").AsInteger(), 1);
  // More than the box holds is refused and writes nothing; what it holds is drawn.
  EXPECT_TRUE(fresh(*draw, "70")) << one->lastMessage();
  const std::string before = tables();
  EXPECT_FALSE(fresh(*draw, "31"));
  EXPECT_EQ(one->lastMessage(), kNegative);
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(box(), C("30"));
}

TEST_P(CashBox, EditsAndDeletesOfADepositWhoseMoneyWasDrawn) {
  TPOSCashDeposit* deposit = open<TPOSCashDeposit>();
  ASSERT_NE(deposit, nullptr);
  ASSERT_TRUE(save(*deposit, "100")) << one->lastMessage();
  TPOSCashDraw* draw = open<TPOSCashDraw>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(save(*draw, "70")) << one->lastMessage();
  const std::string before = tables();
  // 100 to 40 would leave -30.
  EXPECT_FALSE(save(*deposit, "40"));
  EXPECT_EQ(one->lastMessage(), kNegative);
  EXPECT_EQ(tables(), before);
  // Only the remarks: the box is as it was.
  EXPECT_TRUE(save(*deposit, "100", "Float for the evening")) << one->lastMessage();
  EXPECT_EQ(box(), C("30"));
  // The deposit's money is gone: it cannot be deleted.
  one->event([&] { deposit->DeleteDocument(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(), kNegative);
  EXPECT_EQ(one->scalar("SELECT Deleted FROM POS_Vouchers WHERE Trans_type = 3").AsInteger(), 0);
  // The draw can, and puts its money back.
  one->event([&] { draw->DeleteDocument(); });
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(box(), C("100"));
  EXPECT_EQ(one->scalar("SELECT Deleted FROM POS_Vouchers WHERE Trans_type = 4").AsInteger(), 1);
}

TEST_P(CashBox, NumbersAndEditsFollowTheVouchersOwnTerminal) {
  // Terminal 2 has deposits 1 and 2 already; terminal 1's first is 1.
  one->t->run([&] { ASSERT_TRUE(POSUpdateCashLedgerOf(2, TodayIntDate(), C("50"), Currency{})); });
  seed->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Credits, Debits, Pay_mode, Deleted) "
             "VALUES (2, 3, 1, ?, 20, 0, 0, 0), (2, 3, 2, ?, 30, 0, 0, 0)",
             {TodayIntDate(), TodayIntDate()});
  TPOSCashDeposit* deposit = open<TPOSCashDeposit>();
  ASSERT_NE(deposit, nullptr);
  ASSERT_TRUE(save(*deposit, "100")) << one->lastMessage();
  EXPECT_EQ(one->scalar("SELECT Trans_id FROM POS_Vouchers WHERE POS_id = 1 AND Trans_type = 3").AsInteger(), 1);
  // Terminal 2's second deposit, edited from terminal 1: only terminal 2's box moves.
  ASSERT_TRUE(one->event([&] { deposit->GotoKey({2, 3, 2}); }));
  ASSERT_EQ(deposit->CurrentKey().Store_id, 2);
  ASSERT_TRUE(save(*deposit, "45")) << one->lastMessage();
  EXPECT_EQ(box(2), C("65"));
  EXPECT_EQ(box(1), C("100"));
}

DOCUMENT_ENGINES(CashBox);

}  // namespace
}  // namespace docstest
