// The main cash box: postings and their refusal of a negative box (this month or any later
// one), the check before a voucher, and the cash on hand from the vouchers.
#include <gtest/gtest.h>

#include "EngineParam.h"

namespace ledgertest {
namespace {

class CashBox : public OnEachEngine {};
LEDGER_ON_EACH_ENGINE(CashBox);

// The main box's refusal says where its cash comes from.
const char* kNegativeEn =
    "Cash becomes negative amount. Can't continue this process. The main cash box holds too little: put cash in it "
    "first on Accounting > Cash deposit.";
const char* kNegativeAr =
    "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار. لا يكفي ما في الصندوق الرئيسي: أودع فيه نقداً أولاً من الماليات > "
    "إيداع بالصندوق.";

struct CashStep {
  int date;
  const char* in;
  const char* out;
  bool accepted;
  std::vector<MonthRow> after;
};

TEST_P(CashBox, PostingsAndRefusals) {
  const std::vector<CashStep> steps = {
      {20240205, "100", "0", true, {Row(202402, "0", "0", "100", "0", "100", "0")}},
      {20240220, "0", "30", true, {Row(202402, "0", "0", "100", "30", "70", "0")}},
      {20240221, "0", "80", false, {Row(202402, "0", "0", "100", "30", "70", "0")}},
      // A first cash-out in a new month is refused without leaving the month behind.
      {20240301, "0", "70.0001", false, {Row(202402, "0", "0", "100", "30", "70", "0")}},
      {20240410, "0", "60", true,
       {Row(202402, "0", "0", "100", "30", "70", "0"), Row(202404, "70", "0", "0", "60", "10", "0")}},
      // Into February this would leave February at 20 but April at -40: refused.
      {20240210, "0", "50", false,
       {Row(202402, "0", "0", "100", "30", "70", "0"), Row(202404, "70", "0", "0", "60", "10", "0")}},
      // Taking April exactly to 0 is allowed.
      {20240210, "0", "10", true,
       {Row(202402, "0", "0", "100", "40", "60", "0"), Row(202404, "60", "0", "0", "60", "0", "0")}},
      // Cash in to an earlier year moves every later month.
      {20231231, "5.25", "0", true,
       {Row(202312, "0", "0", "5.25", "0", "5.25", "0"), Row(202402, "5.25", "0", "100", "40", "65.25", "0"),
        Row(202404, "65.25", "0", "0", "60", "5.25", "0")}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.date) + " in " + s.in + " out " + s.out);
    E().ErrorMsg.clear();
    EXPECT_EQ(E().UpdateCashLedger(s.date, 0, M(s.in), M(s.out), false, false), s.accepted);
    EXPECT_EQ(E().ErrorMsg, s.accepted ? "" : kNegativeEn);
    EXPECT_EQ(Rows(C(), "Cash_ledger", ""), s.after);
    EXPECT_FALSE(C().inUnitOfWork());
  }
  EXPECT_EQ(E().CashBalance(false, 0, 0), M("5.25"));
  EXPECT_EQ(E().CashBalance(false, 2024, 2), M("65.25"));
  EXPECT_EQ(E().CashBalance(false, 2024, 3), M("0"));
}

TEST_P(CashBox, RefusalTextFollowsTheLanguageAndOldDatesAreUsed) {
  EXPECT_FALSE(E().UpdateCashLedger(20240101, 20240301, M("0"), M("1"), true, false));
  EXPECT_EQ(E().ErrorMsg, kNegativeAr);
  ASSERT_TRUE(E().UpdateCashLedger(20240101, 20240301, M("9"), M("0"), true, true));
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""), std::vector<MonthRow>{Row(202403, "0", "0", "9", "0", "9", "0")});
  EXPECT_EQ(E().CashBalance(true, 2024, 0), M("0"));
  EXPECT_EQ(E().ErrorMsg, "[CashBalance]\r\nيجب إهمال إدخال رقم العام والشهر أو إدخالهما معاً.");
}

TEST_P(CashBox, ValidateBeforeAVoucher) {
  struct Case {
    const char* name;
    const char* credits;
    const char* debits;
    const char* cold;
    const char* dold;
    bool useOld;
    int type;
    bool ok;
  };
  // Empty ledger: cash may come in, never go out.
  const Case empty[] = {
      {"payment", "0", "10", "0", "0", false, 1, false},  {"receipt", "10", "0", "0", "0", false, 0, true},
      {"draw", "0", "1", "0", "0", false, 4, false},      {"expense", "0", "1", "0", "0", false, 8, false},
      {"vendor leveling out", "0", "10", "0", "0", false, 7, false},
      {"vendor leveling", "5", "0", "0", "0", false, 7, true},
      {"customer leveling out", "0", "10", "0", "0", false, 2, false},
  };
  for (const auto& c : empty)
    EXPECT_EQ(E().ValidateCashLedger(M(c.credits), M(c.debits), M(c.cold), M(c.dold), 20240315, c.useOld, c.type),
              c.ok)
        << c.name;
  ASSERT_TRUE(E().UpdateCashLedger(20240110, 0, M("100"), M("0"), false, false));
  const Case withBox[] = {
      {"payment over the box", "0", "120", "0", "0", false, 1, false},
      {"payment within", "0", "100", "0", "0", false, 1, true},
      {"edited payment 50 to 120", "0", "120", "0", "50", true, 1, true},
      {"edited payment 10 to 120", "0", "120", "0", "10", true, 1, false},
      {"receipt edited down below zero", "0", "0", "150", "0", true, 0, false},
  };
  for (const auto& c : withBox)
    EXPECT_EQ(E().ValidateCashLedger(M(c.credits), M(c.debits), M(c.cold), M(c.dold), 20240315, c.useOld, c.type),
              c.ok)
        << c.name;
  // The voucher's own month or, without one, the latest earlier month; not later ones.
  EXPECT_FALSE(E().ValidateCashLedger(M("0"), M("1"), M("0"), M("0"), 20231215, false, 1));
}

TEST_P(CashBox, CashAmountFromVouchers) {
  // in: receipt 100, deposit 50, vendor receipt 20; out: payment 30, draw 5, expense 1,
  // vendor payment 40; not counted: a cheque receipt, a deleted deposit, a later receipt,
  // a leveling voucher.
  D().AddVoucher(0, 1, 20240301, 1, {}, M("0"), M("100"), 0, {}, {});
  D().AddVoucher(3, 1, 20240302, {}, {}, M("0"), M("50"), {}, {}, {});
  D().AddVoucher(5, 1, 20240303, {}, 2, M("0"), M("20"), 0, {}, {});
  D().AddVoucher(1, 1, 20240304, 1, {}, M("30"), M("0"), 0, {}, {});
  D().AddVoucher(4, 1, 20240305, {}, {}, M("5"), M("0"), 0, {}, {});
  D().AddVoucher(8, 1, 20240306, {}, {}, M("1"), M("0"), 0, {}, {});
  D().AddVoucher(6, 1, 20240307, {}, 2, M("40"), M("0"), {}, {}, {});
  D().AddVoucher(0, 2, 20240301, 1, {}, M("0"), M("1000"), 1, {}, {});
  D().AddVoucher(3, 2, 20240301, {}, {}, M("0"), M("1000"), 0, {}, {});
  D().Exec("UPDATE Vouchers SET Deleted = 1 WHERE Trans_type = 3 AND Trans_id = 2");
  D().AddVoucher(0, 3, 20240308, 1, {}, M("0"), M("1000"), 0, {}, {});
  D().AddVoucher(2, 1, 20240301, 1, {}, M("0"), M("1000"), 0, {}, {});
  D().SetPurchaseAffectCashBox(false);
  EXPECT_EQ(E().CashAmount(20240307), M("114"));
  D().SetPurchaseAffectCashBox(true);
  EXPECT_EQ(E().CashAmount(20240307), M("94"));
  EXPECT_EQ(E().CashAmount(20240306), M("134")) << "vouchers of ADate count, later ones do not";
  D().Exec("DELETE FROM Settings WHERE Setting_id = 186");
  EXPECT_EQ(E().CashAmount(20240307), M("94")) << "the switch is on unless stored off";
  EXPECT_FALSE(C().inUnitOfWork()) << "reading the switch writes nothing";
}

}  // namespace
}  // namespace ledgertest
