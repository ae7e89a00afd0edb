// The monthly item ledger over a period of months that may cross years.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "reports/frame/ReportPickers.h"
#include "reports/items/ItemsFixture.h"
#include "reports/kit/ReportKit.h"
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

// Store 9's ledger over the turn of 2020: two items of different groups in each
// month, a month before and a month after the period, and another store's row inside it.
void SeedStoreNine() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* rows =
      "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES "
      "(9, 'IT2', 2020, 11, 0, 4, 0, 4), (9, 'IT1', 2020, 11, 30, 0, 0, 30), "
      "(9, 'IT2', 2020, 12, 4, 6.5, 1.25, 9.25), (9, 'IT1', 2020, 12, 30, 0, 6, 24), "
      "(9, 'IT2', 2021, 1, 9.25, 0, 9.25, 0), (9, 'IT1', 2021, 1, 24, 1212.5, 0, 1236.5), "
      "(9, 'IT1', 2021, 2, 1236.5, 0, 0, 1236.5), (8, 'IT1', 2020, 12, 9, 0, 0, 9)";
  for (reportkit::Engine e : {reportkit::Engine::Sqlite, reportkit::Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    if (!fixture) continue;
    const db::ExecResult r = fixture->conn().exec(rows);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fixture->conn().commit()) << fixture->conn().lastError();
  }
}

// The lines of a text with their runs of blanks made one and their ends trimmed.
std::vector<std::string> SqueezedLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string squeezed;
    for (char ch : line)
      if (ch != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += ch;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    out.push_back(squeezed);
  }
  return out;
}

// The printed rows ("12/2020 9 IT1 ..."), in the order printed.
std::vector<std::string> PrintedRows(const std::string& text) {
  static const std::regex row("[0-9]{1,2}/[0-9]{4} .*");
  std::vector<std::string> out;
  for (const std::string& line : SqueezedLines(text))
    if (std::regex_match(line, row)) out.push_back(line);
  return out;
}

bool HasLine(const std::string& text, const std::string& wanted) {
  for (const std::string& line : SqueezedLines(text))
    if (line == wanted) return true;
  return false;
}

class ItemsLedgerPrint : public ::testing::TestWithParam<reportkit::Engine> {};

// December 2020 to January 2021 of store 9, printed: month by month, the items of a month by
// group (IT1 under group 5 before IT2 under 11), each with the figures of its ledger row.
TEST_P(ItemsLedgerPrint, PrintsEachMonthsRowsInGroupOrder) {
  items_test::Seed();
  SeedStoreNine();
  const std::string it1Dec = "12/2020 9 IT1 First item Piece 30.00 0.00 6.00 24.00";
  const std::string it2Dec = "12/2020 9 IT2 Second item Piece 4.00 6.50 1.25 9.25";
  const std::string it1Jan = "1/2021 9 IT1 First item Piece 24.00 1,212.50 0.00 1,236.50";
  const std::string it2Jan = "1/2021 9 IT2 Second item Piece 9.25 0.00 9.25 0.00";
  const struct {
    const char* name;
    const char* check;  // "" for none
    const char* edit;
    const char* list;
    std::vector<std::string> printed;
  } cases[] = {
      {"every item", "", "", "", {it1Dec, it2Dec, it1Jan, it2Jan}},
      {"item IT1", "C2", "F2", "IT1", {it1Dec, it1Jan}},
      {"group 11", "C3", "F3", "11", {it2Dec, it2Jan}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s({.engine = GetParam(), .store = 9});
    if (!s.available()) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
    TRep407_& rep = s.open<TRep407_>();
    if (*c.check) {
      ASSERT_TRUE(s.t().change(rep, c.check, "true").ok());
      ASSERT_TRUE(s.t().setText(rep, c.edit, c.list).ok());
    }
    ASSERT_TRUE(s.t().change(rep, "F6", PositionOfMonth(*rep.F6, 12)).ok());
    ASSERT_TRUE(s.t().setText(rep, "F7", "2020").ok());
    ASSERT_TRUE(s.t().change(rep, "F8", PositionOfMonth(*rep.F8, 1)).ok());
    ASSERT_TRUE(s.t().setText(rep, "F9", "2021").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(PrintedRows(run.text), c.printed) << run.text;
    EXPECT_TRUE(HasLine(run.text, "Rows : " + std::to_string(c.printed.size()))) << run.text;
    EXPECT_TRUE(HasLine(run.text, "Store : 9 Ninth store Period : December 2020 - January 2021")) << run.text;
  }
}

// The ledger's read plans without bitmap scans on PostgreSQL, and a unit it ran inside plans
// as before once the read is over.
TEST(Rep407, TheLedgerReadLeavesTheUnitsPlanningAsItWas) {
  settingstest::EngineDb* fixture = reportkit::FixtureDb(reportkit::Engine::Postgres);
  if (!fixture) GTEST_SKIP() << "KESTRUM_PG_DSN is not set";
  db::Connection& c = fixture->conn();
  auto bitmapScans = [&c] { return c.query("Select current_setting('enable_bitmapscan')", {}).scalar().AsString(); };
  ASSERT_TRUE(c.beginReadUnit()) << c.lastError();
  {
    const TLedgerReadPlan plan(&c);
    EXPECT_EQ(bitmapScans(), "off");
  }
  EXPECT_EQ(bitmapScans(), "on");
  EXPECT_TRUE(c.commit()) << c.lastError();
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemsLedgerPrint,
                         ::testing::Values(reportkit::Engine::Sqlite, reportkit::Engine::Postgres),
                         [](const auto& info) { return std::string(settingstest::EngineName(info.param)); });

}  // namespace
