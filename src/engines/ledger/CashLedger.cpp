// The engine itself and the vendor and customer ledgers.
#include "engines/ledger/CashLedger.h"

#include "engines/ledger/LedgerSql.h"
#include "engines/ledger/MonthLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Connection.h"

namespace {

struct AccountTables {
  const char* ledger;   // monthly ledger
  const char* key;      // account column
  const char* account;  // table of the accounts, refreshed from the latest month
};

const AccountTables* AccountsOf(int Acc_type) {
  static const AccountTables vendors{"Vendors_ledger", "Vendor_id", "Vendors"};
  static const AccountTables customers{"Cust_ledger", "Cust_id", "Customers"};
  if (Acc_type == kVendorAccount) return &vendors;
  if (Acc_type == kCustomerAccount) return &customers;
  return nullptr;
}

ledger::MonthLedgerKey AccountKey(const AccountTables& t, int Acc_id) {
  ledger::MonthLedgerKey k;
  k.table = t.ledger;
  k.criteria = std::string(t.key) + " = ?";
  k.criteriaParams = {Acc_id};
  k.keyColumns = {t.key};
  k.keyValues = {Acc_id};
  return k;
}

}  // namespace

TCashLedger::TCashLedger(Tx11AdoConnection& Conn1) : DBCashConn(Conn1) {}

std::unique_ptr<TCashLedger> TCashLedger::CreateUser(Tx11AdoConnection& Conn1) {
  return std::make_unique<TCashLedger>(Conn1);
}

TCashLedger::~TCashLedger() = default;

db::Connection* TCashLedger::conn() const {
  db::Connection* c = DBCashConn.Db();
  return c && c->isOpen() ? c : nullptr;
}

bool TCashLedger::Fail(const std::string& text) {
  ErrorMsg = text;
  return false;
}

// The month row, its carry-forward, all under the account's lock. Runs inside a unit.
bool TCashLedger::PostAccount(int Acc_type, int Acc_id, int Year_id, int Month_id, Currency Debits,
                              Currency Credits) {
  const AccountTables* t = AccountsOf(Acc_type);
  if (!t) return Fail("UpdateAccLedger: unknown account type " + std::to_string(Acc_type) + ".");
  db::Connection& c = *conn();
  if (!ledger::LockLedgerKey(c, std::string(t->ledger) + ":" + std::to_string(Acc_id)))
    return Fail("UpdateAccLedger: " + c.lastError());
  std::string error;
  const ledger::PostOutcome o =
      c.kind() == db::Kind::Postgres
          ? ledger::PostToMonthAtOnce(c, AccountKey(*t, Acc_id), Year_id, Month_id, Debits, Credits, nullptr, error)
          : ledger::PostToMonth(c, AccountKey(*t, Acc_id), Year_id, Month_id, Debits, Credits,
                                ledger::BalanceGuard::None, error);
  if (o != ledger::PostOutcome::Posted) return Fail("UpdateAccLedger: " + error);
  return true;
}

// Debits and Credits of the account's row follow the End pair of its latest month.
bool TCashLedger::RefreshAccountRow(int Acc_type, int Acc_id) {
  const AccountTables* t = AccountsOf(Acc_type);
  const std::string latest = std::string(" FROM ") + t->ledger + " WHERE " + t->key +
                             " = ? ORDER BY Year_id DESC, Month_id DESC LIMIT 1), 0)";
  const std::string sql = std::string("UPDATE ") + t->account + " SET Debits = COALESCE((SELECT End_debits" + latest +
                          ", Credits = COALESCE((SELECT End_credits" + latest + " WHERE " + t->key + " = ?";
  auto r = conn()->exec(sql, {Acc_id, Acc_id, Acc_id});
  if (!r.ok) return Fail("UpdateAccLedger: " + r.error);
  return true;
}

bool TCashLedger::UpdateAccLedger(int Acc_type, int Acc_id, int Year_id, int Month_id, Currency Debits,
                                  Currency Credits) {
  if (!conn()) return Fail("UpdateAccLedger: " + DBCashConn.ErrorMessage);
  ledger::Unit unit(conn());
  if (!unit.Started()) return Fail("UpdateAccLedger: " + conn()->lastError());
  if (!PostAccount(Acc_type, Acc_id, Year_id, Month_id, Debits, Credits)) return unit.Finish(false);
  if (!unit.Finish(true)) return Fail("UpdateAccLedger: " + conn()->lastError());
  return true;
}

bool TCashLedger::PostPartyLedger(int Acc_type, int account, int date, Currency Debits, Currency Credits) {
  const AccountTables* t = AccountsOf(Acc_type);
  db::Connection* c = conn();
  if (t && c && c->kind() == db::Kind::Postgres) {
    // Every round trip made under the account's lock holds it longer: the posting, its
    // carry-forward and the account row go to the server as one statement, sent with the
    // lock in the same exchange.
    if (!ledger::LockLedgerKey(*c, std::string(t->ledger) + ":" + std::to_string(account)))
      return Fail("UpdateAccLedger: " + c->lastError());
    // The posting goes with the caller's next statement (the document's own write): a
    // failure stops that statement, and a posting that missed its month row fails the
    // unit's commit.
    const ledger::AccountRowRefresh refresh{t->account, t->key, account};
    std::string error;
    if (!ledger::PostToMonthWithNext(*c, AccountKey(*t, account), ledger::DateYear(date), ledger::DateMonth(date),
                                     Debits, Credits, &refresh, "UpdateAccLedger: ", error))
      return Fail(error);
    return true;
  }
  return PostAccount(Acc_type, account, ledger::DateYear(date), ledger::DateMonth(date), Debits, Credits) &&
         RefreshAccountRow(Acc_type, account);
}

bool TCashLedger::PostPartyCall(int Acc_type, int account, int date, Currency Debits, Currency Credits) {
  db::Connection* c = conn();
  // On PostgreSQL the posting is one statement (its lock travels with it and fails it when
  // refused): inside the caller's unit a failure leaves nothing of it, so no savepoint is
  // needed around it.
  if (c && c->kind() == db::Kind::Postgres && c->inUnitOfWork())
    return PostPartyLedger(Acc_type, account, date, Debits, Credits);
  ledger::Unit unit(c);
  if (!unit.Started()) return Fail("UpdateAccLedger: " + conn()->lastError());
  if (!PostPartyLedger(Acc_type, account, date, Debits, Credits)) return unit.Finish(false);
  if (!unit.Finish(true)) return Fail("UpdateAccLedger: " + conn()->lastError());
  return true;
}

bool TCashLedger::UpdateVendorLedger(int Vendor_id, int Vendor_idOldValue, int Trans_date, int Trans_dateoldVale,
                                     Currency Debits, Currency Credits, bool UseOldValues) {
  if (!conn()) return Fail("UpdateAccLedger: " + DBCashConn.ErrorMessage);
  const int account = UseOldValues ? Vendor_idOldValue : Vendor_id;
  const int date = UseOldValues ? Trans_dateoldVale : Trans_date;
  return PostPartyCall(kVendorAccount, account, date, Debits, Credits);
}

bool TCashLedger::UpdateCustLedger(int Cust_id, int Cust_idoldvalue, int Trans_date, int Trans_dateOldValue,
                                   Currency Debits, Currency Credits, bool UseOldValues) {
  if (!conn()) return Fail("UpdateAccLedger: " + DBCashConn.ErrorMessage);
  const int account = UseOldValues ? Cust_idoldvalue : Cust_id;
  const int date = UseOldValues ? Trans_dateOldValue : Trans_date;
  return PostPartyCall(kCustomerAccount, account, date, Debits, Credits);
}

namespace {

// Every account with history before the month gets a row for it (a posting of nothing).
void OpenMonthForAll(TCashLedger& engine, db::Connection* c, int Acc_type, int Year_id, int Month_id) {
  if (!c) return;
  const AccountTables* t = AccountsOf(Acc_type);
  auto r = c->query(std::string("SELECT DISTINCT ") + t->key + " FROM " + t->ledger + " WHERE " + ledger::kMonthKey +
                        " < ? ORDER BY 1",
                    {Year_id * 100 + Month_id});
  if (!r.ok || r.empty()) return;
  ledger::Unit unit(c);
  if (!unit.Started()) return;
  for (const auto& row : r.rows)
    engine.UpdateAccLedger(Acc_type, static_cast<int>(row[0].AsInteger()), Year_id, Month_id, Currency(), Currency());
  unit.Finish(true);
}

}  // namespace

void TCashLedger::UpdateVendorLedgerRep(int Year_id, int Month_id) {
  OpenMonthForAll(*this, conn(), kVendorAccount, Year_id, Month_id);
}

void TCashLedger::UpdateCustLedgerRep(int Year_id, int Month_id) {
  OpenMonthForAll(*this, conn(), kCustomerAccount, Year_id, Month_id);
}
