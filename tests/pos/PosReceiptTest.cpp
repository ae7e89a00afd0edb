// The till receipt read back through pdftotext on the report kit's fixture, and the
// receipt options that lay its templates out again.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "reports/kit/ReportKit.h"
#include "platform/report/TemplateXml.h"
#include "platform/ui/controls/Edit.h"
#include "pos/PosReceipt.h"
#include "pos/PosRejectPrint.h"
#include "pos/ReceiptOptions.h"

namespace {

using reportkit::Engine;

class PosReceipt : public testing::TestWithParam<Engine> {};

TEST_P(PosReceipt, ShowsHeaderLinesItemsTotalsTenderedChangeAndTheCashier) {
  reportkit::ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  s.setup().RecieptInfo.Header1 = "Al Noor Till";
  s.setup().RecieptInfo.Footer2 = "Thank you";
  const reportkit::ReportRun run =
      reportkit::RunPrint(s, [] { PrintRep443({1, 501, 1, std::string("100.00"), std::string("20.00")}); });
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  for (const char* expected : {"Al Noor Till", "Thank you", "Panadol 500", "Amoxil 250", "Salma", "80.00", "501", "VAT",
                               "Tendered", "100.00", "Change", "20.00"})
    EXPECT_NE(run.text.find(expected), std::string::npos) << expected << "\n" << run.text;
  // The change is handed back, never printed as a negative amount due.
  EXPECT_EQ(run.text.find("-20.00"), std::string::npos) << run.text;
}

// The receipt's Paid and Due are the till's: what the customer's money still holds and what
// is still asked, never below 0, on sale 501 (net 80) as each way of paying and returning
// leaves it. Worked out by hand.
TEST_P(PosReceipt, PaidAndDueAreTheTillsFigures) {
  reportkit::ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  struct Case {
    const char* name;
    const char *cash, *card, *returned;
    const char *paid, *due;
  } cases[] = {
      {"part paid", "30", "20", "0", "50.00", "30.00"},
      {"paid, returned in part", "55", "0", "25", "55.00", "0.00"},
      // An extra cost of 10 on the return of a sale nobody paid: nothing more is asked.
      {"unpaid, returned in full with an extra cost", "0", "0", "90", "0.00", "0.00"},
      // An older version's return of an unpaid sale paid 25 out: the customer owes all 80.
      {"older version's return of an unpaid sale", "-25", "0", "25", "0.00", "80.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.t().run([&] {
      const auto w = SessionConn()->Db()->exec(
          "UPDATE Trans_pos_a SET Amount_Cash = ?, Amount_Credit = ?, AmountRejected = ? WHERE Trans_type = 7 AND "
          "Trans_id = 501",
          {std::string(c.cash), std::string(c.card), std::string(c.returned)});
      ASSERT_TRUE(w.ok && w.affected == 1) << w.error;
    });
    const reportkit::ReportRun run =
        reportkit::RunPrint(s, [] { PrintRep443({1, 501, 1, std::string("0.00"), std::string("0.00")}); });
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    std::smatch paid, due;
    ASSERT_TRUE(std::regex_search(run.text, paid, std::regex(R"(Paid\s+(-?[0-9.,]+))"))) << run.text;
    ASSERT_TRUE(std::regex_search(run.text, due, std::regex(R"(Due\s+(-?[0-9.,]+))"))) << run.text;
    EXPECT_EQ(paid[1].str(), c.paid) << run.text;
    EXPECT_EQ(due[1].str(), c.due) << run.text;
  }
}

TEST_P(PosReceipt, TheReturnFormShowsTheSoldInvoiceLinesAndTheNetRefund) {
  reportkit::ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  const reportkit::ReportRun run = reportkit::RunPrint(s, [] { PrintRep451({1, 31}); });
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  for (const char* expected : {"Sales return", "31", "501", "Panadol 500", "25.00", "2.50", "27.50", "Salma"})
    EXPECT_NE(run.text.find(expected), std::string::npos) << expected << "\n" << run.text;
}

TEST_P(PosReceipt, DefaultWritesEightyMillimetresAndEmptyLines) {
  reportkit::ReportSession s({.engine = GetParam()});
  if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN not set";
  auto& f = s.open<TRecieptOptions>();
  s.t().setText(f, "txtRecieptWidth", "58");
  ASSERT_TRUE(s.t().click(f, "btnDefault").ok());
  EXPECT_EQ(f.txtRecieptWidth->Text, "80");
  EXPECT_EQ(s.setup().RecieptInfo.rWidth, 80);
  EXPECT_EQ(s.setup().RecieptInfo.Header1, "");
  for (const char* file : {"Reports/443.fr3", "Reports/443e.fr3"}) {
    const report::TemplateLoad t = report::LoadTemplateFile(s.files() + file);
    ASSERT_TRUE(t.value.has_value()) << file;
    EXPECT_EQ(t.value->page.pageWidth(), 80);
  }
  // The box takes digits only; a width of 0 saves nothing.
  s.t().setText(f, "txtRecieptWidth", "0");
  s.takeMessages();
  s.t().click(f, "BtnOk");
  const auto refused = s.takeMessages();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "The width must be a whole number.");
  EXPECT_FALSE(f.closed());
  EXPECT_EQ(s.setup().RecieptInfo.rWidth, 80);
  // 58 mm: the templates follow, and the screen closes.
  s.t().setText(f, "txtRecieptWidth", "58");
  s.t().setText(f, "txtHeader1", "Shop");
  ASSERT_TRUE(s.t().click(f, "BtnOk").ok());
  EXPECT_TRUE(f.closed());
  EXPECT_EQ(s.setup().RecieptInfo.rWidth, 58);
  EXPECT_EQ(s.setup().RecieptInfo.Header1, "Shop");
  const report::TemplateLoad t = report::LoadTemplateFile(s.files() + "Reports/443e.fr3");
  ASSERT_TRUE(t.value.has_value());
  EXPECT_EQ(t.value->page.pageWidth(), 58);
}

INSTANTIATE_TEST_SUITE_P(Engines, PosReceipt, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return info.param == Engine::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
