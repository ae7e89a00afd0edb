// A sales representative's collections (deleted ones too, marked) and sales (never deleted
// or postponed ones).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/ComboBox.h"
#include "reports/accounts/AccountsFixture.h"
#include "reports/sales/CommissaryReports.h"

namespace {

using Ids = std::vector<int>;

// Chooses representative 2 in the screen's combo.
template <class Screen>
void ChooseMona(reportkit::ReportSession& s, Screen& rep) {
  int index = -1;
  // The combo is changed by position, so the item with key "2" is looked up first instead of
  // relying on the order of the list.
  for (std::size_t i = 0; i < rep.Commissary->Combo->Items.size(); ++i)
    if (rep.Commissary->Combo->Items[i].key == "2") index = static_cast<int>(i);
  // The combo's name is taken from the control itself, so the helper serves screens that name it
  // differently.
  ASSERT_TRUE(s.t().change(rep, rep.Commissary->Combo->name(), std::to_string(index)).ok());
}

TEST(Rep446, EveryVoucherTheRepresentativeCollected) {
  accounts_test::Seed();
  for (bool period : {false, true}) {
    reportkit::ReportSession s;
    TRep446& rep = s.open<TRep446>();
    ChooseMona(s, rep);
    if (period) {
      ASSERT_TRUE(s.t().change(rep, "C1", "true").ok());
      ASSERT_TRUE(s.t().setText(rep, "DateRange_a", "01/01/2020").ok());
      ASSERT_TRUE(s.t().setText(rep, "DateRange_b", "31/01/2020").ok());
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    // Voucher 9603 is dated 31 December 2019, so it comes first without a period, ahead of lower
    // numbers, and drops out of January. The deleted 9602 is listed both times.
    EXPECT_EQ(reportkit::Listed(rep, "dbx"), period ? (Ids{9601, 9602}) : (Ids{9603, 9601, 9602}));
    EXPECT_NE(run.text.find("Deleted"), std::string::npos) << run.text;
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  // A new session, in which no representative has been chosen, must be refused.
  reportkit::ReportSession s;
  TRep446& rep = s.open<TRep446>();
  EXPECT_EQ(reportkit::RunReport(s, rep).messages, std::vector<std::string>{"Please select collector"});
}

// Four sales carry representative 2 and one is left: besides the two cancelled or postponed ones,
// 9614 of 14 February lies outside the period.
TEST(Rep457, TheRepresentativesStandingSales) {
  accounts_test::Seed();
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    TRep457& rep = s.open<TRep457>();
    ChooseMona(s, rep);
    ASSERT_TRUE(s.t().change(rep, "cDateRange", "true").ok());
    // Dates are typed in the form that goes with the session's language, year first in Arabic.
    ASSERT_TRUE(s.t().setText(rep, "DateRange_a", arabic ? "2020-01-01" : "01/01/2020").ok());
    ASSERT_TRUE(s.t().setText(rep, "DateRange_b", arabic ? "2020-01-31" : "31/01/2020").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    // The deleted 9612 and the postponed 9613 are never sales of the representative.
    EXPECT_EQ(reportkit::Listed(rep, "dbx", "Trans_ID"), Ids{9611});
    // The net cost of 9611, the only sale listed.
    EXPECT_NE(run.text.find("110.00"), std::string::npos) << run.text;
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  reportkit::ReportSession s;
  TRep457& rep = s.open<TRep457>();
  // The two spaces belong to the message, since the comparison is exact.
  EXPECT_EQ(reportkit::RunReport(s, rep).messages, std::vector<std::string>{"Please Select  commissary Name."});
}

}  // namespace
