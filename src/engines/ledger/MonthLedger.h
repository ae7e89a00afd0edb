#pragma once
// The one model every monthly money ledger follows (vendors, customers, the cash box, the
// point-of-sale boxes): one row per key and month, opened at the net closing value of the
// latest earlier row of the key, pairs held netted, and later rows moved by each posting.
// Each step is one statement; callers run them inside one unit of work holding the key's
// lock (ledger::Unit, ledger::LockLedgerKey).
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Money.h"

namespace ledger {

// The rows of one key of one ledger table.
struct MonthLedgerKey {
  std::string table;                     // "Cust_ledger", "Cash_ledger" ...
  std::string criteria;                  // condition selecting the key's rows; "" = every row
  db::Params criteriaParams;             // values of the "?" in criteria
  std::vector<std::string> keyColumns;   // columns a new row gets besides the month
  db::Params keyValues;                  // their values
};

// What a posting must leave standing.
enum class BalanceGuard {
  None,         // account ledgers: either side is fine
  NonNegative,  // cash boxes: the month, and every later month the posting lowers, stays >= 0
};

enum class PostOutcome { Posted, Refused, Failed };

// Creates the month row when the key has none: Start and End at the net closing value of
// the latest earlier row (0 when none), postings 0. False with `error` on a database error.
bool EnsureMonthRow(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, std::string& error);

// Adds the posting to the month row's Trans pair and re-nets its End from Start + Trans.
// With BalanceGuard::NonNegative the statement changes nothing and answers Refused when the
// month would close negative, or, for a posting that lowers the balance, when any later
// month of the key would. Failed (with `error`) on a database error or when the criteria
// select no month row or more than one.
PostOutcome PostMonthRow(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                         Currency Debits, Currency Credits, BalanceGuard guard, std::string& error);

// Moves Start and End of every later row of the key by the posting, re-netted.
bool CarryForward(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, Currency Debits,
                  Currency Credits, std::string& error);

// Read-only check, before any write: whether the posting would keep the key's month, and
// every later month it lowers, non-negative. False with `error` on a database error.
bool PostingKeepsNonNegative(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                             Currency Debits, Currency Credits, bool& fits, std::string& error);

// The three steps in order: the whole posting to one key.
PostOutcome PostToMonth(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                        Currency Debits, Currency Credits, BalanceGuard guard, std::string& error);

// The month of a ledger kept by one key column, as it reads once every key with an earlier
// row has its own row for the month (what EnsureMonthRow opens), worked out by reading
// alone: the month's own rows, and for each key whose latest row is earlier, a row opened and
// closed at that row's net closing value with nothing moved. The SQL of a derived table with
// the ledger's columns (the key, Year_id, Month_id and the three pairs), its values bound in
// order. A report reads the month this way without taking a lock or writing a row.
db::Statement MonthAsOpened(const std::string& table, const std::string& keyColumn, int Year_id, int Month_id);

// The account row that follows the End pair of the key's latest month (Debits, Credits).
struct AccountRowRefresh {
  std::string table;   // "Customers", "Vendors"
  std::string column;  // its key column
  int id = 0;
};

// PostToMonth with BalanceGuard::None, and with `refresh` (when given) the account row
// brought to the key's latest month, as one statement: PostgreSQL only (it writes through
// data-modifying WITH clauses, which SQLite lacks). The posting then costs one round trip
// instead of three or four, all of them made while the key's lock is held.
PostOutcome PostToMonthAtOnce(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                              Currency Debits, Currency Credits, const AccountRowRefresh* refresh, std::string& error);
// The same statement sent with the unit's next statement instead of on its own (see
// db::Connection::writeWithNext): a failure stops that statement, and a posting that did not
// reach exactly one month row fails the unit's commit. Outside a unit it runs now, as
// PostToMonthAtOnce. False (with error, after errorPrefix) only when it ran now and failed.
bool PostToMonthWithNext(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, Currency Debits,
                         Currency Credits, const AccountRowRefresh* refresh, const std::string& errorPrefix,
                         std::string& error);

}  // namespace ledger
