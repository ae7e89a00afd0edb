#pragma once
// The database side of the package readers: the transaction of one import, the statements
// that write a table's rows several at a time, and the operation log lines of an import.
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "mainlink/exchange/DeferredIndexes.h"
#include "platform/db/Connection.h"

class Tx11AdoConnection;

namespace exchange {

// One import's writes: a savepoint inside the caller's unit of work, or a unit of its own
// when none is open (committed by commit()). Whatever is not committed is undone when the
// scope ends, also when an exception passes through.
class PackageTx {
 public:
  explicit PackageTx(db::Connection& c);
  ~PackageTx();
  PackageTx(const PackageTx&) = delete;
  PackageTx& operator=(const PackageTx&) = delete;

  // False when it could not begin; the database's reason is in `error()`.
  bool begun() const { return begun_; }
  bool commit();
  void rollback();
  const std::string& error() const { return error_; }

 private:
  db::Connection& c_;
  bool ownUnit_ = false, begun_ = false, done_ = false;
  std::string error_;
};

// A value as SQL text, for log lines only (statements bind their values).
std::string SqlLiteral(const db::Value& v);
// The statement with each "?" replaced by its value's literal.
std::string RenderStatement(const std::string& sql, const db::Params& params);

// Rows of one table written by statements of many rows each (on PostgreSQL, thousands of
// rows as one set: see ColumnArrays.h).
//   Insert: plain inserts.  Upsert: a row whose key exists gets the other columns.
//   InsertNew: a row whose key exists is left alone.
// A set the database refuses is written again by statements of a few hundred rows, and
// such a statement row by row, so the failure names its row (and rows that only clash
// inside one statement still go in, as one by one they would).
// A full set is written by a thread of its own while the caller queues the next one: until
// flush() returns, or the writer is gone, the caller leaves the connection alone; a
// failure of such a set is told by a later add() or by flush().
// A table still empty when its first full set comes has its plain indexes built after the
// rows, by flush() (see DeferredIndexes.h): a caller whose flush() failed rolls back.
class RowWriter {
 public:
  enum class Mode { Insert, Upsert, InsertNew };
  // onRow, when given, receives each row's own statement text (with its values) before the
  // row is written.
  RowWriter(db::Connection& c, std::string table, std::vector<std::string> columns, std::vector<std::string> keys,
            Mode mode, std::function<void(const std::string&)> onRow = {});
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Queues a row (its values in column order); writes when enough are queued. False when
  // a write failed: then error() and statement() say why and which row.
  bool add(db::Params row);
  bool flush();
  const std::string& error() const { return error_; }
  const std::string& statement() const { return statement_; }
  // The single-row statement (with "?" for the values).
  const std::string& rowSql() const { return rowSql_; }

 private:
  std::string sqlFor(size_t rows) const;
  std::string conflictClause() const;
  bool sendSet();
  bool awaitSent();
  bool writeRows(std::vector<db::Params>& rows);
  bool writeAsSet(const std::vector<db::Params>& rows);
  bool writeInStatements(std::vector<db::Params>& rows);
  bool writeStatement(std::vector<db::Params>& rows, size_t from, size_t count);
  bool writeOneByOne(const std::vector<db::Params>& rows, size_t from, size_t count);

  db::Connection& c_;
  std::string table_;
  std::vector<std::string> columns_, keys_;
  Mode mode_;
  std::function<void(const std::string&)> onRow_;
  size_t perStatement_;
  size_t perSet_ = 0;                   // rows queued for one set; 0: no sets
  bool setTyped_ = false;               // setSql_ made (left empty when impossible)
  std::string rowSql_, fullSql_, setSql_;
  std::vector<db::Params> rows_;
  std::vector<db::Params> sending_;  // the set being written by its own thread
  std::future<bool> sent_;           // and whether it went in
  DeferredIndexes indexes_;
  bool indexesTried_ = false;
  std::string error_, statement_;
};

// Lines for the operation log of the session's files folder, written in blocks (one
// import may log a line per row). Without a session module there is no log to write to,
// and a log that cannot be written never stops an import.
class LogLines {
 public:
  ~LogLines();
  void add(const std::string& line);
  // prefix + ":" + text.
  void add(const std::string& prefix, const std::string& text);
  void flush();

 private:
  std::string pending_;
  size_t lines_ = 0;
};

// One line, at once.
void LogLine(const std::string& line);

// The Options row (user -1) that keeps where a branch store's stock stood in the last
// package taken from it: its stock log's last change, moved by the stock-change reader
// and by the whole-stock reader.
std::string StockLogPosition(long long store);

// The connection beneath an ADO connection, or null when it is not open (with the reason
// in `error`).
db::Connection* OpenDb(Tx11AdoConnection& conn, std::string& error);
// The session's connection, or null (with the reason in `error`).
Tx11AdoConnection* SessionConn(std::string& error);

}  // namespace exchange
