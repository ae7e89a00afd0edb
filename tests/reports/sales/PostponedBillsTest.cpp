// Postponed sales and purchase bills: only the open postponed bills of the two types of
// each side are listed (paid up, deleted, credit, not postponed and returns are not), by
// store, numbers, period and user, with the same rows on PostgreSQL; both templates print
// what the bills still owe in both languages.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/settings/AppSetupData.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep456.h"
#include "reports/sales/Rep455.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;

// One row drives both screens: `sales` is what TRep455 must list and `purchases` what TRep456 must
// list for the same typed criteria. A non-null `refusal` is the exact message expected in place of
// a list. A row that changes `user` must spell out `refusal` and `restrictUser` before it, since
// the rows are initialised by position.
struct Case {
  const char* name;
  std::vector<std::pair<const char*, std::string>> typed;  // component, text ("true" ticks)
  Ids sales, purchases;
  const char* refusal = nullptr;
  bool restrictUser = false;
  int user = 2;
};

// Types the criteria into a fresh session of store 4, runs the report, then takes one of two
// paths: an expected refusal with nothing queried, or an expected list. A failed ASSERT leaves
// only this function, so the caller goes on with the next screen or case.
template <class Screen>
void RunCase(const Case& c, const std::string& dataset, const Ids& expected) {
  ReportSession s({.user = c.user, .store = 4});
  s.setup().RestrictUser = c.restrictUser;
  Screen& rep = s.open<Screen>();
  for (const auto& [name, text] : c.typed) {
    // The first letter of the component's name picks the driver call: C2 and C3 are tick boxes and
    // go through change, while F1, F2 and DateRange_a are typed into with setText. A new text
    // component starting with a capital C would be sent the wrong way.
    const bool box = name[0] == 'C';
    ASSERT_TRUE((box ? s.t().change(rep, name, text) : s.t().setText(rep, name, text)).ok()) << name;
  }
  s.takeMessages();
  const ReportRun run = reportkit::RunReport(s, rep);
  if (c.refusal) {
    EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
    EXPECT_FALSE(run.shown());
    EXPECT_EQ(rep.Data(dataset), nullptr);
    // A refused run has no dataset, so the row and statement checks below do not apply.
    return;
  }
  // The streamed messages[0] is evaluated only when the expectation fails, that is when there is
  // at least one message.
  EXPECT_TRUE(run.messages.empty()) << run.messages[0];
  EXPECT_TRUE(run.shown());
  // Vectors are compared, so the order of the rows and any repeated number count too.
  EXPECT_EQ(reportkit::Listed(rep, dataset), expected);
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

TEST(PostponedBills, ListOnlyOpenPostponedBillsOnBothEngines) {
  // Numbers 103 and 113 are typed in the "numbers" case yet expected in neither list: naming a
  // bill does not bring it in when the report's own conditions leave it out.
  const std::vector<Case> cases = {
      {"store 4", {}, {101, 102}, {111, 112}},
      {"store 1 has none", {{"F1", "1"}}, {}, {}},
      {"stores 1 and 4", {{"F1", "1,4"}}, {101, 102}, {111, 112}},
      {"restricted to user 3", {}, {102}, {112}, nullptr, true, 3},
      {"numbers", {{"C2", "true"}, {"F2", "101,103,111,113"}}, {101}, {111}},
      {"period",
       {{"C3", "true"}, {"DateRange_a", "04-02-2024"}, {"DateRange_b", "10-02-2024"}},
       {102},
       {112}},
      {"no store", {{"F1", ""}}, {}, {}, "Please,Enter the store number."},
      {"numbers missing", {{"C2", "true"}}, {}, {}, "Please enter transaction(s) number(s)."},
      {"a range of numbers", {{"C2", "true"}, {"F2", "101-103"}}, {}, {}, "No numbers."},
      {"end left empty", {{"C3", "true"}, {"DateRange_a", "04-02-2024"}}, {}, {}, "Please enter date or date range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("sales");
      RunCase<TRep455>(c, "dbX", c.sales);
    }
    {
      SCOPED_TRACE("purchases");
      RunCase<TRep456>(c, "dbx", c.purchases);
    }
  }
}

TEST(PostponedBills, PrintWhatIsStillOwedInArabicAndEnglish) {
  struct Print {
    bool arabic;
    bool sales;
    std::vector<std::string> texts;
  };
  // The purchase figures add up: 300.00 + 90.50 = 390.50.
  const Print prints[] = {
      {false, true, {"Postponed Sales Bills", "North branch", "Al Amal Pharmacy", "D'Souza Clinic", "50.00", "280.00",
                     "Bills : 2"}},
      {true, true, {"الفواتير المعلقة مبيعات", "فرع الشمال", "عيادة دي سوزا", "50.00", "280.00"}},
      {false, false, {"Postponed Purchase Bills", "North branch", "United Medicine Co.", "O'Neil Pharma", "300.00",
                      "90.50", "390.50", "Bills : 2"}},
      {true, false, {"الفواتير المعلقة مشتريات", "فرع الشمال", "شركة الدواء المتحدة", "مؤسسة أونيل الطبية", "300.00",
                     "390.50"}},
  };
  for (const Print& p : prints) {
    SCOPED_TRACE(std::string(p.sales ? "sales " : "purchases ") + (p.arabic ? "Arabic" : "English"));
    ReportSession s({.arabic = p.arabic, .store = 4});
    const ReportRun run = p.sales ? reportkit::RunReport(s, s.open<TRep455>()) : reportkit::RunReport(s, s.open<TRep456>());
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : p.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
    // The numbers of both sides are looked for in each print, as plain substrings of the whole
    // text. An amount or a code containing such digits, say 1103.00, would also fail, so new test
    // data has to avoid them.
    for (const char* absent : {"103", "104", "105", "106", "107", "113", "114", "115", "116", "117"})
      EXPECT_EQ(run.text.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
