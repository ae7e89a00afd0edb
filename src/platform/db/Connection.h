#pragma once
// A database connection: SQLite file or PostgreSQL server, same interface.
//
// Statements use "?" placeholders for bound values, written once for both engines (a "?"
// inside a quoted literal, a quoted identifier or a comment is not a placeholder). Values
// a user typed are always bound, never pasted into SQL text.
//
// Units of work: the first writing statement (anything but SELECT/VALUES/EXPLAIN/SHOW and
// read-only WITH) begins a transaction; commit() or rollback() ends it. On SQLite it begins
// with BEGIN IMMEDIATE so two sessions never deadlock upgrading a read lock. A unit that
// only reads one state of the database (a report's run, a print) begins with
// beginReadUnit and holds no write lock. Inside a unit,
// BeginTrans/CommitTrans/RollbackTrans nest as savepoints. A failing statement inside a
// unit undoes only itself on both engines; the unit stays usable (inside a level begun with
// BeginWholeTrans it spoils that level instead: see there).
//
// Errors are values: exec() and query() never throw for database failures; they return
// ok == false with the text, which lastError() also keeps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/AnswerLimit.h"
#include "platform/db/Dialect.h"
#include "platform/db/Value.h"

namespace db {

struct ExecResult {
  bool ok = false;
  int64_t affected = 0;  // rows changed by INSERT/UPDATE/DELETE
  std::string error;
  explicit operator bool() const { return ok; }
};

// Result of a query: small and plain, all rows read.
struct QueryResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> columns;  // as the database names them (PostgreSQL: lower case)
  std::vector<std::string> types;    // declared type per column ("integer", "varchar(50)",
                                     // "numeric(19,4)"); "" for an expression on SQLite
  std::vector<std::vector<Value>> rows;

  explicit operator bool() const { return ok; }
  bool empty() const { return rows.empty(); }
  size_t size() const { return rows.size(); }
  // Column index by name, case-insensitively; -1 when absent.
  int column(std::string_view name) const;
  // First column of the first row; null when there is none.
  Value scalar() const;
};

class Connection;

// A read's result that is wanted later: see Connection::queryWithNext.
class LaterRead {
 public:
  // The read's result. Asked before the read went to the database, it is sent now, on its
  // own (with whatever was queued before it).
  const QueryResult& result();
  // Its connection's statementsRun() once the read was sent (0 before): equal to it still
  // when no statement went after the read.
  std::uint64_t sentAt() const { return sentAt_; }
  // Not wanted any more: a read not sent yet is never sent (its result then says so).
  void withdraw();
  // Still queued: neither sent nor withdrawn.
  bool queued() const { return !done_ && conn_; }

 private:
  friend class Connection;
  Connection* conn_ = nullptr;  // while queued
  bool done_ = false;
  std::uint64_t sentAt_ = 0;
  QueryResult result_;
};

// A statement with its bound values, kept to be run later.
struct Statement {
  std::string sql;
  Params params;
};

// A statement queued to go with the unit's next one: a lock, or a read or a write whose
// result `into` takes.
struct QueuedStatement : Statement {
  std::shared_ptr<LaterRead> into;
  bool writes = false;  // a write (writeWithNext): it keeps what it did when what follows it fails
};

// The broad family of a declared column type, the same on both engines.
enum class TypeFamily { Integer, Float, Numeric, Text, Blob, Boolean, DateTime, Other };
TypeFamily typeFamily(std::string_view declaredType);

struct ColumnInfo {
  std::string name;
  std::string declaredType;
  bool nullable = true;
  std::string defaultExpr;  // the default's SQL text, "" when none
  bool primaryKey = false;
  int keyOrder = 0;            // 1-based position in the primary key, 0 when not in it
  bool autoIncrement = false;  // numbered by the database (identity / INTEGER PRIMARY KEY)
};

// Something whose shown state depends on the unit of work it changed rows in (a dataset
// that posted). The connection calls exactly one of these once when the unit ends, then
// forgets the participant.
class TxParticipant {
 public:
  virtual ~TxParticipant() = default;
  virtual void unitCommitted() = 0;
  virtual void unitRolledBack() = 0;
};

// A dataset attached to the connection, so the connection can requery every open dataset
// (Tx11AdoConnection::Refresh). Requery only when the dataset is in browse state.
class AttachedDataset {
 public:
  virtual ~AttachedDataset() = default;
  virtual void refreshIfBrowsing() = 0;
  // The connection is being destroyed: forget it and never call it again. Told once, after
  // an open unit was rolled back (participants heard unitRolledBack first), so a dataset
  // may outlive its connection.
  virtual void connectionGone() = 0;
};

class Connection {
 public:
  // Rolls back a unit still open (participants hear unitRolledBack) and tells every
  // attached dataset the connection is gone.
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  virtual Kind kind() const = 0;
  const Dialect& dialect() const { return dialect_; }

  // Opens with the target given at creation (file path or conninfo). False with
  // lastError() when it fails. Closing rolls back an open unit of work.
  virtual bool open() = 0;
  virtual void close() = 0;
  // Another connection to the same database, opened (check isOpen()), for reads run beside
  // this one's on other threads; null when the database cannot be reached twice (a database
  // held in memory).
  virtual std::unique_ptr<Connection> openAnother() const { return nullptr; }
  virtual bool isOpen() const = 0;
  // Close and open again (a lost server connection is also reopened by the next call).
  bool reconnect();

  ExecResult exec(std::string_view sql, const Params& params = {});
  QueryResult query(std::string_view sql, const Params& params = {});
  // Grows with every statement that may write (exec, a query that is not a SELECT) and
  // every start and end of a unit of work: a reader that kept what it read can tell
  // whether anything may have changed since.
  std::uint64_t changeCount() const { return changes_; }
  // Grows with every statement on this connection that may write `table` (as the statement
  // names it, matched ignoring case; a WITH ... statement counts against every table its
  // INSERT, UPDATE and DELETE clauses name), with every write whose table the connection
  // cannot tell and with every rollback of a unit or a savepoint: a reader
  // that kept sums over the table, even ones read inside a unit, can tell whether they may
  // have changed since. Writes of other connections are not seen.
  std::uint64_t tableWriteCount(std::string_view table) const;
  // A number that stays the same only while no other connection can have committed a change
  // since it was last given. SQLite tells (its data_version); an engine that cannot tell
  // gives one number for the whole of a unit of work (others' commits meanwhile counting as
  // unseen, as for a reader that keeps what it read inside the unit) and a new number at
  // every call outside one.
  virtual std::uint64_t othersVersion();

  // Tables of the database (system tables excluded), in the database's own spelling.
  std::vector<std::string> tables();
  // Columns of a table, matched case-insensitively; empty when the table does not exist.
  std::vector<ColumnInfo> columns(std::string_view table);
  // Primary-key columns in key order.
  std::vector<std::string> primaryKey(std::string_view table);

  // Text of the last failure (kept until the next failure replaces it).
  const std::string& lastError() const { return lastError_; }

  // --- units of work ---
  bool inUnitOfWork() const { return inUnit_; }
  // Whether a statement or the commit failed since last asked because another connection's
  // unit stood in the way (a deadlock, a serialization failure): the unit can only succeed
  // when rolled back and run again whole. Forgets it.
  bool takeConflict() { return std::exchange(conflicted_, false); }
  // Whether a call since last asked got no answer in time or found the server gone (see
  // AnswerLimit.h), the most telling kind when several; forgets it. A unit that met it was
  // rolled back (on the server too: the connection was cut before its commit was sent, or
  // the commit's fate is unknown, AwayAtCommit).
  Silence takeSilence() { return std::exchange(silence_, Silence::None); }
  // Begin now rather than at the first write (for read-then-write sequences that must
  // see a stable database). A no-op inside a unit. An engine may send the BEGIN with the
  // unit's first statement instead of on its own: the unit's snapshot is then taken by
  // that statement all the same, and a unit that could not begin fails that statement
  // (and ends, participants hearing unitRolledBack).
  bool beginUnit();
  // Begin a unit that only reads: its statements read one state of the database, and while
  // it lasts (a whole store's print) every other connection writes as ever. SQLite, in WAL
  // mode, begins it deferred: its first read fixes the state it reads and no write lock is
  // taken; PostgreSQL reads one snapshot (REPEATABLE READ, READ ONLY). A writing statement,
  // a lock or a write sent with the next statement is refused inside it without being
  // sent: the state it read may be gone by then (SQLite would fail the write as busy), so
  // work that writes begins as a writing unit from the start (beginUnit). Inside any unit
  // it is a no-op: a writing unit reads as well. The unit ends with commit() or rollback().
  bool beginReadUnit();
  // The open unit was begun by beginReadUnit.
  bool inReadUnit() const { return inUnit_ && readOnly_; }
  // How many writes, locks and writes sent with a next statement units that only read have
  // refused on this connection: a caller that tried work in such a unit learns whether the
  // work wanted to write.
  std::uint64_t writesRefusedInReadUnits() const { return writesRefused_; }
  // End the unit. Both answer true when no unit is open. A failed commit rolls back and
  // answers false; participants then hear unitRolledBack.
  bool commit();
  bool rollback();
  // Nested savepoints; BeginTrans begins the unit when none is open.
  bool BeginTrans();
  // A level that its caller takes back whole when anything inside it fails (RollbackTrans),
  // as the engines do: its statements go without a savepoint each, which on PostgreSQL is a
  // subtransaction per statement (thousands of them in one unit make every statement after
  // them slower). A failed statement spoils the level on both engines: every later statement
  // of it, and every read or lock queued for one, fails with that failure without being
  // sent, a level begun inside it is refused, CommitTrans undoes the level and fails, and so
  // does a commit of the unit. RollbackTrans undoes the level as ever and the unit goes on.
  // A level begun inside it with BeginTrans fences its own statements again.
  bool BeginWholeTrans();
  bool CommitTrans();
  bool RollbackTrans();
  int transactionLevel() const { return static_cast<int>(savepoints_); }

  // Inside the unit of work (begun when none is open), serialise next-key draws for one
  // table and column between sessions until the unit ends.
  bool lockNextKey(std::string_view table, std::string_view column);
  // The same lock, sent with the unit's next statement as lockWithNext does.
  bool lockNextKeyWithNext(std::string_view table, std::string_view column);
  // Inside the unit of work (begun when none is open), a lock-taking statement run just
  // before the unit's next exec() or query(), in the same exchange where the engine can:
  // the lock is held before that statement runs, and when it cannot be taken that
  // statement is not run and fails with the lock's error. Dropped, never run, when the
  // unit or the current BeginTrans level ends first (no statement needed it). False only
  // when the unit cannot begin.
  //
  // A lock this unit already holds (the same statement with the same values went through
  // at a level still open) is not sent again, here or by lockNextKey: such locks last
  // until the unit ends, and a level rolled back gives back what was taken inside it.
  bool lockWithNext(std::string_view sql, const Params& params = {});
  // A SELECT sent with the unit's next statement, before it and after the locks and reads
  // queued earlier, in the same exchange where the engine can; its result is read from
  // the returned handle once that statement ran (asked earlier, the read is sent then).
  // Its failure stops that statement, as a lock's does. Outside a unit, or on an engine
  // that sends every statement on its own, it runs now. A read still queued when its level
  // or the unit ends is sent first.
  std::shared_ptr<LaterRead> queryWithNext(std::string_view sql, const Params& params = {});
  // A writing statement that returns rows (a WITH of UPDATEs and INSERTs ending in a
  // SELECT), sent as queryWithNext sends a read: with the unit's next statement, before it;
  // its failure stops that statement, which carries its error. What it writes counts at
  // once (tableWriteCount). When the statement it went with fails, it is undone with it:
  // its caller takes that failure as its own (the event's unit rolls back). `check` judges
  // its rows before the unit commits; an error text fails the commit and the unit rolls
  // back with that text. Outside a unit, or on an engine that sends every statement on its
  // own, it runs now and is judged now. False, with lastError, only when it ran now and
  // failed or was refused.
  using WriteCheck = std::function<std::string(const QueryResult&)>;
  bool writeWithNext(std::string_view sql, const Params& params, WriteCheck check);
  // A SELECT sent right after the connection's next statement, in the same exchange where
  // the engine can, when that statement succeeds (when it fails, the read carries its
  // error). Asked for before any statement went, it is sent then on its own; sentAt tells
  // whether another statement went after it.
  std::shared_ptr<LaterRead> queryAfterNext(std::string_view sql, const Params& params = {});
  // Statements handed to the database since the connection was made, locks included
  // (savepoints and the unit's own BEGIN and COMMIT are not counted): what one operation
  // costs in statements is the difference before and after it.
  std::uint64_t statementsRun() const { return statementsRun_; }
  // Exchanges with the database server since the connection was made: each time statements
  // went and their answers were waited for (0 on an engine that runs in this process). What
  // one operation costs in waits is the difference before and after it.
  std::uint64_t roundTrips() const { return roundTrips_; }
  // A number no other connection of this process has, before or after: a reader that keeps
  // what it read beside the connection's counts can tell the connection it read on.
  std::uint64_t serial() const { return serial_; }

  void enlist(TxParticipant* p);  // once per unit; enlisting twice is harmless
  void delist(TxParticipant* p);

  void attach(AttachedDataset* d);
  void detach(AttachedDataset* d);
  const std::vector<AttachedDataset*>& attached() const { return attached_; }

  // Prepared statements are cached per connection, keyed by the SQL text.
  size_t cachedStatements() const { return destroying_ ? 0 : cacheSize(); }
  void clearStatementCache() {
    if (!destroying_) dropCache();
  }

 protected:
  explicit Connection(Kind k);

  // Engine side. Each runs one statement with bound values; a failure returns ok == false
  // and the error text. Transaction control: begin/commit/rollback a unit, and
  // savepoint/release/rollbackTo a named savepoint.
  virtual ExecResult engineExec(std::string_view sql, const Params& params) = 0;
  virtual QueryResult engineQuery(std::string_view sql, const Params& params) = 0;
  // Begins the unit; unitReadsOnly() tells whether it was asked by beginReadUnit.
  virtual bool engineBegin(std::string& err) = 0;
  bool unitReadsOnly() const { return readOnly_; }
  virtual bool engineCommit(std::string& err) = 0;
  virtual bool engineRollback(std::string& err) = 0;
  virtual bool engineControl(std::string_view sql, std::string& err) = 0;
  virtual std::vector<std::string> engineTables(std::string& err) = 0;
  virtual std::vector<ColumnInfo> engineColumns(std::string_view table, std::string& err) = 0;
  virtual size_t cacheSize() const = 0;
  virtual void dropCache() = 0;
  // Whether a failed statement aborts the whole transaction (PostgreSQL), so statements
  // inside a unit are fenced by a savepoint.
  virtual bool failureAbortsTransaction() const = 0;
  // Whether the engine sends queued statements in one exchange with the next (see
  // queryWithNext); one that does not runs such reads at once.
  virtual bool sendsQueuedWithNext() const { return false; }
  // Hands a queued read its result.
  void deliver(const QueuedStatement& s, QueryResult r);
  // One statement inside a unit on such an engine, after the queued lock statements and
  // reads `before` (see lockWithNext) and followed by the reads `after` (see
  // queryAfterNext). With `fence`: a failure must undo no more than the failing statement
  // with what was queued before it (a lock taken for a statement that failed may be given
  // back; it is not counted as held) and leave the unit usable. Without (a whole level, see
  // BeginWholeTrans) a failure is left to the level's rollback. Either way a failing lock
  // stops the statement (whose result then carries the lock's error). The default sets a
  // savepoint, runs the statement and releases the savepoint as three calls each; an engine
  // may send everything in one exchange. Queued reads take their results with deliver.
  virtual ExecResult engineExecInUnit(std::string_view sql, const Params& params,
                                      const std::vector<QueuedStatement>& before,
                                      const std::vector<QueuedStatement>& after, bool fence);
  virtual QueryResult engineQueryInUnit(std::string_view sql, const Params& params,
                                        const std::vector<QueuedStatement>& before,
                                        const std::vector<QueuedStatement>& after, bool fence);
  // Called by the engine for every exchange with its server (see roundTrips).
  void noteRoundTrip() { ++roundTrips_; }
  // Called by the engine when its server connection was lost: the unit is gone.
  void connectionLost(const std::string& why);
  // Called by the engine when a unit whose BEGIN it had deferred could not begin on the
  // server: the unit is gone, as after a lost connection.
  void unitNotBegun(const std::string& why) { connectionLost(why); }
  // Before every call: reopen a connection found lost by an earlier call. False (with
  // the error) when the server still cannot be reached.
  virtual bool reopenIfLost(std::string& err) = 0;

  void setError(std::string e) { lastError_ = std::move(e); }
  // Called by the engine when a statement met another unit (see takeConflict).
  void noteConflict() { conflicted_ = true; }
  // Called by the engine when a call got no answer in time or found its server gone (see
  // takeSilence); while the unit's commit is under way, a server gone counts as AwayAtCommit.
  void noteSilence(Silence s);
  void endUnit(bool committed);  // notify participants and reset unit state

 private:
  bool prepareCall(std::string_view sql, std::string& err);
  template <class R, class F>
  R fenced(F&& run);
  template <class R, class F>
  R aroundQueued(const std::vector<QueuedStatement>& before, F&& run, const std::vector<QueuedStatement>& after);
  std::vector<QueuedStatement> takeQueued();
  std::vector<QueuedStatement> takeAfter() { return std::exchange(pendingAfter_, {}); }
  void dropLocksOfLevel();
  bool beginLevel(bool whole);
  bool beginUnitAs(bool readOnly);
  // Refuses (with the error) what would write inside a read unit.
  bool refusedInReadUnit(std::string& err);
  // Whether a statement now goes inside a savepoint of its own (see BeginWholeTrans).
  bool fencesStatements() const;
  // A spoiled level's failure for a statement not sent (and for the reads and locks queued
  // with it): true when the current level is spoiled.
  bool refusedBySpoiledLevel(std::string& err, const std::vector<QueuedStatement>& before,
                             const std::vector<QueuedStatement>& after = {});
  void spoilIfWhole(const std::string& err);
  friend class LaterRead;
  // Sends the queue up to and with `read` (see LaterRead::result), or up to the last read
  // queued when none is given.
  void sendQueuedThrough(const LaterRead* read);
  void sendQueuedReads();
  void unqueue(const LaterRead* read);  // takes a read out of the queues, unsent

  Dialect dialect_;
  std::string lastError_;
  bool inUnit_ = false;
  bool readOnly_ = false;  // the unit (or the one beginning) was begun by beginReadUnit
  std::uint64_t writesRefused_ = 0;
  bool conflicted_ = false;
  Silence silence_ = Silence::None;
  bool committing_ = false;  // engineCommit is running (see noteSilence)
  std::uint64_t changes_ = 0;
  void noteWrite(std::string_view sql);
  // The tables a statement's text writes, worked out once per text.
  const std::vector<std::string>& tablesWritten(std::string_view sql);
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>> written_;
  std::vector<std::pair<std::string, std::uint64_t>> tableWrites_;  // lower-case table, writes
  std::uint64_t untoldWrites_ = 0;                                  // writes of no known table
  std::uint64_t versions_ = 0, unitVersion_ = 0;                    // see othersVersion
  size_t savepoints_ = 0;
  std::vector<bool> wholeLevels_;  // per open level, from the first: begun by BeginWholeTrans
  size_t spoiledLevel_ = 0;        // the whole level a failure spoiled (0: none)
  std::string spoiledBy_;          // that failure
  std::vector<QueuedStatement> queued_;        // locks and reads for the next statement (lockWithNext)
  std::vector<QueuedStatement> pendingAfter_;  // see queryAfterNext
  size_t queuedLevel_ = 0;                     // the BeginTrans level they were queued at
  // Writes sent with a later statement, judged before the unit commits, with the BeginTrans
  // level each was written at (a level rolled back takes its writes and their checks).
  struct WriteGuard {
    std::shared_ptr<LaterRead> write;
    WriteCheck check;
    size_t level;
  };
  std::vector<WriteGuard> guards_;
  std::string judgeWrites();
  void enqueue(QueuedStatement s);  // at the end of queued_, noting the level of a queue begun
  // Locks this unit holds, by their statement and values, with the BeginTrans level that
  // owns each (a level's commit hands its locks to the level below).
  std::vector<std::pair<std::string, size_t>> heldLocks_;
  static std::string lockKey(std::string_view sql, const Params& params);
  bool holdsLock(const std::string& key) const;
  void noteLocksHeld(const std::vector<QueuedStatement>& locks);
  void levelEnded(bool committed);
  std::uint64_t statementsRun_ = 0;
  std::uint64_t roundTrips_ = 0;
  std::uint64_t serial_ = 0;
  std::vector<TxParticipant*> participants_;
  std::vector<TxParticipant*> notifying_;
  std::vector<AttachedDataset*> attached_;
  // Set while the base destructor tells datasets the connection is gone: the engine part
  // is already destroyed, so every call is refused before it reaches it.
  bool destroying_ = false;
};

}  // namespace db
