// What a voucher's save, edit and delete leave in the party's ledger and balance copy, the
// cash box and the settled invoice's paid amount; a refused save leaves every table as it was.
#include "frame/vouchers/VoucherPosting.h"

#include <gtest/gtest.h>

#include <optional>

#include "../../engines/ledger/EngineParam.h"
#include "support/ExpectBooksBalance.h"

namespace ledgertest {
namespace {

struct Expect {
  const char* partyDebits;   // the party's balance copy
  const char* partyCredits;
  const char* cash;          // cash box: End_debits - End_credits of its latest month ("-": no row)
  const char* amount1;       // paid Amount of invoice 1
  const char* amount2;       // paid Amount of invoice 2
};

class VoucherPostingTest : public OnEachEngine {
 protected:
  void SetUp() override {
    OnEachEngine::SetUp();
    if (IsSkipped()) return;
    D().AddCustomer(3);
    D().AddCustomer(4);
    D().AddVendor(5);
    // Two sales of customer 3 (100 of the first paid) and two purchases of vendor 5, in
    // store 1.
    D().AddInvoice(1, 7, 1, 20240301, M("500"), M("100"), 0, 3);
    D().AddInvoice(1, 7, 2, 20240301, M("300"), M("0"), 0, 3);
    D().AddInvoice(1, 5, 1, 20240301, M("500"), M("0"), 0, {}, 5);
    D().AddInvoice(1, 5, 2, 20240301, M("300"), M("0"), 0, {}, 5);
    // 1000 in the box since January.
    ASSERT_TRUE(E().UpdateCashLedger(20240105, 0, M("1000"), M("0"), false, false));
  }

  // Saves v the way a voucher screen does: postings, then the row.
  bool Save(const TVoucherValues* stored, const TVoucherValues& v, int id) {
    TVoucherPosting p(E(), C(), false);
    if (!p.Save(stored, v)) {
      error = p.ErrorMsg;
      cashRefused = p.CashRefused;
      return false;
    }
    const bool vendor = IsVendorVoucher(v.Trans_type);
    C().exec("DELETE FROM Vouchers WHERE Trans_type = ? AND Trans_id = ?", {v.Trans_type, id});
    C().exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, "
             "Source_type, Source_id, Source_Store_id, Deleted, Posted) VALUES (?,?,?,?,?,?,?,?,?,?,?,0,0)",
             {v.Trans_type, id, v.Trans_date, vendor ? -1 : v.Party, vendor ? v.Party : -1, v.Debits, v.Credits,
              v.Pay_mode, SettledInvoiceType(v.Trans_type), v.Source_id, v.Source_Store_id});
    C().commit();
    return true;
  }

  void Check(const Expect& e, bool vendor, int party, const std::string& step) {
    SCOPED_TRACE(step);
    const std::string table = vendor ? "Vendors" : "Customers";
    const std::string key = vendor ? "Vendor_id" : "Cust_id";
    const std::string where = " FROM " + table + " WHERE " + key + " = " + std::to_string(party);
    EXPECT_EQ(Scalar(C(), "SELECT COALESCE(Debits, 0)" + where), M(e.partyDebits));
    EXPECT_EQ(Scalar(C(), "SELECT COALESCE(Credits, 0)" + where), M(e.partyCredits));
    EXPECT_EQ(Scalar(C(), "SELECT End_debits - End_credits FROM Cash_ledger ORDER BY Year_id DESC, Month_id DESC "
                          "LIMIT 1"),
              M(e.cash));
    const int type = vendor ? 5 : 7;
    EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = ? AND Trans_id = 1", {type}), M(e.amount1));
    EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = ? AND Trans_id = 2", {type}), M(e.amount2));
  }

  std::string error;
  bool cashRefused = false;
};
LEDGER_ON_EACH_ENGINE(VoucherPostingTest);

TVoucherValues V(int type, const char* debits, const char* credits, int mode = 0, int invoice = 1,
                 int date = 20240310, int party = -1) {
  TVoucherValues v;
  v.Trans_type = type;
  v.Trans_date = date;
  v.Party = party >= 0 ? party : (type == 6 ? 5 : 3);
  v.Debits = M(debits);
  v.Credits = M(credits);
  v.Pay_mode = mode;
  v.Source_id = invoice;
  v.Source_Store_id = 1;
  return v;
}

// One voucher through its life: saved, edited step by step, deleted; after each step the
// party's balance, the cash box and both invoices' paid amounts.
struct Step {
  const char* what;
  TVoucherValues v;  // Trans_type -1: delete
  Expect e;
};

TEST_P(VoucherPostingTest, EffectsOfEachKindThroughSaveEditAndDelete) {
  const std::vector<std::pair<int, std::vector<Step>>> lives = {
      {0,
       {{"cash receipt 100", V(0, "0", "100"), {"0", "100", "1100", "200", "0"}},
        {"edited to 60", V(0, "0", "60"), {"0", "60", "1060", "160", "0"}},
        {"to cheque", V(0, "0", "60", 1), {"0", "60", "1000", "160", "0"}},
        {"back to cash", V(0, "0", "60", 0), {"0", "60", "1060", "160", "0"}},
        {"another invoice", V(0, "0", "60", 0, 2), {"0", "60", "1060", "100", "60"}},
        {"another month", V(0, "0", "60", 0, 2, 20240415), {"0", "60", "1060", "100", "60"}},
        {"deleted", V(-1, "0", "0"), {"0", "0", "1000", "100", "0"}}}},
      {1,
       {{"cash payment 100", V(1, "100", "0"), {"100", "0", "900", "0", "0"}},
        {"edited to 60", V(1, "60", "0"), {"60", "0", "940", "40", "0"}},
        {"to cheque", V(1, "60", "0", 1), {"60", "0", "1000", "40", "0"}},
        {"deleted", V(-1, "0", "0"), {"0", "0", "1000", "100", "0"}}}},
      {2,
       {{"credit adjustment 50", V(2, "0", "50"), {"0", "50", "1000", "150", "0"}},
        {"turned into a debit", V(2, "50", "0"), {"50", "0", "1000", "50", "0"}},
        {"deleted", V(-1, "0", "0"), {"0", "0", "1000", "100", "0"}}}},
      {6,
       {{"cash payment 100", V(6, "100", "0"), {"100", "0", "900", "100", "0"}},
        {"another invoice, cheque", V(6, "100", "0", 1, 2), {"100", "0", "1000", "0", "100"}},
        {"deleted", V(-1, "0", "0"), {"0", "0", "1000", "0", "0"}}}},
  };
  for (const auto& [type, steps] : lives) {
    SCOPED_TRACE("type " + std::to_string(type));
    std::optional<TVoucherValues> stored;
    const int id = 10 + type;
    for (const Step& s : steps) {
      if (s.v.Trans_type < 0) {
        ASSERT_TRUE(E().DeleteVoucher(type, id, false)) << E().ErrorMsg;
      } else {
        ASSERT_TRUE(Save(stored ? &*stored : nullptr, s.v, id)) << s.what << ": " << error;
        stored = s.v;
      }
      Check(s.e, type == 6, type == 6 ? 5 : 3, s.what);
    }
  }
}

TEST_P(VoucherPostingTest, AnotherCustomerTakesTheWholeEffect) {
  ASSERT_TRUE(Save(nullptr, V(0, "0", "100"), 1)) << error;
  const TVoucherValues stored = V(0, "0", "100");
  ASSERT_TRUE(Save(&stored, V(0, "0", "100", 0, 1, 20240310, 4), 1)) << error;
  EXPECT_EQ(Scalar(C(), "SELECT Credits FROM Customers WHERE Cust_id = 3"), M("0"));
  EXPECT_EQ(Scalar(C(), "SELECT Credits FROM Customers WHERE Cust_id = 4"), M("100"));
  // The deletion reverses it on the customer it now belongs to, never on a vendor.
  ASSERT_TRUE(E().DeleteVoucher(0, 1, false)) << E().ErrorMsg;
  EXPECT_EQ(Scalar(C(), "SELECT Credits FROM Customers WHERE Cust_id = 4"), M("0"));
  EXPECT_EQ(Scalar(C(), "SELECT COUNT(*) FROM Vendors_ledger"), M("0"));
}

TEST_P(VoucherPostingTest, VendorPaymentLeavesTheBoxAloneWhenPurchasesDoNotMoveIt) {
  D().SetPurchaseAffectCashBox(false);
  ASSERT_TRUE(Save(nullptr, V(6, "5000", "0", 0, 0), 1)) << error;  // more than the box holds, on account
  Check({"5000", "0", "1000", "0", "0"}, true, 5, "saved");
  ASSERT_TRUE(E().DeleteVoucher(6, 1, false)) << E().ErrorMsg;
  Check({"0", "0", "1000", "0", "0"}, true, 5, "deleted");
}

TEST_P(VoucherPostingTest, RefusedCashLeavesEveryTableAsBefore) {
  // The box is emptied to 50 in April: a March payment of 100 would turn April negative.
  ASSERT_TRUE(E().UpdateCashLedger(20240402, 0, M("0"), M("950"), false, false));
  C().commit();
  const std::string before = Snapshot(C());
  for (int type : {1, 6}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(Save(nullptr, V(type, "100", "0"), 1));
    EXPECT_TRUE(cashRefused);
    EXPECT_EQ(Snapshot(C()), before);
  }
  // Paid by cheque, the same payment is no matter for the box.
  EXPECT_TRUE(Save(nullptr, V(1, "100", "0", 1), 1)) << error;
  // An edit from cheque to cash is refused the same way, and keeps the cheque's effects.
  const std::string cheque = Snapshot(C());
  const TVoucherValues stored = V(1, "100", "0", 1);
  EXPECT_FALSE(Save(&stored, V(1, "100", "0", 0), 1));
  EXPECT_TRUE(cashRefused);
  EXPECT_EQ(Snapshot(C()), cheque);
}

// A voucher that settles an invoice keeps its paid amount between 0 and its net, for
// customers and vendors alike, new or edited; a refusal is in the user's language and
// leaves every table as it was.
TEST_P(VoucherPostingTest, PaidAmountStaysBetweenNothingAndTheNet) {
  const books::Baseline seeded = books::TakeBaseline(C());
  struct Case {
    const char* what;
    TVoucherValues v;
    bool accepted;
  } cases[] = {
      {"vendor receipt on an unpaid purchase", V(5, "0", "20", 0, 1, 20240310, 5), false},
      {"vendor payment above the net", V(6, "500.01", "0", 1), false},
      {"vendor payment of the whole net", V(6, "500", "0", 1), true},
      {"vendor adjustment below 0", V(7, "0", "0.01", 0, 2, 20240310, 5), false},
      {"customer receipt above what is due", V(0, "0", "400.01", 1), false},
      {"customer receipt of what is due", V(0, "0", "400", 1), true},
      {"customer payment beyond what was paid", V(1, "100.01", "0", 1), false},
      {"customer adjustment below 0", V(2, "0.01", "0", 0, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Snapshot(C());
    error.clear();
    const bool saved = Save(nullptr, c.v, 30 + static_cast<int>(&c - cases));
    EXPECT_EQ(saved, c.accepted) << error;
    if (saved) {
      ASSERT_TRUE(E().DeleteVoucher(c.v.Trans_type, 30 + static_cast<int>(&c - cases), false)) << E().ErrorMsg;
      C().commit();
    } else {
      EXPECT_EQ(error, "The paid amount of invoice no. (" + std::to_string(c.v.Source_id) +
                           ") cannot go below 0 or above its net.");
      EXPECT_FALSE(cashRefused);
      EXPECT_EQ(Snapshot(C()), before);
    }
  }
  // An edit is held to the same bounds; the stored voucher keeps its effects.
  ASSERT_TRUE(Save(nullptr, V(6, "300", "0", 1), 41)) << error;
  const std::string paid = Snapshot(C());
  const TVoucherValues stored = V(6, "300", "0", 1);
  EXPECT_FALSE(Save(&stored, V(6, "600", "0", 1), 41));
  EXPECT_EQ(Snapshot(C()), paid);
  EXPECT_TRUE(Save(&stored, V(6, "450", "0", 1), 41)) << error;
  EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_id = 1"), M("450"));
  // In an Arabic session the refusal is Arabic.
  TVoucherPosting arabic(E(), C(), true);
  EXPECT_FALSE(arabic.Save(nullptr, V(5, "0", "20", 0, 2, 20240310, 5)));
  EXPECT_EQ(arabic.ErrorMsg, "لا يمكن أن يصبح المدفوع من الفاتورة رقم (2) أقل من صفر أو أكبر من صافيها.");
  C().commit();
  ExpectBooksBalance(C(), &seeded);
}

// An invoice a return credited beyond its net (paid 520 of 500) is settled back towards it:
// a voucher that lowers the paid amount is held only at 0, one that raises it only at the net.
TEST_P(VoucherPostingTest, AnInvoiceCreditedBeyondItsNetIsSettledBackTowardsIt) {
  D().Exec("UPDATE Trans_a SET Amount = 520 WHERE Trans_id = 1");
  C().commit();
  struct Case {
    const char* what;
    TVoucherValues v;
    bool accepted;
    const char* amount;  // the invoice's paid amount afterwards
  } cases[] = {
      {"vendor receipt of part of the credit", V(5, "0", "10", 0, 1, 20240310, 5), true, "510"},
      {"vendor payment raising it further", V(6, "0.01", "0", 1), false, "510"},
      {"vendor receipt below 0", V(5, "0", "510.01", 0, 1, 20240310, 5), false, "510"},
      {"customer payment of part of the credit", V(1, "10", "0", 1), true, "510"},
      {"customer receipt raising it further", V(0, "0", "0.01", 1), false, "510"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error.clear();
    EXPECT_EQ(Save(nullptr, c.v, 50 + static_cast<int>(&c - cases)), c.accepted) << error;
    const int type = IsVendorVoucher(c.v.Trans_type) ? 5 : 7;
    EXPECT_EQ(Scalar(C(), "SELECT Amount FROM Trans_a WHERE Trans_type = ? AND Trans_id = 1", {type}), M(c.amount));
  }
}

TEST_P(VoucherPostingTest, WithoutAnyCashMonth) {
  D().Exec("DELETE FROM Cash_ledger");
  EXPECT_TRUE(Save(nullptr, V(1, "100", "0", 1), 1)) << error;  // cheque payment
  EXPECT_FALSE(Save(nullptr, V(1, "100", "0", 0, 0), 2));        // cash payment on account
  EXPECT_TRUE(cashRefused);
  EXPECT_TRUE(Save(nullptr, V(0, "0", "100", 0), 3)) << error;   // cash receipt
}

}  // namespace
}  // namespace ledgertest
