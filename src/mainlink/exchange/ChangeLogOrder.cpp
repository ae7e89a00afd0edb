#include "mainlink/exchange/ChangeLogOrder.h"

#include <stdexcept>

#include "platform/db/Connection.h"

namespace exchange {
namespace {

bool Pg(db::Connection& c) { return c.kind() == db::Kind::Postgres; }

// A change the reader's snapshot saw (PostgreSQL): its writer had finished before it.
std::string SeenInSnapshot() { return "pg_visible_in_snapshot(Tx_Id, CAST(? AS pg_snapshot))"; }

bool Failed(db::Connection& c, std::string& error) {
  error = c.lastError();
  return false;
}

}  // namespace

std::string SeenExpression(db::Connection& c, ChangeLogTable log) {
  if (Pg(c)) return "CAST(pg_current_snapshot() AS TEXT)";
  return "(SELECT COALESCE(MAX(P_Id), 0) FROM " + std::string(log.table) + ")";
}

bool HoldChangeNumbers(db::Connection& c, ChangeLogTable log, std::string& error) {
  if (!Pg(c)) return true;
  return c.lockNextKey(log.table, "Seq_Id") || Failed(c, error);
}

bool NumberCommittedChanges(db::Connection& c, ChangeLogTable log, const SeenChanges* seen, long long& lastSeen,
                            std::string& error) {
  const std::string t = log.table;
  // SQLite's write lock, taken by the unit, is the lock there.
  if (!c.inUnitOfWork() && !c.beginUnit()) return Failed(c, error);
  if (!c.lockNextKey(t, "Seq_Id")) return Failed(c, error);
  const auto top = c.query("SELECT COALESCE(MAX(Seq_Id), 0) FROM " + t);
  if (!top.ok) return Failed(c, error);
  const long long base = top.scalar().AsInteger();
  long long seenCount = 0;
  std::string order;
  db::Params params = {base};
  if (seen && Pg(c)) {
    const auto r = c.query("SELECT COUNT(*) FROM " + t + " WHERE Seq_Id IS NULL AND " + SeenInSnapshot(),
                           {seen->marker});
    if (!r.ok) return Failed(c, error);
    seenCount = r.scalar().AsInteger();
    order = "CASE WHEN " + SeenInSnapshot() + " THEN 0 ELSE 1 END, ";
    params.emplace_back(seen->marker);
  }
  const std::string numbered = "(SELECT P_Id AS Log_Id, ? + ROW_NUMBER() OVER (ORDER BY " + order +
                               "P_Id) AS Next_Seq FROM " + t + " WHERE Seq_Id IS NULL) n";
  if (!c.exec(c.dialect().updateFrom(t, "Seq_Id = n.Next_Seq", numbered, t + ".P_Id = n.Log_Id"), params).ok)
    return Failed(c, error);
  if (seen && Pg(c)) {
    lastSeen = base + seenCount;
    return true;
  }
  if (seen) {
    // One writer at a time: every change the statement saw has a P_Id at or below its marker,
    // every later one a higher P_Id, and a numbering after the statement numbers the ones it
    // saw first. The last change it saw is the highest number at or below the marker, which
    // need not be the number of the highest P_Id there: a log moved from PostgreSQL brings
    // changes numbered in commit order, and ones not numbered yet below them. (Read down the
    // numbers' index: the changes after the marker are the few written since.)
    long long marker = 0;
    try {
      marker = std::stoll(seen->marker);
    } catch (const std::exception&) {
      error = "The change log's position is not a number: " + seen->marker;
      return false;
    }
    const auto r =
        c.query("SELECT Seq_Id FROM " + t + " WHERE +P_Id <= ? AND Seq_Id IS NOT NULL ORDER BY Seq_Id DESC LIMIT 1",
                {marker});
    if (!r.ok) return Failed(c, error);
    lastSeen = r.rows.empty() ? 0 : r.rows[0][0].AsInteger();
    return true;
  }
  const auto r = c.query("SELECT COALESCE(MAX(Seq_Id), 0) FROM " + t);
  if (!r.ok) return Failed(c, error);
  lastSeen = r.scalar().AsInteger();
  return true;
}

bool NumberChangesNow(db::Connection& c, ChangeLogTable log, long long& last, std::string& error) {
  const bool own = !c.inUnitOfWork();
  if (!NumberCommittedChanges(c, log, nullptr, last, error)) {
    if (own) c.rollback();
    return false;
  }
  if (own && !c.commit()) return Failed(c, error);
  return true;
}

}  // namespace exchange
