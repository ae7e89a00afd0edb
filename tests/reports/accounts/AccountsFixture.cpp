/*
 * Fills the report fixture with a fixed set of vendors, customers, documents, vouchers and ledger
 * months, and gives the balances that statements over them should close with. Seed runs one list
 * of SQL statements on both engines and commits it, once per program. The balance functions then
 * ask the cash ledger through a connection of their own, so Seed has to come first. The expected
 * balance is thus worked out by the ledger and not by the report under test.
 */
#include "reports/accounts/AccountsFixture.h"

#include <string>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"

namespace accounts_test {

namespace {

// The statements in the order they must run: the updates of vendor 40 and customer 40 would change
// nothing if they came before the inserts of those rows. Numbers repeat across types, as 9401
// stands in Trans_a under types 5, 6 and 7, so a row is told apart by type and number together.
// The amounts are chosen to meet at zero. Vendor 40 goes -500 + 300 - 50 + 20 + 230 = 0 on 10
// January, and customer 40 goes 500 + 100 - 50 - 550 = 0 on the same day. A changed amount upsets
// these points.
const std::vector<std::string>& Rows() {
  // Built on the first call and kept, so the reference handed out stays valid for the whole
  // program.
  static const std::vector<std::string> rows = {
      "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) "
      "VALUES (40, '140', 'مورد الكشف', 'Ledger Vendor', 1)",
      "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) "
      "VALUES (40, '240', 'عميل الكشف', 'Ledger Customer', 1)",
      "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) "
      "VALUES (41, '241', 'عميل دائن', 'Credit Customer', 1)",
      // Vendor 40: before 2020 a purchase of 1,000 and a payment of 1,500 (the vendor owes 500).
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9401, 20191215, 40, 2, 1000, 0, 0, 0)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (6, 9401, 20191220, 40, 1500, 0, 2, 0, 0)",
      // January: a purchase and a voucher with both sides on the 5th, a purchase that levels
      // the account on the 10th, a deleted purchase, a postponed purchase and a return.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9402, 20200105, 40, 2, 300, 0, 0, 1)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted, "
      "Source_id) VALUES (7, 9403, 20200105, 40, 50, 20, 2, 1, 0, 9402)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9405, 20200110, 40, 2, 230, 0, 0, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9406, 20200115, 40, 2, 999, 1, 0, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9407, 20200120, 40, 2, 100, 0, 1, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 6, 9401, 20200120, 40, 2, 40, 0, 0, 0)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (6, 9404, 20200118, 40, 10, 0, 2, 0, 1)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Net_cost, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 5, 9408, 20200201, 40, 2, 70, 0, 0, 0)",
      // Customer 40: before 2020 a sale of 800 and a receipt of 300 (owes 500).
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 7, 9401, 20191210, 40, 2, 800, 0, 0, 0, 0)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (0, 9401, 20191215, 40, 0, 300, 2, 0, 0)",
      // January: a sale and a return on the 2nd, a receipt that levels on the 10th, a deleted
      // sale, a postponed sale.
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 7, 9402, 20200102, 40, 2, 100, 0, 0, 0, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 8, 9403, 20200102, 40, 2, 50, 0, 0, 0, 1)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (0, 9404, 20200110, 40, 0, 550, 2, 0, 0)",
      // A receipt of customer 40 cancelled.
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (0, 9409, 20200112, 40, 0, 777, 2, 0, 1)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 7, 9405, 20200115, 40, 2, 999, 0, 1, 0, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 7, 9406, 20200120, 40, 2, 75, 0, 0, 1, 0)",
      // Customer 41 paid 200 in advance (a credit balance) and bought for 200 in January.
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted) "
      "VALUES (0, 9405, 20191201, 41, 0, 200, 2, 0, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no) VALUES (1, 7, 9407, 20200103, 41, 2, 200, 0, 0, 0, 0)",
      // Ledger months: vendor 40 closed November 2019 owed 100; vendor 41 has a row only in
      // March 2020; customer 40 has December 2019 and a January 2020 with a movement of 30.
      "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Debits, Credits) "
      "VALUES (41, '141', 'مورد لاحق', 'Later Vendor', 1, 25, 0)",
      "UPDATE Vendors SET Debits = 0, Credits = 60 WHERE Vendor_id = 40",
      // Vendor 42 was paid all it was owed; vendor 43 was paid more than it was owed.
      "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Debits, Credits) "
      "VALUES (42, '142', 'مورد مسدد', 'Settled Vendor', 1, 80, 80), "
      "(43, '143', 'مورد مدفوع مقدما', 'Prepaid Vendor', 1, 100, 50)",
      "UPDATE Customers SET Debits = 75, Credits = 0 WHERE Cust_id = 40",
      "INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
      "Trans_credits, End_debits, End_credits) VALUES (40, 2019, 11, 0, 0, 0, 100, 0, 100)",
      "INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
      "Trans_credits, End_debits, End_credits) VALUES (41, 2020, 3, 0, 0, 0, 70, 0, 70)",
      "INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
      "Trans_credits, End_debits, End_credits) VALUES (40, 2019, 12, 0, 0, 500, 0, 500, 0)",
      "INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, "
      "Trans_credits, End_debits, End_credits) VALUES (40, 2020, 1, 500, 0, 30, 0, 530, 0)",
      // Mona Fathy (representative 2): collections and sales of January 2020, from customer 44.
      "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) "
      "VALUES (44, '244', 'عميل المندوب', 'Round customer', 1)",
      "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted, "
      "Collect_id, Source_id) VALUES (0, 9601, 20200107, 44, 0, 45, 2, 0, 0, 2, 9611), "
      "(0, 9602, 20200108, 44, 0, 55, 2, 0, 1, 2, 9611), (0, 9603, 20191231, 44, 0, 65, 2, 0, 0, 2, 0)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, Deleted, "
      "Postponed, Pay_Method_no, Comm_id) VALUES (1, 7, 9611, 20200111, 44, 2, 110, 0, 0, 0, 0, 2), "
      "(1, 7, 9612, 20200112, 44, 2, 120, 0, 1, 0, 0, 2), (1, 7, 9613, 20200113, 44, 2, 130, 0, 0, 1, 0, 2), "
      "(1, 7, 9614, 20200214, 44, 2, 140, 0, 0, 0, 0, 2)",
  };
  return rows;
}

// Turns a closing balance into an opening one: the balance at the end of a day is the balance
// before the next day. The flag picks the vendor's or the customer's side of the ledger, and both
// sides share the date step and the connection.
Currency BalanceAfter(bool vendor, int id, int to) {
  // Only the SQLite fixture is asked, so the figure serves as one reference for the reports and
  // says nothing about the other engine.
  settingstest::EngineDb* fixture = reportkit::FixtureDb(reportkit::Engine::Sqlite);
  // This is a second connection beside the fixture's own, and it sees the seeded rows because Seed
  // has committed them.
  Tx11AdoConnection conn(fixture->openAnother());
  // Declared after the connection it is built on, so it is destroyed before it.
  TCashLedger ledger(conn);
  // The step is made on a real date because the integer form cannot simply be counted up: 20200131
  // + 1 would be 20200132, while this gives 20200201.
  const int next = DateToInt(IntToDate(to) + 1);
  // The day passed is the first one left out, so documents dated on the closing day itself still
  // count.
  return vendor ? ledger.VendorBalanceBefore(id, next) : ledger.CustBalanceBefore(id, next);
}

}  // namespace

// Both engines get the same statements in the same order, which the comparisons between engines
// depend on. A new row belongs in Rows, never in a branch for one engine.
void Seed() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a pass that failed halfway is not tried again by the next test, which
  // would insert the same rows a second time.
  done = true;
  for (reportkit::Engine e : {reportkit::Engine::Sqlite, reportkit::Engine::Postgres}) {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    // An engine that has no fixture database is skipped without a failure.
    if (!fixture) continue;
    for (const std::string& sql : Rows()) {
      const db::ExecResult r = fixture->conn().exec(sql);
      // A failed statement is reported with its SQL and the loop goes on. On PostgreSQL an error
      // inside a transaction makes the later statements fail too, so the first message is the one
      // to read.
      EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
    }
    // Committed once, after the whole list. Until then other connections, such as the one
    // BalanceAfter opens, would not see the rows.
    EXPECT_TRUE(fixture->conn().commit()) << fixture->conn().lastError();
  }
}

// For vendor 40 a closing day of 20191231 covers the purchase of 1,000 and the payment of 1,500,
// so these two rows alone give -500: the vendor owes.
Currency VendorBalanceAfter(int Vendor_id, int To) { return BalanceAfter(true, Vendor_id, To); }
// The sign turns with the party: customer 40 at 20191231 stands at 800 - 300 = 500, which the
// customer owes, and customer 41 at -200 after paying in advance.
Currency CustBalanceAfter(int Cust_id, int To) { return BalanceAfter(false, Cust_id, To); }

}  // namespace accounts_test
