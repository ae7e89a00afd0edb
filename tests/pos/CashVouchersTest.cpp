// The deposit and draw vouchers as a cashier drives them: what each save, edit, delete and
// refusal leaves in the monthly cash ledger, the go-to by a typed date, the balance shown,
// deleted vouchers, and the journal's editors.
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "foundation/routines/CashBoxTexts.h"
#include "frame/documents/DocumentOpeners.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "pos/CashVouchers.h"

namespace docstest {
namespace {

Currency M(const char* t) { return Currency::parse(t).value_or(Currency()); }

class CashVouchers : public DocumentTest {
 protected:
  // Fills the current voucher (a new one when asked) as the user types it and saves it.
  bool save(TCashVoucher& f, const std::vector<std::pair<std::string, db::Value>>& values, bool fresh = false) {
    return one->event([&] {
      db::Dataset& h = f.Header();
      if (fresh && h.State() != db::DatasetState::Insert) h.Append();
      if (!h.IsEditing()) h.Edit();
      for (const auto& [field, v] : values) h.FieldByName(field).setValue(v);
      h.Post();
    });
  }
  bool go(TCashVoucher& f, int number) {
    return one->event([&] {
      if (f.Header().IsEditing()) f.Header().Cancel();
      f.GotoNumber(number);
    });
  }
  // The cash ledger's months with their closing cash: "202401:500 202402:300".
  std::string months() {
    const auto r = seed->conn().query(
        "SELECT Year_id * 100 + Month_id, End_debits - End_credits FROM Cash_ledger ORDER BY Year_id, Month_id");
    EXPECT_TRUE(r.ok) << r.error;
    std::string out;
    for (const auto& row : r.rows)
      out += (out.empty() ? "" : " ") + std::to_string(row[0].AsInteger()) + ":" + row[1].AsCurrency().toFixed(0);
    return out;
  }
  std::string vouchers() {
    const auto r = seed->conn().query(
        "SELECT Trans_type, Trans_id, Trans_date, Debits + Credits, Deleted FROM Vouchers ORDER BY Trans_type, Trans_id");
    std::string out;
    for (const auto& row : r.rows)
      out += (out.empty() ? "" : " ") + std::to_string(row[0].AsInteger()) + "/" + std::to_string(row[1].AsInteger()) +
             "/" + std::to_string(row[2].AsInteger()) + "/" + row[3].AsCurrency().toFixed(0) +
             (row[4].AsInteger() ? "/x" : "");
    return out;
  }
  template <class F>
  F* find() {
    for (ui::Form* f : one->t->session().forms())
      if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
    return nullptr;
  }
  const std::string k117 = kMainCashShortE;
};
DOCUMENT_ENGINES(CashVouchers);

TEST_P(CashVouchers, EachStepLeavesTheLedgerMonthsItShould) {
  TCashDeposit* dep = one->open<TCashDeposit>();
  TCashDraw* draw = nullptr;
  ASSERT_TRUE(one->event([&] { draw = ShowDocumentScreen<TCashDraw>(true); }));
  ASSERT_NE(dep, nullptr);
  ASSERT_NE(draw, nullptr);
  struct Step {
    const char* what;
    std::function<bool()> run;
    bool saved;
    std::string message;  // the last message when refused
    std::string months;
  };
  const std::vector<Step> steps = {
      {"a draw with no ledger month", [&] { return save(*draw, {{"Trans_date", 20240110}, {"Debits", M("100")}}, true); },
       false, k117, ""},
      {"a deposit with no ledger month",
       [&] { return save(*dep, {{"Trans_date", 20240110}, {"Credits", M("500")}, {"Remarks", "Float"}}, true); }, true, "",
       "202401:500"},
      {"a draw in February", [&] { return save(*draw, {{"Trans_date", 20240215}, {"Debits", M("200")}}, true); }, true, "",
       "202401:500 202402:300"},
      {"a back-dated draw emptying February",
       [&] { return save(*draw, {{"Trans_date", 20240115}, {"Debits", M("400")}}, true); }, false, k117,
       "202401:500 202402:300"},
      {"a draw above the month's cash",
       [&] { return save(*draw, {{"Trans_date", 20240220}, {"Debits", M("350")}}, true); }, false, k117,
       "202401:500 202402:300"},
      {"a deposit lowered below what was drawn since",
       [&] { return go(*dep, 1) && save(*dep, {{"Credits", M("150")}}); }, false, k117, "202401:500 202402:300"},
      {"a remarks-only edit", [&] { return go(*dep, 1) && save(*dep, {{"Remarks", "Morning float"}}); }, true, "",
       "202401:500 202402:300"},
      {"a draw moved to January", [&] { return go(*draw, 1) && save(*draw, {{"Trans_date", 20240120}}); }, true, "",
       "202401:300 202402:300"},
      {"a zero amount", [&] { return save(*dep, {{"Trans_date", 20240301}, {"Credits", M("0")}}, true); }, false,
       "Incorrect amount of money.", "202401:300 202402:300"},
      {"the deposit deleted while its cash is drawn",
       [&] {
         return go(*dep, 1) && one->event([&] { dep->DeleteDocument(); }) &&
                one->t->answerLast(ui::mrYes).ok() && one->lastMessage() != k117;
       },
       false, k117, "202401:300 202402:300"},
      {"the draw deleted",
       [&] { return go(*draw, 1) && one->event([&] { draw->DeleteDocument(); }) && one->t->answerLast(ui::mrYes).ok(); },
       true, "", "202401:500 202402:500"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    one->t->clearMessages();
    EXPECT_EQ(s.run(), s.saved);
    if (!s.saved) {
      EXPECT_EQ(one->lastMessage(), s.message);
    }
    EXPECT_EQ(months(), s.months);
  }
  EXPECT_EQ(vouchers(), "3/1/20240110/500 4/1/20240120/200/x");
  EXPECT_EQ(one->scalar("SELECT Remarks FROM Vouchers WHERE Trans_type = 3").AsString(), "Morning float");
  // The deposit screen names no customer or vendor.
  EXPECT_TRUE(one->scalar("SELECT Cust_id FROM Vouchers WHERE Trans_type = 3").isNull());
}

TEST_P(CashVouchers, BalanceNeverNegativeAndGoToByTypedDate) {
  // A draw written elsewhere before any deposit: the box's cash up to then is below 0.
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, Deleted) "
             "VALUES (4, 7, 20231201, 100, 0, 0), (4, 8, 20240105, 20, 0, 0)");
  seed->conn().commit();
  TCashDraw* draw = one->open<TCashDraw>();
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(one->event([&] { draw->Header().Cancel(); }));
  ASSERT_TRUE(one->event([&] { draw->GotoNumber(7); }));
  EXPECT_EQ(draw->CurCash(), Currency());
  EXPECT_EQ(draw->findComponent("xCurCash") != nullptr, true);
  struct Go {
    const char* typed;
    int number;  // 0: not found
  };
  for (const Go& g : {Go{"20240105", 8}, Go{"05-01-2024", 8}, Go{"2024-01-05", 8}, Go{"20240106", 0},
                      Go{"yesterday", 0}, Go{"20241399", 0}}) {
    SCOPED_TRACE(g.typed);
    ASSERT_TRUE(one->event([&] { draw->GotoNumber(7); }));
    one->t->clearMessages();
    one->event([&] { draw->GotoTypedDate(g.typed); });
    if (g.number) {
      EXPECT_EQ(draw->CurrentKey().Trans_id, g.number);
      EXPECT_EQ(one->lastMessage(), "");
    } else {
      EXPECT_EQ(draw->CurrentKey().Trans_id, 7);
      EXPECT_EQ(one->lastMessage(), "Incorrect amount of money.");
    }
  }
}

TEST_P(CashVouchers, DeletedVouchersAreListedWithTheBannerAndStayAsTheyAre) {
  seed->exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, Deleted) "
             "VALUES (3, 1, 20240105, 0, 90, 1), (3, 2, 20240105, 0, 40, 0)");
  seed->conn().commit();
  one->settings->Show_Del_Document = true;
  TCashDeposit* dep = one->open<TCashDeposit>(false);
  ASSERT_NE(dep, nullptr);
  ASSERT_TRUE(one->event([&] { dep->GotoNumber(1); }));
  auto* status = dynamic_cast<ui::Panel*>(dep->findComponent("Status"));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->Visible);
  const std::string deleted = "Editing or deleteing is not allowed because this transaction is already deleted.";
  EXPECT_FALSE(one->event([&] { dep->Header().Edit(); }));
  EXPECT_EQ(one->lastMessage(), deleted);
  EXPECT_FALSE(one->event([&] { dep->DeleteDocument(); }));
  EXPECT_EQ(one->lastMessage(), deleted);
  EXPECT_FALSE(one->event([&] { dep->SetDocumentDate(20240110); }));
  ASSERT_TRUE(one->event([&] { dep->GotoNumber(2); }));
  EXPECT_FALSE(status->Visible);
  one->settings->Show_Del_Document = false;
  ASSERT_TRUE(one->event([&] { dep->ReopenList(); }));
  EXPECT_EQ(dep->Header().RecordCount(), 1);
}

TEST_P(CashVouchers, EditorsCheckTheCashAndMoveTheLedger) {
  TCashDeposit* dep = one->open<TCashDeposit>();
  ASSERT_TRUE(save(*dep, {{"Trans_date", 20240110}, {"Credits", M("300")}}));
  // A new draw above the cash up to its date: message 1.
  ASSERT_TRUE(one->event([] { OpenVoucherDraw(0); }));
  auto* draw = find<TVoucherDraw>();
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->Header().State(), db::DatasetState::Insert);
  EXPECT_FALSE(save(*draw, {{"Trans_date", 20240109}, {"Debits", M("50")}}));
  EXPECT_EQ(one->lastMessage(), "Not enough cash to draw.");
  ASSERT_TRUE(save(*draw, {{"Trans_date", 20240111}, {"Debits", M("50")}}));
  EXPECT_EQ(months(), "202401:250");
  // The time of day is written on a new voucher.
  EXPECT_FALSE(one->scalar("SELECT Trans_time FROM Vouchers WHERE Trans_type = 4").isNull());
  // The deposit in its editor, moved to February: the ledger follows.
  ASSERT_TRUE(one->event([] { OpenVoucherDeposit(1); }));
  auto* editor = find<TVoucherDeposit>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->CurrentKey().Trans_id, 1);
  EXPECT_FALSE(save(*editor, {{"Trans_date", 20240201}}));  // the January draw would have nothing
  EXPECT_EQ(one->lastMessage(), k117);
  ASSERT_TRUE(one->event([&] { editor->Header().Cancel(); }));
  ASSERT_TRUE(save(*editor, {{"Credits", M("400")}, {"Trans_date", 20240105}}));
  EXPECT_EQ(months(), "202401:350");
  // Without the Open right of the editor's key nothing opens and nothing is said.
  one->rights(false, true, true, true, "Voucher_Draw");
  ASSERT_TRUE(one->event([&] { draw->Close(); }));
  const std::size_t shown = one->t->messages().size();
  ASSERT_TRUE(one->event([] { OpenVoucherDraw(1); }));
  EXPECT_EQ(find<TVoucherDraw>(), nullptr);
  EXPECT_EQ(one->t->messages().size(), shown) << one->lastMessage();
}

// An amount beyond what money can hold, typed or sent as a number, is refused with the
// screen's own message: no voucher, the cash ledger untouched, so the two never disagree.
TEST_P(CashVouchers, AmountsBeyondTheMoneyRangeAreRefused) {
  TCashDeposit* dep = one->open<TCashDeposit>();
  ASSERT_NE(dep, nullptr);
  ASSERT_TRUE(save(*dep, {{"Trans_date", 20240110}, {"Credits", M("500")}}));
  struct Try {
    const char* what;
    db::Value amount;
  };
  const Try tries[] = {
      {"10^15 typed", db::Value("1000000000000000")},
      {"10^15 as a number", db::Value(1e15)},
      {"10^15 as an integer", db::Value(1000000000000000LL)},
      {"10^12 typed", db::Value("1000000000000")},
      {"an exponent", db::Value("1e15")},
      {"twenty-three nines", db::Value("99999999999999999999999")},
      {"twenty-three nines negative", db::Value("-99999999999999999999999")},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    one->t->clearMessages();
    EXPECT_FALSE(save(*dep, {{"Trans_date", 20240111}, {"Credits", t.amount}}, true));
    // PostgreSQL's money column says so; SQLite keeps money in a floating column, which
    // refuses a figure past what it can keep as such.
    const std::string said = one->lastMessage();
    EXPECT_TRUE(said.find("Incorrect amount of money.") != std::string::npos ||
                said.find("The number is too large to be kept.") != std::string::npos)
        << said;
    ASSERT_TRUE(one->event([&] {
      if (dep->Header().IsEditing()) dep->Header().Cancel();
    }));
    EXPECT_EQ(vouchers(), "3/1/20240110/500");
    EXPECT_EQ(months(), "202401:500");
  }
  // The largest amount that may be typed is saved, and the ledger carries it exactly.
  ASSERT_TRUE(save(*dep, {{"Trans_date", 20240112}, {"Credits", db::Value("999999999999.99")}}, true));
  EXPECT_EQ(one->scalar("SELECT End_debits - End_credits FROM Cash_ledger").AsCurrency().toFixed(2),
            "1000000000499.99");
  booksCheck.Check();
}

// An amount is kept as typed and shown with two decimals; one with more decimals than it
// shows is refused with the box's message, never rounded, and nothing is saved for it.
TEST_P(CashVouchers, AmountsShowWithTwoDecimalsAsTypedAndAsSaved) {
  TCashDeposit* dep = one->open<TCashDeposit>();
  TCashDraw* draw = nullptr;
  ASSERT_TRUE(one->event([&] { draw = ShowDocumentScreen<TCashDraw>(true); }));
  ASSERT_NE(dep, nullptr);
  ASSERT_NE(draw, nullptr);
  const struct {
    TCashVoucher* screen;
    const char *box, *field, *typed, *shown;  // shown nullptr: refused
  } cases[] = {{dep, "xCredits", "Credits", "12.5", "12.50"},
               {dep, "xCredits", "Credits", "160", "160.00"},
               {dep, "xCredits", "Credits", "44.505", nullptr},
               {draw, "xDebits", "Debits", "2.5", "2.50"},
               {draw, "xDebits", "Debits", "0.005", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    ASSERT_TRUE(one->event([&] {
      db::Dataset& h = c.screen->Header();
      if (h.State() != db::DatasetState::Insert) h.Append();
      h.FieldByName("Trans_date").setAsInteger(20240110);
    }));
    one->t->clearMessages();
    one->t->setText(*c.screen, c.box, c.typed);
    if (!c.shown) {
      ASSERT_FALSE(one->t->messages().empty());
      EXPECT_NE(one->t->messages()[0].find("at most 2 decimals"), std::string::npos) << one->t->messages()[0];
      while (!one->t->openDialogs().empty()) one->t->answerLast(ui::mrOk);
      ASSERT_TRUE(one->event([&] { c.screen->Header().Cancel(); }));
      continue;
    }
    EXPECT_EQ(c.screen->Header().FieldByName(c.field).DisplayText(), c.shown);
    ASSERT_TRUE(one->event([&] { c.screen->Header().Post(); })) << one->lastMessage();
    EXPECT_EQ(c.screen->Header().FieldByName(c.field).DisplayText(), c.shown);
  }
  // Saved as shown: the box, the voucher and the ledger hold the same number.
  const auto r = seed->conn().query("SELECT Debits + Credits FROM Vouchers ORDER BY Trans_type, Trans_id");
  ASSERT_TRUE(r.ok) << r.error;
  std::string saved;
  for (const auto& row : r.rows) saved += (saved.empty() ? "" : " ") + row[0].AsCurrency().toFixed(3);
  EXPECT_EQ(saved, "12.500 160.000 2.500");
  EXPECT_EQ(months(), "202401:170");
  booksCheck.Check();
}

}  // namespace
}  // namespace docstest
