#include "engines/ledger/LedgerSql.h"

namespace ledger {

Unit::Unit(db::Connection* conn) : conn_(conn) {
  if (!conn_) return;
  outer_ = conn_->inUnitOfWork();
  started_ = outer_ ? conn_->BeginTrans() : conn_->beginUnit();
}

Unit::~Unit() {
  if (started_ && !done_) Finish(false);
}

bool Unit::Finish(bool success) {
  if (!started_ || done_) return false;
  done_ = true;
  if (success) {
    if (outer_) {
      if (conn_->CommitTrans()) return true;
      return false;
    }
    return conn_->commit();
  }
  if (outer_)
    conn_->RollbackTrans();
  else
    conn_->rollback();
  return false;
}

// The lock goes to the server with the posting statement that follows it, in the same
// exchange: it is still held before that statement runs, and a lock that cannot be taken
// fails that statement with the lock's error, but the account is not held for one more
// round trip.
bool LockLedgerKey(db::Connection& conn, const std::string& key) {
  const auto sql = conn.dialect().nextKeyLock();
  if (sql.empty()) return true;
  return conn.lockWithNext(sql, {"ledger:" + key});
}

std::string NettedAssign(const std::string& debitColumn, const std::string& creditColumn, const std::string& net) {
  return debitColumn + " = CASE WHEN " + net + " > 0 THEN " + net + " ELSE 0 END, " + creditColumn +
         " = CASE WHEN " + net + " < 0 THEN -(" + net + ") ELSE 0 END";
}

void BindNetted(db::Params& params, const db::Value& v) {
  for (int i = 0; i < 4; ++i) params.emplace_back(v);
}

std::string Z(const std::string& column) { return "COALESCE(" + column + ", 0)"; }

}  // namespace ledger
