// Vendor and customer statements: the balance brought forward, the lines of the period in
// order with the balance after each, and a closing balance equal to the ledger engine's
// balance of the party at the end of the period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/Edit.h"
#include "reports/accounts/AccountsFixture.h"
#include "reports/purchases/Rep423.h"
#include "reports/sales/Rep430.h"

namespace {

// Runs the vendor and customer statements through their common base, TStatementScreen, and checks
// them against a table of expected lines. The party and period are typed into the screen, the
// report is run, and the opening sides, lines and totals are then read from the screen itself. The
// closing balance is compared with one computed separately by the fixture, so an error in the
// lines cannot confirm itself. Further tests cover the printed text in both languages and the
// input that stops a run before any line is built.
Currency Money(int units) { return Currency::fromInt(units); }

// One statement to run and what it must give. The dates from and to are text as typed, while
// toDate is the same last day as a yyyymmdd number; ids and balances run in parallel, one entry
// per line.
struct Expected {
  const char* what;
  bool vendor;
  const char* code;
  const char* from;
  const char* to;
  int toDate;  // the period's last day, for the engine's balance
  // The opening balance stands on one side, the other being 0.
  int startDebits, startCredits;
  std::vector<int> ids;
  std::vector<int> balances;  // after each line: debit positive, credit negative
};

TEST(Statements, OpeningLinesAndClosingMatchTheLedger) {
  accounts_test::Seed();
  // The first case traced: 500 opening, less 300 is 200, plus 50 and less 20 is 230, less 230 is
  // 0, less 100 is -100, plus 40 is -60. The second starts at 230 because that is the balance
  // before 10 January. The third runs 500, 600, 550, 0, 75.
  const Expected cases[] = {
      {"vendor owing before the period opens on the debit side; a voucher with both sides; a purchase that "
       "levels; a deleted purchase absent; a postponed purchase counted; a return of an earlier number made "
       "the day of a purchase comes after it",
       true, "140", "01/01/2020", "31/01/2020", 20200131, 500, 0, {9402, 9403, 9405, 9407, 9401},
       {200, 230, 0, -100, -60}},
      {"one date filled is that one day", true, "140", "10/01/2020", "", 20200110, 230, 0, {9405}, {0}},
      {"customer owing; a sale and a return of one date by number; a receipt that levels", false, "240",
       "01/01/2020", "31/01/2020", 20200131, 500, 0, {9402, 9403, 9404, 9406}, {600, 550, 0, 75}},
      {"customer in credit opens on the credit side", false, "241", "01/01/2020", "31/01/2020", 20200131, 0, 200,
       {9407}, {0}},
      {"a period without lines closes at its opening", false, "240", "01/02/2020", "29/02/2020", 20200229, 75, 0,
       {}, {}},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.what);
    reportkit::ReportSession s;
    ASSERT_TRUE(s.available());
    // Both branches are cast to the base because the two screen types have no common type that the
    // conditional operator could find by itself.
    TStatementScreen& rep = c.vendor ? static_cast<TStatementScreen&>(s.open<TRep423>())
                                     : static_cast<TStatementScreen&>(s.open<TRep430>());
    ASSERT_TRUE(s.t().setText(rep, c.vendor ? "VendorCode" : "CustCode", c.code).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", c.from).ok());
    // An empty second date is typed as well; the period is then the single day in the first box.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", c.to).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    ASSERT_TRUE(run.shown());

    EXPECT_EQ(rep.StartDebits(), Money(c.startDebits));
    EXPECT_EQ(rep.StartCredits(), Money(c.startCredits));
    std::vector<int> ids, balances;
    for (const TStatementLine& l : rep.Lines()) {
      ids.push_back(l.Trans_id);
      EXPECT_TRUE(l.ED.isZero() || l.EC.isZero());
      // Turns the two balance columns into one signed number in whole units: 60 in the credit
      // column gives -60. Fractions would be cut off, so the expected balances have to be whole.
      balances.push_back(static_cast<int>((l.ED - l.EC).raw() / Currency::kScale));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(balances, c.balances);
    // Positive: what the party owes (customer) or is owed (vendor).
    const Currency engine = c.vendor ? accounts_test::VendorBalanceAfter(40, c.toDate)
                                     : accounts_test::CustBalanceAfter(c.code[2] == '1' ? 41 : 40, c.toDate);
    // The sign is turned for vendors so that both kinds compare as positive amounts: the first
    // case gives 650 - 590 = 60. For customers the third character of the code picks the party,
    // "241" being customer 41 and "240" customer 40.
    EXPECT_EQ(c.vendor ? rep.FCredits() - rep.FDebits() : rep.FDebits() - rep.FCredits(), engine);
    // Invoices and vouchers come from separate statements, so both are compared between the
    // engines.
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.InvoiceStatement()));
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.VoucherStatement()));
  }
}

TEST(Statements, PrintTheOpeningRunningAndClosingBalances) {
  accounts_test::Seed();
  {
    reportkit::ReportSession s;
    TRep423& rep = s.open<TRep423>();
    ASSERT_TRUE(s.t().setText(rep, "VendorCode", "140").ok());
    // The name is there as soon as the code has been typed, before the report is run.
    EXPECT_EQ(rep.Party->Name->Text, "Ledger Vendor");
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "01/01/2020").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", "31/01/2020").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    for (const char* shown : {"Ledger Vendor", "from 01/01/2020 to 31/01/2020", "Debit 500.00", "230.00",
                              "Vendor leveling"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    // Under the debit and credit columns: the closing balance, and debits 500 + 50 + 40 and
    // credits 300 + 20 + 230 + 100 with the opening sides.
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Closing balance", {"0.00", "60.00"}));
    // The two totals differ by the closing balance: 650 - 590 = 60, on the credit side.
    EXPECT_TRUE(reportkit::OnOneLine(run.text, "Totals with the opening balance", {"590.00", "650.00"}));
    EXPECT_EQ(run.text.find("999.00"), std::string::npos) << "the deleted purchase";
  }
  {
    reportkit::ReportSession s({.arabic = true});
    TRep430& rep = s.open<TRep430>();
    ASSERT_TRUE(s.t().setText(rep, "CustCode", "240").ok());
    // The date boxes also take the year-first form with dashes, not just the day-first form used
    // above.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "2020-01-01").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", "2020-01-31").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    for (const char* shown : {"كشف حساب عميل", "عميل الكشف", "رصيد أول المدة", "550.00", "75.00", "الرصيد الختامي"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
  }
}

TEST(Statements, RefuseAMissingPartyOrPeriod) {
  accounts_test::Seed();
  // These are internal numbers, not codes: "40" is the vendor whose code is 140.
  const struct {
    const char* party;  // the hidden number
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"", "01/01/2020", "31/01/2020", "Incorrect vendor number."},
      {"abc", "01/01/2020", "31/01/2020", "Incorrect vendor number."},
      {"999", "01/01/2020", "31/01/2020", "Incorrect vendor number."},
      {"40", "", "", "Please enter date or date range."},
      // A day its month lacks is refused at the box; OK then names the box.
      {"40", "31/02/2020", "",
       "From still shows '31/02/2020', which was refused: type a value it takes, or press Escape to give up the change."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.party) + " " + c.from);
    reportkit::ReportSession s;
    TRep423& rep = s.open<TRep423>();
    rep.Party->Id->Text = c.party;  // the hidden number, as a picker or a typed code leaves it
    // Typing the impossible date 31/02/2020 still returns ok here; the refusal shows up as the
    // message of the run.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", c.from).ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", c.to).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    // The whole list is compared, so a run must stop at its first complaint and not add a second.
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(run.shown());
    // A refused run leaves no lines behind on the screen.
    EXPECT_TRUE(rep.Lines().empty());
  }
}

}  // namespace
