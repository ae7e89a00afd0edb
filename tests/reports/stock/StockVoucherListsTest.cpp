// The stock voucher lists: which vouchers each criterion lists in the list with values
// (a voucher without lines is not there) and in the list with remarks (it is), the same
// rows on PostgreSQL, the refusals, and both templates printed in both languages.
#include <gtest/gtest.h>

#include <functional>

#include "reports/kit/ReportKit.h"
#include "reports/stock/Rep404.h"
#include "reports/stock/Rep411.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;
using Typed = std::vector<std::pair<const char*, std::string>>;  // component, text ("true" ticks)

// There is no user or store here: each case runs with the session's defaults, and stores are
// chosen by typing into F1.
struct Case {
  const char* name;
  Typed typed;
  Ids listed;
  const char* refusal = nullptr;
};

// Shared by both lists, which use the same dataset name and differ only in the screen type. The
// trace is set inside, so the loops calling it need none, and a failed ASSERT ends this case only.
template <class Screen>
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  ReportSession s;
  Screen& rep = s.open<Screen>();
  for (const auto& [name, text] : c.typed) {
    // Only names starting with a capital C are ticked. R1 and Status, which choose between deleted
    // and undeleted vouchers, therefore get their "1" or "2" through setText.
    const bool box = name[0] == 'C';
    ASSERT_TRUE((box ? s.t().change(rep, name, text) : s.t().setText(rep, name, text)).ok()) << name;
  }
  s.takeMessages();
  const ReportRun run = reportkit::RunReport(s, rep);
  if (c.refusal) {
    EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
    EXPECT_FALSE(run.shown());
    EXPECT_EQ(rep.Data("dbx"), nullptr);
    return;
  }
  EXPECT_TRUE(run.messages.empty()) << run.messages[0];
  EXPECT_TRUE(run.shown());
  EXPECT_EQ(reportkit::Listed(rep, "dbx"), c.listed);
  // The typed periods lie in 2024, so a date put into the SQL as text is caught here.
  EXPECT_EQ(rep.LastStatement().sql.find("2024"), std::string::npos);
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

TEST(Rep404, EachCriterionListsTheVouchersWithLinesOnBothEngines) {
  // Voucher numbers repeat between types. C3 and C6 give 12, 13, 15, C4 and C5 give another 12,
  // and all types together give 12, 13, 12, 15. The deleted ones, 13 and the second 12, and the
  // undeleted ones, the first 12 and 15, make up the same four.
  const std::vector<Case> cases = {
      {"every type, the transfer without lines left out", {}, {12, 13, 12, 15}},
      {"outlay and transfer", {{"C4", "true"}, {"C5", "true"}}, {12}},
      {"additions and adjustments", {{"C3", "true"}, {"C6", "true"}}, {12, 13, 15}},
      {"deleted only", {{"R1", "1"}}, {13, 12}},
      {"undeleted only", {{"R1", "2"}}, {12, 15}},
      {"period", {{"C2", "true"}, {"DateRange_a", "01-03-2024"}, {"DateRange_b", "02-03-2024"}}, {12, 13}},
      // Grouped by type whatever the store.
      {"stores 1-4", {{"F1", "1-4"}}, {12, 13, 12, 14, 15}},
      {"no store", {{"F1", ""}}, {}, "Please, Enter the Store number."},
      {"end left empty", {{"C2", "true"}, {"DateRange_a", "01-03-2024"}}, {}, "Please enter date or date range."},
  };
  for (const Case& c : cases) Check<TRep404_>(c);
}

TEST(Rep411, EachCriterionListsTheVouchersOnBothEngines) {
  // Voucher 16 is the transfer without lines that the other list leaves out. Typing the number 12
  // alone brings two rows, as the number does not settle the type. The last case fills in only
  // DateRange_b, so a missing start is refused with the same message as a missing end. Refusals
  // are compared letter by letter: this screen says "Store Number", the other one "Store number".
  const std::vector<Case> cases = {
      {"every type, the transfer without lines too", {}, {12, 13, 12, 15, 16}},
      {"transfers", {{"C7", "true"}}, {16}},
      {"numbers", {{"C2", "true"}, {"F2", "12"}}, {12, 12}},
      {"deleted only", {{"Status", "1"}}, {13, 12}},
      {"period", {{"C3", "true"}, {"DateRange_a", "03-03-2024"}, {"DateRange_b", "31-03-2024"}}, {12, 15, 16}},
      {"stores 1,4", {{"F1", "1,4"}, {"C5", "true"}}, {12, 14}},
      {"a range of numbers", {{"C2", "true"}, {"F2", "12-13"}}, {}, "No numbers."},
      {"numbers missing", {{"C2", "true"}}, {}, "Please enter transaction(s) number(s)."},
      {"no store", {{"F1", ""}}, {}, "Please, Enter the Store Number."},
      {"end left empty", {{"C3", "true"}, {"DateRange_b", "01-03-2024"}}, {}, "Please enter date or date range."},
  };
  for (const Case& c : cases) Check<TRep411>(c);
}

TEST(StockVoucherLists, PrintInArabicAndEnglish) {
  struct Print {
    bool arabic;
    bool values;
    std::vector<std::string> texts;
  };
  // The count covers cancelled vouchers although the sums do not: "Vouchers : 4" stands beside
  // 69.00, which is 59 + 10 from two of the four.
  const Print prints[] = {
      // Net purchase 59 + 6 + 14.50 + 10, net sale 78 + 12 + 19 + 16; the cancelled 6 and
      // 14.50 listed but not counted: 69.00, not 89.50.
      {false, true, {"Additions and outlays and Transfers", "Main branch", "Salma", "59.00", "78.00", "69.00", "Vouchers : 4"}},
      {true, true, {"تقرير السندات", "الفرع الرئيسي", "Salma", "59.00", "69.00"}},
      {false, false, {"Item Transactions", "Main branch", "Opening stock", "Empty transfer", "Count of March", "Vouchers : 5"}},
      {true, false, {"البيان", "الفرع الرئيسي", "Empty transfer", "Damaged"}},
  };
  for (const Print& p : prints) {
    SCOPED_TRACE(std::string(p.values ? "404 " : "411 ") + (p.arabic ? "Arabic" : "English"));
    ReportSession s({.arabic = p.arabic});
    // Only the chosen screen is opened, in a session made for this one print.
    const ReportRun run = p.values ? reportkit::RunReport(s, s.open<TRep404_>()) : reportkit::RunReport(s, s.open<TRep411>());
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : p.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
    // The second list's expected texts hold no amounts, so the wrong total is looked for in the
    // list with values only.
    if (p.values) {
      EXPECT_EQ(run.text.find("89.50"), std::string::npos) << run.text;
    }
  }
}

}  // namespace
