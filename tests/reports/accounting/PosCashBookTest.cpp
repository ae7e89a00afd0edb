// The terminals' cash book: the vouchers of a period by terminal and pay mode, and the box
// total: cash in less cash out, cards still in the box, deleted vouchers nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/settings/AppSetupData.h"
#include "platform/report/ReportTestSupport.h"  // pdfinfo
#include "pos/PosBoxCheckOut.h"
#include "reports/kit/ReportKit.h"
#include "reports/pos/Rep470.h"
#include "reports/registry/ReportsRegistry.h"

namespace {

// Terminal 1 on 17 February 2024, besides its deposit of 330: a cash receipt of 100, card
// receipts of 50 (in the box) and 70 (taken out), a deleted cash receipt, a cash draw of 30.
void Seed() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* sql =
      "INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Store_id, Trans_date, Debits, Credits, User_id, Pay_mode, "
      "Deleted, Out_Of_Box) VALUES (1, 0, 10, 1, 20240217, 0, 100, 2, 0, 0, 0), (1, 0, 11, 1, 20240217, 0, 50, 2, 2, 0, 0), "
      "(1, 0, 12, 1, 20240217, 0, 70, 2, 2, 0, 1), (1, 0, 13, 1, 20240217, 0, 999, 2, 0, 1, 0), "
      "(1, 4, 14, 1, 20240217, 30, 0, 2, 0, 0, 0)";
  for (reportkit::Engine e : {reportkit::Engine::Sqlite, reportkit::Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    if (!fixture) continue;
    EXPECT_TRUE(fixture->conn().exec(sql).ok);
    EXPECT_TRUE(fixture->conn().commit());
  }
}

TEST(Rep470, TheTerminalsVouchersAndTheBoxTotal) {
  Seed();
  reportkit::ReportSession s;
  TRep470& rep = s.open<TRep470>();
  ASSERT_TRUE(s.t().change(rep, "cCashier", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "Cashier", "1").ok());
  ASSERT_TRUE(s.t().change(rep, "cDateRange", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "17/02/2024").ok());
  ASSERT_TRUE(s.t().setText(rep, "DateRange_b", "17/02/2024").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  // Cash first (the deposit has no pay mode: cash), then the cards; the deleted one absent.
  EXPECT_EQ(reportkit::Listed(rep, "dbx"), (std::vector<int>{10, 3, 14, 11, 12}));
  // 330 + 100 - 30 in cash and the card of 50 still in the box.
  Currency total;
  s.t().run([&] { total = rep.CalcTotalAmount(20240217, 20240217, false); });
  EXPECT_EQ(total, Currency::fromInt(450));
  EXPECT_NE(run.text.find("Box total : 450.00"), std::string::npos) << run.text;
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

TEST(Rep470, AllDatesNeedNoDatesAndAMissingListIsRefused) {
  Seed();
  reportkit::ReportSession s;
  TRep470& rep = s.open<TRep470>();
  reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  // Terminal 2's deposit of 440 too.
  EXPECT_NE(run.text.find("Box total : 890.00"), std::string::npos) << run.text;
  ASSERT_TRUE(s.t().change(rep, "cCashier", "true").ok());
  run = reportkit::RunReport(s, rep);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Please enter cahier number(s)."});
  ASSERT_TRUE(s.t().change(rep, "cCashier", "false").ok());
  ASSERT_TRUE(s.t().change(rep, "cDateRange", "true").ok());
  run = reportkit::RunReport(s, rep);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Please enter specific date or date range."});
}

TEST(PosCashBook, TheSessionsTerminalPrintsItsPeriodOnRollPaper) {
  Seed();
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    s.setup().POSNo = 1;
    s.setup().UseReceiptinPOSEndOfDayRep = true;
    s.setup().RecieptInfo.rWidth = 8;  // stored in centimetres by one source
    const reportkit::ReportRun run = reportkit::RunPrint(s, [] { PrintPOSBoxCashBook("20240217", "20240217"); });
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_NE(run.text.find("450.00"), std::string::npos) << run.text;
    // An 80 mm wide page (226.8 points).
    const std::string info = report_test::Run("pdfinfo '" + run.pdf + "' 2>/dev/null");
    EXPECT_NE(info.find("226.77"), std::string::npos) << info;
  }
  // Today: no vouchers, a total of 0, on an A4 page without the receipt setting.
  reportkit::ReportSession s;
  s.setup().POSNo = 1;
  const reportkit::ReportRun today = reportkit::RunPrint(s, PrintTodayPOSCashBook);
  ASSERT_TRUE(today.shown()) << (today.messages.empty() ? "" : today.messages[0]);
  EXPECT_NE(today.text.find("Box total : 0.00"), std::string::npos) << today.text;
}

// The check-out's Print reaches the book through the program's registrations, with the
// range the screen shows.
TEST(PosCashBook, TheCashBoxCheckOutPrintsTheBookOfItsRange) {
  Seed();
  static const bool registered = (RegisterReports(), true);
  (void)registered;
  reportkit::ReportSession s;
  s.setup().POSNo = 1;
  TPOSBOXCheckOUT& box = s.open<TPOSBOXCheckOUT>();
  ASSERT_FALSE(box.closed());
  // Today's range: nothing of the 17th.
  reportkit::ReportRun run = reportkit::RunClick(s, box, "btnPrint");
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  EXPECT_NE(run.text.find("Box total : 0.00"), std::string::npos) << run.text;
  s.t().run([&] { box.SetRange(20240217, 20240217); });
  run = reportkit::RunClick(s, box, "btnPrint");
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  EXPECT_NE(run.text.find("Box total : 450.00"), std::string::npos) << run.text;
  // The screen stays open; the book's own screen was never left behind.
  EXPECT_FALSE(box.closed());
  for (ui::Form* f : s.t().session().forms()) EXPECT_TRUE(!dynamic_cast<TRep470*>(f) || f->closed());
}

}  // namespace
