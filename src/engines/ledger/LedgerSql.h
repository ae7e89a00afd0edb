#pragma once
// Pieces shared by the ledger engine's source files: the unit of work of one engine call,
// the per-ledger lock, and the SQL text of the netted monthly ledgers.
#include <string>

#include "platform/db/Connection.h"

namespace ledger {

inline constexpr const char* kCrLf = "\r\n";

// One engine call as one unit: inside the caller's unit of work it runs under a savepoint
// (a failure undoes only this call's writes); otherwise it opens a unit of its own and
// commits it. A Unit left without Finish rolls back.
class Unit {
 public:
  explicit Unit(db::Connection* conn);
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  bool Started() const { return started_; }
  // Keeps (success) or undoes the call's writes. False when keeping failed (a commit the
  // database refused); the reason is then in the connection's lastError().
  bool Finish(bool success);

 private:
  db::Connection* conn_;
  bool outer_ = false;
  bool started_ = false;
  bool done_ = false;
};

// Serialises postings to one ledger key between sessions until the unit ends. On SQLite
// the unit already holds the database's write lock; on PostgreSQL a transaction-scoped
// advisory lock keyed by the text.
bool LockLedgerKey(db::Connection& conn, const std::string& key);

// SQL of the netting rule for a signed amount expression `net` (debit side positive):
// "<D> = CASE WHEN net > 0 THEN net ELSE 0 END, <C> = CASE WHEN net < 0 THEN -(net) ELSE 0 END".
// Every "?" inside `net` is bound once per use: the caller binds the expression's values
// four times, in order (see BindNetted).
std::string NettedAssign(const std::string& debitColumn, const std::string& creditColumn, const std::string& net);
void BindNetted(db::Params& params, const db::Value& v);

// "COALESCE(col, 0)": a money column that an older row may hold as null reads as 0.
std::string Z(const std::string& column);

// The month key of a row: Year_id * 100 + Month_id.
inline constexpr const char* kMonthKey = "(Year_id * 100 + Month_id)";

// Year and month of an integer date yyyymmdd.
inline int DateYear(int date) { return date / 10000; }
inline int DateMonth(int date) { return (date % 10000) / 100; }

}  // namespace ledger
