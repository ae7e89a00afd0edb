// The day journal: the day's vouchers in their order on both engines, its totals and count,
// stepping across a month end in either calendar, the editors it opens, deletion under the
// voucher kind's right, and coming back to it.
#include <string>

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Label.h"
#include "pos/CashVouchers.h"
#include "pos/DailyTrans.h"

namespace docstest {
namespace {

class DailyTransTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    // 31 January: a deposit at 09:30, a draw at 14:05, a deleted deposit at 11:00, a
    // receipt of customer 1 without a time and a vendor receipt at 08:00; one voucher on
    // 1 February.
    seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Trans_time, Cust_id, Debits, Credits, "
               "Deleted) VALUES (3, 1, 20240131, 930, NULL, 0, 500, 0), (4, 1, 20240131, 1405, NULL, 200.25, 0, 0), "
               "(3, 2, 20240131, 1100, NULL, 0, 70, 1), (0, 5, 20240131, NULL, 1, 0, 40, 0), "
               "(5, 3, 20240131, 800, NULL, 0, 15, 0), (3, 3, 20240201, 1000, NULL, 0, 10, 0)");
    ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240131, 0, Currency::parse("540").value(), Currency(),
                                                        false, false));
    seed->conn().commit();
    ASSERT_TRUE(one->event([] { OpenDailyTrans(); }));
    j = find<TDailyTrans>();
    ASSERT_NE(j, nullptr);
    ASSERT_TRUE(one->event([&] { j->ShowDay(20240131); }));
    booksCheck.Start(*seed);
  }
  template <class F>
  F* find() {
    for (ui::Form* f : one->t->session().forms())
      if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
    return nullptr;
  }
  std::string order() {
    std::string out;
    db::Dataset& d = *j->List();
    for (d.First(); !d.Eof(); d.Next())
      out += (out.empty() ? "" : " ") + std::to_string(d.FieldByName("Trans_type").AsInteger()) + "/" +
             std::to_string(d.FieldByName("Trans_id").AsInteger());
    return out;
  }
  bool select(int type, int id) {
    db::Dataset& d = *j->List();
    for (d.First(); !d.Eof(); d.Next())
      if (d.FieldByName("Trans_type").AsInteger() == type && d.FieldByName("Trans_id").AsInteger() == id) return true;
    return false;
  }
  TDailyTrans* j = nullptr;
};
DOCUMENT_ENGINES(DailyTransTest);

TEST_P(DailyTransTest, ListsTheDayNewestFirstWithItsTotals) {
  EXPECT_EQ(order(), "4/1 3/2 3/1 5/3 0/5");
  EXPECT_EQ(j->DebitsLabel().Caption.pick(false), " 200.25");
  EXPECT_EQ(j->CreditsLabel().Caption.pick(false), " 555.00");  // the deleted 70 left out
  EXPECT_EQ(j->CountLabel().Caption.pick(false), " Record count = 5");
  ASSERT_TRUE(select(4, 1));
  EXPECT_EQ(j->List()->FieldByName("TransTimeStr").AsString(), "14:05");
  ASSERT_TRUE(select(0, 5));
  EXPECT_EQ(j->List()->FieldByName("Cust_name").AsString(), "عميل أول");
  EXPECT_EQ(j->List()->FieldByName("TransTypeE").AsString(), "Customer Collecting slip");
  ASSERT_TRUE(select(3, 2));
  EXPECT_FALSE(j->DeleteEnabled());
  ASSERT_TRUE(select(3, 1));
  EXPECT_TRUE(j->DeleteEnabled());
  // A day without vouchers.
  ASSERT_TRUE(one->event([&] { j->ShowDay(20240305); }));
  EXPECT_EQ(j->CountLabel().Caption.pick(false), " Record count = 0");
  EXPECT_FALSE(j->DeleteEnabled());
}

TEST_P(DailyTransTest, PriorAndNextStepOneGregorianDayInEitherCalendar) {
  for (const bool hijri : {false, true}) {
    SCOPED_TRACE(hijri);
    one->settings->UseHijri = hijri;
    ASSERT_TRUE(one->event([&] { j->ShowDay(20240131); }));
    ASSERT_TRUE(one->event([&] { j->NextDay(); }));
    EXPECT_EQ(j->Day(), 20240201);
    EXPECT_EQ(order(), "3/3");
    ASSERT_TRUE(one->event([&] { j->NextDay(); }));
    ASSERT_TRUE(one->event([&] { j->PriorDay(); }));
    ASSERT_TRUE(one->event([&] { j->PriorDay(); }));
    EXPECT_EQ(j->Day(), 20240131);
    ASSERT_TRUE(one->event([&] { j->ShowDay(20240301); }));
    ASSERT_TRUE(one->event([&] { j->PriorDay(); }));
    EXPECT_EQ(j->Day(), 20240229);
    // Only the label shows the Hijri date (the year 1445).
    EXPECT_EQ(j->DateLabel().Caption.pick(false).find("1445") != std::string::npos, hijri);
  }
}

// A Hijri day reads with its Hijri month's name, in either language: 31 January 2024 is a
// Wednesday in Rajab 1445, never "July".
TEST_P(DailyTransTest, AHijriDayNamesItsHijriMonth) {
  one->settings->UseHijri = true;
  ASSERT_TRUE(one->event([&] { j->ShowDay(20240131); }));
  const std::string english = j->DateLabel().Caption.pick(false);
  EXPECT_EQ(english.rfind(" Wed ", 0), 0U) << english;
  EXPECT_NE(english.find(" Rajab 1445 "), std::string::npos) << english;
  EXPECT_EQ(english.find("July"), std::string::npos) << english;
  one->module->RTL = true;
  one->t->session().setRtl(true);
  ASSERT_TRUE(one->event([&] { j->ShowDay(20240131); }));
  const std::string arabic = j->DateLabel().Caption.pick(true);
  EXPECT_EQ(arabic.rfind(" الأربعاء ", 0), 0U) << arabic;
  EXPECT_NE(arabic.find(" رجب 1445 "), std::string::npos) << arabic;
  EXPECT_EQ(arabic.find("يوليو"), std::string::npos) << arabic;
}

TEST_P(DailyTransTest, EditOpensTheEditorOfDepositsAndDrawsOnly) {
  ASSERT_TRUE(select(5, 3));
  ASSERT_TRUE(one->event([&] { j->EditCurrent(); }));
  EXPECT_EQ(find<TVoucherDeposit>(), nullptr);
  EXPECT_EQ(find<TVoucherDraw>(), nullptr);
  ASSERT_TRUE(select(4, 1));
  ASSERT_TRUE(one->event([&] { j->EditCurrent(); }));
  TVoucherDraw* draw = find<TVoucherDraw>();
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->CurrentKey().Trans_id, 1);
  // Back on the journal: the day again, on the voucher that was current.
  ASSERT_TRUE(one->event([&] {
    draw->Header().Edit();
    draw->Header().FieldByName("Debits").setAsCurrency(Currency::parse("150").value());
    draw->Header().Post();
  }));
  ASSERT_TRUE(select(3, 1));
  ASSERT_TRUE(one->event([&] { j->Reactivated(); }));
  EXPECT_EQ(j->List()->FieldByName("Trans_type").AsInteger(), 3);
  EXPECT_EQ(j->List()->FieldByName("Trans_id").AsInteger(), 1);
  EXPECT_EQ(j->DebitsLabel().Caption.pick(false), " 150.00");
  // The Add menu's deposit, with the Add right of its key.
  ASSERT_TRUE(one->event([&] { j->AddDeposit(); }));
  TVoucherDeposit* dep = find<TVoucherDeposit>();
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(dep->Header().State(), db::DatasetState::Insert);
}

TEST_P(DailyTransTest, DeleteAsksTheRightOfTheVouchersKind) {
  // Without the Delete right of deposits nothing is asked.
  one->rights(true, true, true, false, "Voucher_Deposit");
  ASSERT_TRUE(select(3, 1));
  one->t->clearMessages();
  ASSERT_TRUE(one->event([&] { j->DeleteCurrent(); }));
  EXPECT_TRUE(one->t->messages().empty());
  // A vendor receipt needs no right; the question names it.
  ASSERT_TRUE(select(5, 3));
  ASSERT_TRUE(one->event([&] { j->DeleteCurrent(); }));
  EXPECT_EQ(one->lastMessage(), "Attempt to delete this transaction: Vendor Collecting slip 3");
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok());
  EXPECT_EQ(one->scalar("SELECT Deleted FROM Vouchers WHERE Trans_type = 5").AsInteger(), 1);
  EXPECT_EQ(j->List()->FieldByName("Trans_type").AsInteger(), 5);
  EXPECT_FALSE(j->DeleteEnabled());
  // The deposit whose cash was drawn is refused with the engine's reason; nothing changes.
  one->rights(true, true, true, true, "Voucher_Deposit");
  ASSERT_TRUE(one->event([&] { seed->exec("UPDATE Vouchers SET Debits = 520 WHERE Trans_type = 4"); }));
  booksCheck.ByHand([&] {
    ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240131, 0, Currency(), Currency::parse("520").value(), false,
                                                        false));
    seed->conn().commit();
  });
  ASSERT_TRUE(one->event([&] { j->Refresh(); }));
  ASSERT_TRUE(select(3, 1));
  ASSERT_TRUE(one->event([&] { j->DeleteCurrent(); }));
  one->t->answerLast(ui::mrYes);
  EXPECT_EQ(one->lastMessage(), kMainCashShortE);
  EXPECT_EQ(one->scalar("SELECT Deleted FROM Vouchers WHERE Trans_type = 3 AND Trans_id = 1").AsInteger(), 0);
}

TEST_P(DailyTransTest, VouchersWithoutATimeComeLastOnBothEngines) {
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Trans_time, Debits, Credits, Deleted) "
             "VALUES (3, 9, 20240131, NULL, 0, 1, 0), (4, 9, 20240131, 2359, 1, 0, 0)");
  seed->conn().commit();
  ASSERT_TRUE(one->event([&] { j->Refresh(); }));
  EXPECT_EQ(order(), "4/9 4/1 3/2 3/1 5/3 0/5 3/9");
}

}  // namespace
}  // namespace docstest
