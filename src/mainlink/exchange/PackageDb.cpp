/*
 * Carries an import's writes to the database and its lines to the operation log. PackageTx frames
 * the writes, and RowWriter gathers rows and sends them by the widest route that works: a whole
 * set of arrays, then statements of many rows, then single rows to find the one refused. On
 * PostgreSQL a full set is written by a second thread that shares the connection and the writer's
 * members, so each new step first waits for the set before it. flush() must end the writing, as it
 * sends the remaining rows and restores the deferred indexes.
 */
#include "mainlink/exchange/PackageDb.h"

#include <algorithm>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/OperationLog.h"
#include "foundation/session/UniMainModule.h"
#include "mainlink/exchange/ColumnArrays.h"
#include "mainlink/exchange/PackageTexts.h"

namespace exchange {

std::string StockLogPosition(long long store) { return "Items_Stock_Log_P_ID_" + std::to_string(store); }

// ---- PackageTx ----

PackageTx::PackageTx(db::Connection& c) : c_(c) {
  // Read before BeginTrans, so it tells whether the unit of work was the caller's. Only a unit
  // that was not open before is committed or rolled back as a whole here.
  ownUnit_ = !c_.inUnitOfWork();
  begun_ = c_.BeginTrans();
  if (!begun_) {
    error_ = c_.lastError();
    if (ownUnit_) c_.rollback();
    done_ = true;
  }
}

PackageTx::~PackageTx() {
  if (!done_) rollback();
}

bool PackageTx::commit() {
  if (done_) return false;
  // Set before the attempt: after a failed commit the destructor must not roll back a second time,
  // since the branches below have already done it.
  done_ = true;
  if (!c_.CommitTrans()) {
    error_ = c_.lastError();
    // Undoes the inner level only while one is still open, because a failed CommitTrans may
    // already have closed it.
    if (c_.inUnitOfWork() && c_.transactionLevel() > 0) c_.RollbackTrans();
    if (ownUnit_) c_.rollback();
    return false;
  }
  if (ownUnit_ && !c_.commit()) {
    error_ = c_.lastError();
    return false;
  }
  return true;
}

void PackageTx::rollback() {
  if (done_) return;
  done_ = true;
  if (c_.inUnitOfWork() && c_.transactionLevel() > 0) c_.RollbackTrans();
  if (ownUnit_) c_.rollback();
}

// ---- statements as text ----

std::string SqlLiteral(const db::Value& v) {
  // Numbers go in bare and the rest in quotes with inner quotes doubled, so O'Neil becomes
  // 'O''Neil'.
  switch (v.type()) {
    case db::ValueType::Null:
      return "Null";
    case db::ValueType::Integer:
    case db::ValueType::Float:
    case db::ValueType::Currency:
      return v.AsString();
    default:
      break;
  }
  std::string s = "'";
  for (char ch : v.AsString()) {
    s += ch;
    if (ch == '\'') s += '\'';
  }
  return s + "'";
}

std::string RenderStatement(const std::string& sql, const db::Params& params) {
  std::string out;
  out.reserve(sql.size() + params.size() * 8);
  size_t next = 0;
  for (char ch : sql) {
    // Values are used up in order; a "?" left after the last value is copied as it is.
    if (ch == '?' && next < params.size())
      out += SqlLiteral(params[next++]);
    else
      out += ch;
  }
  return out;
}

// ---- RowWriter ----

namespace {
// Rows per set on PostgreSQL: the set's arrays stay a few megabytes.
constexpr size_t kSetRows = 20000;
}  // namespace

RowWriter::RowWriter(db::Connection& c, std::string table, std::vector<std::string> columns,
                     std::vector<std::string> keys, Mode mode, std::function<void(const std::string&)> onRow)
    : c_(c),
      table_(std::move(table)),
      columns_(std::move(columns)),
      keys_(std::move(keys)),
      mode_(mode),
      onRow_(std::move(onRow)),
      indexes_(c_, table_) {
  // A few thousand values per statement: far below either engine's limit on bound values.
  perStatement_ = std::max<size_t>(1, std::min<size_t>(250, 4000 / std::max<size_t>(1, columns_.size())));
  if (c_.kind() == db::Kind::Postgres) perSet_ = kSetRows;
  rowSql_ = sqlFor(1);
  // The full statement's text is made once, as it is used again and again. With 10 columns it
  // holds 250 rows (400 would fit, the cap is 250), with 40 columns 100, and with more than 4000
  // columns still 1.
  fullSql_ = sqlFor(perStatement_);
  rows_.reserve(perStatement_);
}

std::string RowWriter::conflictClause() const {
  if (mode_ == Mode::Insert) return {};
  std::string sql = " ON CONFLICT (";
  for (size_t i = 0; i < keys_.size(); ++i) sql += (i ? ", " : "") + keys_[i];
  sql += ")";
  std::string sets;
  if (mode_ == Mode::Upsert)
    for (const auto& col : columns_)
      if (std::find(keys_.begin(), keys_.end(), col) == keys_.end())
        sets += (sets.empty() ? "" : ", ") + col + " = excluded." + col;
  // An upsert whose columns are all keys has nothing to set, so it falls back to DO NOTHING rather
  // than end in an empty SET.
  return sql + (sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets);
}

std::string RowWriter::sqlFor(size_t rows) const {
  std::string group = "(";
  for (size_t i = 0; i < columns_.size(); ++i) group += i ? ", ?" : "?";
  group += ")";
  std::string sql = "INSERT INTO " + table_ + " (";
  for (size_t i = 0; i < columns_.size(); ++i) sql += (i ? ", " : "") + columns_[i];
  sql += ") VALUES ";
  for (size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + group;
  return sql + conflictClause();
}

RowWriter::~RowWriter() {
  // The thread uses this object's rows, SQL and connection, so they must outlive it. Its result is
  // dropped here; only add() and flush() report it.
  if (sent_.valid()) sent_.wait();
}

bool RowWriter::add(db::Params row) {
  // Called on queueing, so a row's text is handed over even if its write later fails.
  if (onRow_) onRow_(RenderStatement(rowSql_, row));
  rows_.push_back(std::move(row));
  if (perSet_) return rows_.size() < perSet_ || sendSet();
  return rows_.size() < perStatement_ || flush();
}

bool RowWriter::sendSet() {
  // Waiting first keeps one set at a time on the connection and frees sending_. If the earlier set
  // failed, the rows queued since are dropped, as the import is to be rolled back.
  if (!awaitSent()) {
    rows_.clear();
    return false;
  }
  // The first full set: a table this large is filled faster with its plain indexes made
  // once at the end.
  if (!std::exchange(indexesTried_, true)) indexes_.defer();
  // The thread gets a vector of its own, so add() can fill rows_ meanwhile without a lock.
  sending_ = std::move(rows_);
  rows_.clear();
  rows_.reserve(perSet_);
  sent_ = std::async(std::launch::async, [this] { return writeRows(sending_); });
  return true;
}

bool RowWriter::awaitSent() {
  if (!sent_.valid()) return true;
  // get() empties the future, so each set's result is told once and the next call finds nothing to
  // wait for.
  const bool ok = sent_.get();
  sending_.clear();
  return ok;
}

bool RowWriter::flush() {
  if (!awaitSent()) {
    rows_.clear();
    return false;
  }
  // The last rows are written on the caller's thread, before restore(), so the indexes are built
  // over the complete table.
  const bool ok = rows_.empty() || writeRows(rows_);
  rows_.clear();
  if (!ok) return false;
  if (!indexes_.restore()) {
    error_ = indexes_.error();
    // No row is to blame for an index that cannot be built, so no statement is named.
    statement_.clear();
    return false;
  }
  return true;
}

bool RowWriter::writeRows(std::vector<db::Params>& rows) {
  // A false from writeAsSet is no failure yet: the same rows then go by statements, whose result
  // counts. Batches no larger than one statement skip the set.
  return (perSet_ && rows.size() > perStatement_ && writeAsSet(rows)) || writeInStatements(rows);
}

bool RowWriter::writeOneByOne(const std::vector<db::Params>& rows, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    // Stops at the first refused row and keeps its text with the values, which is what statement()
    // shows.
    const auto r = c_.exec(rowSql_, rows[i]);
    if (!r.ok) {
      error_ = r.error;
      statement_ = RenderStatement(rowSql_, rows[i]);
      return false;
    }
  }
  return true;
}

bool RowWriter::writeStatement(std::vector<db::Params>& rows, size_t from, size_t count) {
  db::Params all;
  all.reserve(count * columns_.size());
  for (size_t i = from; i < from + count; ++i)
    for (auto& v : rows[i]) all.push_back(std::move(v));
  // Only the last, shorter group needs its own text: 600 rows at 250 a statement use fullSql_
  // twice and sqlFor(100) once.
  const std::string& sql = count == perStatement_ ? fullSql_ : sqlFor(count);
  const auto r = c_.exec(sql, all);
  if (r.ok) return true;
  // Put the values back to find the row the database refuses. A failed statement undoes
  // only itself.
  size_t k = 0;
  // The values were moved out in row and column order, so the same double loop puts each one back
  // in its place.
  for (size_t i = from; i < from + count; ++i)
    for (auto& v : rows[i]) v = std::move(all[k++]);
  return writeOneByOne(rows, from, count);
}

bool RowWriter::writeInStatements(std::vector<db::Params>& rows) {
  for (size_t from = 0; from < rows.size(); from += perStatement_)
    if (!writeStatement(rows, from, std::min(perStatement_, rows.size() - from))) return false;
  error_.clear();
  return true;
}

bool RowWriter::writeAsSet(const std::vector<db::Params>& rows) {
  if (!setTyped_) {
    // Marked before the lookup, so a table that cannot go by sets is asked about once and not for
    // every set.
    setTyped_ = true;
    // A table with a column no array fits keeps setSql_ empty: its sets go by statements.
    const auto types = ColumnArrayTypes(c_, table_, columns_);
    if (!types.empty()) setSql_ = ColumnArraysInsert(table_, columns_, types) + conflictClause();
  }
  if (setSql_.empty()) return false;
  db::Params arrays(columns_.size());
  std::string literal;
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Nothing has been sent yet and the rows are only read, so they are whole for the statements
    // that follow.
    if (!ColumnArray(rows, i, literal)) return false;
    arrays[i] = db::Value(std::move(literal));
  }
  // A refused set undoes only itself; its rows are then written again in statements.
  return c_.exec(setSql_, arrays).ok;
}

// ---- log ----

namespace {
// 1,048,576 bytes, the size at which waiting lines are written out.
constexpr size_t kLogBlock = size_t(1) << 20;

void WriteLogQuietly(const std::string& text) {
  const TUniMainModule* m = UniMainModule();
  if (!m || m->AppPath.empty()) return;
  // Swallows every exception, as the destructor of LogLines also comes through here and must not
  // throw.
  try {
    WriteLogIn(m->AppPath, text);
  } catch (...) {
  }
}
}  // namespace

LogLines::~LogLines() { flush(); }

void LogLines::add(const std::string& line) {
  // The break goes between lines, not before a block's first one: "a" then "b" gives "a\nb".
  // lines_ is counted apart from the text so that an empty first line still gets its break.
  if (lines_++) pending_ += '\n';
  pending_ += line;
  if (pending_.size() >= kLogBlock) flush();
}

void LogLines::add(const std::string& prefix, const std::string& text) {
  if (lines_++) pending_ += '\n';
  pending_ += prefix;
  pending_ += ':';
  pending_ += text;
  if (pending_.size() >= kLogBlock) flush();
}

void LogLines::flush() {
  if (pending_.empty() && lines_ == 0) return;
  WriteLogQuietly(pending_);
  pending_.clear();
  lines_ = 0;
}

void LogLine(const std::string& line) { WriteLogQuietly(line); }

db::Connection* OpenDb(Tx11AdoConnection& conn, std::string& error) {
  // An ADO connection can lack a database beneath it, so both are checked and the caller gets
  // either a usable pointer or a reason.
  if (!conn.Connected() || !conn.Db()) {
    error = text::NoConnection();
    return nullptr;
  }
  return conn.Db();
}

Tx11AdoConnection* SessionConn(std::string& error) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->Conn || !m->Conn->Connected()) {
    error = text::NoConnection();
    return nullptr;
  }
  return m->Conn.get();
}

}  // namespace exchange
