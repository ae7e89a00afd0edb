// Balances by month, balances before a date from the documents, and remaining credit.
#include <gtest/gtest.h>

#include "EngineParam.h"

namespace ledgertest {
namespace {

class Balances : public OnEachEngine {};
LEDGER_ON_EACH_ENGINE(Balances);

// UpdateVendorLedger takes debits before credits, so both postings are credits, and a vendor's
// balance comes out as credits less debits: 50 in January, then 50 + 30 = 80 in March.
TEST_P(Balances, VendorBalanceByMonth) {
  D().AddVendor(4);
  ASSERT_TRUE(E().UpdateVendorLedger(4, 0, 20240110, 0, M("0"), M("50"), false));
  ASSERT_TRUE(E().UpdateVendorLedger(4, 0, 20240310, 0, M("0"), M("30"), false));
  struct Case { int year, month; const char* balance; const char* error; };
  // Zero for both year and month asks for the latest balance. February has no row and gives 0
  // rather than January's 50, and giving only one of the two returns 0 with an error text.
  const Case cases[] = {
      {2024, 3, "80", ""}, {0, 0, "80", ""}, {2024, 1, "50", ""}, {2024, 2, "0", ""},
      {2024, 0, "0", "[VendorBalance]\r\nYou can igonre both year and month or specify both of them."},
      {0, 3, "0", "[VendorBalance]\r\nYou can igonre both year and month or specify both of them."},
  };
  for (const auto& c : cases) {
    // Cleared so that the text compared below can only come from this call.
    E().ErrorMsg.clear();
    EXPECT_EQ(E().VendorBalance(4, false, c.year, c.month), M(c.balance)) << c.year << "/" << c.month;
    EXPECT_EQ(E().ErrorMsg, c.error);
  }
  EXPECT_EQ(E().VendorBalance(5, false, 0, 0), M("0"));
}

// The remaining credit is the limit less what the customer owes: 500 - 120 = 380, or 500 + 40 =
// 540 when in credit. It stops at 0 once the limit is passed, because -1 is the answer for no
// limit.
TEST_P(Balances, CreditsAvailAgainstTheLimit) {
  struct Case { const char* name; const char* debits; const char* credits; const char* max; const char* avail; };
  const Case cases[] = {
      {"owes 120 of 500", "120", "0", "500", "380"},
      {"owes 120 of 100", "120", "0", "100", "0"},
      {"owes exactly the limit", "100", "0", "100", "0"},
      {"no limit", "120", "0", "0", "-1"},
      {"in credit by 40", "0", "40", "500", "540"},
      {"no ledger yet", "0", "0", "250.5", "250.5"},
  };
  int id = 0;
  for (const auto& c : cases) {
    ++id;
    D().AddCustomer(id, M(c.max));
    // With both figures zero nothing is posted, so the last case really runs without a ledger row.
    if (M(c.debits) != Currency() || M(c.credits) != Currency()) {
      // An older month that the latest one carries.
      ASSERT_TRUE(E().UpdateCustLedger(id, 0, 20231105, 0, M(c.debits), M(c.credits), false));
      // Debit and credit cancel out, so the expected figure is reached only if this month carries
      // November's balance forward.
      ASSERT_TRUE(E().UpdateCustLedger(id, 0, 20240105, 0, M("1"), M("1"), false));
    }
    EXPECT_EQ(E().CreditsAvail(id, false), M(c.avail)) << c.name;
  }
  EXPECT_EQ(E().CreditsAvail(99, false), M("-1")) << "an unknown customer has no limit";
  // Customer 1 is the first case above, still owing 120.
  EXPECT_EQ(E().CustBalance(1, false, 0, 0), M("120"));
  EXPECT_EQ(E().CustBalance(1, true, 2023, 0), M("0"));
  EXPECT_EQ(E().ErrorMsg, "[CustBalance]\r\nيجب إهمال إدخال رقم العام والشهر أو إدخالهما معاً.");
}

// Rows that must not count are 1000 each, so one slipping in is plain in the total. For the
// customer, 100 - 5 (return) - 30 (receipt) + 2.5 (payment) = 67.5.
TEST_P(Balances, BalanceBeforeADateFromDocuments) {
  D().AddInvoice(1, 7, 1, 20240314, M("100"), M("0"), 0, 3);    // counts
  D().AddInvoice(1, 7, 2, 20240315, M("1000"), M("0"), 0, 3);   // the date itself: not counted
  D().AddInvoice(1, 7, 3, 20240301, M("1000"), M("0"), 0, 3);   // deleted below
  D().AddInvoice(1, 10, 4, 20240301, M("1000"), M("0"), 0, 3);  // postponed: not counted
  D().AddInvoice(1, 8, 5, 20240302, M("5"), M("0"), 0, 3);      // a return
  D().AddInvoice(1, 7, 6, 20240301, M("1000"), M("0"), 0, 4);   // another customer
  D().Exec("UPDATE Trans_a SET Deleted = 1 WHERE Trans_ID = 3");
  D().AddVoucher(0, 1, 20240301, 3, {}, M("0"), M("30"), 0, {}, {});
  D().AddVoucher(1, 1, 20240302, 3, {}, M("2.5"), M("0"), 0, {}, {});
  EXPECT_EQ(E().CustBalanceBefore(3, 20240315), M("67.5"));
  // The earliest documents are dated this very day, and the date itself is excluded, so nothing is
  // left.
  EXPECT_EQ(E().CustBalanceBefore(3, 20240301), M("0"));

  D().AddInvoice(1, 5, 1, 20240201, M("400"), M("0"), 0, {}, 9);
  D().AddInvoice(1, 6, 2, 20240202, M("40"), M("0"), 0, {}, 9);
  D().AddVoucher(6, 1, 20240203, {}, 9, M("100"), M("0"), 0, {}, {});
  D().AddVoucher(5, 1, 20240204, {}, 9, M("0"), M("10"), 0, {}, {});
  // Vendor signs run the other way: 400 - 40 - 100 + 10 = 270.
  EXPECT_EQ(E().VendorBalanceBefore(9, 20240301), M("270"));
  // Both vouchers fall on or after this date, leaving 400 - 40 = 360.
  EXPECT_EQ(E().VendorBalanceBefore(9, 20240203), M("360"));
}

}  // namespace
}  // namespace ledgertest
