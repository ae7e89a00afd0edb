// The payment voucher print read back from its PDF: the amount in figures and words in
// both languages, the party by the voucher's type, the deleted mark, the footer lines.
#include "purchasing/OutlayReceiptPrint.h"

#include <string>

#include "foundation/settings/AppSetupData.h"
#include "frame/reports/FormUrlView.h"
#include "platform/ui/controls/Media.h"
#include "platform/report/ReportTestSupport.h"
#include "reports/kit/ReportKit.h"

namespace {

// Runs the print in the session and answers the text of the PDF it showed ("" when none).
std::string PrintText(reportkit::ReportSession& s, int number, int type) {
  ui::Session& session = s.t().session();
  s.t().run([&] { PrintOutlayReceipt(number, type); });
  // Takes the first view still open whose URL lies under this session's files; closed views and
  // other URLs are passed over, and "" results if none is left.
  for (ui::Form* f : session.forms()) {
    auto* v = dynamic_cast<const TFormUrlView*>(f);
    if (!v || v->closed()) continue;
    // The trailing slash belongs to the prefix, so "/files/S/a.pdf" in session S leaves "a.pdf"; a
    // leading slash left on it would make the path absolute and drop filesDir().
    const std::string prefix = "/files/" + session.id() + "/";
    const std::string& url = v->URLFrame->Url;
    if (url.rfind(prefix, 0) == 0) return report_test::PdfText((session.filesDir() / url.substr(prefix.size())).string());
  }
  return {};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(OutlayReceiptPrint, VendorPaymentInFiguresAndWordsInBothLanguages) {
  struct Case {
    bool arabic;
    const char* only;
    // A fragment of 1250.75 spelled out, enough to tell the language of the words.
    const char* words;
    const char* vendor;
  };
  for (const Case& c : {Case{false, "ONLY", "One Thousand", "مؤسسة أونيل الطبية"},
                        Case{true, "فقط", "ألف", "مؤسسة أونيل الطبية"}}) {
    SCOPED_TRACE(c.arabic);
    // A new session for each language, so PrintText cannot pick up the view opened by the previous
    // case.
    reportkit::ReportSession s({.arabic = c.arabic});
    s.setup().Audit_2[1] = "Received by";
    s.setup().Audit_2[3] = "Checked by";
    const std::string text = PrintText(s, 2, 6);
    // Stops here on an empty text, which would pass the absence check for the deleted mark below.
    ASSERT_FALSE(text.empty()) << s.takeMessages().size();
    EXPECT_TRUE(Has(text, "1250.75")) << text;
    EXPECT_TRUE(Has(text, c.only)) << text;
    EXPECT_TRUE(Has(text, c.words)) << text;
    EXPECT_TRUE(Has(text, c.vendor)) << text;
    EXPECT_TRUE(Has(text, "Rent share")) << text;
    EXPECT_TRUE(Has(text, "Received by")) << text;
    EXPECT_TRUE(Has(text, "Checked by")) << text;
    EXPECT_FALSE(Has(text, "Deleted Document")) << text;
  }
}

TEST(OutlayReceiptPrint, DeletedCustomerPaymentShowsItsMarkAndTheCustomer) {
  reportkit::ReportSession s;
  const std::string text = PrintText(s, 4, 1);
  EXPECT_TRUE(Has(text, "Deleted Document")) << text;
  EXPECT_TRUE(Has(text, "صيدلية")) << text;
  // The vendor of the type 6 voucher must not appear on this type 1 one.
  EXPECT_FALSE(Has(text, "مؤسسة أونيل")) << text;
}

TEST(OutlayReceiptPrint, WithoutTheOpenRightNothingPrints) {
  reportkit::ReportSession s({.rights = {reportkit::OpenRight("Rep414_OutlayReceipt", false)}});
  // The refusal shows as no open PDF view together with exactly one message.
  EXPECT_EQ(PrintText(s, 2, 6), "");
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
}

}  // namespace
