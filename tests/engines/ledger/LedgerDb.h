#pragma once
// A fresh Kestrum database per test on either engine (an SQLite file in a temporary
// folder, or a new PostgreSQL database dropped afterwards), a session connection over it
// and the ledger engine on that connection, with helpers to seed rows and read ledgers.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/SchemaFixtures.h"
#include "platform/db/Connection.h"

namespace ledgertest {

enum class Engine { Sqlite, Postgres };
std::string EngineName(Engine e);

// Money from text ("12.5", "-3").
Currency M(const char* text);

class LedgerDb {
 public:
  explicit LedgerDb(Engine e);
  ~LedgerDb();
  // False on PostgreSQL when KESTRUM_PG_DSN is not set (the test skips).
  bool available() const { return ado_ != nullptr; }
  Tx11AdoConnection& ado() { return *ado_; }
  db::Connection& conn() { return *ado_->Db(); }
  TCashLedger& engine() { return *engine_; }
  // Another session's connection to the same database.
  std::unique_ptr<Tx11AdoConnection> openAnother() const;

  // Runs one statement and commits; fails the test when it does not run.
  void Exec(const std::string& sql, const db::Params& params = {});

  void AddCustomer(int id, Currency maxCredits = Currency());
  void AddVendor(int id);
  void AddVoucher(int type, int id, int date, db::Value cust, db::Value vendor, Currency debits, Currency credits,
                  db::Value payMode, db::Value sourceType, db::Value sourceId, db::Value sourceStore = {});
  void AddInvoice(int store, int type, int id, int date, Currency netCost, Currency amount, int voucherId,
                  db::Value cust = {}, db::Value vendor = {});
  void SetPurchaseAffectCashBox(bool on);

 private:
  Engine kind_;
  schematest::TempDir dir_;
  std::unique_ptr<schematest::TempPgDatabase> pg_;
  std::string file_;
  std::unique_ptr<Tx11AdoConnection> ado_;
  std::unique_ptr<TCashLedger> engine_;
};

// One month row of a money ledger.
struct MonthRow {
  int ym = 0;
  Currency sd, sc, td, tc, ed, ec;
  bool operator==(const MonthRow&) const = default;
};
void PrintTo(const MonthRow& r, std::ostream* os);
// Shorthand: {202403, "0", "0", "0", "100", "0", "100"}.
MonthRow Row(int ym, const char* sd, const char* sc, const char* td, const char* tc, const char* ed, const char* ec);

// The rows of a ledger table in month order; keyCri selects the key ("Cust_id = 4"),
// "" for every row.
std::vector<MonthRow> Rows(db::Connection& c, const std::string& table, const std::string& keyCri);

// Every row of the tables a ledger call may touch, as text: equal snapshots mean nothing
// changed.
std::string Snapshot(db::Connection& c);

Currency Scalar(db::Connection& c, const std::string& sql, const db::Params& params = {});

// A ledger call made bare, with no voucher behind it: the voucher that would post the same
// figures (a leveling of the customer or vendor, a deposit or draw of the main box, a cash
// voucher of a till), written on c beside the call so the books check holds the ledger to
// it, inside the connection's unit of work or as its own. d and c are the call's own debit
// and credit (for a box: in and out).
enum class Account { Customer, Vendor, CashBox, Till };
bool WriteStandIn(db::Connection& conn, Account account, int key, int id, int date, Currency d, Currency c);

}  // namespace ledgertest
