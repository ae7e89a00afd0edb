/*
 * Runs SQL for both engines through one public path: exec() and query() check the call, begin a
 * unit of work when the text writes, take the locks and reads queued for them, and hand everything
 * to the engine's virtual methods. Savepoint depth, held locks, queued statements and write checks
 * are kept per unit and reset together in endUnit(), which also tells the participants. Queued
 * statements report through LaterRead handles, filled by deliver(). An engine may lose its
 * connection inside a call and end the unit there, so code that touches unit state after an engine
 * call tests inUnit_ again. Column lists are cached per connection and dropped when a process-wide
 * schema epoch moves.
 */
#include "platform/db/Connection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/db/AsciiCase.h"
#include "platform/db/ReadWatch.h"
#include "platform/db/SqlText.h"
#include "platform/db/TextOrder.h"

namespace db {
namespace {

// Folds only A to Z and leaves other bytes alone, so keys built from table names do not depend on
// the process locale.
std::string lower(std::string_view s) {
  std::string o(s);
  for (auto& c : o)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return o;
}

// One name serves every fenced statement, because fenced() releases the savepoint before the next
// statement sets it again.
constexpr const char* kStatementFence = "kestrum_stmt";
// Grows whenever a statement that may change the schema ran (or a unit holding one
// ended) on any connection: every connection's column cache is stale from then on.
std::atomic<std::uint64_t> gSchemaEpoch{1};

// What a connection keeps of the schema it read: the columns of the tables asked for (as
// of schema epoch `epoch`), whether its open unit changed the schema, and the database's
// text order (-1 until asked). Kept beside the connection, dropped with it; only the
// connection's own thread touches its entry (the table's nodes stay put as others come
// and go).
struct SchemaMemo {
  // Zero lies below the global epoch's starting value of 1, so the first columns() call finds a
  // mismatch and adopts the current epoch.
  std::uint64_t epoch = 0;
  std::unordered_map<std::string, std::vector<ColumnInfo>> columns;  // by lower-case table
  bool unitChangedSchema = false;
  int codepointOrder = -1;
};
// Guards the map itself, not the entries: the lock is released before the caller uses the memo it
// was given.
std::mutex gMemosMutex;
std::unordered_map<const Connection*, SchemaMemo> gMemos;

// Creates an empty memo when the connection has none. FindMemo() does not, so the end of a unit
// that never touched the schema leaves no entry behind.
SchemaMemo& MemoOf(const Connection* c) {
  std::lock_guard lock(gMemosMutex);
  return gMemos[c];
}

SchemaMemo* FindMemo(const Connection* c) {
  std::lock_guard lock(gMemosMutex);
  auto it = gMemos.find(c);
  return it == gMemos.end() ? nullptr : &it->second;
}

void ForgetMemo(const Connection* c) {
  std::lock_guard lock(gMemosMutex);
  gMemos.erase(c);
}

constexpr const char* kGone = "The database connection is being closed.";

// A statement that starts with SELECT (after any opening brackets).
bool IsSelect(std::string_view sql) {
  // "(SELECT 1)" is recognised from its second character. Text starting with anything else, a WITH
  // or a comment included, is no SELECT here, and query() then counts it as a possible write.
  const size_t start = sql.find_first_not_of(" \t\r\n(");
  return start != std::string_view::npos && AsciiLower(sql.substr(start, 6)) == "select";
}

}  // namespace

// With duplicate column names, as a join can give, the first one wins.
int QueryResult::column(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (SameName(columns[i], name)) return static_cast<int>(i);
  return -1;
}

Value QueryResult::scalar() const {
  if (rows.empty() || rows[0].empty()) return Value();
  return rows[0][0];
}

// The first matching test decides, so the order of the tests is part of the result. Words are
// sought anywhere in the lower-cased type, so "varchar(50)" is Text and "timestamp" is DateTime,
// while "bit" must be the whole name.
TypeFamily typeFamily(std::string_view declared) {
  std::string t = lower(declared);
  auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
  if (t.empty()) return TypeFamily::Other;
  if (has("bool") || t == "bit") return TypeFamily::Boolean;
  if (has("int") || has("serial")) return TypeFamily::Integer;
  if (has("char") || has("text") || has("clob") || has("memo") || has("string") || has("uuid"))
    return TypeFamily::Text;
  if (has("blob") || has("bytea") || has("binary") || has("image")) return TypeFamily::Blob;
  if (has("real") || has("floa") || has("doub")) return TypeFamily::Float;
  if (has("numeric") || has("decimal") || has("money") || has("currency")) return TypeFamily::Numeric;
  if (has("date") || has("time")) return TypeFamily::DateTime;
  return TypeFamily::Other;
}

Connection::Connection(Kind k) : dialect_(k) {
  static std::atomic<std::uint64_t> serials{0};
  // The first connection gets 1. The counter is atomic because connections may be made on several
  // threads, and a number is not reused even when a new connection lands at an old one's address.
  serial_ = ++serials;
}

Connection::~Connection() {
  // Set before anything else: the derived engine part is already destroyed, so its virtual methods
  // must not be reached by a callback that calls back into this object.
  destroying_ = true;
  // The engine's destructor closed the connection, which ended an open unit; a unit left
  // here (an engine that did not close) is gone with the connection all the same.
  if (inUnit_) endUnit(false);
  // Reads still waiting for a next statement get an error now, which also clears their pointer to
  // this connection; their handles may outlive it.
  for (const auto& p : pendingAfter_) {
    QueryResult gone;
    gone.error = kGone;
    deliver(p, std::move(gone));
  }
  participants_.clear();
  // A dataset destroyed by another's callback detaches itself first, so it is never told.
  while (!attached_.empty()) {
    // Taken off the list before the call, so each is told once and a detach() from inside its own
    // callback finds nothing to remove.
    AttachedDataset* d = attached_.back();
    attached_.pop_back();
    try {
      d->connectionGone();  // an observer's throw must not leave a destructor
    } catch (...) {
    }
  }
  // The map is keyed by address, so an entry left behind would be taken over by a later connection
  // allocated at the same place.
  ForgetMemo(this);
}

bool Connection::reconnect() {
  close();
  return open();
}

// Every call first reopens a lost server connection and refuses when closed.
bool Connection::prepareCall(std::string_view sql, std::string& err) {
  if (destroying_) {
    err = kGone;
    return false;
  }
  if (!reopenIfLost(err)) return false;
  if (!isOpen()) {
    err = "The database connection is not open.";
    return false;
  }
  // A BEGIN or COMMIT sent as text would change the server's transaction while inUnit_ and
  // savepoints_ still described the old one.
  if (isTransactionControl(sql)) {
    err = "Transaction control statements are not run as SQL text; the connection's units of work and "
          "BeginTrans/CommitTrans/RollbackTrans manage transactions.";
    return false;
  }
  // Reads need no unit. A write inside one only has to pass the read-unit test, and a write
  // outside one begins the unit; beginUnit() reports through lastError_, which is copied to err
  // for the caller's result.
  if (!isWritingStatement(sql)) return true;
  if (inUnit_) return !refusedInReadUnit(err);
  return beginUnit() || ((err = lastError_), false);
}

// The one test behind direct writes, queued writes and locks. Locks come here through beginUnit(),
// which is why that method asks even when a unit is already open.
bool Connection::refusedInReadUnit(std::string& err) {
  if (!inUnit_ || !readOnly_) return false;
  ++writesRefused_;
  err = "A unit of work that only reads does not write: work that writes begins its unit as a writing one.";
  return true;
}

// On PostgreSQL a failed statement would abort the whole unit; a savepoint around each
// statement inside a unit keeps the failure to that statement, as on SQLite.
template <class R, class F>
R Connection::fenced(F&& run) {
  std::string err;
  // Without the savepoint the statement is not run at all, since its failure could then not be
  // confined.
  if (!engineControl(std::string("SAVEPOINT ") + kStatementFence, err)) {
    R r;
    r.error = err;
    return r;
  }
  R r = run();
  if (!inUnit_) return r;  // the connection was lost during the statement
  std::string err2;
  // Rolling back to a savepoint leaves it in place, so the release follows on both paths;
  // otherwise savepoints would pile up through the unit. Errors of these two calls go to err2, so
  // the result keeps the statement's own error.
  if (!r.ok) engineControl(std::string("ROLLBACK TO SAVEPOINT ") + kStatementFence, err2);
  engineControl(std::string("RELEASE SAVEPOINT ") + kStatementFence, err2);
  return r;
}

// The queued locks and reads, each run as a statement of its own, then `run` unless one
// failed (its error is then the result's), then the reads queued after it when it
// succeeded; each queued read takes its result.
template <class R, class F>
R Connection::aroundQueued(const std::vector<QueuedStatement>& before, F&& run,
                        const std::vector<QueuedStatement>& after) {
  const bool fence = fencesStatements();
  auto one = [&](const QueuedStatement& s) {
    return fence ? fenced<QueryResult>([&] { return engineQuery(s.sql, s.params); }) : engineQuery(s.sql, s.params);
  };
  R r;
  bool stopped = false;
  // With a lock, a read and then the statement, a failing lock leaves the read unsent: its handle
  // receives the lock's error, and so does r, whose ok stays false because run() is skipped.
  for (const auto& s : before) {
    QueryResult l;
    if (stopped) {
      l.error = r.error;  // not run: the failure before it stopped it
    } else if (l = one(s); !l.ok) {
      stopped = true;
      r.error = l.error;
    }
    deliver(s, std::move(l));
  }
  if (!stopped) r = run();
  // A failure among these reads lands only in its own handle and does not change r, since the
  // statement before them has already succeeded.
  for (const auto& read : after) {
    QueryResult a;
    if (r.ok)
      a = one(read);
    else
      a.error = r.error;
    deliver(read, std::move(a));
  }
  return r;
}

// Empties the queue before anything is sent, so the same locks and reads cannot go a second time
// whether the statement succeeds or fails.
std::vector<QueuedStatement> Connection::takeQueued() {
  std::vector<QueuedStatement> out;
  if (inUnit_) out.swap(queued_);
  queued_.clear();
  return out;
}

// The fence flag covers the main statement only; aroundQueued() decides by itself whether each
// queued one gets its own savepoint.
ExecResult Connection::engineExecInUnit(std::string_view sql, const Params& params,
                                        const std::vector<QueuedStatement>& before,
                                        const std::vector<QueuedStatement>& after, bool fence) {
  return aroundQueued<ExecResult>(
      before,
      [&] { return fence ? fenced<ExecResult>([&] { return engineExec(sql, params); }) : engineExec(sql, params); },
      after);
}

QueryResult Connection::engineQueryInUnit(std::string_view sql, const Params& params,
                                          const std::vector<QueuedStatement>& before,
                                          const std::vector<QueuedStatement>& after, bool fence) {
  return aroundQueued<QueryResult>(
      before,
      [&] { return fence ? fenced<QueryResult>([&] { return engineQuery(sql, params); }) : engineQuery(sql, params); },
      after);
}

// Only the innermost level counts. With a whole level at 1 and a plain level at 2, wholeLevels_ is
// {true, false} and statements are fenced; once level 2 ends they are not.
bool Connection::fencesStatements() const {
  return inUnit_ && failureAbortsTransaction() && (savepoints_ == 0 || !wholeLevels_[savepoints_ - 1]);
}

// Any spoiled level refuses, whatever the depth now. Everything queued is given the same error, so
// no handle is left waiting for a statement that will not be sent.
bool Connection::refusedBySpoiledLevel(std::string& err, const std::vector<QueuedStatement>& before,
                                       const std::vector<QueuedStatement>& after) {
  if (!inUnit_ || spoiledLevel_ == 0) return false;
  err = "An earlier statement of this step failed, so nothing more of it was run: " + spoiledBy_;
  for (const auto* queued : {&before, &after})
    for (const auto& q : *queued) {
      QueryResult r;
      r.error = err;
      deliver(q, std::move(r));
    }
  return true;
}

// Keeps the first failure, which is the cause; later ones are refusals that follow from it. A
// failure at a plain level nested in a whole one does not spoil the outer level, because the
// innermost flag is the one read.
void Connection::spoilIfWhole(const std::string& err) {
  if (inUnit_ && spoiledLevel_ == 0 && savepoints_ > 0 && wholeLevels_[savepoints_ - 1]) {
    spoiledLevel_ = savepoints_;
    spoiledBy_ = err;
  }
}

// The cache is emptied outright at 500 texts, which bounds it when callers build many different
// statements. The returned reference is good only until a later call clears the map, so use it at
// once.
const std::vector<std::string>& Connection::tablesWritten(std::string_view sql) {
  if (auto it = written_.find(sql); it != written_.end()) return it->second;
  if (written_.size() >= 500) written_.clear();
  std::vector<std::string> tables;
  if (std::string table = writtenTable(sql); !table.empty())
    tables.push_back(std::move(table));
  else
    tables = tablesWrittenByWith(sql);
  return written_.emplace(std::string(sql), std::move(tables)).first->second;
}

// Counts before the statement runs and also when it is then refused or fails. Counting too much
// costs a reader a needless re-read; counting too little would let it keep stale rows.
void Connection::noteWrite(std::string_view sql) {
  ++changes_;
  const std::vector<std::string>& tables = tablesWritten(sql);
  if (tables.empty()) {
    ++untoldWrites_;
    return;
  }
  for (const auto& table : tables) {
    auto it = std::find_if(tableWrites_.begin(), tableWrites_.end(), [&](const auto& t) { return t.first == table; });
    if (it != tableWrites_.end())
      ++it->second;
    else
      tableWrites_.emplace_back(table, 1);
  }
}

// With 2 untold writes and 3 on "orders", "Orders" answers 5 and a table never named answers 2.
// Adding the untold writes to every table makes each sum grow when the target of a write is
// unknown.
std::uint64_t Connection::tableWriteCount(std::string_view table) const {
  const std::string want = lower(table);
  for (const auto& [name, count] : tableWrites_)
    if (name == want) return untoldWrites_ + count;
  return untoldWrites_;
}

// If a unit began as version 8, each call inside it gives 8, and calls after it give 9, then 10.
std::uint64_t Connection::othersVersion() { return inUnit_ ? unitVersion_ : ++versions_; }

namespace {

void NoteSchemaChange(const Connection* c, bool inUnit, std::string_view sql) {
  if (!mayChangeSchema(sql)) return;
  // Remembered until the unit ends, because the epoch must move again then: a column list read
  // between the change and the commit or rollback may describe the wrong schema.
  if (inUnit) MemoOf(c).unitChangedSchema = true;
  gSchemaEpoch.fetch_add(1);
}

// A unit (or a level of it) ended: others may have read the old schema while its change
// was not yet committed, or this connection the changed one before its rollback.
void SchemaSettled(const Connection* c, bool unitEnds) {
  SchemaMemo* m = FindMemo(c);
  if (!m || !m->unitChangedSchema) return;
  gSchemaEpoch.fetch_add(1);
  // A rolled-back level keeps the flag, as the unit may still hold a schema change made outside
  // that level.
  if (unitEnds) m->unitChangedSchema = false;
}

}  // namespace

ExecResult Connection::exec(std::string_view sql, const Params& params) {
  // Stands before the checks so that no early return can skip it.
  noteWrite(sql);
  ExecResult r;
  if (!prepareCall(sql, r.error)) {
    setError(r.error);
    return r;
  }
  // Taken only after prepareCall() agreed, so a call refused there leaves the queue for the next
  // statement. It also has to follow the unit's start, because takeQueued() hands out nothing
  // outside a unit.
  const auto before = takeQueued();
  const auto after = takeAfter();
  if (refusedBySpoiledLevel(r.error, before, after)) {
    setError(r.error);
    return r;
  }
  // Raised before the run because deliver() stamps handles with this count. From 10, a statement
  // with one lock and one following read gives 13, and the read's sentAt() equals statementsRun()
  // until something else is sent.
  statementsRun_ += 1 + before.size() + after.size();
  r = inUnit_ && failureAbortsTransaction()
          ? engineExecInUnit(sql, params, before, after, fencesStatements())
          : aroundQueued<ExecResult>(before, [&] { return engineExec(sql, params); }, after);
  NoteSchemaChange(this, inUnit_, sql);
  if (!r.ok) {
    setError(r.error);
    spoilIfWhole(r.error);
  } else {
    // Locks count as held only when the whole exchange succeeded. After a failure a rollback to a
    // savepoint may have released them, so they must be sent again when next needed.
    noteLocksHeld(before);
  }
  return r;
}

QueryResult Connection::query(std::string_view sql, const Params& params) {
  // A WITH that only reads is counted as a write here, yet it begins no unit, since prepareCall()
  // judges the text by isWritingStatement().
  if (!IsSelect(sql)) noteWrite(sql);
  else NoteRead(sql, params);
  QueryResult r;
  if (!prepareCall(sql, r.error)) {
    setError(r.error);
    return r;
  }
  const auto before = takeQueued();
  const auto after = takeAfter();
  if (refusedBySpoiledLevel(r.error, before, after)) {
    setError(r.error);
    return r;
  }
  statementsRun_ += 1 + before.size() + after.size();
  r = inUnit_ && failureAbortsTransaction()
          ? engineQueryInUnit(sql, params, before, after, fencesStatements())
          : aroundQueued<QueryResult>(before, [&] { return engineQuery(sql, params); }, after);
  NoteSchemaChange(this, inUnit_, sql);
  if (!r.ok) {
    setError(r.error);
    spoilIfWhole(r.error);
  } else {
    noteLocksHeld(before);
  }
  return r;
}

std::vector<std::string> Connection::tables() {
  std::string err;
  // The word SELECT stands in for a statement: it passes the checks and reopens a lost connection
  // without beginning a unit.
  if (!prepareCall("SELECT", err)) {
    setError(err);
    return {};
  }
  auto t = engineTables(err);
  if (!err.empty()) setError(err);
  return t;
}

std::vector<ColumnInfo> Connection::columns(std::string_view table) {
  std::string err;
  if (!prepareCall("SELECT", err)) {
    setError(err);
    return {};
  }
  SchemaMemo& memo = MemoOf(this);
  // Loaded before the catalog is read, so a change made during the read can be noticed afterwards.
  const std::uint64_t epoch = gSchemaEpoch.load();
  if (epoch != memo.epoch) {
    memo.columns.clear();
    memo.epoch = epoch;
  }
  const std::string key = lower(table);
  if (auto it = memo.columns.find(key); it != memo.columns.end()) return it->second;
  auto c = engineColumns(table, err);
  if (!err.empty()) {
    setError(err);
  } else if (!c.empty() && gSchemaEpoch.load() == epoch) {
    // Kept only if the epoch did not move meanwhile. If it was 7 before the read and another
    // connection's ALTER made it 8, the list is returned but not cached. An empty list is not kept
    // either, so a table created later is found.
    memo.columns.emplace(key, c);
  }
  return c;
}

std::vector<std::string> Connection::primaryKey(std::string_view table) {
  auto cols = columns(table);
  // These point into cols, which therefore has to live until the names are copied out. For a key
  // declared (b, a), b has keyOrder 1 and a has 2, so the result is b, a whatever the column order
  // in the table.
  std::vector<const ColumnInfo*> keys;
  for (const auto& c : cols)
    if (c.primaryKey) keys.push_back(&c);
  std::stable_sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->keyOrder < b->keyOrder; });
  std::vector<std::string> out;
  for (auto* k : keys) out.push_back(k->name);
  return out;
}

bool textOrderIsCodepoint(Connection& c) {
  if (c.kind() != Kind::Postgres) return true;  // SQLite's default collation compares bytes
  SchemaMemo& memo = MemoOf(&c);
  // The answer, once known, stays for the connection's life; reconnect() does not ask again.
  if (memo.codepointOrder >= 0) return memo.codepointOrder == 1;
  // Linguistic orders differ from the code points' on case, spaces, punctuation, accents
  // or the Arabic letters' forms; a "C" order agrees on all of them.
  const auto r = c.query(
      "SELECT array_agg(x ORDER BY x) = array_agg(x ORDER BY x COLLATE \"C\") FROM (VALUES ('a'), ('B'), "
      "('a b'), ('ab'), ('a-c'), ('-a'), ('_b'), ('1'), ('e'), ('\u00e9'), ('f'), ('\u0627'), ('\u0622'), "
      "('\u0628'), ('\u0623'), ('\u0649'), ('\u064a')) AS v(x)");
  if (!r.ok) return false;  // unknown: taken as linguistic, and asked again next time
  memo.codepointOrder = r.scalar().AsBoolean() ? 1 : 0;
  return memo.codepointOrder == 1;
}

bool Connection::beginUnit() {
  // Has to come before beginUnitAs(), which answers true inside any open unit and would let a lock
  // or write pass in a read unit.
  if (std::string err; refusedInReadUnit(err)) {
    setError(err);
    return false;
  }
  return beginUnitAs(false);
}

bool Connection::beginReadUnit() { return beginUnitAs(true); }

bool Connection::beginUnitAs(bool readOnly) {
  if (inUnit_) return true;
  if (destroying_) {
    setError(kGone);
    return false;
  }
  std::string err;
  if (!reopenIfLost(err)) {
    setError(err);
    return false;
  }
  if (!isOpen()) {
    setError("The database connection is not open.");
    return false;
  }
  // Set ahead of engineBegin(), because the engine asks unitReadsOnly() while choosing how to
  // begin, and taken back if the begin fails.
  readOnly_ = readOnly;
  if (!engineBegin(err)) {
    readOnly_ = false;
    setError(err);
    return false;
  }
  inUnit_ = true;
  ++changes_;
  unitVersion_ = ++versions_;
  savepoints_ = 0;
  wholeLevels_.clear();
  spoiledLevel_ = 0;
  return true;
}

bool Connection::commit() {
  if (!inUnit_) return true;
  // Queued writes must reach the database before they can be judged, and handles still waiting get
  // their results.
  sendQueuedReads();
  if (!inUnit_) return false;  // the connection was lost sending them
  // The checks of queued writes run here, while a refusal can still undo the unit; any text in err
  // skips the commit and leads to the rollback below.
  std::string err = spoiledLevel_ != 0 ? "A step of the unit of work failed: " + spoiledBy_ : judgeWrites();
  bool committed = false;
  if (err.empty()) {
    committing_ = true;
    committed = engineCommit(err);
    committing_ = false;
  }
  if (committed) {
    endUnit(true);
    return true;
  }
  setError(err);
  // The rollback's own error is dropped so that lastError_ goes on naming what made the commit
  // fail.
  std::string ignored;
  if (inUnit_) engineRollback(ignored);
  endUnit(false);
  return false;
}

bool Connection::rollback() {
  if (!inUnit_) return true;
  sendQueuedReads();
  if (!inUnit_) return true;
  std::string err;
  // The unit ends whether or not the engine managed the rollback; a failure only changes the
  // answer and lastError_.
  bool ok = engineRollback(err);
  if (!ok) setError(err);
  endUnit(false);
  return ok;
}

bool Connection::BeginTrans() { return beginLevel(false); }

bool Connection::BeginWholeTrans() { return beginLevel(true); }

bool Connection::beginLevel(bool whole) {
  // A level inside a read unit reads as the unit does.
  if (!inUnit_ && !beginUnit()) return false;
  if (std::string err; refusedBySpoiledLevel(err, {}, {})) {
    setError(err);
    return false;
  }
  // A write queued at this level is done at this level: a level begun after it and rolled
  // back must not take it.
  if (std::any_of(queued_.begin(), queued_.end(), [](const QueuedStatement& q) { return q.writes; }))
    sendQueuedReads();
  std::string err;
  // The name comes from the depth: the first level is kestrum_sp1, and CommitTrans() and
  // RollbackTrans() rebuild it from savepoints_. The depth is raised only once the savepoint
  // exists.
  if (!engineControl("SAVEPOINT kestrum_sp" + std::to_string(savepoints_ + 1), err)) {
    setError(err);
    return false;
  }
  ++savepoints_;
  wholeLevels_.resize(savepoints_);
  wholeLevels_.back() = whole;
  return true;
}

void Connection::dropLocksOfLevel() {
  // Sends up to the last statement with a handle, so what stays queued is locks alone. They are
  // dropped if the queue was begun at this level: with queuedLevel_ 1 and depth 2 they are kept
  // for the outer level.
  sendQueuedReads();
  if (queuedLevel_ >= savepoints_) queued_.clear();
}

const QueryResult& LaterRead::result() {
  if (!done_ && conn_) conn_->sendQueuedThrough(this);
  // Still not done means the connection could not send it, for instance because it is being
  // destroyed. The error is stored, so later calls return the same result.
  if (!done_) {
    conn_ = nullptr;
    done_ = true;
    result_.ok = false;
    result_.error = "The read was never sent to the database.";
  }
  return result_;
}

void LaterRead::withdraw() {
  if (done_) return;
  if (conn_) conn_->unqueue(this);
  conn_ = nullptr;
  done_ = true;
  result_.ok = false;
  result_.error = "The read was withdrawn before it was sent.";
}

// Matches by handle address; locks have no handle and so stay queued.
void Connection::unqueue(const LaterRead* read) {
  auto of = [read](const QueuedStatement& s) { return s.into.get() == read; };
  std::erase_if(pendingAfter_, of);
  std::erase_if(queued_, of);
}

void Connection::deliver(const QueuedStatement& s, QueryResult r) {
  // Locks carry no handle, and a result already given is not overwritten.
  if (!s.into || s.into->done_) return;
  s.into->result_ = std::move(r);
  s.into->done_ = true;
  s.into->sentAt_ = statementsRun_;
  s.into->conn_ = nullptr;
}

std::shared_ptr<LaterRead> Connection::queryAfterNext(std::string_view sql, const Params& params) {
  NoteRead(sql, params);
  auto read = std::make_shared<LaterRead>();
  read->conn_ = this;
  pendingAfter_.push_back({{std::string(sql), params}, read});
  return read;
}

std::shared_ptr<LaterRead> Connection::queryWithNext(std::string_view sql, const Params& params) {
  auto read = std::make_shared<LaterRead>();
  // A queued text does not pass prepareCall(), so anything but a SELECT goes through query() now,
  // where it is checked and may begin a unit.
  if (!inUnit_ || destroying_ || !IsSelect(sql) || !sendsQueuedWithNext()) {
    read->result_ = query(sql, params);
    read->done_ = true;
    read->sentAt_ = statementsRun_;
    return read;
  }
  NoteRead(sql, params);
  read->conn_ = this;
  enqueue({{std::string(sql), params}, read});
  return read;
}

bool Connection::writeWithNext(std::string_view sql, const Params& params, WriteCheck check) {
  if (std::string err; refusedInReadUnit(err)) {
    setError(err);
    return false;
  }
  if (!inUnit_ || destroying_ || !sendsQueuedWithNext()) {
    const QueryResult r = query(sql, params);
    const std::string refused = !r.ok ? r.error : check ? check(r) : std::string();
    if (refused.empty()) return true;
    setError(refused);
    return false;
  }
  // Needed on this path only; the direct path above counts through query().
  noteWrite(sql);
  auto write = std::make_shared<LaterRead>();
  write->conn_ = this;
  enqueue({{std::string(sql), params}, write, true});
  // The guard shares the handle, so the result is still there at commit even though
  // writeWithNext() returns none to its caller.
  guards_.push_back({std::move(write), std::move(check), savepoints_});
  return true;
}

// Judges in the order the writes were queued and stops at the first failure. An empty text from a
// check means its rows were accepted.
std::string Connection::judgeWrites() {
  for (const WriteGuard& g : guards_) {
    const QueryResult& r = g.write->result();
    if (!r.ok) return r.error;
    if (g.check) {
      std::string refused = g.check(r);
      if (!refused.empty()) return refused;
    }
  }
  return {};
}

void Connection::sendQueuedThrough(const LaterRead* read) {
  // Reads waiting for a statement to follow go now, after what is queued before it.
  for (auto& a : pendingAfter_) queued_.push_back(std::move(a));
  pendingAfter_.clear();
  // With lock 1, read A and lock 2 queued and no read named, the last entry with a handle is A:
  // lock 1 goes before it and lock 2 stays for a later statement.
  auto last = queued_.end();
  for (auto it = queued_.begin(); it != queued_.end(); ++it)
    if (it->into && (!read || it->into.get() == read)) last = it;
  if (last == queued_.end() || destroying_) return;
  std::vector<QueuedStatement> before(std::make_move_iterator(queued_.begin()), std::make_move_iterator(last));
  QueuedStatement self = std::move(*last);
  // Removed before the run, so a lost connection ending the unit inside the engine call does not
  // meet these entries in the queue again.
  queued_.erase(queued_.begin(), last + 1);
  QueryResult r;
  if (refusedBySpoiledLevel(r.error, before)) {
    setError(r.error);
    deliver(self, std::move(r));
    return;
  }
  statementsRun_ += 1 + before.size();
  r = inUnit_ && failureAbortsTransaction()
          ? engineQueryInUnit(self.sql, self.params, before, {}, fencesStatements())
          : aroundQueued<QueryResult>(before, [&] { return engineQuery(self.sql, self.params); }, {});
  if (!r.ok) {
    setError(r.error);
    spoilIfWhole(r.error);
  } else {
    noteLocksHeld(before);
  }
  deliver(self, std::move(r));
}

void Connection::sendQueuedReads() {
  if (inUnit_ || !pendingAfter_.empty()) sendQueuedThrough(nullptr);
}

bool Connection::CommitTrans() {
  if (!inUnit_ || savepoints_ == 0) {
    setError("CommitTrans without BeginTrans.");
    return false;
  }
  if (spoiledLevel_ == savepoints_) {  // nothing of a spoiled level is kept
    // Copied first, because RollbackTrans() clears the spoiled level and may set an error of its
    // own; the reason is put back as lastError_ afterwards.
    const std::string why = "A step of the unit of work failed: " + spoiledBy_;
    RollbackTrans();
    setError(why);
    return false;
  }
  dropLocksOfLevel();
  std::string err;
  bool ok = engineControl("RELEASE SAVEPOINT kestrum_sp" + std::to_string(savepoints_), err);
  if (!ok) setError(err);
  // A connection lost during the release has already reset the depth to 0, and lowering an
  // unsigned 0 would wrap. levelEnded() runs first because it reads savepoints_ as the level that
  // is ending.
  if (inUnit_) {
    levelEnded(ok);
    --savepoints_;
    wholeLevels_.resize(savepoints_);
  }
  return ok;
}

bool Connection::RollbackTrans() {
  if (!inUnit_ || savepoints_ == 0) {
    setError("RollbackTrans without BeginTrans.");
    return false;
  }
  dropLocksOfLevel();
  std::string name = "kestrum_sp" + std::to_string(savepoints_);
  std::string err;
  // What the level wrote is undone: any table may have changed.
  ++changes_;
  ++untoldWrites_;
  bool ok = engineControl("ROLLBACK TO SAVEPOINT " + name, err) && engineControl("RELEASE SAVEPOINT " + name, err);
  SchemaSettled(this, false);
  if (!ok) setError(err);
  if (inUnit_) {
    levelEnded(false);
    // The failure went with the level it spoiled, so statements at the level below run again.
    if (spoiledLevel_ >= savepoints_) spoiledLevel_ = 0;
    --savepoints_;
    wholeLevels_.resize(savepoints_);
  }
  return ok;
}

bool Connection::lockNextKey(std::string_view table, std::string_view column) {
  if (!beginUnit()) return false;
  auto sql = dialect_.nextKeyLock();
  // An empty text means the dialect has no separate lock statement, and the open unit is then all
  // that is asked for.
  if (sql.empty()) return true;
  // "Orders" and "ID" give "orders.id", so callers spelling the names in different case ask for
  // the same lock.
  const Params params{lower(table) + "." + lower(column)};
  if (holdsLock(lockKey(sql, params))) return true;
  auto r = query(sql, params);
  // query() does not know this text was a lock, so it is recorded here, in the form of a queued
  // statement without a handle.
  if (r.ok) noteLocksHeld({QueuedStatement{{std::string(sql), params}, nullptr}});
  return r.ok;
}

bool Connection::lockNextKeyWithNext(std::string_view table, std::string_view column) {
  auto sql = dialect_.nextKeyLock();
  if (sql.empty()) return beginUnit();
  return lockWithNext(sql, {lower(table) + "." + lower(column)});
}

// Each value adds a separator, its type and its text, so the number 1 and the text "1" give
// different keys.
std::string Connection::lockKey(std::string_view sql, const Params& params) {
  std::string key(sql);
  for (const auto& v : params) {
    key += '\x1f';
    key += std::to_string(static_cast<int>(v.type()));
    key += ':';
    key += v.AsString();
  }
  return key;
}

bool Connection::holdsLock(const std::string& key) const {
  return std::any_of(heldLocks_.begin(), heldLocks_.end(), [&](const auto& h) { return h.first == key; });
}

void Connection::noteLocksHeld(const std::vector<QueuedStatement>& locks) {
  if (!inUnit_) return;
  for (const auto& l : locks) {
    if (l.into) continue;  // a read
    std::string key = lockKey(l.sql, l.params);
    // A lock already listed keeps its lower level. One taken at level 1 and met again at level 2
    // stays at 1, so undoing level 2 does not forget it.
    if (!holdsLock(key)) heldLocks_.emplace_back(std::move(key), savepoints_);
  }
}

// The level savepoints_ ends: kept, its locks belong to the level below; undone, they are
// given back with it.
void Connection::levelEnded(bool committed) {
  // When level 2 is kept, locks and write checks marked 2 become 1, so a later rollback of level 1
  // still removes them.
  if (committed) {
    for (auto& h : heldLocks_)
      if (h.second >= savepoints_) h.second = savepoints_ - 1;
    for (auto& g : guards_)
      if (g.level >= savepoints_) g.level = savepoints_ - 1;
  } else {
    std::erase_if(heldLocks_, [&](const auto& h) { return h.second >= savepoints_; });
    std::erase_if(guards_, [&](const WriteGuard& g) { return g.level >= savepoints_; });
  }
}

bool Connection::lockWithNext(std::string_view sql, const Params& params) {
  if (destroying_) {
    setError(kGone);
    return false;
  }
  // Tested here because a queued lock reaches the engine without passing prepareCall().
  if (isTransactionControl(sql)) {
    setError("Transaction control statements are not run as SQL text.");
    return false;
  }
  if (!beginUnit()) return false;
  const std::string key = lockKey(sql, params);
  if (holdsLock(key)) return true;
  // The same lock may be waiting unsent, where heldLocks_ does not show it yet.
  for (const auto& p : queued_)
    if (!p.into && lockKey(p.sql, p.params) == key) return true;
  enqueue({{std::string(sql), params}, nullptr});
  return true;
}

void Connection::enqueue(QueuedStatement s) {
  if (queued_.empty()) queuedLevel_ = savepoints_;
  queued_.push_back(std::move(s));
}

void Connection::enlist(TxParticipant* p) {
  if (p && std::find(participants_.begin(), participants_.end(), p) == participants_.end())
    participants_.push_back(p);
}

void Connection::delist(TxParticipant* p) {
  std::erase(participants_, p);
  // Needed when one participant's callback destroys another that has not been told yet.
  std::erase(notifying_, p);
}

void Connection::attach(AttachedDataset* d) {
  if (d && std::find(attached_.begin(), attached_.end(), d) == attached_.end()) attached_.push_back(d);
}

void Connection::detach(AttachedDataset* d) { std::erase(attached_, d); }

void Connection::endUnit(bool committed) {
  // Unit state is reset before any participant is called, so a callback finds no unit open and may
  // begin a new one.
  inUnit_ = false;
  readOnly_ = false;
  SchemaSettled(this, true);
  ++changes_;
  if (!committed) ++untoldWrites_;  // what the unit wrote is undone, whatever the table
  savepoints_ = 0;
  wholeLevels_.clear();
  spoiledLevel_ = 0;
  for (const auto& p : queued_) {
    QueryResult gone;
    gone.error = "The unit of work ended before the read was sent.";
    deliver(p, std::move(gone));
  }
  queued_.clear();
  heldLocks_.clear();
  guards_.clear();
  // Participants enlisted while we notify belong to the next unit; one delisted meanwhile
  // (destroyed by another's callback) is skipped.
  notifying_ = std::move(participants_);
  participants_.clear();
  while (!notifying_.empty()) {
    TxParticipant* p = notifying_.front();
    // Removed before the call, so the loop holds no iterator or index while a callback changes the
    // list through delist().
    notifying_.erase(notifying_.begin());
    if (committed)
      p->unitCommitted();
    else
      p->unitRolledBack();
  }
}

void Connection::noteSilence(Silence s) {
  // A server that goes away during engineCommit() leaves the commit's outcome unknown, so it is
  // kept apart from a loss earlier in the unit. The next line only ever raises the stored kind, in
  // the enum's order.
  if (committing_ && s == Silence::Away) s = Silence::AwayAtCommit;
  if (static_cast<int>(s) > static_cast<int>(silence_)) silence_ = s;
}

// Ends the unit from inside an engine call, so when that call returns, the caller can find inUnit_
// false and the depth 0.
void Connection::connectionLost(const std::string& why) {
  setError(why);
  if (inUnit_) endUnit(false);
}

}  // namespace db
