// Vendor and customer monthly ledgers: the month rows postings leave, the carry-forward
// across months and years, the account rows, and atomicity inside a caller's unit.
#include <gtest/gtest.h>

#include "EngineParam.h"
#include "platform/db/Dataset.h"

namespace ledgertest {
namespace {

class AccountLedger : public OnEachEngine {};
LEDGER_ON_EACH_ENGINE(AccountLedger);

struct Step {
  int ym;
  const char* debits;
  const char* credits;
  std::vector<MonthRow> after;  // every row of the vendor after the step
};

TEST_P(AccountLedger, PostingsLeaveNettedMonthsCarriedForward) {
  D().AddVendor(4);
  const std::vector<Step> steps = {
      {202403, "0", "100", {Row(202403, "0", "0", "0", "100", "0", "100")}},
      // An earlier month than any row: opened at 0, later row moved by the net debit.
      {202401, "30", "0",
       {Row(202401, "0", "0", "30", "0", "30", "0"), Row(202403, "30", "0", "0", "100", "0", "70")}},
      // A later month opens at the latest earlier end; no rows appear in between.
      {202406, "0", "10",
       {Row(202401, "0", "0", "30", "0", "30", "0"), Row(202403, "30", "0", "0", "100", "0", "70"),
        Row(202406, "0", "70", "0", "10", "0", "80")}},
      // A reversal: trans back to 0 there, every later row moved by a net debit of 100.
      {202403, "0", "-100",
       {Row(202401, "0", "0", "30", "0", "30", "0"), Row(202403, "30", "0", "0", "0", "30", "0"),
        Row(202406, "30", "0", "0", "10", "20", "0")}},
      // Equal debits and credits: both trans sides rise, ends unchanged.
      {202401, "50", "50",
       {Row(202401, "0", "0", "80", "50", "30", "0"), Row(202403, "30", "0", "0", "0", "30", "0"),
        Row(202406, "30", "0", "0", "10", "20", "0")}},
      // Across the year: a new year opens at the last month of the old one, and a posting
      // to the year before moves every month of both later years.
      {202501, "0.0001", "0",
       {Row(202401, "0", "0", "80", "50", "30", "0"), Row(202403, "30", "0", "0", "0", "30", "0"),
        Row(202406, "30", "0", "0", "10", "20", "0"), Row(202501, "20", "0", "0.0001", "0", "20.0001", "0")}},
      {202312, "0", "45.5",
       {Row(202312, "0", "0", "0", "45.5", "0", "45.5"), Row(202401, "0", "45.5", "80", "50", "0", "15.5"),
        Row(202403, "0", "15.5", "0", "0", "0", "15.5"), Row(202406, "0", "15.5", "0", "10", "0", "25.5"),
        Row(202501, "0", "25.5", "0.0001", "0", "0", "25.4999")}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.ym);
    ASSERT_TRUE(E().UpdateVendorLedger(4, 0, s.ym * 100 + 15, 0, M(s.debits), M(s.credits), false)) << E().ErrorMsg;
    EXPECT_EQ(Rows(C(), "Vendors_ledger", "Vendor_id = 4"), s.after);
    // The vendor's row follows the latest month's end.
    const MonthRow& last = s.after.back();
    EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Vendors WHERE Vendor_id = 4"), last.ed);
    EXPECT_EQ(Scalar(C(), "SELECT Credits FROM Vendors WHERE Vendor_id = 4"), last.ec);
  }
  // Postings outside a unit commit themselves: another session sees them.
  EXPECT_FALSE(C().inUnitOfWork());
  auto other = D().openAnother();
  EXPECT_EQ(Rows(*other->Db(), "Vendors_ledger", "Vendor_id = 4").size(), 5u);
  // Account postings never open cash-box months.
  EXPECT_TRUE(Rows(C(), "Cash_ledger", "").empty());
}

TEST_P(AccountLedger, AccountsAreKeptApart) {
  D().AddCustomer(1);
  D().AddCustomer(2);
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240310, 0, M("100"), M("0"), false));
  ASSERT_TRUE(E().UpdateCustLedger(2, 0, 20240510, 0, M("7"), M("0"), false));
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240210, 0, M("0"), M("20"), false));
  // Customer 2 opened at 0, not at customer 1's balance, and customer 1's posting to an
  // earlier month did not move customer 2's later month.
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 2"), std::vector<MonthRow>{Row(202405, "0", "0", "7", "0", "7", "0")});
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1"),
            (std::vector<MonthRow>{Row(202402, "0", "0", "0", "20", "0", "20"),
                                   Row(202403, "0", "20", "100", "0", "80", "0")}));
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 1"), M("80"));
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 2"), M("7"));
}

TEST_P(AccountLedger, OldValuesPostToTheOldCustomerAndMonth) {
  D().AddCustomer(1);
  D().AddCustomer(2);
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240310, 0, M("100"), M("0"), false));
  // The document moved from customer 1 in March to customer 2 in April: the screen
  // reverses with the old values, then posts the new ones.
  ASSERT_TRUE(E().UpdateCustLedger(2, 1, 20240420, 20240310, M("-100"), M("0"), true));
  ASSERT_TRUE(E().UpdateCustLedger(2, 1, 20240420, 20240310, M("100"), M("0"), false));
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1"), std::vector<MonthRow>{Row(202403, "0", "0", "0", "0", "0", "0")});
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 2"),
            std::vector<MonthRow>{Row(202404, "0", "0", "100", "0", "100", "0")});
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 1"), M("0"));
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 2"), M("100"));
}

TEST_P(AccountLedger, MonthForReportOpensOnlyAccountsWithHistory) {
  D().AddCustomer(1);
  D().AddCustomer(2);
  D().AddCustomer(3);
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240310, 0, M("100"), M("0"), false));
  ASSERT_TRUE(E().UpdateCustLedger(2, 0, 20240505, 0, M("0"), M("40"), false));
  ASSERT_TRUE(E().UpdateCustLedger(3, 0, 20240705, 0, M("9"), M("0"), false));
  E().UpdateCustLedgerRep(2024, 5);
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1"),
            (std::vector<MonthRow>{Row(202403, "0", "0", "100", "0", "100", "0"),
                                   Row(202405, "100", "0", "0", "0", "100", "0")}));
  // An existing month keeps its values; a customer whose history starts later gets nothing.
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 2"),
            std::vector<MonthRow>{Row(202405, "0", "0", "0", "40", "0", "40")});
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 3").size(), 1u);
  D().AddVendor(8);
  ASSERT_TRUE(E().UpdateVendorLedger(8, 0, 20231201, 0, M("0"), M("12"), false));
  E().UpdateVendorLedgerRep(2024, 1);
  EXPECT_EQ(Rows(C(), "Vendors_ledger", "Vendor_id = 8").back(), Row(202401, "0", "12", "0", "0", "0", "12"));
  EXPECT_FALSE(C().inUnitOfWork());
}

TEST_P(AccountLedger, UnknownAccountTypeIsRefusedWithoutWriting) {
  const std::string before = Snapshot(C());
  EXPECT_FALSE(E().UpdateAccLedger(2, 1, 2024, 3, M("5"), M("0")));
  EXPECT_NE(E().ErrorMsg.find("UpdateAccLedger"), std::string::npos);
  EXPECT_EQ(Snapshot(C()), before);
  EXPECT_FALSE(C().inUnitOfWork());
  EXPECT_TRUE(E().UpdateAccLedger(kCustomerAccount, 1, 2024, 3, M("5"), M("0")));
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1").size(), 1u);
}

TEST_P(AccountLedger, RunsInsideTheCallersUnitAndFollowsItsEnd) {
  D().AddCustomer(1);
  ASSERT_TRUE(C().beginUnit());
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240310, 0, M("100"), M("0"), false));
  EXPECT_TRUE(C().inUnitOfWork()) << "the engine must not end the caller's unit";
  // A refusal part-way in the same unit undoes only its own call.
  EXPECT_FALSE(E().UpdateCashLedger(20240310, 0, M("0"), M("5"), false, false));
  EXPECT_TRUE(C().inUnitOfWork());
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1").size(), 1u);
  ASSERT_TRUE(C().rollback());
  EXPECT_TRUE(Rows(C(), "Cust_ledger", "").empty()) << "the caller's rollback takes the posting back";
  EXPECT_EQ(Scalar(C(), "SELECT Debits FROM Customers WHERE Cust_id = 1"), M("0"));
  ASSERT_TRUE(C().beginUnit());
  ASSERT_TRUE(E().UpdateCustLedger(1, 0, 20240310, 0, M("100"), M("0"), false));
  ASSERT_TRUE(C().commit());
  EXPECT_EQ(Rows(C(), "Cust_ledger", "Cust_id = 1"),
            std::vector<MonthRow>{Row(202403, "0", "0", "100", "0", "100", "0")});
}

TEST_P(AccountLedger, PurchaseOrderDeliveryStaysWithinTheOrderedQuantity) {
  D().Exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered) "
           "VALUES (1, 9, 1, 1, 'A1', 10, 5)");
  auto order = D().ado().OpenRecordSet("SELECT Store_id, Trans_id, Item_id FROM Purchase_b", false);
  ASSERT_TRUE(order) << D().ado().ErrorMessage;
  auto f = [&](const char* n) { return &order->FieldByName(n); };
  struct Case { const char* qty; const char* delivered; };
  for (const Case& c : {Case{"8", "10"}, Case{"-20", "0"}, Case{"3.5", "3.5"}}) {
    ASSERT_TRUE(E().UpdatePurchaseOrder(f("Store_id"), f("Trans_id"), f("Item_id"), M(c.qty), false, false));
    EXPECT_EQ(Scalar(C(), "SELECT Delivered FROM Purchase_b"), M(c.delivered)) << c.qty;
  }
  D().Exec("UPDATE Purchase_b SET Item_id = 'B2'");
  EXPECT_FALSE(E().UpdatePurchaseOrder(f("Store_id"), f("Trans_id"), f("Item_id"), M("1"), true, false));
  EXPECT_EQ(E().ErrorMsg, "[UpdatePurchaseOrder]\r\nرقم المستودع أو رقم طلب الشراء أو رقم الصنف غير صحيح.");
  EXPECT_FALSE(C().inUnitOfWork());
}

}  // namespace
}  // namespace ledgertest
