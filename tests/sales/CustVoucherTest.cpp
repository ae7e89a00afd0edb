// The customer voucher screens as a user drives them: openers and their presets, the
// checks in their order, postings of a save and a delete, locks and rights.
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "support/ExpectBooksBalance.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/security/SecRecords.h"
#include "platform/ui/MessageBox.h"
#include "sales/CustAdjust.h"
#include "sales/CustOutlay.h"
#include "sales/CustPay.h"

namespace docstest {
namespace {

// Turns a literal into a Currency. Text that does not parse becomes a default Currency instead of
// stopping the test, so a mistyped amount shows up as a failed comparison further on.
Currency M(const char* t) { return Currency::parse(t).value_or(Currency()); }

// Two sessions take part: seed writes and reads rows directly, while one drives the screens
// through events as a user would. The helpers below read their figures back from the tables and
// not from the screen, so a test sees what was stored.
class CustVouchers : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // A skip inside the base SetUp leaves only that function, so the derived one has to ask for
    // itself before it seeds anything.
    if (IsSkipped()) return;
    // Sale 12 of customer 1 in store 1 (net 500, 200 paid), sale 13 of customer 2, and a
    // deleted sale 14 of customer 1; 1000 in the cash box since January.
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Deleted) "
               "VALUES (1, 7, 12, 20240301, 1, 500, 200, 0), (1, 7, 13, 20240301, 2, 80, 0, 0), "
               "(1, 7, 14, 20240301, 1, 90, 0, 1)");
    // The bank that the picker test chooses by number 3; its Arabic Bank_name is what must then
    // stand in Check_bank.
    seed->exec("INSERT INTO Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE) VALUES (3, 'B3', 'بنك', 'Bank')");
    // The opening cash lies in January, before the March vouchers of the tests, so a March
    // movement builds on a balance of 1000.
    ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240105, 0, M("1000"), M("0"), false, false));
    // The session under test reads through its own connection, so the seeded rows are committed
    // before a screen looks for them.
    seed->conn().commit();
    // Started last, when the seeded rows are already in place, so they belong to the state the
    // check begins from.
    booksCheck.Start(*seed);
  }

  // Replaces the user's whole list of rights with this single record; a second call therefore
  // drops the first. It may be called while a screen is open, as the picker test does to grant the
  // edit right halfway.
  void rightsOn(const std::string& key, bool open, bool add, bool edit, bool del) {
    TzSecUsersFormPreviliges r;
    r.ScreenKey = key;
    r.CanOperate = open;
    r.CanAdd = add;
    r.CanEdit = edit;
    r.CanDel = del;
    one->module->UserInfo->UserRights = {r};
  }

  // Fills the current voucher as the user types it and saves it; true when it was saved.
  bool save(TVoucherScreen& f, const std::vector<std::pair<std::string, db::Value>>& values) {
    // The outcome is that of the event: a refused Post makes it false and leaves the header in
    // editing, with the typed values still in it. The next call then goes on with the same
    // voucher.
    return one->event([&] {
      db::Dataset& h = f.Header();
      // A new voucher is already in Insert and must stay there. After a successful save the header
      // is no longer editing, so the next call reopens the same voucher as an edit and does not
      // start another.
      if (!h.IsEditing()) h.Edit();
      // Fields are set in the order given, so when a field occurs twice the later value wins.
      // Callers use this to put one wrong value on top of a valid list.
      for (const auto& [field, v] : values) h.FieldByName(field).setValue(v);
      h.Post();
    });
  }

  // The paid amount of a sale, found by type and number without its store. A test that has the
  // same number in two stores needs its own query, as the store test further down does.
  Currency amount(int invoice) {
    return one->scalar("SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ?", {invoice}).AsCurrency();
  }
  // Newest month first, so the scalar is the closing balance of the latest month in the ledger. A
  // movement in an earlier month shows here too, because closing balances carry forward.
  Currency cash() {
    return one->scalar("SELECT End_debits - End_credits FROM Cash_ledger ORDER BY Year_id DESC, Month_id DESC")
        .AsCurrency();
  }
  Currency custCredits(int cust) {
    return one->scalar("SELECT Credits FROM Customers WHERE Cust_id = ?", {cust}).AsCurrency();
  }
};
DOCUMENT_ENGINES(CustVouchers);

// Follows one receipt through save, edit and delete. The sale starts at 500 net with 200 paid, so
// the 300 handed to the opener is exactly what is still due.
TEST_P(CustVouchers, ReceiptFromTheDuesButtonSettlesTheInvoice) {
  TCustPay* f = nullptr;
  ASSERT_TRUE(one->event([&] {
    ShowCustPayForInvoice(0, 12, 7, 1, M("300"));
    f = OpenDocumentScreen<TCustPay>();
  }));
  ASSERT_NE(f, nullptr);
  db::Dataset& h = f->Header();
  // The opener fills in a new voucher but does not save it; customer, invoice and amount are still
  // open to change.
  EXPECT_EQ(h.State(), db::DatasetState::Insert);
  EXPECT_EQ(h.FieldByName("Cust_id").AsInteger(), 1);
  EXPECT_EQ(h.FieldByName("Source_id").AsInteger(), 12);
  EXPECT_EQ(h.FieldByName("Credits").AsCurrency(), M("300"));
  // Only the date is typed, which shows that the presets alone make up the rest of a valid
  // receipt.
  ASSERT_TRUE(save(*f, {{"Trans_date", 20240310}})) << one->lastMessage();
  EXPECT_EQ(h.FieldByName("Trans_id").AsInteger(), 1);
  // The paid amount goes from 200 to 200 + 300 = 500, and the cash box from 1000 to 1300.
  EXPECT_EQ(amount(12), M("500"));
  EXPECT_EQ(cash(), M("1300"));
  EXPECT_EQ(custCredits(1), M("300"));
  // A customer voucher names no vendor, and records the invoice's type and store.
  EXPECT_EQ(one->scalar("SELECT Vendor_id FROM Vouchers WHERE Trans_type = 0").AsInteger(), -1);
  EXPECT_EQ(one->scalar("SELECT Source_type FROM Vouchers WHERE Trans_type = 0").AsInteger(), 7);
  EXPECT_EQ(one->scalar("SELECT Source_Store_id FROM Vouchers WHERE Trans_type = 0").AsInteger(), 1);

  // Edited to 60 by cheque: the invoice, the customer and the box follow.
  ASSERT_TRUE(save(*f, {{"Credits", M("60")}, {"Pay_mode", 1}, {"Check_id", "C-9"}, {"Check_date", 20240401},
                        {"Check_bank", "بنك"}}))
      << one->lastMessage();
  // An edit takes the old amount back before the new one counts: 200 + 60 = 260, not 560. The
  // cheque does not enter the cash box, so the earlier 300 leaves it again and 1000 remains.
  EXPECT_EQ(amount(12), M("260"));
  EXPECT_EQ(cash(), M("1000"));
  EXPECT_EQ(custCredits(1), M("60"));

  // Deleted: all of it returns and the row stays, marked.
  ASSERT_TRUE(one->event([&] { f->DeleteDocument(); }));
  // DeleteDocument only puts the question; the delete itself runs when the dialog is answered with
  // Yes.
  ASSERT_TRUE(one->t->answerLast(ui::mrYes).ok()) << one->lastMessage();
  // 260 less the cheque's 60 is again the 200 that was paid before this receipt.
  EXPECT_EQ(amount(12), M("200"));
  EXPECT_EQ(custCredits(1), M("0"));
  EXPECT_EQ(one->scalar("SELECT Deleted FROM Vouchers WHERE Trans_type = 0 AND Trans_id = 1").AsInteger(), 1);
}

// The checks of a save, in their order: each case breaks one rule of a valid receipt.
TEST_P(CustVouchers, ReceiptChecksInTheirOrder) {
  // The values are laid over a valid receipt, so a case lists just the fields that differ from it,
  // and the message is compared word for word.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, db::Value>> values;
    const char* message;
  };
  // Several cases break two rules at once, and the message tells which check comes first. The bad
  // date, 31 February, comes with customer -1 and must still be reported as the date; the zero
  // amount comes with a cheque that has no details and must be reported as the amount.
  const std::vector<Case> cases = {
      {"bad date", {{"Trans_date", 20240231}, {"Cust_id", -1}}, "Incorrect voucher date."},
      {"no customer", {{"Cust_id", -1}, {"Source_id", 0}}, "Incorrect customer number."},
      {"unknown customer", {{"Cust_id", 9}, {"Source_id", 0}}, "Incorrect customer number."},
      {"no invoice", {{"Source_id", 0}, {"Credits", M("0")}}, "Invalid Invoice no."},
      {"another customer's invoice", {{"Source_id", 13}, {"Credits", M("0")}},
       "Invoice number (13) not found or not belongs to the specified vendor."},
      {"deleted invoice", {{"Source_id", 14}, {"Credits", M("0")}}, "Invoice number (14) already deleted."},
      {"no amount", {{"Credits", M("0")}, {"Pay_mode", 1}}, "Incorrect amount of money."},
      {"cheque without a bank", {{"Pay_mode", 1}, {"Check_id", "7"}, {"Check_date", 20240401}},
       "Please enter all cheque information correctly."},
      {"cheque without a due date", {{"Pay_mode", 1}, {"Check_id", "7"}, {"Check_bank", "x"}, {"Check_date", 0}},
       "Please enter all cheque information correctly."},
      {"card of type 0", {{"Pay_mode", 2}, {"Check_id", "4111"}, {"Card_type", 0}},
       "Please enter credit card information correctly."},
  };
  TCustPay* f = nullptr;
  // One screen serves the whole loop. Nothing cancels the refused voucher between cases, so each
  // case types over what the one before it left.
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TCustPay>(true); }));
  ASSERT_NE(f, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These five fields are reset for each case. Cheque and card fields are not, and keep what an
    // earlier case typed: the case without a bank therefore stands before the one that types bank
    // x, and the case without a due date sets Check_date back to 0 itself.
    std::vector<std::pair<std::string, db::Value>> values = {
        {"Trans_date", 20240310}, {"Cust_id", 1}, {"Source_id", 12}, {"Credits", M("50")}, {"Pay_mode", 0}};
    // Appended behind the valid values, so a repeated field ends up with the case's value: for "no
    // customer", Cust_id is set to 1 and then to -1.
    for (const auto& v : c.values) values.push_back(v);
    EXPECT_FALSE(save(*f, values));
    EXPECT_EQ(one->lastMessage(), c.message);
    // A refused save must not leave a voucher row behind, whichever check stopped it.
    EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Vouchers").AsInteger(), 0);
  }
  // The card receipt keeps its number with the cheque number; no cash moves.
  EXPECT_TRUE(save(*f, {{"Trans_date", 20240310}, {"Cust_id", 1}, {"Source_id", 12}, {"Credits", M("50")},
                        {"Pay_mode", 2}, {"Card_type", 1}, {"Check_id", "4111"}}))
      << one->lastMessage();
  EXPECT_EQ(cash(), M("1000"));
}

TEST_P(CustVouchers, PaymentThatWouldEmptyALaterCashMonthIsRefusedWithNothingWritten) {
  // April takes the box down to 50: a March cash payment of 100 would turn April negative.
  booksCheck.ByHand([&] { ASSERT_TRUE(seed->stock->CashAdm->UpdateCashLedger(20240402, 0, M("0"), M("950"), false, false)); });
  // Makes the April withdrawal visible to the session that is about to save the payment.
  seed->conn().commit();
  // Taken after the withdrawal, so the comparison at the end of the test starts from books that
  // already contain it.
  const books::Baseline baseline = books::TakeBaseline(seed->conn());
  TCustOutlay* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TCustOutlay>(true); }));
  ASSERT_NE(f, nullptr);
  // No Pay_mode is given, and the payment is treated as cash. In March alone it would fit, 1000 -
  // 100 = 900, but April would close at 50 - 100 = -50, so the check has to look at the later
  // months too.
  const std::vector<std::pair<std::string, db::Value>> payment = {
      {"Trans_date", 20240310}, {"Cust_id", 1}, {"Source_id", 12}, {"Debits", M("100")}};
  EXPECT_FALSE(save(*f, payment));
  EXPECT_EQ(one->lastMessage(), kMainCashShortE) << "says where the cash comes from";
  // The refusal must hold for the whole posting: invoice, cash box, customer ledger and voucher
  // are each read back unchanged.
  EXPECT_EQ(amount(12), M("200"));
  EXPECT_EQ(cash(), M("50"));
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Cust_ledger").AsInteger(), 0);
  EXPECT_EQ(one->scalar("SELECT COUNT(*) FROM Vouchers").AsInteger(), 0);
  EXPECT_TRUE(f->Header().IsEditing()) << "the user's values stay for a correction";
  // By cheque the same payment passes and lowers the invoice's paid amount.
  auto cheque = payment;
  // The refused payment is still in the screen, so this save sends the same values again and adds
  // the cheque's details. With a cheque, April's cash no longer matters.
  cheque.insert(cheque.end(), {{"Pay_mode", 1}, {"Check_id", "5"}, {"Check_date", 20240501}, {"Check_bank", "b"}});
  ASSERT_TRUE(save(*f, cheque)) << one->lastMessage();
  // A payment to the customer works against a receipt: 200 - 100 = 100 stays paid on the invoice.
  EXPECT_EQ(amount(12), M("100"));
  // Payments are stored as voucher type 1, receipts as type 0; both carry -1 for the vendor.
  EXPECT_EQ(one->scalar("SELECT Vendor_id FROM Vouchers WHERE Trans_type = 1").AsInteger(), -1);
  ExpectBooksBalance(seed->conn(), &baseline);
}

TEST_P(CustVouchers, AdjustmentChecksAndEffects) {
  TCustAdjust* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TCustAdjust>(true); }));
  ASSERT_NE(f, nullptr);
  // Holds a remark from the start, so a case without one has to overwrite it with an empty text.
  const std::vector<std::pair<std::string, db::Value>> base = {
      {"Trans_date", 20240310}, {"Cust_id", 1}, {"Source_id", 12}, {"Remarks", "rounding"}};
  struct Case {
    const char* debits;
    const char* credits;
    const char* remark;
    const char* message;
  };
  // Exactly one side may carry an amount: 0/0 and 5/5 get the same message, while a negative side
  // is reported by a message of its own. The last case has valid amounts, so that just the missing
  // remark can stop it.
  for (const Case& c : std::vector<Case>{{"-1", "0", "r", "Either amount of debits or credits incorrect."},
                                         {"0", "0", "r", "Please enter only debits or credits."},
                                         {"5", "5", "r", "Please enter only debits or credits."},
                                         {"0", "5", "", "Please enter adjustment remark"}}) {
    SCOPED_TRACE(std::string(c.debits) + "/" + c.credits);
    auto v = base;
    // Remarks now occurs twice in the list; the case's value comes later and is the one that
    // stays.
    v.insert(v.end(), {{"Debits", M(c.debits)}, {"Credits", M(c.credits)}, {"Remarks", c.remark}});
    EXPECT_FALSE(save(*f, v));
    EXPECT_EQ(one->lastMessage(), c.message);
  }
  auto credit = base;
  credit.insert(credit.end(), {{"Debits", M("0")}, {"Credits", M("50")}});
  // The screen still holds the empty remark of the last refused case; the remark in base replaces
  // it here.
  ASSERT_TRUE(save(*f, credit)) << one->lastMessage();
  // A credit adjustment counts as paid: 200 + 50 = 250.
  EXPECT_EQ(amount(12), M("250"));
  ASSERT_TRUE(save(*f, {{"Debits", M("50")}, {"Credits", M("0")}})) << one->lastMessage();
  // Turning the credit into a debit first removes the 50 and then takes 50 off: 200 - 50 = 150.
  // Without the first step the result would be 200.
  EXPECT_EQ(amount(12), M("150"));
  // An adjustment changes what the invoice counts as paid without moving money, so the box keeps
  // its 1000.
  EXPECT_EQ(cash(), M("1000"));
}

// Voucher 5 is deleted but not posted and voucher 6 is posted but not deleted, so each of the two
// locks is met alone.
TEST_P(CustVouchers, DeletedAndPostedVouchersAreLocked) {
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Credits, Debits, Pay_mode, "
             "Source_type, Source_id, Deleted, Posted) VALUES (0, 5, 20240310, 1, -1, 10, 0, 1, 7, 12, 1, 0), "
             "(0, 6, 20240310, 1, -1, 10, 0, 1, 7, 12, 0, 1)");
  // Set before the screen opens, since one of the two cases goes to a deleted voucher.
  one->settings->Show_Del_Document = true;
  // With every right granted, a refusal can come only from the state of the voucher and not from a
  // missing right.
  rightsOn("Cust_Pay", true, true, true, true);
  TCustPay* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TCustPay>(false); }));
  ASSERT_NE(f, nullptr);
  struct Case {
    int number;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {5, "Editing or deleteing is not allowed because this transaction is already deleted."},
           {6, "Editing or deleteing is not allowed because this transaction is posted to Accounts."}}) {
    SCOPED_TRACE(c.number);
    ASSERT_TRUE(one->event([&] { f->GotoNumber(c.number); }));
    // Joins the amount and the deleted mark into one text, so a single comparison after the
    // actions catches a change of either.
    const std::string before = one->scalar("SELECT Credits || '/' || Deleted FROM Vouchers WHERE Trans_id = ?",
                                           {c.number}).AsString();
    // The ways a user could start a change. This test installs no picker list, yet the lock's
    // message is expected from the pickers as well, so the lock has to be asked before the list is
    // looked for.
    for (auto action : std::vector<std::function<void()>>{[&] { f->Header().Edit(); }, [&] { f->PickParty(); },
                                                          [&] { f->PickInvoice(); }, [&] { f->PickBank(); },
                                                          [&] { f->DeleteDocument(); }}) {
      // The five actions expect the same text. Without clearing, an action refused in silence
      // would pass on the message of the one before it.
      one->t->clearMessages();
      EXPECT_FALSE(one->event(action));
      EXPECT_EQ(one->lastMessage(), c.message);
    }
    EXPECT_EQ(one->scalar("SELECT Credits || '/' || Deleted FROM Vouchers WHERE Trans_id = ?", {c.number}).AsString(),
              before);
  }
}

TEST_P(CustVouchers, PickersAskTheEditRightAndWriteTheirChoice) {
  // The screen may be opened but nothing may be edited, which separates the edit right from the
  // open right.
  rightsOn("Cust_Pay", true, false, false, false);
  int picked = 0;
  // Stands in for the customer list: it answers at once with customer 2 and counts its calls, so
  // the test can tell a list that never opened from a choice that was thrown away.
  VoucherPickers().Customer = [&](std::function<void(int)> done) {
    ++picked;
    done(2);
  };
  VoucherPickers().Bank = [&](std::function<void(int)> done) { done(3); };
  TCustPay* f = nullptr;
  ASSERT_TRUE(one->event([&] { f = ShowDocumentScreen<TCustPay>(true); }));
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(one->event([&] { f->PickParty(); }));
  EXPECT_EQ(one->lastMessage(), "Sorry, you are not permitted to edit.");
  // The right is asked before the list opens, so the user is not led through a choice that would
  // then be refused.
  EXPECT_EQ(picked, 0);
  // Granted while the screen stays open: the right is read at each pick and not once at opening.
  rightsOn("Cust_Pay", true, false, true, false);
  ASSERT_TRUE(one->event([&] { f->PickParty(); }));
  EXPECT_EQ(f->Header().FieldByName("Cust_id").AsInteger(), 2);
  ASSERT_TRUE(one->event([&] { f->PickBank(); }));
  // One pick fills two fields, the bank's number and its name as the cheque's bank.
  EXPECT_EQ(f->Header().FieldByName("Bank_ID").AsInteger(), 3);
  EXPECT_EQ(f->Header().FieldByName("Check_bank").AsString(), "بنك");
  // The invoice picker needs a customer first.
  ASSERT_TRUE(one->event([&] { f->Header().FieldByName("Cust_id").setAsInteger(-1); }));
  // No invoice list is installed either, so this message also shows that the customer is checked
  // before the list.
  EXPECT_FALSE(one->event([&] { f->PickInvoice(); }));
  EXPECT_EQ(one->lastMessage(), "Incorrect customer number.");
  // Without an installed list the user is told to type the number.
  VoucherPickers() = {};
  // The user has the edit right here, so the refusal is due to the missing list alone.
  EXPECT_FALSE(one->event([&] { f->PickParty(); }));
  EXPECT_EQ(one->lastMessage(), "The customers' list is not available: type the customer's number.");
}

TEST_P(CustVouchers, ReceiptFromTheDuesButtonSettlesTheInvoiceOfItsStore) {
  // The same number in store 2 for the same customer: the Dues button names its store.
  seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Deleted) "
             "VALUES (2, 7, 12, 20240301, 1, 90, 0, 0)");
  seed->conn().commit();
  TCustPay* f = nullptr;
  ASSERT_TRUE(one->event([&] {
    // The last argument is the store. The first test leaves it out and gets store 1; here it has
    // to pick between two sales numbered 12.
    ShowCustPayForInvoice(0, 12, 7, 1, M("90"), 2);
    f = OpenDocumentScreen<TCustPay>();
  }));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(save(*f, {{"Trans_date", 20240310}})) << one->lastMessage();
  // Reads by store as well, because type and number alone now match two sales.
  auto paid = [&](int store) {
    return one->scalar("SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 12 AND Store_id = ?", {store})
        .AsCurrency();
  };
  // The sale in store 2 goes from 0 to its full 90, while the one in store 1 keeps its 200.
  EXPECT_EQ(paid(2), M("90"));
  EXPECT_EQ(paid(1), M("200"));
}

TEST_P(CustVouchers, DueListOpenerAsksTheOpenRight) {
  // Everything but the open right is granted, so the opener must be stopped by that one.
  rightsOn("Cust_Pay", false, true, true, true);
  one->event([] { ShowCustPayForDue(1, 12, 0, M("300")); });
  EXPECT_EQ(one->lastMessage(), "You do not have permission to do this task");
  // The message alone would not prove that the screen stayed shut, so the session is asked for an
  // open receipt screen too.
  one->t->run([] { EXPECT_EQ(OpenDocumentScreen<TCustPay>(), nullptr); });
}

// Both screens start a new receipt before either is saved. Numbers fixed at opening would be the
// same in both, so the number has to be settled at the save.
TEST_P(CustVouchers, TwoSessionsSavingReceiptsGetTwoNumbers) {
  DocSession two(*database);
  TCustPay* a = nullptr;
  TCustPay* b = nullptr;
  ASSERT_TRUE(one->event([&] { a = ShowDocumentScreen<TCustPay>(true); }));
  ASSERT_TRUE(two.event([&] { b = ShowDocumentScreen<TCustPay>(true); }));
  ASSERT_TRUE(a && b);
  const std::vector<std::pair<std::string, db::Value>> receipt = {
      {"Trans_date", 20240310}, {"Cust_id", 1}, {"Source_id", 12}, {"Credits", M("10")}};
  ASSERT_TRUE(save(*a, receipt)) << one->lastMessage();
  // The save helper works on the first session, so the second one repeats its steps here. No Edit
  // is needed, since the new receipt is already in Insert.
  ASSERT_TRUE(two.event([&] {
    db::Dataset& h = b->Header();
    for (const auto& [field, v] : receipt) h.FieldByName(field).setValue(v);
    h.Post();
  })) << two.lastMessage();
  EXPECT_NE(a->Header().FieldByName("Trans_id").AsInteger(), b->Header().FieldByName("Trans_id").AsInteger());
  // Both receipts count on the same invoice: 200 + 10 + 10 = 220. A save that worked from the
  // amount it saw at opening would end at 210.
  EXPECT_EQ(amount(12), M("220"));
}

}  // namespace
}  // namespace docstest
