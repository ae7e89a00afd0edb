// The vendor details and the customer card as PDF, read back through pdftotext: the
// names, the customer's zone, and empty zone and class names for a customer without them.
#include <gtest/gtest.h>

#include "frame/security/PrintRegistry.h"
#include "masters/MasterScreens.h"
#include "reports/kit/ReportKit.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;

// Runs a print by its registered name inside a report session and reads the resulting text back.
// The tests build a session per case, since language, user and rights are given at construction,
// and then look for words in the text or for the refusal message.
ReportRun print(ReportSession& s, const std::string& name, int id) {
  // A static local is initialised once per process, on the first call, so the screens are
  // registered before CallPrint needs the name and not again for later cases.
  static const bool registered = [] {
    RegisterMasterScreens();
    return true;
  }();
  (void)registered;
  return reportkit::RunPrint(s, [&] { CallPrint(name, {db::Value(id)}); });
}

TEST(MasterPrints, ShowTheirRowOnly) {
  struct Case {
    const char* what;
    bool arabic;
    const char* print;
    int id;
    // The second list holds what must be absent: a print that listed all vendors or customers
    // would still pass the first.
    std::vector<std::string> shows, leavesOut;
  } cases[] = {
      {"vendor details", false, "PrintVendorDetails", 2, {"Vendor details", "102", "O'Neil Pharma"}, {"United"}},
      {"vendor details in Arabic", true, "PrintVendorDetails", 1, {"بيانات مورد", "101"}, {"O'Neil"}},
      {"customer card with a zone", false, "PrintRep438", 1, {"Customer details", "201", "Al Amal Pharmacy", "Maadi"},
       {"D'Souza"}},
      {"customer card without zone or class", false, "PrintRep438", 2, {"202", "D'Souza Clinic"},
       {"Maadi", "Cairo", "Giza", "Al Amal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportSession s({.arabic = c.arabic});
    const ReportRun run = print(s, c.print, c.id);
    // Stops the test if no report came, with the first message as the reason, since the text
    // searches below would tell nothing.
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : c.shows) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
    for (const std::string& t : c.leavesOut) EXPECT_EQ(run.text.find(t), std::string::npos) << t << "\n" << run.text;
  }
}

TEST(MasterPrints, WithoutTheOpenRightShowNothing) {
  for (const char* key : {"Rep418_VendorDetails", "Rep438_CustomerDetails"}) {
    SCOPED_TRACE(key);
    ReportSession s({.user = 3, .rights = {reportkit::OpenRight(key, false)}});
    // The right's key and the print's name differ, so the number inside the key picks the print.
    const ReportRun run = print(s, std::string(key).find("418") != std::string::npos ? "PrintVendorDetails" : "PrintRep438", 1);
    EXPECT_FALSE(run.shown());
    EXPECT_EQ(run.messages, std::vector<std::string>{"You do not have permission to do this task"});
  }
}

}  // namespace
