// Monthly ledgers (every account with history carried into the month first) and current
// balances of vendors and customers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/Dataset.h"
#include "reports/accounts/AccountsFixture.h"
#include "reports/purchases/Rep424.h"
#include "reports/purchases/Rep425.h"
#include "reports/sales/Rep431.h"
#include "reports/sales/Rep433.h"

namespace {

using Ids = std::vector<int>;
using reportkit::Engine;

// Drives the ledger and balance screens as a user would and checks what they list and print. A
// test seeds the fixture data, opens a screen in a ReportSession, sets its criteria and then runs
// it; the rows are read from the screen's "dbx" dataset and the wording from the returned run.
// Criteria stay on an open screen between runs, so later steps build on earlier ones and must run
// again before reading. The statements behind the rows are also compared between SQLite and
// PostgreSQL.
std::string Money(const db::Dataset& ds, const char* field) {
  return const_cast<db::Dataset&>(ds).FieldByName(field).AsCurrency().toString();
}

// Reads the first column of the first row as an integer. A Count(*) query returns one row even
// over an empty table, so -1 means the query gave no result and cannot be mistaken for a count of
// 0.
int Count(Engine e, const std::string& sql) {
  const reportkit::Rows rows = reportkit::FixtureRows(e, {sql, {}});
  return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

TEST(Ledgers, TheMonthListsEveryAccountCarriedIntoIt) {
  accounts_test::Seed();
  // Run on both engines: each refreshes its own database before reading it.
  for (Engine e : {Engine::Sqlite, Engine::Postgres}) {
    reportkit::ReportSession s({.engine = e});
    // An engine that is not available here is skipped, so the test can still pass on the other
    // one.
    if (!s.available()) continue;
    SCOPED_TRACE(settingstest::EngineName(e));
    TRep424& vendors = s.open<TRep424>();
    ASSERT_TRUE(s.t().setText(vendors, "Year_id", "2020").ok());
    // Month_id is the position in the list, counted from zero: "0" is January, as the printed
    // "January 2020" confirms below, and "2" is March.
    ASSERT_TRUE(s.t().change(vendors, "Month_id", "0").ok());
    reportkit::ReportRun run = reportkit::RunReport(s, vendors);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    // Vendor 40's November balance is carried over the empty December; vendor 41 has only
    // a later month.
    EXPECT_EQ(reportkit::Listed(vendors, "dbx", "Vendor_id"), Ids{40});
    db::Dataset& v = *vendors.Data("dbx");
    // Money reads the current record, so the dataset has to stand on its first row before the
    // amounts are compared.
    v.First();
    // A month without movement closes where it opened: 100 + 0 = 100.
    EXPECT_EQ(Money(v, "Start_credits"), "100");
    EXPECT_EQ(Money(v, "End_credits"), "100");
    EXPECT_EQ(Money(v, "Trans_credits"), "0");
    EXPECT_NE(run.text.find("January 2020"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("Ledger Vendor"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("Later Vendor"), std::string::npos) << run.text;

    // A list of one vendor in March: only that vendor, its own row.
    ASSERT_TRUE(s.t().change(vendors, "Month_id", "2").ok());
    // C1 restricts the report to the accounts added to Parties; the year 2020 is still set from
    // the first run.
    ASSERT_TRUE(s.t().change(vendors, "C1", "true").ok());
    vendors.Parties->Add(41, "141");
    run = reportkit::RunReport(s, vendors);
    EXPECT_EQ(reportkit::Listed(vendors, "dbx", "Vendor_id"), Ids{41});

    TRep431& customers = s.open<TRep431>();
    ASSERT_TRUE(s.t().setText(customers, "Year_id", "2020").ok());
    ASSERT_TRUE(s.t().change(customers, "Month_id", "0").ok());
    run = reportkit::RunReport(s, customers);
    ASSERT_TRUE(run.shown());
    EXPECT_EQ(reportkit::Listed(customers, "dbx", "Cust_id"), Ids{40});
    // The month's movement stays as it was.
    db::Dataset& c = *customers.Data("dbx");
    c.First();
    EXPECT_EQ(Money(c, "Trans_debits"), "30");
    EXPECT_EQ(Money(c, "End_debits"), "530");
    // Non-active customers only: none has a row.
    ASSERT_TRUE(s.t().change(customers, "Status", "2").ok());
    run = reportkit::RunReport(s, customers);
    EXPECT_EQ(reportkit::Listed(customers, "dbx", "Cust_id"), Ids{});
  }
  // Compares the stored ledger after the loop has refreshed it on both engines; the Order By fixes
  // the row order, without which equal tables could differ.
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(
      {"Select * From Vendors_ledger Order By Vendor_id, Year_id, Month_id", {}}));
}

TEST(Ledgers, AYearOutsideTheGregorianRangeWritesNothing) {
  accounts_test::Seed();
  const std::string rows = "Select Count(*) From Vendors_ledger";
  for (const char* year : {"1979", "2100", "1450"}) {
    SCOPED_TRACE(year);
    reportkit::ReportSession s;
    // Counted before the run, so the check holds whatever number of rows the ledger has by then.
    const int before = Count(Engine::Sqlite, rows);
    TRep424& rep = s.open<TRep424>();
    // The box takes the year as typed, so setText succeeds even for 1450; the refusal comes when
    // the report is run.
    ASSERT_TRUE(s.t().setText(rep, "Year_id", year).ok());
    ASSERT_TRUE(s.t().change(rep, "Month_id", "4").ok());
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    EXPECT_EQ(run.messages, std::vector<std::string>{"incorrect year."});
    EXPECT_FALSE(run.shown());
    EXPECT_EQ(Count(Engine::Sqlite, rows), before);
  }
}

TEST(Ledgers, ArabicMonthNameAndTotals) {
  accounts_test::Seed();
  reportkit::ReportSession s({.arabic = true});
  TRep431& rep = s.open<TRep431>();
  ASSERT_TRUE(s.t().setText(rep, "Year_id", "2020").ok());
  ASSERT_TRUE(s.t().change(rep, "Month_id", "0").ok());
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown());
  // Printed amounts carry two decimals, so the closing debit that the dataset gives as 530 appears
  // as 530.00.
  for (const char* shown : {"أستاذ", "يناير 2020", "عميل الكشف", "530.00"})
    EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
}

TEST(Balances, CategoryStatusAndListChooseTheAccounts) {
  accounts_test::Seed();
  // The changes are applied first and the picks added after them; picks alone do not tick C1,
  // which is what the last case relies on.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> changes;
    Ids picks;
    Ids listed;  // empty: every vendor
  } cases[] = {
      // The side of the balance decides: the settled vendor 42 is neither.
      {"creditors only", {{"Balance", "1"}}, {}, {40}},
      {"debitors only", {{"Balance", "2"}}, {}, {41, 43}},
      {"a list of two, picked", {{"C1", "true"}}, {41, 40}, {40, 41}},
      {"unticked list ignored", {}, {41}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s;
    TRep425& rep = s.open<TRep425>();
    for (const auto& [name, value] : c.changes) ASSERT_TRUE(s.t().change(rep, name, value).ok()) << name;
    // Seeded codes are the number plus 100, so vendor 41 is added with code "141".
    for (int id : c.picks) rep.Parties->Add(id, std::to_string(100 + id));
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    const Ids listed = reportkit::Listed(rep, "dbx", "Vendor_id");
    // An empty expectation is checked by number of rows against the table itself, so vendors can
    // be added to the seed without touching this case.
    if (c.listed.empty())
      EXPECT_EQ(static_cast<int>(listed.size()), Count(Engine::Sqlite, "Select Count(*) From Vendors"));
    else
      EXPECT_EQ(listed, c.listed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
  // Customers: non-active only leaves out the active customer 40; a ticked empty list is refused.
  reportkit::ReportSession s;
  TRep433& rep = s.open<TRep433>();
  ASSERT_TRUE(s.t().change(rep, "Status", "2").ok());
  reportkit::ReportRun run = reportkit::RunReport(s, rep);
  const Ids inactive = reportkit::Listed(rep, "dbx", "Cust_id");
  EXPECT_EQ(static_cast<int>(inactive.size()), Count(Engine::Sqlite, "Select Count(*) From Customers Where Is_active = 0"));
  // Status goes back to "0" before the balance is filtered: left at "2" it would drop customer 40,
  // who is active.
  ASSERT_TRUE(s.t().change(rep, "Status", "0").ok());
  ASSERT_TRUE(s.t().change(rep, "Balance", "2").ok());
  run = reportkit::RunReport(s, rep);
  EXPECT_EQ(reportkit::Listed(rep, "dbx", "Cust_id"), Ids{40});
  // Customer 40 is the one debitor listed, so the totals are that balance: 75.00 debit and 0.00
  // credit.
  EXPECT_TRUE(reportkit::OnOneLine(run.text, "Total ", {"75.00", "0.00"}));
  ASSERT_TRUE(s.t().change(rep, "C1", "true").ok());
  run = reportkit::RunReport(s, rep);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Incorrect customer number."});
  EXPECT_FALSE(run.shown());
}

}  // namespace
