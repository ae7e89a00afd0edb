// The vendors' and customers' lists: names matched with "*" as the only wildcard (a typed
// "%", "_" or apostrophe matches itself), phones matched whole, picks adding to the list,
// state and sort, the same rows on PostgreSQL, the refusals, and both templates printed.
#include <gtest/gtest.h>

#include <functional>

#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep417.h"
#include "reports/sales/Rep428.h"

namespace {

using reportkit::ReportRun;
using reportkit::ReportSession;
using Ids = std::vector<int>;

// Vendors and customers share one plain table of cases, because a row holds only control names,
// values and picked numbers. Check replays the row on the screen given as its template argument,
// runs the report and compares the refusal or the ids listed, in order, before the statement is
// compared on both engines. Picks go straight into the screen's Numbers list and count as a
// criterion together with the C1 box. The printing test runs both lists with no criteria, so
// inactive parties are printed as well.
struct Case {
  const char* name;
  std::vector<std::pair<const char*, std::string>> set;  // box or combo, value / edit, text
  Ids picks;
  Ids listed;
  const char* refusal = nullptr;
};

// Screen appears in no parameter, so callers must name it; idColumn goes with it, since the
// vendors' rows are keyed by Vendor_id and the customers' by Cust_id.
template <class Screen>
void Check(const Case& c, const char* idColumn) {
  SCOPED_TRACE(c.name);
  ReportSession s;
  Screen& rep = s.open<Screen>();
  for (const auto& [name, value] : c.set) {
    // The name decides how a value is entered: "F2" is typed as text, while "F8", "F9" and the C
    // boxes are changed by value. Only the second character is looked at, so an "F10" would be
    // typed as an edit.
    const bool edit = name[0] == 'F' && name[1] != '8' && name[1] != '9';
    // A failure here leaves Check only; the remaining cases still run.
    ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
  }
  // Each pick adds to the ones before it, with a made-up code such as "c7" for 7. Adding 7 twice
  // must still list it once.
  for (int id : c.picks) rep.Numbers->Add(id, "c" + std::to_string(id));
  s.takeMessages();
  const ReportRun run = reportkit::RunReport(s, rep);
  if (c.refusal) {
    EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
    EXPECT_FALSE(run.shown());
    return;
  }
  EXPECT_TRUE(run.messages.empty()) << run.messages[0];
  EXPECT_TRUE(run.shown());
  EXPECT_EQ(reportkit::Listed(rep, "dbx", idColumn), c.listed);
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
}

TEST(Rep417, EachCriterionListsTheVendorsMeantOnBothEngines) {
  // The nine vendors split into seven active and two non-active, 3 and 8. "0225550*" finds nothing
  // although vendor 7 has 0225550101, as a star in a phone is no wildcard. The name sort is picked
  // as 9, 10, 11, 12, 7 and expected as 7, 12, 11, 9, 10, which is neither the order of picking
  // nor that of the numbers.
  const std::vector<Case> cases = {
      {"every vendor by number", {}, {}, {1, 2, 3, 7, 8, 9, 10, 11, 12}},
      {"name holding ph", {{"C2", "true"}, {"F2", "*ph*"}}, {}, {7, 11}},
      {"name ph whole", {{"C2", "true"}, {"F2", "ph"}}, {}, {11}},
      {"a typed % matches itself", {{"C2", "true"}, {"F2", "*50%"}}, {}, {8}},
      {"50% whole matches nothing", {{"C2", "true"}, {"F2", "50%"}}, {}, {}},
      {"a typed _ matches itself", {{"C2", "true"}, {"F2", "a_b"}}, {}, {9}},
      {"an apostrophe", {{"C2", "true"}, {"F2", "Nour's*"}}, {}, {12}},
      {"contact", {{"C3", "true"}, {"F3", "*hoda"}}, {}, {8}},
      {"phone 1", {{"C4", "true"}, {"F4", "0225550101"}}, {}, {7}},
      {"a phone is matched whole", {{"C4", "true"}, {"F4", "0225550*"}}, {}, {}},
      {"phone 2, fax and mobile",
       {{"C5", "true"}, {"F5", "0225550102"}, {"C6", "true"}, {"F6", "0225550103"}, {"C7", "true"}, {"F7", "01005550104"}},
       {},
       {7}},
      {"picks 3 then 7", {{"C1", "true"}}, {3, 7}, {3, 7}},
      {"the same vendor twice", {{"C1", "true"}}, {7, 7}, {7}},
      {"active only", {{"F8", "1"}}, {}, {1, 2, 7, 9, 10, 11, 12}},
      {"non-active only", {{"F8", "2"}}, {}, {3, 8}},
      {"sorted by name", {{"C1", "true"}, {"F9", "1"}}, {9, 10, 11, 12, 7}, {7, 12, 11, 9, 10}},
      {"nothing picked", {{"C1", "true"}}, {}, {}, "Incorrect vendor number."},
      {"no name", {{"C2", "true"}}, {}, {}, "Please enter vendor name or part of it."},
      {"no contact", {{"C3", "true"}}, {}, {}, "Please enter contact name or part of it."},
      {"no phone 1", {{"C4", "true"}}, {}, {}, "Please enter phone-1."},
      {"no mobile", {{"C7", "true"}}, {}, {}, "Please enter mobile phone number."},
  };
  for (const Case& c : cases) Check<TRep417>(c, "Vendor_id");
}

TEST(Rep428, EachCriterionListsTheCustomersMeantOnBothEngines) {
  // Sorting by name turns 5, 6, 7 into 7, 6, 5, so a list left in number order would fail.
  const std::vector<Case> cases = {
      {"every customer by number", {}, {}, {1, 2, 5, 6, 7}},
      {"name holding ph", {{"C2", "true"}, {"F2", "*PH*"}}, {}, {5}},
      {"a typed _ matches itself", {{"C2", "true"}, {"F2", "beta_care"}}, {}, {6}},
      {"an apostrophe", {{"C2", "true"}, {"F2", "Amir's"}}, {}, {7}},
      {"picks 2 then 5", {{"C1", "true"}}, {2, 5}, {2, 5}},
      {"non-active only", {{"F8", "2"}}, {}, {6}},
      {"sorted by name", {{"C1", "true"}, {"F9", "1"}}, {5, 6, 7}, {7, 6, 5}},
      {"nothing picked", {{"C1", "true"}}, {}, {}, "Incorrect customer number."},
      {"no name", {{"C2", "true"}}, {}, {}, "Please enter customer name or part of it."},
      {"no phone 2", {{"C5", "true"}}, {}, {}, "Please enter phone-2."},
  };
  for (const Case& c : cases) Check<TRep428>(c, "Cust_id");
}

TEST(PartyLists, PrintInArabicAndEnglish) {
  struct Print {
    bool arabic;
    bool vendors;
    std::vector<std::string> texts;
  };
  // The counts must agree with the unfiltered rows of the tests above: nine vendors and five
  // customers, the non-active ones included.
  const Print prints[] = {
      {false, true, {"Vendors' list", "United Medicine Co.", "O'Neil Pharma", "Alpha Pharm", "0225550101", "Mr. Adel",
                     "Inactive", "Count : 9"}},
      {true, true, {"قوائم الموردين", "شركة الدواء المتحدة", "Alpha Pharm", "0225550101", "غير متاح"}},
      {false, false, {"Customers' list", "D'Souza Clinic", "Pharma Point", "Dr. Samir", "01113330002", "Count : 5"}},
      {true, false, {"عيادة دي سوزا", "Pharma Point", "غير متاح"}},
  };
  for (const Print& p : prints) {
    SCOPED_TRACE(p.texts[0]);
    // The language is fixed when the session is made, so each row opens its own.
    ReportSession s({.arabic = p.arabic});
    const ReportRun run = p.vendors ? reportkit::RunReport(s, s.open<TRep417>()) : reportkit::RunReport(s, s.open<TRep428>());
    // A list that is not shown ends the whole test, whereas a missing text below is only recorded
    // and the search goes on.
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const std::string& t : p.texts) EXPECT_NE(run.text.find(t), std::string::npos) << t << "\n" << run.text;
  }
}

}  // namespace
