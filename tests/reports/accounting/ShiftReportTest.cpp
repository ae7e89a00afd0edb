// The shift report: the points of sale's invoices or returns per terminal, in total and in
// detail; cancelled documents left out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/Dataset.h"
#include "reports/kit/ReportKit.h"
#include "reports/pos/Rep444.h"

namespace {

// Three terminals, and an invoice of terminal 5 with its line.
void Seed() {
  // The flag lives as long as the program, so both tests can call Seed and the rows go in once. It
  // is set before the inserts, so a failed first pass is not repeated over rows already there.
  static bool done = false;
  if (done) return;
  done = true;
  const char* rows[] = {
      "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till one', 1), (2, 'Till two', 1), (5, 'Till five', 1)",
      "INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Cust_id, Net_cost, User_id, Deleted) "
      "VALUES (5, 1, 7, 601, 20240214, 1, 20, 2, 0)",
      "INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, "
      "Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price) "
      "VALUES (1, 7, 601, 5, 1, 'VITC', 0, 20240214, 0, 1, 1, 1, 0, 1, 5, 20)",
  };
  for (reportkit::Engine e : {reportkit::Engine::Sqlite, reportkit::Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    // An engine without a fixture database is passed over, and the rows then go only to the other
    // one.
    if (!fixture) continue;
    for (const char* sql : rows) EXPECT_TRUE(fixture->conn().exec(sql).ok) << sql;
    // One commit per engine, after all its rows, makes them visible to other connections.
    EXPECT_TRUE(fixture->conn().commit());
  }
}

// "terminal=net" per total row, "terminal:item" per line.
std::vector<std::string> Read(const TReportScreen& rep, const char* name) {
  std::vector<std::string> out;
  db::Dataset* ds = rep.Data(name);
  // A screen that has no dataset of this name reads as an empty list.
  if (!ds) return out;
  // This moves the dataset's own cursor, from the first row to the end. The rows keep the
  // dataset's order, which the expected lists therefore also fix.
  for (ds->First(); !ds->Eof(); ds->Next())
    out.push_back(ds->FieldByName("Cashier_id").AsString() +
                  (std::string(name) == "dbx" ? "=" + ds->FieldByName("Net_Cost").AsCurrency().toString()
                                              : ":" + ds->FieldByName("Item_id").AsString()));
  return out;
}

// Totals and lines are checked apart because they need not agree. Terminal 2 has a total of 66 and
// no line, and terminal 1 sold 80 of its 135 on 12 February, the rest on other days. The seeded
// invoice of 20 is all that terminal 5 has.
TEST(Rep444, InvoicesOrReturnsPerTerminal) {
  Seed();
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;
    std::vector<std::string> totals, lines;
    const char* refusal = nullptr;
  } cases[] = {
      // The cancelled invoice 204 of terminal 1 (44) counts nowhere.
      {"invoices", {}, {"1=135", "2=66", "5=20"}, {"1:P500", "1:AMX250", "5:VITC"}},
      {"returns", {{"C6", "true"}}, {"1=38.5"}, {"1:P500"}},
      {"terminals 2 and 5", {{"cCashier", "true"}, {"Cashier", "2,5"}}, {"2=66", "5=20"}, {"5:VITC"}},
      {"one day", {{"cDateRange", "true"}, {"DateRange_a", "12/02/2024"}, {"DateRange_b", "12/02/2024"}},
       {"1=80", "2=66"}, {"1:P500", "1:AMX250"}},
      {"terminals missing", {{"cCashier", "true"}}, {}, {}, "Please enter cahier number(s)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s;
    TRep444& rep = s.open<TRep444>();
    for (const auto& [name, value] : c.set) {
      const std::string n = name;
      // rfind from position 0 tests for a beginning: DateRange_a and DateRange_b are edits, while
      // cDateRange starts with "c" and stays a check box.
      const bool edit = n == "Cashier" || n.rfind("DateRange", 0) == 0;
      ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      // A refused run has no rows to read, so the case ends here.
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(Read(rep, "dbx"), c.totals);
    EXPECT_EQ(Read(rep, "dby"), c.lines);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
    // The lines come from a statement of their own, so both statements are compared between the
    // engines.
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LinesStatement()));
  }
}

// Each of the four combinations gets a fresh session, so the detailed choice never carries over.
TEST(Rep444, TotalsAndDetailsInBothLanguages) {
  Seed();
  for (bool arabic : {false, true}) {
    for (bool detailed : {false, true}) {
      reportkit::ReportSession s({.arabic = arabic});
      TRep444& rep = s.open<TRep444>();
      if (detailed) {
        ASSERT_TRUE(s.t().change(rep, "cDetailed", "true").ok());
      }
      const reportkit::ReportRun run = reportkit::RunReport(s, rep);
      ASSERT_TRUE(run.shown());
      // 135 + 66 + 20 in total; the lines sold 2 x 25 + 30 + 20.
      const std::string expected = detailed ? "100.00" : "221.00";
      // The two sums differ, 221.00 against 100.00, so finding the expected one also shows which
      // of the two layouts was printed.
      EXPECT_NE(run.text.find(expected), std::string::npos) << run.text;
      EXPECT_NE(run.text.find("Till one"), std::string::npos) << run.text;
    }
  }
}

}  // namespace
