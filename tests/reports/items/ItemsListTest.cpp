// The item master list by its criteria and orders, and the picked group's sub-groups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/ui/controls/Edit.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep403.h"

namespace {

using Codes = std::vector<std::string>;

// Walks the rows the report left in its "dbx" dataset, so it is meaningful only after a run. Codes
// are kept in row order with their repeats, which lets one comparison check filter, sort order and
// rows per unit. Without a dataset the result is empty and fails against any expected list that
// has items.
Codes ListedItems(const TReportScreen& rep) {
  Codes out;
  db::Dataset* ds = rep.Data("dbx");
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(ds->FieldByName("Item_id").AsString());
  return out;
}

// With groups 3, 5 and 11, IT1 comes twice (piece and box of 12), IT2 once for its single unit,
// and IT3 once although it has no unit row. By group the order turns to IT3 (3), IT1 (5), IT2
// (11). Buying and selling together leave IT2, as IT1 cannot be sold and IT3 cannot be bought.
TEST(Rep403, EachCriterionAndOrderListsTheItemsMeant) {
  items_test::Seed();
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;  // check boxes and radios: change; edits: text
    Codes listed;
    const char* refusal = nullptr;
  } cases[] = {
      {"one row per unit; an item without units once", {{"C2", "true"}, {"F2", "3,5,11"}}, {"IT1", "IT1", "IT2", "IT3"}},
      {"can buy and can sell", {{"C4", "true"}, {"C5", "true"}, {"C2", "true"}, {"F2", "3-11"}}, {"IT2"}},
      {"assembled", {{"C6", "true"}}, {"IT2"}},
      {"items by list with a range", {{"C1", "true"}, {"F1", "IT2-IT3"}}, {"IT2", "IT3"}},
      {"countries", {{"C7", "true"}, {"F4", "962"}}, {"IT2"}},
      {"by name", {{"C2", "true"}, {"F2", "3,5,11"}, {"R2", "true"}}, {"IT1", "IT1", "IT2", "IT3"}},
      {"by group", {{"C2", "true"}, {"F2", "3,5,11"}, {"R3", "true"}}, {"IT3", "IT1", "IT1", "IT2"}},
      {"item list missing", {{"C1", "true"}}, {}, "incorrect item number(s)."},
      {"groups missing", {{"C2", "true"}}, {}, "Incorrect group umber(s)."},
      {"vendors missing", {{"C3", "true"}}, {}, "Incorrect vendor number."},
      {"countries missing", {{"C7", "true"}}, {}, "Incorrect Country of origin."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s;
    TRep403& rep = s.open<TRep403>();
    for (const auto& [name, value] : c.set) {
      // The control's kind is read from its name: those starting with F are edits and take text,
      // while the C and R ones are ticked. A control with another prefix needs this test extended.
      const bool edit = name[0] == 'F';
      ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(ListedItems(rep), c.listed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST(Rep403, PrintsUnitsCostsAndCountriesInBothLanguages) {
  items_test::Seed();
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    TRep403& rep = s.open<TRep403>();
    ASSERT_TRUE(s.t().change(rep, "C1", "true").ok());
    ASSERT_TRUE(s.t().setText(rep, "F1", "IT1").ok());
    // Checked before the run, so the name has to come from entering the code and not from
    // printing.
    EXPECT_EQ(rep.Items->Name->Text, arabic ? "صنف أول" : "First item");
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    // 24.00 and 36.00 are the cost and price of IT1's box of 12, so they prove that the second
    // unit row is printed.
    for (const char* shown : {"IT1", "24.00", "36.00", arabic ? "مصر" : "Egypt", arabic ? "قطعة" : "Box of 12"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
  }
}

TEST(Rep403, APickedGroupBringsItsSubGroups) {
  items_test::Seed();
  reportkit::ReportSession s;
  TRep403& rep = s.open<TRep403>();
  ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "F2", "3").ok());
  s.t().run([&] { rep.Groups->Pick(5, "Pain relief"); });
  // Group 5 brings 7 and 9, its children, and 11, the child of 9. The pick is added to the 3
  // already typed instead of replacing it.
  EXPECT_EQ(rep.Groups->Edit->Text, "3,5, 7, 9, 11");
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  // IT2 is filed under 11, so its presence shows that the deepest group counts and that the blanks
  // in the list do no harm.
  EXPECT_EQ(ListedItems(rep), (Codes{"IT1", "IT1", "IT2", "IT3"}));
}

}  // namespace
