/*
 * Builds a database with its schema for one test, opens a session connection on it and creates the
 * ledger engine over that connection. The seeding helpers all go through Exec, which commits each
 * statement, while Rows, Snapshot and Scalar read the results back through a connection passed in.
 * WriteStandIn adds the voucher matching a bare ledger call and joins the caller's unit of work if
 * one is open. Failures in the helpers are reported as test failures, except in WriteStandIn,
 * which returns false.
 */
#include "LedgerDb.h"

#include <gtest/gtest.h>

#include "platform/db/Open.h"

namespace ledgertest {

std::string EngineName(Engine e) { return e == Engine::Sqlite ? "Sqlite" : "Postgres"; }

// Text that does not parse fails the test but does not stop it; the value then becomes zero.
Currency M(const char* text) {
  auto c = Currency::parse(text);
  EXPECT_TRUE(c.has_value()) << text;
  return c.value_or(Currency());
}

LedgerDb::LedgerDb(Engine e) : kind_(e) {
  std::unique_ptr<db::Connection> conn;
  if (e == Engine::Sqlite) {
    file_ = dir_.path() + "kestrum.db";
    conn = schematest::NewSqliteSchema(file_);
  } else {
    // Leaves ado_ and engine_ null, which is what available() tests, so neither may be used after
    // this return.
    if (schematest::PgDsn().empty()) return;
    pg_ = std::make_unique<schematest::TempPgDatabase>();
    conn = schematest::NewPgSchema(*pg_);
  }
  ado_ = std::make_unique<Tx11AdoConnection>(std::move(conn));
  engine_ = TCashLedger::CreateUser(*ado_);
}

LedgerDb::~LedgerDb() {
  // The engine was created on ado_, so it is released before the connection. The temporary folder
  // is a member and goes after this body, when the SQLite file's session connection is already
  // closed.
  engine_.reset();
  ado_.reset();  // the database goes after its last connection
  pg_.reset();
}

// Opens the existing file or database without creating the schema again. The caller must drop the
// connection before this object is destroyed.
std::unique_ptr<Tx11AdoConnection> LedgerDb::openAnother() const {
  return std::make_unique<Tx11AdoConnection>(kind_ == Engine::Sqlite ? db::OpenSqlite(file_) : pg_->open());
}

// A failed ASSERT leaves only this function, so the calling test carries on with the failure
// recorded.
void LedgerDb::Exec(const std::string& sql, const db::Params& params) {
  auto r = conn().exec(sql, params);
  ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  // Committing makes the row visible to other sessions and leaves no unit open on the connection
  // the test goes on to use.
  ASSERT_TRUE(conn().commit()) << conn().lastError();
}

void LedgerDb::AddCustomer(int id, Currency maxCredits) {
  Exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits) VALUES (?, ?, ?, ?, ?)",
       {id, "C" + std::to_string(id), "عميل", "Customer", maxCredits});
}

void LedgerDb::AddVendor(int id) {
  Exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (?, ?, ?, ?)",
       {id, "V" + std::to_string(id), "مورد", "Vendor"});
}

void LedgerDb::AddVoucher(int type, int id, int date, db::Value cust, db::Value vendor, Currency debits,
                          Currency credits, db::Value payMode, db::Value sourceType, db::Value sourceId,
                          db::Value sourceStore) {
  Exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, "
       "Source_type, Source_id, Source_Store_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {type, id, date, cust, vendor, debits, credits, payMode, sourceType, sourceId, sourceStore});
}

void LedgerDb::AddInvoice(int store, int type, int id, int date, Currency netCost, Currency amount, int voucherId,
                          db::Value cust, db::Value vendor) {
  Exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Net_cost, Amount, Voucher_id, Cust_id, "
       "Vendor_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {store, type, id, date, netCost, amount, voucherId, cust, vendor});
}

// Deleting first lets a test switch the setting back and forth without leaving two rows for it.
void LedgerDb::SetPurchaseAffectCashBox(bool on) {
  Exec("DELETE FROM Settings WHERE Setting_id = 186");
  Exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) "
       "VALUES (186, 'PurchaseAffectCashBox', ?, 0, -1)",
       {on ? "True" : "False"});
}

// GoogleTest finds this by argument lookup and uses it to show rows when a comparison fails.
void PrintTo(const MonthRow& r, std::ostream* os) {
  *os << "{" << r.ym << " start " << r.sd.toString() << "/" << r.sc.toString() << " trans " << r.td.toString()
      << "/" << r.tc.toString() << " end " << r.ed.toString() << "/" << r.ec.toString() << "}";
}

// The figures are taken as given, not computed, so the caller must make them agree: a box starting
// at 70 with 60 out ends at 10.
MonthRow Row(int ym, const char* sd, const char* sc, const char* td, const char* tc, const char* ed, const char* ec) {
  return {ym, M(sd), M(sc), M(td), M(tc), M(ed), M(ec)};
}

// keyCri is pasted into the SQL as it stands, so it must be a whole condition without the WHERE.
std::vector<MonthRow> Rows(db::Connection& c, const std::string& table, const std::string& keyCri) {
  // Year and month fold into one number, 2024 * 100 + 3 = 202403, matching MonthRow::ym.
  auto r = c.query("SELECT Year_id * 100 + Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, "
                   "End_debits, End_credits FROM " + table + (keyCri.empty() ? "" : " WHERE " + keyCri) +
                   " ORDER BY Year_id, Month_id");
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<MonthRow> out;
  for (const auto& row : r.rows)
    out.push_back({static_cast<int>(row[0].AsInteger()), row[1].AsCurrency(), row[2].AsCurrency(),
                   row[3].AsCurrency(), row[4].AsCurrency(), row[5].AsCurrency(), row[6].AsCurrency()});
  return out;
}

std::string Snapshot(db::Connection& c) {
  // Each query sorts its rows, so that two snapshots of the same data do not differ merely by the
  // order in which rows are returned.
  static const char* queries[] = {
      "SELECT * FROM Cust_ledger ORDER BY 1, 2, 3",      "SELECT * FROM Vendors_ledger ORDER BY 1, 2, 3",
      "SELECT * FROM Cash_ledger ORDER BY 1, 2",         "SELECT * FROM POS_Cash_ledger ORDER BY 1, 2, 3",
      "SELECT Cust_id, Debits, Credits FROM Customers ORDER BY 1",
      "SELECT Vendor_id, Debits, Credits FROM Vendors ORDER BY 1",
      "SELECT Trans_type, Trans_id, Deleted FROM Vouchers ORDER BY 1, 2",
      "SELECT POS_id, Trans_type, Trans_id, Deleted FROM POS_Vouchers ORDER BY 1, 2, 3",
      "SELECT Store_id, Trans_type, Trans_ID, Amount, Voucher_id FROM Trans_a ORDER BY 1, 2, 3"};
  std::string s;
  for (const char* q : queries) {
    auto r = c.query(q);
    EXPECT_TRUE(r.ok) << r.error;
    s += std::string(q) + "\n";
    for (const auto& row : r.rows) {
      // Null is written as a word, which keeps it distinct from a zero amount.
      for (const auto& v : row) s += (v.isNull() ? "null" : v.isNumber() ? v.AsCurrency().toString() : v.AsString()) + " ";
      s += "\n";
    }
  }
  return s;
}

Currency Scalar(db::Connection& c, const std::string& sql, const db::Params& params) {
  auto r = c.query(sql, params);
  EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
  return r.scalar().AsCurrency();
}

namespace {

// Customer and vendor vouchers keep the call's debit and credit as they are. For the boxes the two
// are swapped, since cash in is a voucher's credit: a call with 5 in and 0 out is stored as Debits
// 0, Credits 5.
bool InsertStandIn(db::Connection& conn, Account account, int key, int id, int date, Currency d, Currency c) {
  const char* voucher = "INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, "
                        "Pay_mode, Deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0)";
  switch (account) {
    case Account::Customer:
      return static_cast<bool>(conn.exec(voucher, {2, id, date, key, db::Value(), d, c}));
    case Account::Vendor:
      return static_cast<bool>(conn.exec(voucher, {7, id, date, db::Value(), key, d, c}));
    // The main box has no key, so key is ignored here.
    case Account::CashBox:  // a deposit or draw, paid in cash as the cash book lists it
      return static_cast<bool>(conn.exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, "
                                         "Pay_mode, Deleted) VALUES (3, ?, ?, ?, ?, 0, 0)",
                                         {id, date, c, d}));
    case Account::Till:
      return static_cast<bool>(
          conn.exec("INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Trans_date, Debits, Credits, Pay_mode, "
                    "Deleted) VALUES (?, 0, ?, ?, ?, ?, 0, 0)",
                    {key, id, date, c, d}));
  }
  // Reached only with a value outside the enum, as every account returns above.
  return false;
}

}  // namespace

// Whether a unit is open is noted before the insert, and that decides who ends it. Inside the
// caller's unit nothing is committed or rolled back here, so after a false result the caller must
// end the unit.
bool WriteStandIn(db::Connection& conn, Account account, int key, int id, int date, Currency d, Currency c) {
  // Outside a unit of work the insert is its own unit, committed at once.
  const bool own = !conn.inUnitOfWork();
  if (!InsertStandIn(conn, account, key, id, date, d, c)) {
    if (own) conn.rollback();
    return false;
  }
  // Within the caller's unit, true means only that the row was inserted; it lasts once the caller
  // commits.
  return !own || conn.commit();
}

}  // namespace ledgertest
