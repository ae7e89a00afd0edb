// The monthly item ledger over a period of months that may cross years.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/stock/Rep407.h"

namespace {

// "IT1 2019-3" per row.
std::vector<std::string> Months(const TReportScreen& rep) {
  std::vector<std::string> out;
  db::Dataset* ds = rep.Data("dbx");
  if (!ds) return out;
  for (ds->First(); !ds->Eof(); ds->Next())
    out.push_back(ds->FieldByName("Item_id").AsString() + " " + ds->FieldByName("Year_id").AsString() + "-" +
                  ds->FieldByName("Month_id").AsString());
  return out;
}

TEST(Rep407, APeriodOfMonthsAcrossYears) {
  items_test::Seed();
  const struct {
    const char* name;
    const char* fromMonth;  // combo position
    const char* fromYear;
    const char* toMonth;    // "" leaves it unchosen
    const char* toYear;
    std::vector<std::string> listed;
    const char* refusal = nullptr;
  } cases[] = {
      {"March 2019 alone", "2", "2019", "", "", {"IT1 2019-3"}},
      {"an end month without its year: March alone", "2", "2019", "4", "", {"IT1 2019-3"}},
      {"March to May 2019", "2", "2019", "4", "2019", {"IT1 2019-3", "IT2 2019-4", "IT1 2019-5"}},
      {"March 2019 to May 2021", "2", "2019", "4", "2021",
       {"IT1 2019-3", "IT2 2019-4", "IT1 2019-5", "IT1 2019-11", "IT1 2020-2", "IT1 2020-6", "IT1 2021-5"}},
      {"November 2019 to February 2020", "10", "2019", "1", "2020", {"IT1 2019-11", "IT1 2020-2"}},
      {"an end before the start", "1", "2020", "10", "2019", {}, "Invalid duration ."},
      {"year 1419", "2", "1419", "", "", {}, "Incorrect year."},
      {"year 2100", "2", "2100", "", "", {}, "Incorrect year."},
      {"an end year 2100", "2", "2019", "4", "2100", {}, "Incorrect year."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.store = 7});
    TRep407_& rep = s.open<TRep407_>();
    ASSERT_TRUE(s.t().change(rep, "F6", c.fromMonth).ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", c.fromYear).ok());
    if (*c.toMonth) {
      ASSERT_TRUE(s.t().change(rep, "F8", c.toMonth).ok());
    }
    ASSERT_TRUE(s.t().setText(rep, "F9", c.toYear).ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(Months(rep), c.listed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  // No month chosen.
  reportkit::ReportSession s({.store = 7});
  TRep407_& rep = s.open<TRep407_>();
  EXPECT_EQ(reportkit::RunReport(s, rep).messages, std::vector<std::string>{"Incorrect month."});
}

// The position in the month list of the item a person reads as month n ("3: March").
std::string PositionOfMonth(const ui::ComboBox& months, int n) {
  const std::string shown = std::to_string(n) + ": ";
  for (std::size_t i = 0; i < months.Items.size(); ++i)
    if (months.Items[i].text.rfind(shown, 0) == 0) return std::to_string(i);
  return "-1";
}

// Months 3 to 5 picked as they read: the rows are those months and the period line names
// them, in both languages.
TEST(Rep407, ThePeriodLineNamesTheMonthsOfTheRows) {
  items_test::Seed();
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    reportkit::ReportSession s({.arabic = arabic, .store = 7});
    TRep407_& rep = s.open<TRep407_>();
    ASSERT_TRUE(s.t().change(rep, "F6", PositionOfMonth(*rep.F6, 3)).ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", "2019").ok());
    ASSERT_TRUE(s.t().change(rep, "F8", PositionOfMonth(*rep.F8, 5)).ok());
    ASSERT_TRUE(s.t().setText(rep, "F9", "2019").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(Months(rep), (std::vector<std::string>{"IT1 2019-3", "IT2 2019-4", "IT1 2019-5"}));
    // pdftotext sets a line mixing Arabic words and figures out visually: the month names
    // are looked for alone, and the months next to them must not be there.
    for (const char* shown : {arabic ? "مارس" : "March", arabic ? "مايو" : "May"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    for (const char* absent : {arabic ? "أبريل" : "April", arabic ? "يونيو" : "June", arabic ? "فبراير" : "February"})
      EXPECT_EQ(run.text.find(absent), std::string::npos) << absent << "\n" << run.text;
    if (!arabic) {
      EXPECT_NE(run.text.find("March 2019 - May 2019"), std::string::npos) << run.text;
    }
  }
}

TEST(Rep407, QuantitiesInTheChosenUnitGroupedOrNot) {
  items_test::Seed();
  SetReportPicker(TReportPicker::Unit, [](const std::string&, TPickedCallback onPick) { onPick({"4", {}, {}, {}}); });
  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic, .store = 7});
    TRep407_& rep = s.open<TRep407_>();
    ASSERT_TRUE(s.t().change(rep, "C2", "true").ok());
    ASSERT_TRUE(s.t().setText(rep, "F2", "IT1").ok());
    ASSERT_TRUE(s.t().key(rep, "xUnit", " ").ok());
    ASSERT_TRUE(s.t().change(rep, "F6", "4").ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", "2019").ok());
    ASSERT_TRUE(s.t().change(rep, "C5", "true").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown());
    // May 2019 in boxes of 12: 2 at the start, 1 in, 3 at the end.
    for (const char* shown : {"2.00", "1.00", "3.00", arabic ? "مايو 2019" : "May 2019", arabic ? "مسكنات" : "Pain relief"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    if (arabic) {
      // The store's column heading is whole: once there and once in the store's line.
      std::size_t whole = 0;
      for (auto p = run.text.find("المستودع"); p != std::string::npos; p = run.text.find("المستودع", p + 1)) ++whole;
      EXPECT_GE(whole, 2u) << run.text;
    }
  }
  SetReportPicker(TReportPicker::Unit, nullptr);
}

}  // namespace
