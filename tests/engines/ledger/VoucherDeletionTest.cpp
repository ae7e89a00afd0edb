// Deleting a voucher reverses its account ledger, the invoice it settled, its cash and the
// invoice's link to it, all or nothing.
#include <gtest/gtest.h>

#include "EngineParam.h"
#include "foundation/routines/CashBoxTexts.h"

namespace ledgertest {
namespace {

// Fixture for deletions. SeedCollection leaves a customer ledger, an invoice, a voucher and a cash
// box that agree with each other, so a test can check that DeleteVoucher takes its share back out
// of each of them.
class VoucherDeletion : public OnEachEngine {
 protected:
  // A customer collection of 100 in cash (voucher 0/5, 15 March) that settled sale 12 of
  // store 1, saved the way the screens save it.
  void SeedCollection(const char* cashInBox) {
    D().AddCustomer(3);
    D().AddInvoice(1, 7, 12, 20240310, M("250"), M("100"), 5, 3);
    // The sale debits 250 here and the voucher credits 100 below, so March stands at 150 before a
    // test acts.
    ASSERT_TRUE(E().UpdateCustLedger(3, 0, 20240310, 0, M("250"), M("0"), false));
    // The last three arguments name the settled document: type 7, number 12, store 1.
    D().AddVoucher(0, 5, 20240315, 3, {}, M("0"), M("100"), 0, 7, 12, 1);
    ASSERT_TRUE(E().UpdateCustLedger(3, 0, 20240315, 0, M("0"), M("100"), false));
    // The box receives what the test passes, not the voucher's own amount. With 100 it holds
    // exactly what the deletion must take out, so any later draw makes the reversal fail.
    ASSERT_TRUE(E().UpdateCashLedger(20240315, 0, M(cashInBox), M("0"), false, false));
  }
};
LEDGER_ON_EACH_ENGINE(VoucherDeletion);

TEST_P(VoucherDeletion, CustomerCollectionIsReversedEverywhere) {
  SeedCollection("100");
  // Another store's sale with the same number is not the one the voucher settled.
  D().AddInvoice(2, 7, 12, 20240310, M("80"), M("80"), 5, 3);
  ASSERT_TRUE(E().DeleteVoucher(0, 5, false)) << E().ErrorMsg;
  // The reversal is a negative credit, not a new debit: the credit column goes 100 - 100 = 0 and
  // the debit column stays at 250.
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 3"),
            std::vector<MonthRow>{Row(202403, "0", "0", "250", "0", "250", "0")});
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 3"), M("250"));
  // The voucher's 100 comes off the paid amount, and 0 in Voucher_id means no voucher is linked.
  EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Store_id = 1"), M("0"));
  EXPECT_EQ(Scalar(C(), "SELECT Voucher_id FROM Trans_a WHERE Store_id = 1"), M("0"));
  // This invoice also carries number 12 and voucher 5, so only the store tells the two apart. A
  // match on voucher number alone would clear it too.
  EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Store_id = 2"), M("80"));
  EXPECT_EQ(Scalar(C(), "SELECT Voucher_id FROM Trans_a WHERE Store_id = 2"), M("5"));
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""), std::vector<MonthRow>{Row(202403, "0", "0", "0", "0", "0", "0")});
  // The voucher row is kept and only flagged, which is why the second deletion below has a row to
  // refuse.
  EXPECT_EQ(Scalar(C(), "SELECT Deleted FROM Vouchers WHERE Trans_type = 0 AND Trans_id = 5"), M("1"));
  EXPECT_FALSE(C().inUnitOfWork());

  // Deleting it again would count it twice.
  const std::string after = Snapshot(C());
  EXPECT_FALSE(E().DeleteVoucher(0, 5, false));
  // An already deleted voucher gets the same text as one that does not exist.
  EXPECT_EQ(E().ErrorMsg, "DeleteVoucher\r\nIncorrect voucher information.");
  EXPECT_EQ(Snapshot(C()), after);
}

TEST_P(VoucherDeletion, RefusedCashReversalChangesNothing) {
  SeedCollection("100");
  // The box was emptied to 60 after the collection.
  ASSERT_TRUE(E().UpdateCashLedger(20240320, 0, M("0"), M("40"), false, false));
  const std::string before = Snapshot(C());
  // Taking 100 out of a box that holds 60 would leave -40.
  EXPECT_FALSE(E().DeleteVoucher(0, 5, false));
  EXPECT_EQ(E().ErrorMsg, kMainCashShortE);
  EXPECT_EQ(Snapshot(C()), before);
  // The last argument picks the language of the message: false for English, true for Arabic.
  EXPECT_FALSE(E().DeleteVoucher(0, 5, true));
  EXPECT_EQ(E().ErrorMsg, kMainCashShortA);
  // Inside the caller's unit the refusal leaves the unit's own earlier work in place.
  ASSERT_TRUE(C().beginUnit());
  // The snapshot comparison below can hold only if Snapshot leaves Remarks out, so the column is
  // read separately to prove this write survived.
  ASSERT_TRUE(C().exec("UPDATE Customers SET Remarks = 'kept' WHERE Cust_id = 3").ok);
  EXPECT_FALSE(E().DeleteVoucher(0, 5, false));
  ASSERT_TRUE(C().commit());
  EXPECT_EQ(Snapshot(C()), before);
  auto r = C().query("SELECT Remarks FROM Customers WHERE Cust_id = 3");
  ASSERT_TRUE(r.ok && !r.empty());
  EXPECT_EQ(r.rows[0][0].AsString(), "kept");
}

TEST_P(VoucherDeletion, RefusedWhenALaterMonthWouldGoNegative) {
  SeedCollection("100");
  ASSERT_TRUE(E().UpdateCashLedger(20240505, 0, M("0"), M("90"), false, false));  // May ends at 10
  const std::string before = Snapshot(C());
  // March alone could bear the reversal, 100 - 100 = 0, but May would then open at 0 and close at
  // -90. The check has to run through every later month, not just the voucher's own.
  EXPECT_FALSE(E().DeleteVoucher(0, 5, false));
  EXPECT_EQ(Snapshot(C()), before);
}

TEST_P(VoucherDeletion, VendorPaymentByChequeOrCash) {
  struct Case {
    const char* name;
    // 1 is a cheque and 0 is cash; the last case shows that a null pay mode counts as cash.
    db::Value payMode;
    bool purchaseAffectsCash;
    std::vector<MonthRow> cashAfter;
  };
  // The payment's own 40 is never posted to the box in this test. An untouched box therefore stays
  // at 500, and a reversal raises it to 500 - (-40) = 540.
  const std::vector<MonthRow> box{Row(202406, "0", "0", "500", "0", "500", "0")};
  const Case cases[] = {
      {"cheque", 1, true, box},
      {"cash, purchases apart from the box", 0, false, box},
      {"cash, purchases through the box", db::Value(), true,
       {Row(202406, "0", "0", "500", "-40", "540", "0")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own database, so the queries on Trans_a below need no filter: there is one
    // invoice in it.
    LedgerDb fresh(GetParam());
    TCashLedger& e = fresh.engine();
    fresh.AddVendor(2);
    fresh.SetPurchaseAffectCashBox(c.purchaseAffectsCash);
    ASSERT_TRUE(e.UpdateCashLedger(20240601, 0, M("500"), M("0"), false, false));
    fresh.AddInvoice(1, 5, 7, 20240601, M("300"), M("40"), 9, {}, 2);
    ASSERT_TRUE(e.UpdateVendorLedger(2, 0, 20240601, 0, M("0"), M("300"), false));
    fresh.AddVoucher(6, 9, 20240610, {}, 2, M("40"), M("0"), c.payMode, 5, 7);
    ASSERT_TRUE(e.UpdateVendorLedger(2, 0, 20240610, 0, M("40"), M("0"), false));
    ASSERT_TRUE(e.DeleteVoucher(6, 9, false)) << e.ErrorMsg;
    // The debit column returns to 40 - 40 = 0, which leaves the vendor with the purchase's credit
    // of 300.
    EXPECT_EQ(Rows(fresh.conn(), "Vendors_ledger", "Vendor_id = 2"),
              std::vector<MonthRow>{Row(202406, "0", "0", "0", "300", "0", "300")});
    EXPECT_EQ(Scalar(fresh.conn(), "SELECT Credits FROM Vendors WHERE Vendor_id = 2"), M("300"));
    EXPECT_EQ(Scalar(fresh.conn(), "SELECT Amount FROM Trans_a"), M("0"));
    EXPECT_EQ(Scalar(fresh.conn(), "SELECT Voucher_id FROM Trans_a"), M("0"));
    EXPECT_EQ(Rows(fresh.conn(), "Cash_ledger", ""), c.cashAfter);
  }
}

TEST_P(VoucherDeletion, DepositWithoutPartyOrDocument) {
  ASSERT_TRUE(E().UpdateCashLedger(20240701, 0, M("70"), M("0"), false, false));
  // Party, pay mode and source are all null. The deposit must still be taken out of the box, 70 -
  // 70 = 0.
  D().AddVoucher(3, 1, 20240701, {}, {}, M("0"), M("70"), {}, {}, {});
  // A customer receipt that settles no document: the ledger is reversed, no invoice touched.
  D().AddCustomer(4);
  // This invoice belongs to the same customer but is not named by the receipt, so its 10 must
  // survive the deletion.
  D().AddInvoice(1, 7, 1, 20240701, M("10"), M("10"), 0, 4);
  ASSERT_TRUE(E().UpdateCustLedger(4, 0, 20240702, 0, M("0"), M("15"), false));
  D().AddVoucher(0, 2, 20240702, 4, {}, M("0"), M("15"), 1, {}, {});
  ASSERT_TRUE(E().DeleteVoucher(3, 1, false)) << E().ErrorMsg;
  EXPECT_EQ(Rows(C(), "Cash_ledger", ""), std::vector<MonthRow>{Row(202407, "0", "0", "0", "0", "0", "0")});
  ASSERT_TRUE(E().DeleteVoucher(0, 2, false)) << E().ErrorMsg;
  // A month whose postings cancel out keeps its row, filled with zeros.
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 4"), std::vector<MonthRow>{Row(202407, "0", "0", "0", "0", "0", "0")});
  EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a"), M("10"));
}

TEST_P(VoucherDeletion, UnknownVoucherChangesNothing) {
  SeedCollection("100");
  const std::string before = Snapshot(C());
  // Number 5 exists under type 0 only, so a voucher is found by type and number together.
  EXPECT_FALSE(E().DeleteVoucher(1, 5, true));
  EXPECT_EQ(E().ErrorMsg, "DeleteVoucher\r\nبيانات السند غير صحيحة.");
  EXPECT_EQ(Snapshot(C()), before);
}

}  // namespace
}  // namespace ledgertest
