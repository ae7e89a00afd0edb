// The cash book, the financial transactions and the users' vouchers on the fixture's
// vouchers, with purchases going through the cash box or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/settings/AppSetupData.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Panel.h"
#include "reports/accounting/CashReports.h"
#include "reports/kit/ReportKit.h"

namespace {

using Ids = std::vector<int>;

// One line of a case table: what is set on the screen and what the run must give. With a null
// refusal the report must be shown and list exactly these ids in this order, and an empty list
// still means a shown report. With a refusal set, listed is not looked at.
struct Case {
  const char* name;
  bool purchasesMoveTheBox;
  // Applied in the order written. Whether a pair is typed as text or sent as a change is decided
  // by the edits list handed to Check, not by the pair itself.
  std::vector<std::pair<const char*, const char*>> set;  // check boxes and combos: change; edits: text
  Ids listed;
  const char* refusal = nullptr;
  // -1 leaves the picker untouched. The "no customer" case relies on this: it ticks cCust_id and
  // still has no customer.
  int customer = -1, vendor = -1;  // chosen as the pickers choose them
  const char* user = nullptr;      // the user chosen in the list, by number
};

// Runs one case in a session of its own, so nothing set for one case reaches the next. A failed
// ASSERT leaves only this call, and the loop in the test goes on to the next case.
template <class Screen>
void Check(const Case& c, const std::vector<std::string>& edits) {
  SCOPED_TRACE(c.name);
  reportkit::ReportSession s;
  // Set before the screen opens, because TRep436 has its vendor panels shown or hidden by this
  // setting as soon as it is open.
  s.setup().PurchaseAffectCashBox = c.purchasesMoveTheBox;
  Screen& rep = s.open<Screen>();
  for (const auto& [name, value] : c.set) {
    // The entries of edits are std::string, so this compares the text of the names and not their
    // pointers.
    const bool edit = std::find(edits.begin(), edits.end(), name) != edits.end();
    ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
  }
  // The body is dropped for other screens, which therefore need no Customer or Vendor member to
  // compile.
  if constexpr (std::is_same_v<Screen, TRep436>) {
    s.t().run([&] {
      if (c.customer >= 0) rep.Customer->Choose(c.customer, "");
      if (c.vendor >= 0) rep.Vendor->Choose(c.vendor, "");
    });
  }
  if constexpr (std::is_same_v<Screen, TRep454>) {
    if (c.user) {
      int index = -1;
      // A case names the user by key, but the change takes a position in the list, so key "3" is
      // looked up here and its index is passed on as text.
      for (std::size_t i = 0; i < rep.UserIdlist->Items.size(); ++i)
        if (rep.UserIdlist->Items[i].key == c.user) index = static_cast<int>(i);
      ASSERT_TRUE(s.t().change(rep, "UserIdlist", std::to_string(index)).ok());
    }
  }
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  // The refusal must be the only message. A refused run ends here, before its rows or its
  // statement are read.
  if (c.refusal) {
    EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
    EXPECT_FALSE(run.shown());
    return;
  }
  ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
  EXPECT_EQ(reportkit::Listed(rep, "dbx"), c.listed);
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

// The comparison covers order and repeats. Number 2 is expected twice once purchases go through
// the box, so a voucher number alone does not identify a row of this list.
TEST(Rep435, TheCashVouchersThatMoveTheBox) {
  const Case cases[] = {
      // Cash receipt 2 and deposit 9; the cheque, card, deleted and adjustment vouchers never.
      {"purchases outside the box", false, {}, {2, 9}},
      {"purchases through the box: the vendor payments too", true, {}, {1, 2, 9, 2}},
      {"a period", true, {{"cDateRange", "true"}, {"DateRange_a", "01/02/2024"}, {"DateRange_b", "20/02/2024"}}, {2, 9}},
  };
  for (const Case& c : cases) Check<TRep435>(c, {"DateRange_a", "DateRange_b"});
}

// Choosing customer 1 and vendor 2 together widens the list from five vouchers to eight: the two
// conditions are joined by "or", not "and". The other filters narrow it, as status 2 with pay mode
// 0 leaves 2, 8 and 9. A ticked filter without its value is refused.
TEST(Rep436, ByPartyStatusTypeAndPayMode) {
  const Case cases[] = {
      {"every voucher of types 0 to 4", false, {}, {2, 4, 5, 6, 8, 9, 9, 4}},
      {"one customer", false, {{"cCust_id", "true"}}, {2, 5, 6, 8, 4}, nullptr, 1},
      {"a customer or a vendor", true, {{"cCust_id", "true"}, {"cVendor_id", "true"}}, {2, 5, 6, 8, 8, 3, 2, 4}, nullptr, 1, 2},
      {"undeleted cash", false, {{"Status", "2"}, {"PayMode", "0"}}, {2, 8, 9}},
      {"voucher numbers", false, {{"cTrans_id", "true"}, {"Trans_id", "5,6"}}, {5, 6}},
      {"sales invoices missing", false, {{"cSales", "true"}}, {}, "Please enter sales invoice number(s)."},
      {"voucher numbers missing", false, {{"cTrans_id", "true"}}, {}, "Please enter voucher number(s)."},
      {"no customer", false, {{"cCust_id", "true"}}, {}, "Incorrect customer number."},
  };
  for (const Case& c : cases) Check<TRep436>(c, {"CustCode", "VendorCode", "Trans_id", "Sales", "Purchases"});
}

// Where the figure ends on the first line holding both texts (pdftotext keeps the page's
// columns); -1 when there is no such line.
long ColumnEnd(const std::string& text, const std::string& lineHas, const std::string& figure) {
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further line break find gives npos, and min cuts that to the end of the text. The
    // last line is thus still read, and the start set after it ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    // The last occurrence counts, in case the same figure stands earlier on the line. The end is
    // returned, not the start, since figures of different lengths in a right-aligned column share
    // only their end.
    const std::size_t at = line.rfind(figure);
    if (line.find(lineHas) != std::string::npos && at != std::string::npos) {
      return static_cast<long>(at + figure.size());
    }
    start = end + 1;
  }
  return -1;
}

TEST(Rep436, TotalsLeaveTheCancelledVouchersOut) {
  // The cancelled cash draw (250.00) is listed, marked, and counts nothing.
  const reportkit::Rows sums = reportkit::FixtureRows(
      reportkit::Engine::Sqlite, {"Select COALESCE(Sum(Debits), 0), COALESCE(Sum(Credits), 0) From Vouchers "
                                  "Where Deleted = 0 And Trans_type In (0, 1, 2, 3, 4)", {}});
  // A sum without grouping gives one row even when no voucher matches, and COALESCE turns its null
  // into 0, so both parses below get a number.
  ASSERT_EQ(sums.size(), 1u);
  // The expected totals come from the fixture's own rows and are written as the report writes
  // figures, so they follow when vouchers are added to the fixture.
  const std::string debit = reportkit::Figure(*Currency::parse(sums[0][0]));
  const std::string credit = reportkit::Figure(*Currency::parse(sums[0][1]));
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    TRep436& rep = s.open<TRep436>();
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    EXPECT_NE(run.text.find(credit), std::string::npos) << run.text;
    // The column check looks for the English label, so it is made in the English session only.
    if (!arabic) {
      // Each total stands under its own column: it ends where the column's figures end.
      EXPECT_EQ(ColumnEnd(run.text, "Total :", debit), ColumnEnd(run.text, "16/02/2024", "250.00")) << run.text;
      EXPECT_EQ(ColumnEnd(run.text, "Total :", credit), ColumnEnd(run.text, "10/02/2024", "150.00")) << run.text;
    }
    EXPECT_NE(run.text.find(arabic ? "ملغي" : "Deleted"), std::string::npos) << run.text;
  }
}

// Both vendor filters follow the setting: the panel holding each check box is hidden without it,
// and the form is 329 high instead of 450. The minimum height must move with the height.
TEST(Rep436, WithoutPurchasesInTheBoxTheVendorPanelIsHidden) {
  for (bool on : {false, true}) {
    reportkit::ReportSession s;
    s.setup().PurchaseAffectCashBox = on;
    TRep436& rep = s.open<TRep436>();
    EXPECT_EQ(rep.Vendor->Check->parent()->Visible, on);
    EXPECT_EQ(rep.Purchases->Check->parent()->Visible, on);
    EXPECT_EQ(rep.Height, on ? 450 : 329);
    EXPECT_EQ(rep.MinHeight, rep.Height);
  }
}

// The first two cases differ only in the setting: the same user and month list nothing without it
// and voucher 2 with it. With only DateRange_a filled, the report covers that single day.
TEST(Rep454, OneUserOrEveryUserOfADayOrAPeriod) {
  const Case cases[] = {
      {"Salma in February, purchases outside the box", false,
       {{"cbSpecificUser", "true"}, {"DateRange_a", "01/02/2024"}, {"DateRange_b", "29/02/2024"}}, {}, nullptr, -1, -1, "3"},
      {"Salma in February, purchases through the box", true,
       {{"cbSpecificUser", "true"}, {"DateRange_a", "01/02/2024"}, {"DateRange_b", "29/02/2024"}}, {2}, nullptr, -1, -1, "3"},
      {"everybody on one day", false, {{"DateRange_a", "16/02/2024"}}, {9}},
      {"no user chosen", false, {{"cbSpecificUser", "true"}, {"DateRange_a", "16/02/2024"}}, {}, "Please Select User "},
  };
  for (const Case& c : cases) Check<TRep454>(c, {"DateRange_a", "DateRange_b"});
}

TEST(CashReports, PrintTheirTotalsInBothLanguages) {
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    // Without this setting the book leaves the vendor payments out, and the 1,750.75 looked for
    // below would not be reached.
    s.setup().PurchaseAffectCashBox = true;
    TRep435& book = s.open<TRep435>();
    reportkit::ReportRun run = reportkit::RunReport(s, book);
    ASSERT_TRUE(run.shown());
    // Receipt 150 and deposit 700 in; payments 500 and 1,250.75 out.
    for (const char* shown : {"850.00", "1,750.75"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    TRep454& daily = s.open<TRep454>();
    // The date is typed year first in the Arabic session and day first in the English one, while
    // the printed date checked below is the same for both.
    ASSERT_TRUE(s.t().setText(daily, "DateRange_a", arabic ? "2024-02-16" : "16/02/2024").ok());
    run = reportkit::RunReport(s, daily);
    ASSERT_TRUE(run.shown());
    EXPECT_NE(run.text.find("700.00"), std::string::npos) << run.text;
    // The period and the rows' dates as the session writes dates, in either language.
    EXPECT_NE(run.text.find("16/02/2024"), std::string::npos) << run.text;
  }
}

}  // namespace
