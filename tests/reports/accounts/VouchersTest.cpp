// The vendors' and customers' financial vouchers by their criteria, and the customers' debt
// ages in six bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/accounts/AccountsFixture.h"
#include "reports/purchases/Rep426.h"
#include "reports/sales/Rep434.h"
#include "reports/sales/Rep445.h"

namespace {

using Ids = std::vector<int>;
using reportkit::Engine;

// Checks which vouchers the vendor and customer reports list, and how customers' unpaid invoices
// fall into age bands. The vendor report runs through a table of these cases, each in a new
// session, ending either in a list of numbers or in a refusal. The debt ages need invoices dated
// relative to the current day, so SeedAges adds them on top of the shared seed before the
// statement is built for that same day. The bands are checked first on the statement's rows and
// then on the printed report.
struct Case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> set;  // check box or combo: change; edit: text
  bool vendor40 = true;                                  // the vendor chosen with the picker
  // Voucher numbers in the order listed; left empty when a refusal is expected.
  Ids listed;
  // Null means that the report must be shown; otherwise this is the one message expected.
  const char* refusal = nullptr;
};

TEST(VendorVouchers, EachCriterionListsTheVouchersMeant) {
  accounts_test::Seed();
  // The first case is the base for the others: its 9401, 9403 and 9404 split into undeleted (9401,
  // 9403) and deleted (9404). List entries are counted from zero, so VType "2" is the third.
  const Case cases[] = {
      {"the vendor's vouchers, deleted ones too, by date", {}, true, {9401, 9403, 9404}},
      {"undeleted only", {{"Status", "2"}}, true, {9401, 9403}},
      {"deleted only", {{"Status", "1"}}, true, {9404}},
      {"voucher type 7 (the third entry)", {{"VType", "2"}}, true, {9403}},
      {"paid by cheque", {{"PayMode", "1"}}, true, {9403}},
      {"a period", {{"C1", "true"}, {"DateRange_a", "01/01/2020"}, {"DateRange_b", "31/01/2020"}}, true, {9403, 9404}},
      {"numbers", {{"C3", "true"}, {"F3", "9401,9404"}}, true, {9401, 9404}},
      {"the invoice settled", {{"C2", "true"}, {"F2", "9402"}}, false, {9403}},
      {"invoice numbers missing", {{"C2", "true"}}, false, {}, "Please enter purchase invoice number(s)."},
      {"voucher numbers missing", {{"C3", "true"}}, false, {}, "Please enter voucher number(s)."},
      {"no vendor chosen", {{"C4", "true"}}, false, {}, "Incorrect vendor number."},
      {"a date range without its end", {{"C1", "true"}, {"DateRange_a", "01/01/2020"}}, false, {},
       "Please enter specific date or date range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reportkit::ReportSession s;
    TRep426& rep = s.open<TRep426>();
    // C4 switches the vendor criterion on and Choose supplies the vendor. The case "no vendor
    // chosen" ticks C4 through its own settings and leaves out Choose, which is what gets it
    // refused.
    if (c.vendor40) {
      ASSERT_TRUE(s.t().change(rep, "C4", "true").ok());
      rep.Party->Choose(40, "140");
    }
    for (const auto& [name, value] : c.set) {
      const std::string n = name;
      // The control's name decides how it is set: F2, F3 and the DateRange boxes are typed into,
      // while C1, Status, VType and PayMode are changed. A new case that uses an edit with another
      // kind of name has to be added to this test.
      const bool edit = n[0] == 'F' || n.rfind("Date", 0) == 0;
      ASSERT_TRUE((edit ? s.t().setText(rep, name, value) : s.t().change(rep, name, value)).ok()) << name;
    }
    const reportkit::ReportRun run = reportkit::RunReport(s, rep);
    if (c.refusal) {
      EXPECT_EQ(run.messages, std::vector<std::string>{c.refusal});
      EXPECT_FALSE(run.shown());
      // A refused run has no list to compare, so the remaining checks are skipped.
      continue;
    }
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(reportkit::Listed(rep, "dbx"), c.listed);
    EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));
  }
}

TEST(CustomerVouchers, ListOnlyRealCustomersDeletedLastAndPrint) {
  accounts_test::Seed();
  reportkit::ReportSession s;
  TRep434& rep = s.open<TRep434>();
  reportkit::ReportRun run = reportkit::RunReport(s, rep);
  ASSERT_TRUE(run.shown());
  const Ids customers = reportkit::Listed(rep, "dbx", "Cust_id");
  // Without this the loop below would pass on an empty list without checking anything.
  ASSERT_FALSE(customers.empty());
  for (int id : customers) EXPECT_GT(id, 0);
  const Ids deleted = reportkit::Listed(rep, "dbx", "Deleted");
  // Deleted holds 0 or 1, so ascending order means that the undeleted vouchers come first.
  EXPECT_TRUE(std::is_sorted(deleted.begin(), deleted.end()));
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(rep.LastStatement()));

  ASSERT_TRUE(s.t().change(rep, "C4", "true").ok());
  ASSERT_TRUE(s.t().setText(rep, "CustCode", "240").ok());
  rep.Party->Choose(40, "240");
  run = reportkit::RunReport(s, rep);
  // The cancelled receipt is listed, marked, and counts nothing.
  EXPECT_EQ(reportkit::Listed(rep, "dbx"), (Ids{9401, 9404, 9409}));
  // The total is 850.00; 1,627.00 would mean that a further 777 had been counted.
  EXPECT_NE(run.text.find("850.00"), std::string::npos) << run.text;
  EXPECT_EQ(run.text.find("1,627.00"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("Deleted"), std::string::npos) << run.text;
  EXPECT_NE(run.text.find("(240) Ledger Customer"), std::string::npos) << run.text;
}

// Invoices of customer 42 aged from today; customer 43 has none.
void SeedAges(int today) {
  // Inserts once per process, because a second call would add the same customer and invoice
  // numbers again.
  static bool done = false;
  if (done) return;
  done = true;
  // Goes through a real date, since subtracting from the yyyymmdd number breaks at a month's
  // start: 20240301 - 1 would be 20240300, which is no day. Negative days give a date in the
  // future.
  const auto ago = [today](int days) { return std::to_string(DateToInt(IntToDate(today) - days)); };
  struct Inv {
    int id, days;
    const char* net;
    const char* paid;
    int deleted;
  };
  // The ages sit on both sides of the band limits: 30 and 31 days, 150 and 151. What is owed is
  // net less paid, so 9502 counts 200 - 50 = 150 and 9506 counts 50 - 60 = -10.
  const Inv invoices[] = {
      {9501, 30, "100", "0", 0},  {9502, 31, "200", "50", 0}, {9503, 150, "300", "0", 0},
      {9504, 151, "400", "0", 0}, {9505, 10, "80", "80", 0},  {9506, 70, "50", "60", 0},
      {9507, -5, "999", "0", 0},  {9508, 5, "777", "0", 1},
  };
  std::vector<std::string> sql = {
      "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (42, '242', 'عميل قديم', 'Aged Customer')",
      "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (43, '243', 'عميل جديد', 'New Customer')"};
  for (const Inv& i : invoices)
    sql.push_back("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, "
                  "Deleted, Postponed, Pay_Method_no) VALUES (1, 7, " +
                  std::to_string(i.id) + ", " + ago(i.days) + ", 42, 2, " + i.net + ", " + i.paid + ", " +
                  std::to_string(i.deleted) + ", 0, 0)");
  for (Engine e : {Engine::Sqlite, Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    // There is no fixture database for an engine that is not available, so nothing is inserted
    // there.
    if (!fixture) continue;
    for (const std::string& q : sql) EXPECT_TRUE(fixture->conn().exec(q).ok) << q;
    // Until the commit, other connections to the database would not see the new rows.
    EXPECT_TRUE(fixture->conn().commit());
  }
}

TEST(DebtAges, EachInvoiceInTheBandOfItsAge) {
  accounts_test::Seed();
  // Read once, so the invoices and the statement are aged from the same day.
  const int today = TodayIntDate();
  SeedAges(today);
  const db::Statement st = DebtAgesStatement(today, 1);
  const reportkit::Rows rows = reportkit::FixtureRows(Engine::Sqlite, st);
  // Finds the customer by the first column and returns what follows the four leading columns, the
  // six band amounts. An empty result means that the customer has no row at all, unlike customer
  // 43, whose row holds six zeros.
  auto row = [&](const std::string& id) {
    for (const auto& r : rows)
      if (r[0] == id) return std::vector<std::string>(r.begin() + 4, r.end());
    return std::vector<std::string>{};
  };
  // 30 days and the paid one in band 1; 31 days less what was paid in band 2; the overpaid one
  // negative in band 3; 150 and 151 days in bands 5 and 6; the future and the deleted in none.
  EXPECT_EQ(row("42"), (std::vector<std::string>{"100", "150", "-10", "0", "300", "400"}));
  EXPECT_EQ(row("43"), (std::vector<std::string>{"0", "0", "0", "0", "0", "0"}));
  EXPECT_TRUE(row("1").empty()) << "the cash customer";
  EXPECT_TRUE(reportkit::SameRowsOnBothEngines(st));

  for (bool arabic : {false, true}) {
    reportkit::ReportSession s({.arabic = arabic});
    // The printed report takes the cash customer from the setup, where the statement above was
    // given the number 1 directly.
    s.setup().CashCustomer = 1;
    const reportkit::ReportRun run = reportkit::RunPrint(s, PrintRep445);
    ASSERT_TRUE(run.shown()) << (run.messages.empty() ? "" : run.messages[0]);
    for (const char* shown : {"120 - 150", "> 150", "-10.00", "400.00", arabic ? "عميل قديم" : "Aged Customer"})
      EXPECT_NE(run.text.find(shown), std::string::npos) << shown << "\n" << run.text;
    EXPECT_EQ(run.text.find(arabic ? "صيدلية الأمل" : "Al Amal Pharmacy"), std::string::npos) << "the cash customer";
  }
}

TEST(DebtAges, NeedTheCustomersVouchersRight) {
  // The debt ages have no right of their own here: withholding the one for the customers' vouchers
  // is enough to stop them. No seed is needed, as the refusal comes before anything is shown.
  reportkit::ReportSession s({.rights = {reportkit::OpenRight("Rep434_CustomersVouchers", false)}});
  const reportkit::ReportRun run = reportkit::RunPrint(s, PrintRep445);
  EXPECT_FALSE(run.shown());
  EXPECT_EQ(run.messages.size(), 1u);
}

}  // namespace
