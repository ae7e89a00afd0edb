/*
 * Builds and runs the SQL that posts to one month of a running-balance ledger and keeps its later
 * months consistent. Postings take one of two paths: PostToMonth sends separate statements (create
 * the month row, post to it, carry forward) and can guard against a negative balance, while
 * PostToMonthAtOnce and PostToMonthWithNext send one combined statement without that guard. All of
 * them work on the signed net, debits minus credits, and split it back into a netted pair when
 * writing. Nothing here opens or ends a transaction, so after a failure or refusal the caller has
 * to undo what was already written.
 */
#include "engines/ledger/MonthLedger.h"

#include "engines/ledger/LedgerSql.h"

namespace ledger {
namespace {

// "(criteria) AND " or "".
std::string KeyWhere(const MonthLedgerKey& key) {
  // The parentheses keep an OR inside the criteria from escaping the month condition ANDed after
  // it. Empty criteria select the whole table, as one ledger with no key.
  return key.criteria.empty() ? std::string() : "(" + key.criteria + ") AND ";
}

// Placeholders are positional, so values are appended in the exact order in which their "?" appear
// in the SQL text. The criteria values go in again each time the criteria text is repeated.
void Append(db::Params& to, const db::Params& from) { to.insert(to.end(), from.begin(), from.end()); }

// Closing balance as one signed number, debit side positive: End_debits 0 and End_credits 50 read
// as -50. Nulls count as 0.
const std::string kOpening = "ROUND(" + Z("End_debits") + " - " + Z("End_credits") + ", 4)";

}  // namespace

// Read-only counterpart of EnsureMonthRow for all keys at once: a key without a row for the month
// gets a computed one, opened and closed at its latest earlier balance with no movement, and
// stored rows are returned as they are. A key with neither an earlier row nor one for the month
// does not appear.
db::Statement MonthAsOpened(const std::string& table, const std::string& keyColumn, int Year_id, int Month_id) {
  // Amounts are written with four decimals so that both arms read as money on both engines;
  // the month's own rows come last, whose columns give the derived table its declared types.
  const std::string& k = keyColumn;
  const std::string debit = "CASE WHEN o.b > 0 THEN o.b ELSE 0.0000 END";
  const std::string credit = "CASE WHEN o.b < 0 THEN -o.b ELSE 0.0000 END";
  db::Statement s;
  s.sql = "SELECT o." + k + ", CAST(? AS INTEGER) AS Year_id, CAST(? AS INTEGER) AS Month_id, " + debit +
          " AS Start_debits, " + credit + " AS Start_credits, 0.0000 AS Trans_debits, 0.0000 AS Trans_credits, " +
          debit + " AS End_debits, " + credit + " AS End_credits FROM (SELECT l." + k + ", ROUND(" +
          Z("l.End_debits") + " - " + Z("l.End_credits") + ", 4) AS b FROM " + table + " l JOIN (SELECT " + k +
          ", MAX(" + kMonthKey + ") AS m FROM " + table + " WHERE " + kMonthKey + " < ? GROUP BY " + k +
          ") p ON l." + k + " = p." + k + " AND l.Year_id * 100 + l.Month_id = p.m) o WHERE NOT EXISTS (SELECT 1 FROM " +
          table + " x WHERE x." + k + " = o." + k + " AND x.Year_id = ? AND x.Month_id = ?) UNION ALL SELECT " + k +
          ", Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, End_debits, End_credits FROM " +
          table + " WHERE Year_id = ? AND Month_id = ?";
  // In text order: the two selected constants, the upper bound for earlier months, the NOT EXISTS
  // month, and the month of the stored rows.
  s.params = {Year_id, Month_id, Year_id * 100 + Month_id, Year_id, Month_id, Year_id, Month_id};
  return s;
}

// Inserts the month row unless it exists, in which case nothing is written and the answer is still
// true. The new row opens and closes at the latest earlier End, or at 0 without one: an earlier
// End_credits of 50 gives b = -50, so Start_credits and End_credits become 50 and both debit
// columns 0. Later months need no change, because the new row has no movement.
bool EnsureMonthRow(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, std::string& error) {
  const std::string where = KeyWhere(key);
  std::string columns, marks;
  for (const auto& c : key.keyColumns) {
    columns += c + ", ";
    marks += "?, ";
  }
  const std::string sql =
      "INSERT INTO " + key.table + " (" + columns +
      "Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, End_debits, End_credits) "
      "SELECT " + marks +
      "?, ?, CASE WHEN o.b > 0 THEN o.b ELSE 0 END, CASE WHEN o.b < 0 THEN -o.b ELSE 0 END, 0, 0, "
      "CASE WHEN o.b > 0 THEN o.b ELSE 0 END, CASE WHEN o.b < 0 THEN -o.b ELSE 0 END "
      "FROM (SELECT COALESCE((SELECT " + kOpening + " FROM " + key.table + " WHERE " + where + kMonthKey +
      " < ? ORDER BY Year_id DESC, Month_id DESC LIMIT 1), 0) AS b) o "
      "WHERE NOT EXISTS (SELECT 1 FROM " + key.table + " WHERE " + where + "Year_id = ? AND Month_id = ?)";
  db::Params p = key.keyValues;
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id * 100 + Month_id);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  auto r = conn.exec(sql, p);
  if (!r.ok) error = r.error;
  return r.ok;
}

// Adds the amounts to the month's movement and recomputes its End from Start plus movement. The
// row must exist already: under NonNegative, an update that matches no row is reported as Refused,
// with error left untouched.
PostOutcome PostMonthRow(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                         Currency Debits, Currency Credits, BalanceGuard guard, std::string& error) {
  const std::string where = KeyWhere(key);
  const Currency delta = Debits - Credits;
  // An UPDATE reads the old column values on its right-hand sides, so Trans_debits and
  // Trans_credits here lack this posting and delta has to be added. With Start_debits 100,
  // Trans_credits 30 and a credit of 80, the net is 100 - 30 - 80 = -10, written as End_debits 0
  // and End_credits 10.
  const std::string net = "ROUND(" + Z("Start_debits") + " - " + Z("Start_credits") + " + " + Z("Trans_debits") +
                          " - " + Z("Trans_credits") + " + ?, 4)";
  std::string sql = "UPDATE " + key.table + " SET Trans_debits = ROUND(" + Z("Trans_debits") +
                    " + ?, 4), Trans_credits = ROUND(" + Z("Trans_credits") + " + ?, 4), " +
                    NettedAssign("End_debits", "End_credits", net) + " WHERE " + where +
                    "Year_id = ? AND Month_id = ?";
  db::Params p{Debits, Credits};
  BindNetted(p, delta);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  // The guard sits in the WHERE clause, so the test and the write are one statement and no other
  // session's change can fall between them.
  if (guard == BalanceGuard::NonNegative) {
    sql += " AND " + net + " >= 0";
    p.emplace_back(delta);
    if (delta < Currency()) {
      // Lowering an earlier month lowers every later one: none of them may end negative.
      sql += " AND NOT EXISTS (SELECT 1 FROM " + key.table + " l WHERE " + where + kMonthKey +
             " > ? AND ROUND(" + Z("End_debits") + " - " + Z("End_credits") + " + ?, 4) < 0)";
      // The subquery repeats the criteria, so their values are bound a second time, before the
      // month bound and delta.
      Append(p, key.criteriaParams);
      p.emplace_back(Year_id * 100 + Month_id);
      p.emplace_back(delta);
    }
  }
  auto r = conn.exec(sql, p);
  if (!r.ok) {
    error = r.error;
    return PostOutcome::Failed;
  }
  if (r.affected == 1) return PostOutcome::Posted;
  // The rows are already changed at this point; Failed tells the caller to roll back.
  if (r.affected > 1) {
    error = "The ledger criteria select " + std::to_string(r.affected) + " rows of " + key.table + " for " +
            std::to_string(Year_id * 100 + Month_id) + "; a posting goes to exactly one.";
    return PostOutcome::Failed;
  }
  if (guard == BalanceGuard::NonNegative) return PostOutcome::Refused;
  error = "No row of " + key.table + " for " + std::to_string(Year_id * 100 + Month_id) + ".";
  return PostOutcome::Failed;
}

// Shifts Start and End of every month after the given one by the posting's net and leaves their
// own movement alone, so End still equals Start plus movement. A side can flip: Start_debits 20
// moved by -50 becomes Start_credits 30. Having no later rows is a success.
bool CarryForward(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, Currency Debits,
                  Currency Credits, std::string& error) {
  const Currency delta = Debits - Credits;
  if (delta.isZero()) return true;  // re-netting a netted pair by 0 changes nothing
  const std::string sql =
      "UPDATE " + key.table + " SET " +
      NettedAssign("Start_debits", "Start_credits",
                   "ROUND(" + Z("Start_debits") + " - " + Z("Start_credits") + " + ?, 4)") +
      ", " +
      NettedAssign("End_debits", "End_credits", "ROUND(" + Z("End_debits") + " - " + Z("End_credits") + " + ?, 4)") +
      " WHERE " + KeyWhere(key) + kMonthKey + " > ?";
  db::Params p;
  // Eight bindings of delta: four for the Start pair, four for the End pair.
  BindNetted(p, delta);
  BindNetted(p, delta);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id * 100 + Month_id);
  auto r = conn.exec(sql, p);
  if (!r.ok) error = r.error;
  return r.ok;
}

// Answers in fits whether a posting would leave the month and all later months at 0 or above,
// without writing. The return value tells only whether the reads worked; fits has no meaning when
// it is false. The answer holds for the moment of reading, which is why PostMonthRow tests again
// as it writes.
bool PostingKeepsNonNegative(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                             Currency Debits, Currency Credits, bool& fits, std::string& error) {
  const std::string where = KeyWhere(key);
  const Currency delta = Debits - Credits;
  // The month row closes at its End, or, while it does not exist, opens at the latest
  // earlier End: either way the latest row up to the month.
  db::Params p = key.criteriaParams;
  p.emplace_back(Year_id * 100 + Month_id);
  auto r = conn.query("SELECT " + kOpening + " FROM " + key.table + " WHERE " + where + kMonthKey +
                          " <= ? ORDER BY Year_id DESC, Month_id DESC LIMIT 1",
                      p);
  if (!r.ok) {
    error = r.error;
    return false;
  }
  const Currency month = r.empty() ? Currency() : r.scalar().AsCurrency();
  fits = month + delta >= Currency();
  // A month that already fails settles the answer, and a posting that does not lower the balance
  // cannot push a later month below zero.
  if (!fits || delta >= Currency()) return true;
  // The second query starts with the same criteria and month values, so p is reused with delta
  // added. With the month at 100, a later month at 30 and delta -50, the month passes at 50 but
  // the later one would reach -20, so fits becomes false.
  p.emplace_back(delta);
  auto later = conn.query("SELECT COUNT(*) FROM " + key.table + " WHERE " + where + kMonthKey + " > ? AND ROUND(" +
                              Z("End_debits") + " - " + Z("End_credits") + " + ?, 4) < 0",
                          p);
  if (!later.ok) {
    error = later.error;
    return false;
  }
  fits = later.scalar().AsInteger() == 0;
  return true;
}

// The order matters: PostMonthRow needs the row to exist, and its guard adds delta to the later
// months itself, so carrying forward first would count the posting twice. A refusal leaves behind
// the row EnsureMonthRow may have inserted, until the caller rolls back.
PostOutcome PostToMonth(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                        Currency Debits, Currency Credits, BalanceGuard guard, std::string& error) {
  if (!EnsureMonthRow(conn, key, Year_id, Month_id, error)) return PostOutcome::Failed;
  const PostOutcome o = PostMonthRow(conn, key, Year_id, Month_id, Debits, Credits, guard, error);
  if (o != PostOutcome::Posted) return o;
  if (!CarryForward(conn, key, Year_id, Month_id, Debits, Credits, error)) return PostOutcome::Failed;
  return PostOutcome::Posted;
}

namespace {

// The one statement of a posting (see PostToMonthAtOnce); its single value is the number of
// month rows it posted to.
void AtOnceStatement(const MonthLedgerKey& key, int Year_id, int Month_id, Currency Debits, Currency Credits,
                     const AccountRowRefresh* refresh, std::string& sql, db::Params& p) {
  const std::string where = KeyWhere(key);
  const std::string& T = key.table;
  const Currency delta = Debits - Credits;
  const int monthKey = Year_id * 100 + Month_id;
  // Hands the new values to the later parts of the statement, which cannot see them in the table
  // itself. The closing parenthesis ends each WITH part.
  const std::string returning = " RETURNING Year_id, Month_id, End_debits, End_credits)";
  p.clear();
  // The month row when it exists: the same statement as PostMonthRow.
  const std::string net = "ROUND(" + Z("Start_debits") + " - " + Z("Start_credits") + " + " + Z("Trans_debits") +
                          " - " + Z("Trans_credits") + " + ?, 4)";
  sql = "WITH m AS (UPDATE " + T + " SET Trans_debits = ROUND(" + Z("Trans_debits") + " + ?, 4), Trans_credits = ROUND(" +
        Z("Trans_credits") + " + ?, 4), " + NettedAssign("End_debits", "End_credits", net) + " WHERE " + where +
        "Year_id = ? AND Month_id = ?" + returning;
  p.emplace_back(Debits);
  p.emplace_back(Credits);
  BindNetted(p, delta);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  // Later rows: the same statement as CarryForward (nothing to move for a posting of 0).
  const bool carries = !delta.isZero();
  // Touches only months after the posted one, while the insert below reads only months before it,
  // so neither depends on which runs first.
  if (carries) {
    sql += ", later AS (UPDATE " + T + " SET " +
           NettedAssign("Start_debits", "Start_credits",
                        "ROUND(" + Z("Start_debits") + " - " + Z("Start_credits") + " + ?, 4)") +
           ", " +
           NettedAssign("End_debits", "End_credits",
                        "ROUND(" + Z("End_debits") + " - " + Z("End_credits") + " + ?, 4)") +
           " WHERE " + where + kMonthKey + " > ?" + returning;
    BindNetted(p, delta);
    BindNetted(p, delta);
    Append(p, key.criteriaParams);
    p.emplace_back(monthKey);
  }
  // The month row when it does not exist yet: opened at the latest earlier End, then posted.
  // OFFSET 0 keeps the opening a subquery of its own: pulled up into the select list, its
  // read would be planned (and set up at every run) once for each of the eight places that
  // name it.
  std::string columns, marks;
  for (const auto& c : key.keyColumns) {
    columns += c + ", ";
    marks += "?, ";
  }
  // All parts see the table as it was before the statement, so this insert and the update in m
  // exclude each other: one finds the row, the other finds it absent. Here b is the opening and e
  // the closing: an earlier debit balance of 40 and a credit of 100 give b = 40 and e = -60,
  // stored as Start_debits 40, Trans_credits 100 and End_credits 60.
  sql += ", ins AS (INSERT INTO " + T + " (" + columns +
         "Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, End_debits, End_credits) "
         "SELECT " + marks +
         "?, ?, CASE WHEN o.b > 0 THEN o.b ELSE 0 END, CASE WHEN o.b < 0 THEN -o.b ELSE 0 END, ROUND(0 + ?, 4), "
         "ROUND(0 + ?, 4), CASE WHEN o.e > 0 THEN o.e ELSE 0 END, CASE WHEN o.e < 0 THEN -o.e ELSE 0 END "
         "FROM (SELECT b, ROUND(b + ?, 4) AS e FROM (SELECT COALESCE((SELECT " + kOpening + " FROM " + T +
         " WHERE " + where + kMonthKey +
         " < ? ORDER BY Year_id DESC, Month_id DESC LIMIT 1), 0) AS b OFFSET 0) ob) o "
         "WHERE NOT EXISTS (SELECT 1 FROM " + T + " WHERE " + where + "Year_id = ? AND Month_id = ?)" + returning;
  Append(p, key.keyValues);
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  p.emplace_back(Debits);
  p.emplace_back(Credits);
  p.emplace_back(delta);
  Append(p, key.criteriaParams);
  p.emplace_back(monthKey);
  Append(p, key.criteriaParams);
  p.emplace_back(Year_id);
  p.emplace_back(Month_id);
  if (refresh) {
    // The statement's own reads see the rows as they were before it: the latest month is
    // taken from the rows it wrote and the rows it left alone.
    const std::string cols = "SELECT Year_id, Month_id, End_debits, End_credits FROM ";
    std::string rows = cols + "m UNION ALL " + cols + "ins UNION ALL ";
    if (carries) rows += cols + "later UNION ALL ";
    // When later months are carried, the table supplies just the earlier ones, since its later
    // rows still show old balances. With a zero posting nothing was carried, so every month but
    // the posted one is read from the table.
    rows += cols + T + " WHERE " + where + kMonthKey + (carries ? " < ?" : " <> ?");
    Append(p, key.criteriaParams);
    p.emplace_back(monthKey);
    sql += ", latest AS (SELECT End_debits, End_credits FROM (" + rows +
           ") r ORDER BY Year_id DESC, Month_id DESC LIMIT 1), acc AS (UPDATE " + refresh->table +
           " SET Debits = COALESCE((SELECT End_debits FROM latest), 0), Credits = COALESCE((SELECT End_credits FROM "
           "latest), 0) WHERE " + refresh->column + " = ?)";
    p.emplace_back(refresh->id);
  }
  // Counts month rows only; carried months and the account row do not enter the result.
  sql += " SELECT (SELECT COUNT(*) FROM m) + (SELECT COUNT(*) FROM ins)";
}

// Empty when the statement posted to exactly one month row; else why not.
std::string PostedOnce(const db::QueryResult& r, const MonthLedgerKey& key, int Year_id, int Month_id) {
  if (!r.ok) return r.error;
  // The count is 1 whether the row was updated or inserted. A count of 2 means the criteria match
  // two rows for the month, and both have been written by then.
  const long long posted = r.scalar().AsInteger();
  if (posted == 1) return {};
  return "The ledger criteria select " + std::to_string(posted) + " rows of " + key.table + " for " +
         std::to_string(Year_id * 100 + Month_id) + "; a posting goes to exactly one.";
}

}  // namespace

// Does the work of an unguarded PostToMonth in a single round trip, optionally refreshing the
// account row too. It never answers Refused, and on success it sets error to empty.
PostOutcome PostToMonthAtOnce(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id,
                              Currency Debits, Currency Credits, const AccountRowRefresh* refresh, std::string& error) {
  std::string sql;
  db::Params p;
  AtOnceStatement(key, Year_id, Month_id, Debits, Credits, refresh, sql, p);
  error = PostedOnce(conn.query(sql, p), key, Year_id, Month_id);
  return error.empty() ? PostOutcome::Posted : PostOutcome::Failed;
}

bool PostToMonthWithNext(db::Connection& conn, const MonthLedgerKey& key, int Year_id, int Month_id, Currency Debits,
                         Currency Credits, const AccountRowRefresh* refresh, const std::string& errorPrefix,
                         std::string& error) {
  std::string sql;
  db::Params p;
  AtOnceStatement(key, Year_id, Month_id, Debits, Credits, refresh, sql, p);
  // The check captures copies because it may run after this call has returned, when the caller's
  // key and prefix could be gone. An empty text accepts the result; any other text is the failure
  // reason. A true return therefore does not yet prove that the posting reached exactly one row.
  const bool ok = conn.writeWithNext(sql, p, [key, Year_id, Month_id, errorPrefix](const db::QueryResult& r) {
    const std::string why = PostedOnce(r, key, Year_id, Month_id);
    return why.empty() ? why : errorPrefix + why;
  });
  if (!ok) {
    // Refused by the check, its text is prefixed already; a failing statement's is not.
    error = conn.lastError();
    // Tests for the prefix at position 0 only, so it is not added twice.
    if (error.rfind(errorPrefix, 0) != 0) error = errorPrefix + error;
  }
  return ok;
}

}  // namespace ledger
