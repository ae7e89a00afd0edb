// The vendor payment screen: its openers, its rights in the dataset events, and the cash
// box moved only with PurchaseAffectCashBox.
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "purchasing/VendorOutlay.h"

namespace docstest {
namespace {

Currency M(const char* t) { return Currency::parse(t).value_or(Currency()); }

class VendorPayments : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (IsSkipped()) return;
    seed->exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (4, 'V4', 'مورد', "
               "'Vendor')");
    // Purchase 21 of vendor 4 in store 2 (net 700, 100 paid), and a purchase of the same
    // number in store 1 of nobody's concern.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Net_cost, Amount, "
               "Deleted) VALUES (2, 5, 21, 20240301, 4, 700, 100, 0), (1, 5, 21, 20240301, NULL, 50, 0, 0)");
    ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240105, 0, M("1000"), M("0"), false, false));
    seed->conn().commit();
    booksCheck.Start(*seed);
  }

  void purchasesMoveCash(bool on) {
    seed->exec("DELETE FROM Settings WHERE Setting_id = 186");
    seed->exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
               "VALUES (186, 'PurchaseAffectCashBox', ?, 0, -1)",
               {on ? "True" : "False"});
  }

  TVendorOutlay* openFor(const char* due) {
    TVendorOutlay* f = nullptr;
    one->event([&] {
      NewVendorOutlayForInvoice(4, 21, 5, 2, M(due));
      f = OpenDocumentScreen<TVendorOutlay>();
    });
    return f;
  }

  bool post(TVendorOutlay& f) {
    return one->event([&] {
      f.Header().FieldByName("Trans_date").setAsInteger(20240310);
      f.Header().Post();
    });
  }

  Currency amount(int store) {
    return one->scalar("SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 21 AND Store_id = ?", {store})
        .AsCurrency();
  }
  Currency cash() {
    return one->scalar("SELECT End_debits - End_credits FROM Cash_ledger ORDER BY Year_id DESC, Month_id DESC")
        .AsCurrency();
  }
};
DOCUMENT_ENGINES(VendorPayments);

TEST_P(VendorPayments, UnpaidListOpensAPaymentThatSettlesTheInvoice) {
  for (bool moves : {false, true}) {
    SCOPED_TRACE(moves);
    purchasesMoveCash(moves);
    // Each round settles the invoice from its 100 paid (a payment never passes the net).
    seed->exec("UPDATE Trans_a SET Amount = 100 WHERE Store_id = 2 AND Trans_type = 5 AND Trans_ID = 21");
    TVendorOutlay* f = openFor("600");
    ASSERT_NE(f, nullptr) << one->lastMessage();
    EXPECT_EQ(f->Header().FieldByName("Source_type").AsInteger(), 5);
    ASSERT_TRUE(post(*f)) << one->lastMessage();
    EXPECT_EQ(amount(2), M("700"));
    EXPECT_EQ(amount(1), M("0"));
    EXPECT_EQ(cash(), M(moves ? "400" : "1000"));
    EXPECT_EQ(one->scalar("SELECT Cust_id FROM Vouchers WHERE Trans_type = 6 ORDER BY Trans_id DESC").AsInteger(), -1);
  }
}

TEST_P(VendorPayments, CashThatWouldRunOutIsRefusedOnlyWhenPurchasesMoveTheBox) {
  purchasesMoveCash(true);
  // An invoice large enough for the payment: only the box can refuse it.
  seed->exec("UPDATE Trans_a SET Net_cost = 7000 WHERE Store_id = 2 AND Trans_type = 5 AND Trans_ID = 21");
  TVendorOutlay* f = openFor("5000");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(post(*f));
  EXPECT_EQ(one->lastMessage(), kMainCashShortE);
  EXPECT_EQ(amount(2), M("100"));
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Vendors_ledger").AsInteger(), 0);
  purchasesMoveCash(false);
  EXPECT_TRUE(post(*f)) << one->lastMessage();
  EXPECT_EQ(cash(), M("1000"));
}

// The amount is saved as it is shown: a third decimal typed is rounded away, not kept
// behind a two-decimal box.
// The amount is kept as typed and shown with two decimals; one with more decimals than it
// shows is refused with the box's message, never rounded, and no payment is saved for it.
TEST_P(VendorPayments, TheAmountShowsWithTwoDecimalsAsTypedAndAsSaved) {
  purchasesMoveCash(false);
  const struct {
    const char* typed;
    const char* shown;   // nullptr: refused
    const char* stored;
  } cases[] = {{"12.5", "12.50", "12.5"}, {"160", "160.00", "160"}, {"44.505", nullptr, nullptr},
               {"0.1", "0.10", "0.1"},   {"١٢٫٥", "12.50", "12.5"}, {"7.0049", nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TVendorOutlay* f = openFor("600");
    ASSERT_NE(f, nullptr) << one->lastMessage();
    const int before = static_cast<int>(one->scalar("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6").AsInteger());
    one->t->clearMessages();
    one->t->setText(*f, "xDebits", c.typed);
    if (!c.shown) {
      ASSERT_FALSE(one->t->messages().empty());
      EXPECT_NE(one->t->messages()[0].find("at most 2 decimals"), std::string::npos) << one->t->messages()[0];
      EXPECT_NE(f->Header().FieldByName("Debits").AsCurrency(), M(c.typed));
      while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
      EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6").AsInteger(), before);
      ASSERT_TRUE(one->event([&] { f->Header().Cancel(); f->Close(); }));
      continue;
    }
    EXPECT_EQ(f->Header().FieldByName("Debits").DisplayText(), c.shown);
    ASSERT_TRUE(post(*f)) << one->lastMessage();
    EXPECT_EQ(f->Header().FieldByName("Debits").DisplayText(), c.shown);
    EXPECT_EQ(one->scalar("SELECT Debits FROM Vouchers WHERE Trans_type = 6 ORDER BY Trans_id DESC").AsCurrency(),
              M(c.stored));
    ASSERT_TRUE(one->event([&] { f->Close(); }));
  }
}

TEST_P(VendorPayments, OpenerNeverWritesIntoASavedVoucher) {
  purchasesMoveCash(false);
  TVendorOutlay* f = openFor("600");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(post(*f)) << one->lastMessage();
  ASSERT_EQ(f->Header().State(), db::DatasetState::Browse);
  const int saved = static_cast<int>(f->Header().FieldByName("Trans_id").AsInteger());
  ASSERT_EQ(openFor("25"), f);
  EXPECT_EQ(f->Header().State(), db::DatasetState::Insert);
  EXPECT_EQ(f->Header().FieldByName("Debits").AsCurrency(), M("25"));
  EXPECT_EQ(one->scalar("SELECT Debits FROM Vouchers WHERE Trans_type = 6 AND Trans_id = ?", {saved}).AsCurrency(),
            M("600"));

  // The purchase invoice's voucher button: the untouched new payment gives way to its voucher.
  ASSERT_TRUE(one->event([&] { f->Header().Cancel(); }));
  ASSERT_TRUE(one->event([&] { f->Header().Append(); }));
  ASSERT_TRUE(one->event([&] { ShowVendorOutlay(saved); }));
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse);
  EXPECT_EQ(f->Header().FieldByName("Trans_id").AsInteger(), saved);
}

TEST_P(VendorPayments, AddAndEditRightsAreAskedByTheVoucher) {
  purchasesMoveCash(false);
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Credits, Debits, Pay_mode, "
             "Source_type, Source_id, Source_Store_id, Deleted, Posted) VALUES "
             "(6, 1, 20240310, -1, 4, 0, 10, 1, 5, 21, 2, 0, 0)");
  TzSecUsersFormPreviliges r;
  r.ScreenKey = "Vendor_Outlay";
  r.CanOperate = true;
  one->module->UserInfo->UserRights = {r};
  TVendorOutlay* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TVendorOutlay>(true); }));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Header().State(), db::DatasetState::Browse) << "no Add right: no new payment";
  EXPECT_FALSE(one->event([&] { f->Header().Edit(); }));
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to edit.");
}

}  // namespace
}  // namespace docstest
