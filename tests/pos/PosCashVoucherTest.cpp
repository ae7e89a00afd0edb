// Cash put into and drawn from a terminal's box headless on both engines: the box never
// goes below zero, edits and deletes move the box of the voucher's own terminal, numbers
// run per terminal, and a refusal leaves every table as it was. Then the cashier's end of
// day: its lists and totals, the full check-out and a refused draw that marks nothing.
#include <gtest/gtest.h>

#include "support/ExpectBooksBalance.h"

#include "DocumentSession.h"
#include "foundation/routines/Dates.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosBoxCheckOut.h"
#include "pos/PosCashVoucher.h"
#include "pos/PosLedgerCalls.h"

namespace docstest {
namespace {

constexpr const char* kNegative = "Cash becomes negative amount. Can't continue this process.";

class CashBoxTest : public testing::TestWithParam<db::Kind> {
 protected:
  BooksKept booksCheck;
  void SetUp() override {
    if (GetParam() == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
    database = std::make_unique<stocktest::TestDatabase>(GetParam());
    ASSERT_TRUE(database->available());
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الرئيسي', 'Main')");
    one = std::make_unique<DocSession>(*database);
    one->settings->POSNo = 1;
    booksCheck.Start(*seed);
  }
  void TearDown() override {
    booksCheck.Check();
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
  booksCheck.ByHand([&] { one->t->run([&] { ASSERT_TRUE(POSUpdateCashLedgerOf(2, TodayIntDate(), C("50"), Currency{})); }); });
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

// F12 saves a deposit and a draw as it saves a sale's line at the till, from the amount's
// box where it was typed; the box moves by each.
TEST_P(CashBox, F12SavesTheVoucherBeingTyped) {
  for (const bool draw : {false, true}) {
    SCOPED_TRACE(draw ? "draw" : "deposit");
    TPOSCashVoucher* f = draw ? static_cast<TPOSCashVoucher*>(open<TPOSCashDraw>())
                              : static_cast<TPOSCashVoucher*>(open<TPOSCashDeposit>());
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(one->t->setText(*f, "xAmount", draw ? "٤٠" : "100").ok()) << one->lastMessage();
    ASSERT_TRUE(f->Header().IsEditing());
    ASSERT_TRUE(one->t->key(*f, "xAmount", "F12").ok()) << one->lastMessage();
    EXPECT_FALSE(f->Header().IsEditing()) << one->lastMessage();
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM POS_Vouchers WHERE POS_id = 1 AND Trans_type = ?", {draw ? 4 : 3})
                  .AsInteger(),
              1);
  }
  EXPECT_EQ(box(), C("60"));
  EXPECT_TRUE(one->t->messages().empty()) << one->lastMessage();
}

// The end of day over terminal 1's box of 95: a sale's cash (0), a refund (1), a deposit
// (3) and a draw (4) of today; a draw of an earlier day, a deleted deposit and terminal 2's
// draw 7 that the range or the terminal leaves out; a card sale of 40 and a cheque of 25
// already handed over.
class EndOfDayTest : public CashBoxTest {
 protected:
  void SetUp() override {
    CashBoxTest::SetUp();
    if (IsSkipped()) return;
    today = TodayIntDate();
    yesterday = 20200115;  // an earlier day
    seed->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Credits, Debits, Pay_mode, Deleted, "
               "Out_Of_Box) VALUES "
               "(1, 0, 1, ?, 80, 0, 0, 0, 0), (1, 1, 1, ?, 0, 30, 0, 0, 0), (1, 3, 1, ?, 70, 0, 0, 0, 0), "
               "(1, 4, 1, ?, 0, 20, 0, 0, 0), (1, 4, 2, ?, 0, 5, 0, 0, 0), (1, 3, 2, ?, 50, 0, 0, 1, 0), "
               "(2, 4, 7, ?, 0, 9, 0, 0, 0), (1, 0, 2, ?, 40, 0, 2, 0, 0), (1, 0, 3, ?, 25, 0, 1, 0, 1)",
               {today, today, today, today, yesterday, today, today, today, today});
    // The ledger holds what the cash vouchers leave: 95.
    one->t->run([&] { ASSERT_TRUE(POSUpdateCashLedgerOf(1, today, C("95"), Currency{})); });
    booksCheck.Start(*seed);
  }
  TPOSBOXCheckOUT* open() {
    TPOSBOXCheckOUT* f = nullptr;
    one->t->run([&] {
      OpenPOSBoxCheckOut();
      f = OpenDocumentScreen<TPOSBOXCheckOUT>();
    });
    return f;
  }
  int cards(int outOfBox) {
    return static_cast<int>(
        one->scalar("SELECT COUNT(*) FROM POS_Vouchers WHERE Pay_mode IN (1, 2) AND Out_Of_Box = ?", {outOfBox})
            .AsInteger());
  }
  int today = 0, yesterday = 0;
};

using EndOfDay = EndOfDayTest;

TEST_P(EndOfDay, ListsTheRangeAndTotalsTheBoxOfToday) {
  TPOSBOXCheckOUT* f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->CashList().RecordCount(), 4);
  EXPECT_EQ(f->CardList().RecordCount(), 2);
  EXPECT_EQ(f->Cash(), C("95"));
  // The cheque handed over is left out of the total.
  EXPECT_EQ(f->Total(), C("135"));
  // The earlier day's range lists its draw; the balance is still today's.
  ASSERT_TRUE(one->event([&] {
    f->SetRange(yesterday, yesterday);
    f->PrepareData();
  }));
  EXPECT_EQ(f->CashList().RecordCount(), 1);
  EXPECT_EQ(f->CardList().RecordCount(), 0);
  EXPECT_EQ(f->Cash(), C("95"));
  EXPECT_EQ(f->Total(), C("95"));
}

TEST_P(EndOfDay, FullCheckOutDrawsAllTheCashAndHandsOverTheCards) {
  TPOSBOXCheckOUT* f = open();
  ASSERT_NE(f, nullptr);
  // A draw above the box is refused and writes nothing.
  const std::string before = tables();
  one->event([&] {
    f->txtDebits->Text = "96";
    f->CashDraw();
  });
  EXPECT_EQ(one->lastMessage(), kNegative);
  EXPECT_EQ(tables(), before);
  // The button asks first, naming the box's cash, with No as the default: No draws nothing.
  ASSERT_TRUE(one->t->click(*f, "btncheckall").ok());
  const ui::testing::DialogSeen question = one->t->lastDialog();
  EXPECT_EQ(question.kind, "confirm");
  EXPECT_NE(question.text.find("(95.00)"), std::string::npos) << question.text;
  EXPECT_NE(one->t->ops("dialog").back().find("\"default\":7"), std::string::npos) << one->t->ops("dialog").back();
  ASSERT_TRUE(one->t->answerLast(ui::mrNo).ok());
  EXPECT_EQ(tables(), before);
  // Yes after the box moved (a sale of 5 at the till meanwhile) draws nothing and says the
  // new amount; asked again, Yes draws it all.
  ASSERT_TRUE(one->t->click(*f, "btncheckall").ok());
  seed->exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Credits, Debits, Pay_mode, Deleted, "
             "Out_Of_Box) VALUES (1, 0, 4, ?, 5, 0, 0, 0, 0)",
             {today});
  booksCheck.ByHand([&] { one->t->run([&] { ASSERT_TRUE(POSUpdateCashLedgerOf(1, today, C("5"), Currency{})); }); });
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(one->lastMessage(), "The cash of the box changed to 100.00; nothing was drawn. Check out again.");
  EXPECT_EQ(box(), C("100"));
  ASSERT_TRUE(one->t->click(*f, "btncheckall").ok());
  EXPECT_NE(one->t->lastDialog().text.find("(100.00)"), std::string::npos) << one->t->lastDialog().text;
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  EXPECT_EQ(box(), C("0"));
  EXPECT_EQ(f->Cash(), C("0"));
  EXPECT_EQ(f->Total(), C("0"));
  EXPECT_EQ(cards(0), 0);
  // Numbered after every terminal's draws.
  const auto r = seed->conn().query("SELECT Trans_id, Debits, Remarks FROM POS_Vouchers WHERE Trans_type = 4 AND "
                                    "Debits = 100");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsInteger(), 8);
  EXPECT_EQ(r.rows[0][2].AsString(), "Total Cash Draw at the end of day");
}

TEST_P(EndOfDay, ARefusedFullCheckOutMarksNothing) {
  one->settings->POSNo = 3;  // a terminal whose box has no month yet
  seed->exec("UPDATE POS_Vouchers SET POS_id = 3 WHERE Pay_mode IN (1, 2)");
  TPOSBOXCheckOUT* f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->CardList().RecordCount(), 2);
  const std::string before = tables();
  one->event([&] { f->FullCheckOut(); });
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(), kNegative);
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(cards(0), 1);
}

DOCUMENT_ENGINES(CashBox);
DOCUMENT_ENGINES(EndOfDay);

}  // namespace
}  // namespace docstest
