// Point-of-sale cash boxes: one ledger per point of sale, its check and its vouchers.
#include <gtest/gtest.h>

#include "EngineParam.h"
#include "foundation/library/LibraryDialogs.h"

namespace ledgertest {
namespace {

class PosCashBox : public OnEachEngine {
 protected:
  void AddPosVoucher(int pos, int type, int id, int date, const char* debits, const char* credits,
                     db::Value payMode, db::Value sourceType = {}, db::Value sourceId = {}) {
    D().Exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Debits, Credits, Pay_mode, "
             "Source_type, Source_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {pos, type, id, date, M(debits), M(credits), payMode, sourceType, sourceId});
  }
  static std::string Pos(int id) { return "( POS_ID=" + std::to_string(id) + ")"; }
};
LEDGER_ON_EACH_ENGINE(PosCashBox);

TEST_P(PosCashBox, EachPointOfSaleKeepsItsOwnBox) {
  AddPosVoucher(1, 0, 1, 20240501, "0", "100", 0);
  EXPECT_EQ(E().POSCashAmount(20240531, Pos(1)), M("100"));
  EXPECT_EQ(E().POSCashAmount(20240531, Pos(2)), M("0"));
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("100"), M("0"), false, Pos(1), 1));
  // A draw at point 2, which has no ledger yet, is refused; at point 1 it is not.
  EXPECT_FALSE(E().POSValidateCashLedger(M("0"), M("10"), M("0"), M("0"), 20240510, false, 4, Pos(2)));
  EXPECT_TRUE(E().POSValidateCashLedger(M("0"), M("10"), M("0"), M("0"), 20240510, false, 4, Pos(1)));
  EXPECT_FALSE(E().POSValidateCashLedger(M("0"), M("101"), M("0"), M("0"), 20240510, false, 2, Pos(1)));
  // Point 3 opens at its own latest balance, not point 1's.
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 3, M("30"), M("0"), false, Pos(3), 3));
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("0"), M("5"), false, Pos(3), 3));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 3"),
            (std::vector<MonthRow>{Row(202403, "0", "0", "30", "0", "30", "0"),
                                   Row(202405, "30", "0", "0", "5", "25", "0")}));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 1"),
            std::vector<MonthRow>{Row(202405, "0", "0", "100", "0", "100", "0")});
  // Refusals: the month, or a later month of the same point of sale.
  EXPECT_FALSE(E().POSDoUpdateCashLedger(2024, 5, M("0"), M("25.0001"), false, Pos(3), 3));
  EXPECT_EQ(E().ErrorMsg, "Cash becomes negative amount. Can't continue this process.");
  EXPECT_FALSE(E().POSDoUpdateCashLedger(2024, 3, M("0"), M("26"), true, Pos(3), 3));
  EXPECT_EQ(E().ErrorMsg, "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار.");
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 3").back(), Row(202405, "30", "0", "0", "5", "25", "0"));
  // Without a criterion the posting goes to gPOS_id's box alone.
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("1"), M("0"), false, "", 1));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 1").back(), Row(202405, "0", "0", "101", "0", "101", "0"));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 3").back(), Row(202405, "30", "0", "0", "5", "25", "0"));
  EXPECT_FALSE(C().inUnitOfWork());
}

TEST_P(PosCashBox, DeleteVoucherOfItsOwnPointOfSale) {
  // The same voucher number at two points of sale.
  AddPosVoucher(1, 0, 7, 20240501, "0", "100", 0, 7, 40);
  AddPosVoucher(2, 0, 7, 20240501, "0", "60", 0);
  D().Exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Voucher_Id) VALUES (1, 1, 7, 40, 7)");
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("100"), M("0"), false, Pos(1), 1));
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("60"), M("0"), false, Pos(2), 2));
  ASSERT_TRUE(E().POSDeleteVoucher(0, 7, false, Pos(2), 2)) << E().ErrorMsg;
  EXPECT_EQ(Scalar(C(), "SELECT Deleted FROM POS_Vouchers WHERE POS_id = 2"), M("1"));
  EXPECT_EQ(Scalar(C(), "SELECT Deleted FROM POS_Vouchers WHERE POS_id = 1"), M("0"));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 2").back(), Row(202405, "0", "0", "0", "0", "0", "0"));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 1").back(), Row(202405, "0", "0", "100", "0", "100", "0"));
  EXPECT_EQ(Scalar(C(), "SELECT Voucher_Id FROM Trans_pos_a"), M("7"));
  ASSERT_TRUE(E().POSDeleteVoucher(0, 7, false, Pos(1), 1)) << E().ErrorMsg;
  EXPECT_EQ(Scalar(C(), "SELECT Voucher_Id FROM Trans_pos_a"), M("0"));
}

TEST_P(PosCashBox, RefusalsLeaveTheVoucher) {
  std::vector<std::string> shown;
  SetLibraryDialogHooks({[&](const std::string& m) { shown.push_back(m); }, {}, {}});
  AddPosVoucher(1, 0, 1, 20240501, "0", "100", 0);
  AddPosVoucher(1, 3, 2, 20240501, "0", "50", 1);  // a cheque deposit
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("100"), M("0"), false, Pos(1), 1));
  ASSERT_TRUE(E().POSDoUpdateCashLedger(2024, 5, M("0"), M("30"), false, Pos(1), 1));
  const std::string before = Snapshot(C());
  // Taking the 100 back out of a box holding 70: refused silently, the voucher stays.
  EXPECT_FALSE(E().POSDeleteVoucher(0, 1, false, Pos(1), 1));
  EXPECT_EQ(E().ErrorMsg, "Cash becomes negative amount. Can't continue this process.");
  EXPECT_EQ(Snapshot(C()), before);
  EXPECT_TRUE(shown.empty());
  // An unknown voucher is shown.
  EXPECT_FALSE(E().POSDeleteVoucher(0, 99, false, Pos(1), 1));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "POS DeleteVoucher\r\nIncorrect voucher information.");
  // A cheque voucher is deleted without touching the box.
  ASSERT_TRUE(E().POSDeleteVoucher(3, 2, false, Pos(1), 1));
  EXPECT_EQ(Scalar(C(), "SELECT Deleted FROM POS_Vouchers WHERE Trans_type = 3"), M("1"));
  EXPECT_EQ(Rows(C(), "POS_Cash_ledger", "POS_id = 1").back(), Row(202405, "0", "0", "100", "30", "70", "0"));
  SetLibraryDialogHooks({});
}

}  // namespace
}  // namespace ledgertest
