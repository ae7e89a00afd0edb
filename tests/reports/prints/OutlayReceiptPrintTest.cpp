// The payment voucher print read back from its PDF: the amount in figures and words in
// both languages, the party by the voucher's type, the deleted mark, the footer lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/AppSetupData.h"
#include "frame/security/PrintRegistry.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"

namespace {

// Runs the print the payment screens call, by its registered name.
reportkit::ReportRun PrintPayment(reportkit::ReportSession& s, int number, int type) {
  static const bool registered = [] {
    RegisterDocumentPrints();
    return true;
  }();
  (void)registered;
  return reportkit::RunPrint(s, [&] { CallPrint("PrintOutlayReceipt", {number, type}); });
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OutlayReceiptPrint, VendorPaymentInFiguresAndWordsInBothLanguages) {
  struct Case {
    bool arabic;
    const char* only;
    const char* words;
    const char* fraction;  // the cents, apart: the Arabic currency name prints as shaped glyphs
  };
  for (const Case& c : {Case{false, "ONLY", "ONLY One Thousand Two Hundred And Fifty Riyals and 75/100", "and 75/100"},
                      Case{true, "فقط", "فقط ألف ومائتان وخمسون", "و75/100"}}) {
    SCOPED_TRACE(c.arabic);
    reportkit::ReportSession s({.arabic = c.arabic});
    s.setup().Audit_2[1] = "Received by";
    s.setup().Audit_2[3] = "Checked by";
    const reportkit::ReportRun run = PrintPayment(s, 2, 6);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const std::string& text = run.text;
    EXPECT_TRUE(Has(text, "1250.75")) << text;
    EXPECT_TRUE(Has(text, c.only)) << text;
    EXPECT_TRUE(Has(text, c.words)) << text;
    EXPECT_TRUE(Has(text, c.fraction)) << text;
    EXPECT_TRUE(Has(text, "مؤسسة أونيل الطبية")) << text;
    EXPECT_TRUE(Has(text, "Rent share")) << text;
    EXPECT_TRUE(Has(text, "Received by")) << text;
    EXPECT_TRUE(Has(text, "Checked by")) << text;
    EXPECT_FALSE(Has(text, "Deleted Document")) << text;
  }
}

TEST(OutlayReceiptPrint, DeletedCustomerPaymentShowsItsMarkAndTheCustomer) {
  reportkit::ReportSession s;
  const reportkit::ReportRun run = PrintPayment(s, 4, 1);
  ASSERT_TRUE(run.shown());
  EXPECT_TRUE(Has(run.text, "Deleted Document")) << run.text;
  EXPECT_TRUE(Has(run.text, "صيدلية")) << run.text;
  EXPECT_FALSE(Has(run.text, "مؤسسة أونيل")) << run.text;
}

TEST(OutlayReceiptPrint, WithoutTheOpenRightNothingPrints) {
  reportkit::ReportSession s({.rights = {reportkit::OpenRight("Rep414_OutlayReceipt", false)}});
  const reportkit::ReportRun run = PrintPayment(s, 2, 6);
  EXPECT_FALSE(run.shown());
  EXPECT_EQ(run.messages, std::vector<std::string>{"You do not have permission to do this task"});
}

}  // namespace
