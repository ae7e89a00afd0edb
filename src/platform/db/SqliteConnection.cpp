// SQLite engine of Connection.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/db/AnswerLimit.h"
#include "platform/db/Open.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/LongReadNotice.h"
#include "platform/db/LongTask.h"

namespace db {
namespace {

constexpr size_t kMaxCachedStatements = 500;

// A write to a table with triggers (the named-record checks) keeps an undo copy of the
// pages it changes until the statement ends. SQLite keeps that copy in memory up to 64 KiB
// and then in a temporary file, which stays for the rest of the transaction: from the first
// spill on, every single-row write of a bulk unit paid a few file writes, three times the
// row's own cost. Kept in memory, the copy holds what one statement changes: a row's few
// pages, or a slice of a long task. A larger spill threshold is no cure: SQLite 3.40 then
// refused a statement whose copy passed it ("database or disk is full"). Set at load, before
// SQLite starts (later it is refused).
const bool kStatementUndoInMemory = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1) == SQLITE_OK;

// How many connections of this process wait for each database file's write lock.
std::mutex waitersMutex;
std::unordered_map<std::string, int>& waitersByFile() {
  static std::unordered_map<std::string, int> waiters;
  return waiters;
}

int writersWaiting(const std::string& path) {
  std::lock_guard lk(waitersMutex);
  const auto it = waitersByFile().find(path);
  return it == waitersByFile().end() ? 0 : it->second;
}

void countWaiter(const std::string& path, int delta) {
  std::lock_guard lk(waitersMutex);
  auto& n = waitersByFile()[path];
  n += delta;
  if (n <= 0) waitersByFile().erase(path);
}

bool blank(const char* tail) {
  if (!tail) return true;
  for (; *tail; ++tail) {
    char c = *tail;
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return false;
  }
  return true;
}

// How a column's values are read, worked out once per column from its declared type:
// declared numeric columns read as money, except whole numbers of a type without a scale.
struct ColumnReading {
  bool realAsCurrency = false;
  bool integerAsCurrency = false;
};

ColumnReading columnReading(const char* decl) {
  ColumnReading r;
  if (!decl || typeFamily(decl) != TypeFamily::Numeric) return r;
  const std::string d = AsciiLower(decl);
  r.realAsCurrency = true;
  r.integerAsCurrency = d.find(',') != std::string::npos || d.find("money") != std::string::npos ||
                        d.find("currency") != std::string::npos;
  return r;
}

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(std::string path) : Connection(Kind::Sqlite), path_(std::move(path)) {}
  ~SqliteConnection() override { close(); }

  Kind kind() const override { return Kind::Sqlite; }
  std::unique_ptr<Connection> openAnother() const override {
    if (path_.empty() || path_ == ":memory:" || path_.find("mode=memory") != std::string::npos) return nullptr;
    return OpenSqlite(path_);
  }

  bool open() override {
    if (db_) return true;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      setError(std::string("Cannot open the database file \"") + path_ + "\": " +
               (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
      if (db_) sqlite3_close_v2(db_);
      db_ = nullptr;
      return false;
    }
    // Writers queue on the database lock (see waitForLock).
    sqlite3_busy_handler(db_, &SqliteConnection::waitForLock, this);
    sqlite3_progress_handler(db_, 1000, &SqliteConnection::stopAtLimit, this);  // see LimitClock
    sqlite3_extended_result_codes(db_, 1);
    std::string err;
    // Temporary b-trees (the sort of a subquery's ORDER BY ... LIMIT 1, a report's ORDER BY)
    // are kept in memory: kept in files, a statement holding several of them created and
    // removed temporary files at every run, which cost a line's save far more than its reads.
    if (!walMode(err) || !run("PRAGMA foreign_keys = ON", err) || !run("PRAGMA temp_store = MEMORY", err)) {
      setError(err);
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return false;
    }
    return true;
  }

  // Readers and one writer work at once only in WAL mode: in any other a long report would
  // stop every other user's saves for as long as it reads. A database held in memory has
  // no other connection to work beside.
  bool walMode(std::string& err) {
    const QueryResult r = engineQuery("PRAGMA journal_mode = WAL", {});
    if (!r.ok) {
      err = r.error;
      return false;
    }
    const std::string mode = AsciiLower(r.scalar().AsString());
    if (mode == "wal" || mode == "memory") return true;
    err = "The database file \"" + path_ + "\" cannot keep a write-ahead log (its journal mode stays \"" + mode +
          "\"): a long read there would stop every other user's saves.";
    return false;
  }

  void close() override {
    if (!db_) return;
    if (inUnitOfWork()) rollback();
    dropCache();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  bool isOpen() const override { return db_ != nullptr; }

  // A writer of another connection of this process that waits for the lock polls it every
  // few milliseconds, up to a tenth of a second: a task that begins its next unit at once
  // would take the lock again before it looks. Wait until every such writer has had its
  // turn (or a quarter of a second has passed, when they keep coming).
  void letWaitingWritersIn() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (writersWaiting(path_) > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 protected:
  ExecResult engineExec(std::string_view sql, const Params& params) override {
    WaitEnd waited(*this);
    LimitClock clock(*this);
    ExecResult r;
    sqlite3_stmt* st = statement(sql, params, r.error);
    if (!st) return r;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      r.error = failureText();
      sqlite3_reset(st);
      return r;
    }
    r.affected = sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes64(db_);
    sqlite3_reset(st);
    r.ok = true;
    return r;
  }

  QueryResult engineQuery(std::string_view sql, const Params& params) override {
    WaitEnd waited(*this);
    LimitClock clock(*this);
    QueryResult r;
    sqlite3_stmt* st = statement(sql, params, r.error);
    if (!st) return r;
    // Column names and types are read after the first step: a statement prepared before
    // the table changed shape is prepared again by that step.
    int rc = sqlite3_step(st);
    int n = sqlite3_column_count(st);
    r.columns.reserve(n);
    r.types.reserve(n);
    std::vector<ColumnReading> reading(n);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(st, i);
      r.columns.emplace_back(name ? name : "");
      const char* decl = sqlite3_column_decltype(st, i);
      r.types.emplace_back(decl ? decl : "");
      reading[i] = columnReading(decl);
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
      auto& row = r.rows.emplace_back();
      row.reserve(n);
      for (int i = 0; i < n; ++i) row.push_back(read(st, i, reading[i]));
    }
    if (rc != SQLITE_DONE) {
      r.error = failureText();
      r.rows.clear();
      sqlite3_reset(st);
      return r;
    }
    sqlite3_reset(st);
    r.ok = true;
    return r;
  }

  // Moves when another connection committed (not with this connection's own commits).
  std::uint64_t othersVersion() override {
    // While this connection holds the write lock no other can commit: the version read first
    // in that transaction holds until it ends (each line's save asks it several times).
    const bool writing = isOpen() && sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
    if (writing && writingVersion_) return *writingVersion_;
    std::string err;
    sqlite3_stmt* st = isOpen() ? statement("PRAGMA data_version", {}, err) : nullptr;
    if (!st || sqlite3_step(st) != SQLITE_ROW) {
      if (st) sqlite3_reset(st);
      return (Connection::othersVersion() << 1) | 1;
    }
    const auto v = static_cast<std::uint64_t>(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    // Kept apart from the numbers of the fallback above.
    if (writing) writingVersion_ = v << 1;
    return v << 1;
  }

  // A writing unit takes the write lock at once, so two never deadlock upgrading a read;
  // a read unit takes none: in WAL mode its first read fixes the state it reads, whatever
  // is written meanwhile.
  bool engineBegin(std::string& err) override {
    writingVersion_.reset();
    return run(unitReadsOnly() ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE", err);
  }
  bool engineCommit(std::string& err) override {
    writingVersion_.reset();
    return run("COMMIT", err);
  }
  bool engineRollback(std::string& err) override {
    writingVersion_.reset();
    if (sqlite3_get_autocommit(db_)) return true;  // SQLite already rolled back by itself
    return run("ROLLBACK", err);
  }
  bool engineControl(std::string_view sql, std::string& err) override {
    writingVersion_.reset();
    return run(std::string(sql), err);
  }

  std::vector<std::string> engineTables(std::string& err) override {
    std::vector<std::string> out;
    // Data tables only: a full-text index's virtual table and its shadow tables are not.
    auto r = engineQuery("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name", {});
    if (!r.ok) {
      err = r.error;
      return out;
    }
    for (auto& row : r.rows) out.push_back(row[0].AsString());
    return out;
  }

  std::vector<ColumnInfo> engineColumns(std::string_view table, std::string& err) override {
    std::vector<ColumnInfo> out;
    auto r = engineQuery("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {std::string(table)});
    if (!r.ok) {
      err = r.error;
      return out;
    }
    int keys = 0;
    for (auto& row : r.rows) {
      ColumnInfo c;
      c.name = row[0].AsString();
      c.declaredType = row[1].AsString();
      c.nullable = row[2].AsInteger() == 0;
      c.defaultExpr = row[3].AsString();
      c.keyOrder = static_cast<int>(row[4].AsInteger());
      c.primaryKey = c.keyOrder > 0;
      if (c.primaryKey) ++keys;
      out.push_back(std::move(c));
    }
    // A single INTEGER PRIMARY KEY declared AUTOINCREMENT is numbered by SQLite. (A plain
    // INTEGER PRIMARY KEY is the rowid too, but the schema gives those keys itself.)
    auto ddl = engineQuery("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                           {std::string(table)});
    std::string sql = ddl.ok ? ddl.scalar().AsString() : std::string();
    for (auto& ch : sql) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    bool autoinc = sql.find("AUTOINCREMENT") != std::string::npos;
    for (auto& c : out) {
      std::string t = c.declaredType;
      for (auto& ch : t) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      if (autoinc && c.primaryKey && keys == 1 && t == "INTEGER") c.autoIncrement = true;
    }
    return out;
  }

  size_t cacheSize() const override { return cache_.size(); }
  void dropCache() override {
    for (auto& [k, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
  }
  bool failureAbortsTransaction() const override { return false; }
  bool reopenIfLost(std::string&) override { return true; }

 private:
  // A writer waits out another connection's unit of work (a month-end posting on a busy
  // machine) rather than failing at once with "database is locked", for as long as the answer
  // limit in force lets it (a person is waiting), and for half a minute where none is.
  static int waitForLock(void* self, int count) {
    auto* c = static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) c->lockWaitSince_ = now;
    c->waitedForLock_ = true;
    if (!c->waiting_) {
      c->waiting_ = true;
      countWaiter(c->path_, 1);
    }
    const auto limit = AnswerLimit().value_or(std::chrono::milliseconds(30000));
    const auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(now - c->lockWaitSince_);
    if (left <= std::chrono::milliseconds(0)) {
      if (AnswerLimit()) c->noteSilence(Silence::Busy);
      return 0;
    }
    constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = kSteps[std::min<size_t>(static_cast<size_t>(count), std::size(kSteps) - 1)];
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(step)));
    return 1;
  }

  // A statement run under an answer limit is stopped once its work passes the limit (SQLite
  // asks stopAtLimit every thousand steps of its program): a person waits on it, and work
  // that rightly runs long runs under the long limit.
  struct LimitClock {
    SqliteConnection& c;
    explicit LimitClock(SqliteConnection& conn) : c(conn) {
      const auto limit = AnswerLimit();
      c.deadline_ = limit ? std::optional(std::chrono::steady_clock::now() + *limit) : std::nullopt;
      c.stoppedAtLimit_ = c.waitedForLock_ = false;
    }
    ~LimitClock() { c.deadline_.reset(); }
    LimitClock(const LimitClock&) = delete;
    LimitClock& operator=(const LimitClock&) = delete;
  };

  static int stopAtLimit(void* self) {
    GiveLongReadNoticeIfDue();
    auto* c = static_cast<SqliteConnection*>(self);
    if (!c->deadline_ || std::chrono::steady_clock::now() < *c->deadline_) return 0;
    c->stoppedAtLimit_ = true;
    return 1;
  }

  // The text of the statement that just failed. One stopped at the limit is said so, unless
  // it spent its time waiting for another connection's lock (the database is busy, not this
  // work long); a write stopped that way took its whole unit with it, which ends here.
  std::string failureText() {
    std::string err = sqlite3_errmsg(db_);
    if (!stoppedAtLimit_) return err;
    stoppedAtLimit_ = false;
    if (waitedForLock_) {
      noteSilence(Silence::Busy);
    } else {
      noteSilence(Silence::Overran);
      err = OverranText(err);
    }
    if (inUnitOfWork() && sqlite3_get_autocommit(db_)) unitNotBegun(err);
    return err;
  }

  // Ends the call's wait for the lock, if it waited (it has the lock now, or gave up).
  struct WaitEnd {
    SqliteConnection& c;
    explicit WaitEnd(SqliteConnection& conn) : c(conn) {}
    ~WaitEnd() {
      if (!c.waiting_) return;
      c.waiting_ = false;
      countWaiter(c.path_, -1);
    }
    WaitEnd(const WaitEnd&) = delete;
    WaitEnd& operator=(const WaitEnd&) = delete;
  };

  bool run(const std::string& sql, std::string& err) {
    WaitEnd waited(*this);
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK) return true;
    err = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    return false;
  }

  // The cached statement for this text, reset and bound; nullptr with err on failure.
  sqlite3_stmt* statement(std::string_view sql, const Params& params, std::string& err) {
    std::string key(sql);
    sqlite3_stmt* st = nullptr;
    if (auto it = cache_.find(key); it != cache_.end()) {
      st = it->second;
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    } else {
      const char* tail = nullptr;
      if (sqlite3_prepare_v3(db_, key.data(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail) !=
          SQLITE_OK) {
        err = sqlite3_errmsg(db_);
        return nullptr;
      }
      if (!st) {
        err = "Empty statement.";
        return nullptr;
      }
      if (!blank(tail)) {
        sqlite3_finalize(st);
        err = "One statement at a time: the text holds more than one statement.";
        return nullptr;
      }
      if (cache_.size() >= kMaxCachedStatements) dropCache();
      cache_.emplace(std::move(key), st);
    }
    int expected = sqlite3_bind_parameter_count(st);
    if (expected != static_cast<int>(params.size())) {
      err = "The statement has " + std::to_string(expected) + " parameters but " + std::to_string(params.size()) +
            " values were given.";
      return nullptr;
    }
    for (int i = 0; i < expected; ++i) {
      const Value& v = params[i];
      int rc = SQLITE_OK;
      switch (v.type()) {
        case ValueType::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case ValueType::Integer: rc = sqlite3_bind_int64(st, i + 1, v.AsInteger()); break;
        case ValueType::Float: rc = sqlite3_bind_double(st, i + 1, v.AsFloat()); break;
        case ValueType::Currency: rc = sqlite3_bind_double(st, i + 1, v.AsCurrency().toDouble()); break;
        case ValueType::Text:
          rc = sqlite3_bind_text64(st, i + 1, v.text().data(), v.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        case ValueType::Blob: {
          const auto& b = v.AsBlob();
          // An empty vector has no data pointer, and SQLite binds a null pointer as NULL:
          // an empty blob must stay an empty blob.
          rc = b.empty() ? sqlite3_bind_zeroblob(st, i + 1, 0)
                         : sqlite3_bind_blob64(st, i + 1, b.data(), b.size(), SQLITE_TRANSIENT);
          break;
        }
      }
      if (rc != SQLITE_OK) {
        err = sqlite3_errmsg(db_);
        return nullptr;
      }
    }
    return st;
  }

  static Value read(sqlite3_stmt* st, int i, const ColumnReading& how) {
    int t = sqlite3_column_type(st, i);
    switch (t) {
      case SQLITE_NULL: return Value();
      case SQLITE_INTEGER: {
        auto v = sqlite3_column_int64(st, i);
        if (how.integerAsCurrency) return Value(Currency::fromInt(v));
        return Value(static_cast<long long>(v));
      }
      case SQLITE_FLOAT: {
        double d = sqlite3_column_double(st, i);
        if (how.realAsCurrency) return Value(Currency::fromDouble(d, Rounding::HalfEven));
        return Value(d);
      }
      case SQLITE_TEXT: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return Value(std::string(p ? p : "", sqlite3_column_bytes(st, i)));
      }
      default: {
        auto p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
        int n = sqlite3_column_bytes(st, i);
        return Value(Blob(p, p + n));
      }
    }
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::chrono::steady_clock::time_point lockWaitSince_;  // see waitForLock
  bool waiting_ = false;                                 // counted among the file's waiters
  bool waitedForLock_ = false;                           // the running statement did (see failureText)
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // see LimitClock
  std::optional<std::uint64_t> writingVersion_;  // see othersVersion
  bool stoppedAtLimit_ = false;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

bool SqliteStatementUndoInMemory() { return kStatementUndoInMemory; }

void LetWaitingWritersIn(Connection& c) {
  if (const auto* sqlite = dynamic_cast<const SqliteConnection*>(&c)) sqlite->letWaitingWritersIn();
}

std::unique_ptr<Connection> OpenSqlite(const std::string& path) {
  auto c = std::make_unique<SqliteConnection>(path);
  c->open();
  return c;
}

}  // namespace db
