// PostgreSQL engine of Connection (libpq).
#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/AnswerLimit.h"
#include "platform/db/LongReadNotice.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Open.h"
#include "platform/db/SqlText.h"
#include "platform/db/StorageFull.h"

namespace db {
namespace {

constexpr size_t kMaxCachedStatements = 500;

// How long making (or remaking) a connection may take in all, whatever the conninfo's own
// connect_timeout and however many addresses the host name has: a server that is stopped,
// paused or out of the network is said as unreachable within seconds, never after a wait
// that looks like a hung screen. A shorter answer limit in force shortens it.
constexpr std::chrono::milliseconds kConnectLimit{4000};

std::chrono::milliseconds connectLimit() {
  const auto limit = AnswerLimit();
  return limit && *limit < kConnectLimit ? *limit : kConnectLimit;
}

// Drives a connection attempt begun by PQconnectStart or PQresetStart (`step` being
// PQconnectPoll or PQresetPoll) to its end. False, with the reason, when it failed or the
// limit passed.
bool finishConnect(PGconn* c, PostgresPollingStatusType (*step)(PGconn*), std::string& err) {
  const auto limit = connectLimit();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  PostgresPollingStatusType st = PGRES_POLLING_WRITING;
  while (st != PGRES_POLLING_OK) {
    if (st == PGRES_POLLING_FAILED || PQstatus(c) == CONNECTION_BAD) {
      err = PQerrorMessage(c);
      return false;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{PQsocket(c), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = left > 0 && p.fd >= 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready == 0) {
      err = "no answer from the database server within " + std::to_string(limit.count()) + " ms";
      return false;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      err = "waiting for the database server failed";
      return false;
    }
    st = step(c);
  }
  return true;
}

// Type oids of the built-in types we read.
enum : Oid {
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
  kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
  kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700
};

struct PgResult {
  PGresult* r = nullptr;
  explicit PgResult(PGresult* p) : r(p) {}
  ~PgResult() { if (r) PQclear(r); }
  PgResult(PgResult&& o) noexcept : r(o.r) { o.r = nullptr; }
  PgResult& operator=(PgResult&& o) noexcept {
    if (this != &o) {
      if (r) PQclear(r);
      r = o.r;
      o.r = nullptr;
    }
    return *this;
  }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
};

std::string trimmedMessage(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// numeric text: whole numbers read as integers, up to 4 decimals as money, else floating.
Value readNumeric(const char* s, int len) {
  std::string_view t(s, len);
  if (t == "NaN") return Value(std::numeric_limits<double>::quiet_NaN());
  auto dot = t.find('.');
  if (dot == std::string_view::npos) {
    long long i;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return Value(i);
  } else if (t.size() - dot - 1 <= 4) {
    if (auto c = Currency::parseStored(t)) return Value(*c);
  }
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return Value(d);
}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(std::string conninfo) : Connection(Kind::Postgres), conninfo_(std::move(conninfo)) {}
  ~PgConnection() override { close(); }

  Kind kind() const override { return Kind::Postgres; }
  std::unique_ptr<Connection> openAnother() const override { return OpenPostgres(conninfo_); }

  bool open() override {
    if (conn_) return true;
    // The encoding goes with the start-up message, costing no exchange of its own; the
    // conninfo's own parameters come first (expanded from "dbname").
    const char* const keys[] = {"dbname", "client_encoding", nullptr};
    const char* const values[] = {conninfo_.c_str(), "UTF8", nullptr};
    conn_ = PQconnectStartParams(keys, values, 1);
    std::string why = conn_ ? std::string() : "out of memory";
    if (!conn_ || !finishConnect(conn_, PQconnectPoll, why) || PQstatus(conn_) != CONNECTION_OK) {
      setError("Cannot connect to the database server: " + trimmedMessage(why.c_str()));
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      return false;
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Nothing sent ever waits for the server to take it: every wait is the caller's, bounded
    // by the answer limit in force.
    PQsetnonblocking(conn_, 1);
    lost_ = false;
    cut_ = false;
    beginPending_ = false;
    fencesPrepared_ = false;
    pendingControls_.clear();
    serverLimit_.reset();
    return true;
  }

  void close() override {
    if (!conn_) return;
    if (inUnitOfWork()) rollback();
    cache_.clear();
    PQfinish(conn_);
    conn_ = nullptr;
    lost_ = false;
    cut_ = false;
    beginPending_ = false;
    pendingControls_.clear();
  }

  bool isOpen() const override { return conn_ != nullptr; }

 protected:
  ExecResult engineExec(std::string_view sql, const Params& params) override {
    return execute(sql, params, false, nullptr);
  }
  QueryResult engineQuery(std::string_view sql, const Params& params) override {
    return select(sql, params, false, nullptr);
  }
  ExecResult engineExecInUnit(std::string_view sql, const Params& params, const std::vector<QueuedStatement>& before,
                              const std::vector<QueuedStatement>& after, bool fence) override {
    return execute(sql, params, fence, &before, &after);
  }
  QueryResult engineQueryInUnit(std::string_view sql, const Params& params, const std::vector<QueuedStatement>& before,
                                const std::vector<QueuedStatement>& after, bool fence) override {
    return select(sql, params, fence, &before, &after);
  }

  ExecResult execute(std::string_view sql, const Params& params, bool fence,
                     const std::vector<QueuedStatement>* before = nullptr,
                     const std::vector<QueuedStatement>* after = nullptr) {
    ExecResult r;
    PgResult res(runAfter(before, sql, params, after, fence, r.error));
    if (!res.r) return r;
    const char* n = PQcmdTuples(res.r);
    r.affected = (n && *n) ? std::atoll(n) : 0;
    r.ok = true;
    return r;
  }

  QueryResult select(std::string_view sql, const Params& params, bool fence,
                     const std::vector<QueuedStatement>* before = nullptr,
                     const std::vector<QueuedStatement>* after = nullptr) {
    QueryResult r;
    PgResult res(runAfter(before, sql, params, after, fence, r.error));
    if (res.r) rowsOf(res.r, r);
    return r;
  }

  // A statement's rows, read into the connection's plain values.
  void rowsOf(const PGresult* res, QueryResult& r) {
    int n = PQnfields(res), rows = PQntuples(res);
    std::vector<Oid> oids(n);
    for (int i = 0; i < n; ++i) {
      r.columns.emplace_back(PQfname(res, i));
      oids[i] = PQftype(res, i);
      r.types.push_back(typeName(oids[i], PQfmod(res, i)));
    }
    r.rows.resize(rows);
    for (int row = 0; row < rows; ++row) {
      auto& out = r.rows[row];
      out.reserve(n);
      for (int i = 0; i < n; ++i) {
        if (PQgetisnull(res, row, i)) {
          out.emplace_back();
          continue;
        }
        out.push_back(read(PQgetvalue(res, row, i), PQgetlength(res, row, i), oids[i]));
      }
    }
    r.ok = true;
  }

  // A read unit reads one snapshot, and being read-only it never waits for a writer nor
  // makes one wait.
  const char* beginText() const {
    return unitReadsOnly() ? "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY" : "BEGIN";
  }

  // BEGIN travels with the unit's first statement (see runSeries), saving a round trip
  // per unit.
  bool engineBegin(std::string& err) override {
    if (!conn_ || lost_) {
      err = "The database connection is not open.";
      return false;
    }
    beginPending_ = true;
    return true;
  }
  bool engineCommit(std::string& err) override {
    pendingControls_.clear();  // the commit ends every savepoint
    if (beginPending_) {  // nothing ever reached the server: nothing to commit
      beginPending_ = false;
      return true;
    }
    std::string tag;
    if (!control("COMMIT", err, &tag)) return false;
    if (tag == "ROLLBACK") {  // the server had aborted the transaction
      serverLimit_.reset();
      err = "The unit of work could not be committed: the database server rolled it back.";
      return false;
    }
    return true;
  }
  bool engineRollback(std::string& err) override {
    pendingControls_.clear();
    serverLimit_.reset();  // a limit set inside the unit goes with it
    if (beginPending_) {
      beginPending_ = false;
      return true;
    }
    return control("ROLLBACK", err);
  }
  // Setting and releasing a savepoint cannot fail inside a unit whose statements are
  // fenced: they travel with the next statement (or control) instead of on their own.
  bool engineControl(std::string_view sql, std::string& err) override {
    if (conn_ && !lost_ && (sql.starts_with("SAVEPOINT ") || sql.starts_with("RELEASE SAVEPOINT "))) {
      pendingControls_.emplace_back(sql);
      return true;
    }
    return control(std::string(sql), err);
  }

  std::vector<std::string> engineTables(std::string& err) override {
    std::vector<std::string> out;
    auto r = engineQuery(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND table_type = 'BASE TABLE' ORDER BY table_name",
        {});
    if (!r.ok) {
      err = r.error;
      return out;
    }
    for (auto& row : r.rows) out.push_back(row[0].AsString());
    return out;
  }

  std::vector<ColumnInfo> engineColumns(std::string_view table, std::string& err) override {
    std::vector<ColumnInfo> out;
    auto r = engineQuery(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod), NOT a.attnotnull, "
        "pg_get_expr(d.adbin, d.adrelid), COALESCE(array_position(i.indkey::int2[], a.attnum) + 1, 0), "
        "a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false) "
        "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace "
        "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
        "WHERE n.nspname = current_schema() AND lower(c.relname) = lower(?) AND c.relkind IN ('r', 'p', 'v') "
        "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {std::string(table)});
    if (!r.ok) {
      err = r.error;
      return out;
    }
    for (auto& row : r.rows) {
      ColumnInfo c;
      c.name = row[0].AsString();
      c.declaredType = row[1].AsString();
      c.nullable = row[2].AsBoolean();
      c.defaultExpr = row[3].AsString();
      c.keyOrder = static_cast<int>(row[4].AsInteger());
      c.primaryKey = c.keyOrder > 0;
      c.autoIncrement = row[5].AsBoolean();
      out.push_back(std::move(c));
    }
    return out;
  }

  size_t cacheSize() const override { return cache_.size(); }
  void dropCache() override {
    if (conn_ && !lost_ && !cache_.empty()) {
      PgResult r = execNow("DEALLOCATE ALL");
      fencesPrepared_ = false;  // dropped with the others
    }
    cache_.clear();
  }
  bool failureAbortsTransaction() const override { return true; }
  bool sendsQueuedWithNext() const override { return true; }

  bool reopenIfLost(std::string& err) override {
    if (!conn_) return true;
    if (cut_ && !lost_) {  // cut by a wait that passed the limit, outside a statement's own check
      std::string why = cutWhy_;
      checkLost(why);
    }
    if (!lost_) return true;
    // A server found gone in this event is not tried again in it: the rest of the event
    // fails at once, and the next one tries afresh.
    if (gaveUpSpan_ != 0 && gaveUpSpan_ == AnswerSpan()) {
      err = "The database server cannot be reached: " + gaveUpWhy_;
      noteSilence(Silence::Away);
      return false;
    }
    std::string why;
    if (!PQresetStart(conn_) || !finishConnect(conn_, PQresetPoll, why) || PQstatus(conn_) != CONNECTION_OK) {
      if (why.empty()) why = PQerrorMessage(conn_);
      err = "The database server cannot be reached: " + trimmedMessage(why.c_str());
      gaveUp(trimmedMessage(why.c_str()));
      return false;
    }
    PQsetnonblocking(conn_, 1);
    cut_ = false;
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
    pendingControls_.clear();
    cache_.clear();  // prepared statements died with the old server session
    seenOnce_.clear();
    fencesPrepared_ = false;
    serverLimit_.reset();  // a new server session: its settings are the server's own
    lost_ = false;
    return true;
  }

 private:
  // A statement or control sent on its own, outside an exchange's pipeline: one round trip.
  PgResult execNow(const char* sql) {
    noteRoundTrip();
    return awaitLast(!cut_ && PQsendQuery(conn_, sql));
  }

  // The answer to a command sent on its own: its last result, as PQexec gives it. Null when
  // it could not be sent or no answer came within the limit (the connection is then cut).
  PgResult awaitLast(bool sent) {
    if (!sent) return PgResult(nullptr);
    const auto deadline = answerDeadline();
    PGresult* last = nullptr;
    for (;;) {
      if (!answered(deadline)) {
        if (last) PQclear(last);
        cut();
        return PgResult(nullptr);
      }
      PGresult* r = PQgetResult(conn_);
      if (!r) break;
      if (last) PQclear(last);
      last = r;
    }
    return PgResult(last);
  }

  // When the answer limit in force (if any) passes for a wait that starts now.
  static std::optional<std::chrono::steady_clock::time_point> answerDeadline() {
    const auto limit = AnswerLimit();
    if (!limit) return std::nullopt;
    return std::chrono::steady_clock::now() + *limit;
  }

  // The server did not answer within the limit: the connection is cut at once (the server
  // drops the session and rolls back its unit as soon as it runs again) and made again by
  // the next event's first call.
  void cut() {
    const auto limit = AnswerLimit();
    cutWhy_ = "no answer from the database server within " +
              std::to_string(limit ? limit->count() : 0) + " ms";
    if (!cut_ && PQsocket(conn_) >= 0) ::shutdown(PQsocket(conn_), SHUT_RDWR);
    cut_ = true;
    gaveUp(cutWhy_);
  }

  // The server could not be reached in this event (see reopenIfLost).
  void gaveUp(std::string why) {
    gaveUpSpan_ = AnswerSpan();
    gaveUpWhy_ = std::move(why);
    noteSilence(Silence::Away);
  }

  // The text of a failed call: the result's, or why the connection was cut, or libpq's.
  std::string failureText(const PGresult* r) {
    if (r && PQresultStatus(r) == PGRES_FATAL_ERROR) return trimmedMessage(PQresultErrorMessage(r)) + stateNote(r);
    if (cut_) return cutWhy_;
    return trimmedMessage(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_)) + stateNote(r);
  }

  // After a failure: when the connection itself is gone (or stuck in the middle of an
  // exchange, or cut for its silence), mark it lost and end the unit.
  bool checkLost(std::string& err) {
    if (!cut_ && PQstatus(conn_) == CONNECTION_OK && PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) return false;
    noteSilence(Silence::Away);
    lost_ = true;
    beginPending_ = false;
    pendingControls_.clear();
    err = "The connection to the database server was lost; it is reopened on the next call. " + err;
    connectionLost(err);
    return true;
  }

  bool control(const std::string& sql, std::string& err, std::string* tag = nullptr) {
    if (!conn_ || lost_) {
      err = "The database connection is not open.";
      return false;
    }
    // A deferred BEGIN and savepoint steps go first in the same message (the simple
    // protocol runs them all, and stops at the first that fails).
    const bool withBegin = beginPending_;
    std::string text = withBegin ? std::string(beginText()) + "; " : "";
    for (const auto& c : pendingControls_) text += c + "; ";
    text += sql;
    const bool withControls = !pendingControls_.empty();
    pendingControls_.clear();
    // Undoing to a savepoint undoes a limit set after it.
    if (sql.find("ROLLBACK") != std::string::npos) serverLimit_.reset();
    PgResult r = execNow(text.c_str());
    if (!r.r || PQresultStatus(r.r) != PGRES_COMMAND_OK) {
      err = failureText(r.r);
      if (isConflict(r.r)) noteConflict();
      if (checkLost(err)) return false;
      if (withBegin) {
        beginPending_ = false;
        if (PQtransactionStatus(conn_) == PQTRANS_IDLE) notBegun(err);
      }
      if (withControls && PQtransactionStatus(conn_) == PQTRANS_INERROR) unitBroken(err);
      return false;
    }
    beginPending_ = false;
    if (tag) *tag = PQcmdStatus(r.r);
    return true;
  }

  // The deferred BEGIN failed on a connection still usable: the unit is gone.
  void notBegun(std::string& err) {
    err = "The unit of work could not begin: " + err;
    unitNotBegun(err);
  }

  // A deferred savepoint step failed: the server's transaction is aborted and no
  // statement of the unit can run. It is rolled back and the unit ends.
  void unitBroken(std::string& err) {
    PgResult r = execNow("ROLLBACK");
    serverLimit_.reset();
    err = "The unit of work was rolled back: " + err;
    unitNotBegun(err);
  }

  static bool cacheable(std::string_view sql) {
    auto k = firstKeyword(sql);
    return (k == "SELECT" || k == "INSERT" || k == "UPDATE" || k == "DELETE" || k == "WITH" || k == "VALUES") &&
           !matchesPattern(sql);
  }

  // Whether the statement matches text against a bound pattern (LIKE ? or LIKE lower(?),
  // ILIKE alike). A prepared statement's plan is made without its values once the server
  // settles on a generic plan, and a pattern's plan depends on it: "ab%" can walk an
  // index, "%ab%" cannot. Such statements are planned with their values every time.
  static bool matchesPattern(std::string_view sql) {
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto skipSpaces = [&](size_t i) {
      while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
      return i;
    };
    for (size_t i = 0; i < sql.size();) {
      if (!wordChar(sql[i])) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < sql.size() && wordChar(sql[end])) ++end;
      const std::string word = AsciiLower(sql.substr(i, end - i));
      i = end;
      if (word != "like" && word != "ilike") continue;
      size_t next = skipSpaces(end);
      if (next < sql.size() && sql[next] != '?' && wordChar(sql[next])) {  // a function of the pattern
        while (next < sql.size() && wordChar(sql[next])) ++next;
        next = skipSpaces(next);
        if (next < sql.size() && sql[next] == '(') next = skipSpaces(next + 1);
      }
      if (next < sql.size() && sql[next] == '?') return true;
    }
    return false;
  }

  // One step of an exchange sent to the server in pipeline mode; `call` is the statement
  // it belongs to.
  enum class StepKind { Begin, Control, Limit, Savepoint, Prepare, Statement, Release };
  struct Step {
    StepKind kind;
    size_t call;
  };

  // Sends what is still to send and waits until the next result can be read without
  // blocking; false when the deadline (if any) passes first.
  bool answered(std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
      const int unsent = PQflush(conn_);  // 0 all sent, 1 more to send, -1 broken
      if (unsent < 0 || !PQisBusy(conn_)) return true;  // broken: PQgetResult says so
      int wait = -1;
      const auto now = std::chrono::steady_clock::now();
      if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
        if (left <= 0) return false;
        wait = static_cast<int>(left);
      }
      // A long read's notice is given while the server still works (see LongReadNotice.h).
      GiveLongReadNoticeIfDue();
      if (const auto notice = LongReadNoticeDue()) {
        const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(*notice - now).count() + 1;
        wait = wait < 0 ? static_cast<int>(until) : std::min(wait, static_cast<int>(until));
      }
      pollfd p{PQsocket(conn_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
      if (p.fd < 0) return true;
      const int ready = ::poll(&p, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return true;
      if (ready == 0) continue;  // the deadline or the notice's time: both are looked at above
      if ((p.revents & (POLLIN | POLLERR | POLLHUP)) && !PQconsumeInput(conn_)) return true;
    }
  }

  // Sends the steps as one pipeline and reads their results in order: one round trip.
  // results[i] is the result of steps[i], empty when it never came (a step that could not
  // be sent, or a connection that broke). False with err when the exchange itself failed.
  template <class Send>
  bool exchange(const std::vector<Step>& steps, Send&& send, std::vector<PgResult>& results, std::string& err) {
    results.clear();
    results.reserve(steps.size());
    if (!PQenterPipelineMode(conn_)) {
      err = trimmedMessage(PQerrorMessage(conn_));
      return false;
    }
    size_t sent = 0;
    while (sent < steps.size() && send(steps[sent])) ++sent;
    bool ok = sent == steps.size();
    if (!ok) err = trimmedMessage(PQerrorMessage(conn_));
    noteRoundTrip();
    const bool synced = PQpipelineSync(conn_) != 0;
    // Under an answer limit (see AnswerLimit.h) a server that says nothing in time ends the
    // exchange: nothing is drained from it, and the connection is cut.
    const auto deadline = answerDeadline();
    bool silent = false;
    if (synced) {
      // Each sent step yields its result then a null; the sync marker ends the exchange.
      // The bound only guards against a connection that breaks half way.
      size_t step = 0;
      for (size_t guard = 0; guard < 4 * steps.size() + 8; ++guard) {
        if (!answered(deadline)) {
          silent = true;
          cut();
          err = cutWhy_;
          break;
        }
        PGresult* r = PQgetResult(conn_);
        if (!r) {
          if (PQstatus(conn_) != CONNECTION_OK) break;
          ++step;
          continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
          PQclear(r);
          break;
        }
        while (results.size() < step) results.emplace_back(nullptr);
        if (results.size() == step && step < sent)
          results.emplace_back(r);
        else
          PQclear(r);  // a second result for one step: not expected from these commands
      }
    } else if (ok) {
      ok = false;
      err = trimmedMessage(PQerrorMessage(conn_));
    }
    if (!silent && !PQexitPipelineMode(conn_) && synced && PQstatus(conn_) == CONNECTION_OK) {
      // Results still pending: drain them so the connection is usable again.
      while (answered(deadline)) {
        PGresult* r = PQgetResult(conn_);
        if (!r) break;
        PQclear(r);
      }
      if (!PQexitPipelineMode(conn_) && !cut_) cut();
    }
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
      // Stuck half way through the exchange: no step counts, and the connection is
      // treated as lost (see checkLost) so the next call starts afresh.
      results.clear();
      ok = false;
      if (err.empty()) err = "The exchange with the database server did not complete.";
    }
    while (results.size() < steps.size()) results.emplace_back(nullptr);
    return ok;
  }

  static bool succeeded(const PgResult& r) {
    if (!r.r) return false;
    auto st = PQresultStatus(r.r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  }

  // One statement of an exchange: its text, bound values and plan (prepared or not).
  struct Call {
    std::string_view sql;
    std::string text;
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    std::string signature;
    std::string key;  // in the statement cache; "" when the text is never prepared
    bool prepared = false, prepareNow = false, cacheable = false;
    std::string name;
  };

  // What a statement's text gives, worked out once per text: the text with numbered
  // placeholders, their count, and whether it may be prepared. A screen sends the same
  // few texts again and again, some of them thousands of characters long.
  struct TextFacts {
    std::string text;
    int placeholders = 0;
    bool cacheable = false;
  };
  const TextFacts& textFacts(std::string_view sql) {
    if (auto it = textFacts_.find(sql); it != textFacts_.end()) return it->second;
    if (textFacts_.size() >= kMaxCachedStatements) textFacts_.clear();
    TextFacts f;
    f.text = numberPlaceholders(sql, &f.placeholders);
    f.cacheable = cacheable(sql);
    return textFacts_.emplace(std::string(sql), std::move(f)).first->second;
  }

  bool bind(std::string_view sql, const Params& params, Call& c, std::string& err) {
    const TextFacts& facts = textFacts(sql);
    const int placeholders = facts.placeholders;
    c.sql = sql;
    c.text = facts.text;
    c.cacheable = facts.cacheable;
    if (placeholders != static_cast<int>(params.size())) {
      err = "The statement has " + std::to_string(placeholders) + " parameters but " + std::to_string(params.size()) +
            " values were given.";
      return false;
    }
    c.types.assign(params.size(), 0);
    c.texts.assign(params.size(), std::string());
    c.values.assign(params.size(), nullptr);
    c.lengths.assign(params.size(), 0);
    c.formats.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      switch (v.type()) {
        case ValueType::Null: break;
        case ValueType::Float: c.types[i] = kFloat8; c.texts[i] = v.AsString(); break;
        case ValueType::Currency: c.types[i] = kNumeric; c.texts[i] = v.AsString(); break;
        case ValueType::Blob: {
          c.types[i] = kBytea;
          c.formats[i] = 1;
          c.lengths[i] = static_cast<int>(v.AsBlob().size());
          // libpq sends a null pointer as NULL, and an empty vector has none: an empty
          // blob points at an empty string instead.
          c.values[i] = v.AsBlob().empty() ? "" : reinterpret_cast<const char*>(v.AsBlob().data());
          break;
        }
        default:  // integers and text: the server infers
          c.texts[i] = v.AsString();
          // libpq sends a text up to its first NUL, and the server can store none: a text
          // holding one is refused rather than saved cut short.
          if (c.texts[i].find('\0') != std::string::npos) {
            err = "Value " + std::to_string(i + 1) +
                  " holds a NUL character, which the database server cannot store in a text.";
            return false;
          }
          break;
      }
      if (v.type() != ValueType::Null && v.type() != ValueType::Blob) c.values[i] = c.texts[i].c_str();
      c.signature += char('0' + (c.types[i] == 0 ? 0 : static_cast<int>(v.type())));
    }
    return true;
  }

  // Whether the call runs a prepared statement, and whether it is prepared in this
  // exchange. `planned` holds the texts prepared earlier in the same exchange.
  void plan(Call& c, std::unordered_map<std::string, std::string>& planned) {
    c.prepared = c.prepareNow = false;
    c.key.clear();
    c.name.clear();
    if (!c.cacheable) return;
    // A text is prepared the second time it runs: a one-off statement (criteria
    // written into the text) is never kept on the server.
    c.key = c.text + '\x01' + c.signature;
    if (auto it = cache_.find(c.key); it != cache_.end()) {
      c.prepared = true;
      c.name = it->second;
    } else if (auto p = planned.find(c.key); p != planned.end()) {
      c.prepared = true;
      c.name = p->second;
    } else if (!seenOnce_.insert(c.key).second) {
      c.prepared = c.prepareNow = true;
      c.name = "k" + std::to_string(++statementSerial_);
      planned.emplace(c.key, c.name);
    }
    if (seenOnce_.size() > 4 * kMaxCachedStatements) seenOnce_.clear();
  }

  // One statement, after the queued statements `before` and followed by the queued reads
  // `after`, when given: one exchange.
  PGresult* runAfter(const std::vector<QueuedStatement>* before, std::string_view sql, const Params& params,
                     const std::vector<QueuedStatement>* after, bool fence, std::string& err) {
    std::vector<Piece> pieces;
    const size_t first = before ? before->size() : 0;
    pieces.reserve(first + 1 + (after ? after->size() : 0));
    if (before)
      for (const auto& s : *before) pieces.push_back({s.sql, &s.params});
    pieces.push_back({sql, &params});
    if (after)
      for (const auto& s : *after) pieces.push_back({s.sql, &s.params});
    // The queued locks and reads share the statement's savepoint; a queued write closes
    // its own, so that what it did stays when a later one fails. Each read after the
    // statement has its own.
    std::vector<bool> closes(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) closes[i] = i >= first || (*before)[i].writes;
    std::vector<PgResult> out;
    std::vector<std::string> errs;
    runSeries(pieces, fence, closes, out, errs, 0);
    // The reads queued with the statement take their results.
    auto deliverAt = [&](const QueuedStatement& s, size_t i) {
      if (!s.into) return;
      QueryResult q;
      if (out[i].r)
        rowsOf(out[i].r, q);
      else
        q.error = errs[i];
      deliver(s, std::move(q));
    };
    for (size_t i = 0; i < first; ++i) deliverAt((*before)[i], i);
    for (size_t i = 0; after && i < after->size(); ++i) deliverAt((*after)[i], first + 1 + i);
    err = std::move(errs[first]);
    PGresult* r = out[first].r;
    out[first].r = nullptr;
    return r;
  }

  struct Piece {
    std::string_view sql;
    const Params* params;
  };

  // Runs the statements in order as one exchange (one round trip), a deferred BEGIN first,
  // and stops at the first that fails: out[i] is statement i's result on success, null
  // with errs[i] otherwise (a statement not run carries the failure that stopped it).
  // With `fence` the statements run in groups, each inside one savepoint set and released
  // in the same exchange; closes[i] ends a group after statement i (the queued locks and
  // reads share the statement's group; a queued write and each read after the statement
  // have their own). A failure undoes only its own group (locks taken for a statement that
  // failed are given back with it; what a read read stays true) and the unit goes on (one
  // more round trip then, to roll back to the savepoint).
  void runSeries(const std::vector<Piece>& pieces, bool fence, const std::vector<bool>& closes,
                 std::vector<PgResult>& out, std::vector<std::string>& errs, int attempt) {
    const size_t count = pieces.size();
    out.clear();
    for (size_t i = 0; i < count; ++i) out.emplace_back(nullptr);
    errs.assign(count, std::string());
    auto failFrom = [&](size_t from, const std::string& why) {
      for (size_t i = from; i < count; ++i) errs[i] = why;
    };
    std::vector<Call> calls(count);
    for (size_t i = 0; i < count; ++i) {
      std::string why;
      if (!bind(pieces[i].sql, *pieces[i].params, calls[i], why)) {
        failFrom(0, why);  // nothing runs: the later statements count on the earlier ones
        return;
      }
    }
    std::unordered_map<std::string, std::string> planned;
    size_t preparing = 0;
    for (auto& c : calls) preparing += (plan(c, planned), c.prepareNow ? 1 : 0);
    if (preparing > 0 && cache_.size() + preparing > kMaxCachedStatements) {
      dropCache();
      planned.clear();
      for (auto& c : calls) plan(c, planned);
    }

    if (fence) prepareFences();
    std::vector<Step> steps;
    if (beginPending_) steps.push_back({StepKind::Begin, 0});
    const std::vector<std::string> controls = std::move(pendingControls_);
    pendingControls_.clear();
    for (size_t i = 0; i < controls.size(); ++i) steps.push_back({StepKind::Control, i});
    // The server stops a statement that runs past the limit in force itself, a little before
    // the wait for its answer gives up: a statement cut that way is told as work that took
    // too long, while a server that says nothing at all is told as one that is away. A wait
    // for another unit's lock is stopped a little earlier still, and told as the database
    // being busy. Set when the limit changes, in the same exchange.
    const long long serverLimit = ServerStatementLimit().count();
    std::string limitText;
    if (serverLimit_ != serverLimit) {
      limitText = "SELECT set_config('statement_timeout', '" + std::to_string(serverLimit) +
                  "', false), set_config('lock_timeout', '" + std::to_string(serverLimit * 9 / 10) + "', false)";
      steps.push_back({StepKind::Limit, 0});
    }
    std::vector<size_t> lastStep(count);
    for (size_t i = 0; i < count; ++i) {
      if (fence && (i == 0 || closes[i - 1])) steps.push_back({StepKind::Savepoint, i});
      if (calls[i].prepareNow) steps.push_back({StepKind::Prepare, i});
      steps.push_back({StepKind::Statement, i});
      if (fence && closes[i]) steps.push_back({StepKind::Release, i});
      lastStep[i] = steps.size() - 1;
    }
    auto send = [&](const Step& step) -> int {
      const Call& c = calls[step.call];
      const int n = static_cast<int>(c.types.size());
      switch (step.kind) {
        case StepKind::Begin: return sendControl(beginText());
        case StepKind::Control: return sendControl(controls[step.call].c_str());
        case StepKind::Limit: return sendControl(limitText.c_str());
        case StepKind::Savepoint: return sendFence(true);
        case StepKind::Release: return sendFence(false);
        case StepKind::Prepare: return PQsendPrepare(conn_, c.name.c_str(), c.text.c_str(), n, c.types.data());
        case StepKind::Statement:
          if (c.prepared)
            return PQsendQueryPrepared(conn_, c.name.c_str(), n, c.values.data(), c.lengths.data(), c.formats.data(),
                                       0);
          return PQsendQueryParams(conn_, c.text.c_str(), n, c.types.data(), c.values.data(), c.lengths.data(),
                                   c.formats.data(), 0);
      }
      return 0;
    };
    std::vector<PgResult> results;
    std::string sendErr;
    exchange(steps, send, results, sendErr);

    // The first step that did not succeed is the failure; the steps after it were skipped.
    size_t failed = steps.size();
    for (size_t i = 0; i < steps.size() && failed == steps.size(); ++i)
      if (!succeeded(results[i])) failed = i;
    // A failure in the exchange may undo the limit with the server's implicit transaction.
    if (!limitText.empty() && failed == steps.size()) serverLimit_ = serverLimit;
    else if (failed != steps.size()) serverLimit_.reset();
    if (!steps.empty() && steps[0].kind == StepKind::Begin && failed > 0) beginPending_ = false;
    // A statement prepared on the server stays there whatever happened after it.
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].kind == StepKind::Prepare && succeeded(results[i]))
        cache_.emplace(calls[steps[i].call].key, calls[steps[i].call].name);
    // Every statement whose steps all succeeded has its result.
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].kind == StepKind::Statement && lastStep[steps[i].call] < failed)
        out[steps[i].call] = std::move(results[i]);
    if (failed == steps.size()) return;

    const PGresult* bad = results[failed].r;
    std::string err = trimmedMessage(bad ? PQresultErrorMessage(bad) : nullptr) + stateNote(bad);
    if (err.empty()) err = sendErr;
    if (err.empty()) err = failureText(nullptr);
    const bool statementStep = steps[failed].kind != StepKind::Begin && steps[failed].kind != StepKind::Control &&
                               steps[failed].kind != StepKind::Limit;
    const size_t k = statementStep ? steps[failed].call : 0;
    if (checkLost(err)) return failFrom(k, err);
    noteStoppedAtLimit(bad, err);
    if (steps[failed].kind == StepKind::Begin) {
      beginPending_ = false;
      notBegun(err);
      return failFrom(0, err);
    }
    if (steps[failed].kind == StepKind::Control || steps[failed].kind == StepKind::Limit) {
      unitBroken(err);
      return failFrom(0, err);
    }
    // The savepoint was set: undo what followed it, and leave no savepoint behind.
    if (fence && steps[failed].kind != StepKind::Savepoint) {
      PgResult undo = execNow("ROLLBACK TO SAVEPOINT kestrum_stmt; RELEASE SAVEPOINT kestrum_stmt");
      if (!undo.r || PQresultStatus(undo.r) != PGRES_COMMAND_OK) {
        std::string why = failureText(undo.r);
        if (checkLost(why)) return failFrom(k, err);  // the unit is gone; the statement's error stands
      }
    }
    const Call& c = calls[k];
    const char* state = bad ? PQresultErrorField(bad, PG_DIAG_SQLSTATE) : nullptr;
    if (isConflict(bad)) noteConflict();
    if (attempt == 0 && c.prepared && !c.prepareNow && steps[failed].kind == StepKind::Statement && state &&
        std::string_view(state) == "0A000" && (fence || !inUnitOfWork())) {
      // A table changed shape since the statement was prepared: prepare it again (inside
      // a unit only once the savepoint undid the failure, or the unit would be aborted),
      // and run it and the statements after it again.
      if (auto it = cache_.find(c.key); it != cache_.end()) {
        std::string dealloc = "DEALLOCATE " + it->second;
        PgResult d = execNow(dealloc.c_str());
        cache_.erase(it);
      }
      // A statement runs again with its whole group: its undoing gave back the locks taken
      // before it.
      size_t from = k;
      while (fence && from > 0 && !closes[from - 1]) --from;
      std::vector<Piece> rest(pieces.begin() + static_cast<std::ptrdiff_t>(from), pieces.end());
      const std::vector<bool> restCloses(closes.begin() + static_cast<std::ptrdiff_t>(from), closes.end());
      std::vector<PgResult> restOut;
      std::vector<std::string> restErrs;
      runSeries(rest, fence, restCloses, restOut, restErrs, 1);
      for (size_t i = 0; i < rest.size(); ++i) {
        out[from + i] = std::move(restOut[i]);
        errs[from + i] = std::move(restErrs[i]);
      }
      return;
    }
    failFrom(k, err);
  }

  // The SQLSTATE of a failure this side tells apart by its text (a full disk).
  static std::string stateNote(const PGresult* r) {
    return r ? db::ResourceStateNote(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : std::string();
  }

  // A statement the server stopped at the limit it was given (see runSeries): its work took
  // longer than the limit allows, or it waited that long for another unit's lock.
  void noteStoppedAtLimit(const PGresult* r, std::string& err) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (!state || !AnswerLimit()) return;
    const char* said = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const std::string_view words = said ? said : "";
    if (std::string_view(state) == "57014" && words.find("user request") == std::string_view::npos) {
      err = OverranText(err);
      noteSilence(Silence::Overran);
    } else if (std::string_view(state) == "55P03") {
      noteSilence(Silence::Busy);
    }
  }

  // A deadlock, or a serializable unit that another committed unit overtook.
  static bool isConflict(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && (std::string_view(state) == "40P01" || std::string_view(state) == "40001");
  }

  int sendControl(const char* sql) {
    return PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
  }

  // A statement's fence runs as a statement prepared once per server session: a save sends
  // some thirty of them, and the server then skips parsing each.
  static constexpr const char* kSavepointName = "kestrum_savepoint";
  static constexpr const char* kReleaseName = "kestrum_release";
  int sendFence(bool set) {
    if (fencesPrepared_)
      return PQsendQueryPrepared(conn_, set ? kSavepointName : kReleaseName, 0, nullptr, nullptr, nullptr, 0);
    return sendControl(set ? "SAVEPOINT kestrum_stmt" : "RELEASE SAVEPOINT kestrum_stmt");
  }
  // Prepares the fences when the server session has not got them yet; the fences are sent
  // as text while it cannot (they then work as before).
  void prepareFences() {
    if (fencesPrepared_ || !conn_ || lost_ || cut_ || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return;
    noteRoundTrip();
    PgResult set(awaitLast(PQsendPrepare(conn_, kSavepointName, "SAVEPOINT kestrum_stmt", 0, nullptr)));
    if (!set.r || PQresultStatus(set.r) != PGRES_COMMAND_OK) return;
    noteRoundTrip();
    PgResult release(awaitLast(PQsendPrepare(conn_, kReleaseName, "RELEASE SAVEPOINT kestrum_stmt", 0, nullptr)));
    if (!release.r || PQresultStatus(release.r) != PGRES_COMMAND_OK) {
      PgResult drop = execNow("DEALLOCATE kestrum_savepoint");
      return;
    }
    fencesPrepared_ = true;
  }

  static Value read(const char* s, int len, Oid oid) {
    switch (oid) {
      case kBool: return Value(s[0] == 't');
      case kInt2: case kInt4: case kInt8: case kOid: {
        long long i = 0;
        std::from_chars(s, s + len, i);
        return Value(i);
      }
      case kFloat4: case kFloat8: {
        double d = 0;
        std::from_chars(s, s + len, d);
        return Value(d);
      }
      case kNumeric: return readNumeric(s, len);
      case kBytea: {
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        Blob out(b, b + n);
        PQfreemem(b);
        return Value(std::move(out));
      }
      default: return Value(std::string(s, len));
    }
  }

  std::string typeName(Oid oid, int mod) {
    switch (oid) {
      case kBool: return "boolean";
      case kBytea: return "bytea";
      case kInt8: return "bigint";
      case kInt2: return "smallint";
      case kInt4: return "integer";
      case kText: return "text";
      case kFloat4: return "real";
      case kFloat8: return "double precision";
      case kDate: return "date";
      case kTime: return "time";
      case kTimestamp: return "timestamp";
      case kTimestamptz: return "timestamp with time zone";
      case kBpchar: return mod > 4 ? "character(" + std::to_string(mod - 4) + ")" : "character";
      case kVarchar: return mod > 4 ? "character varying(" + std::to_string(mod - 4) + ")" : "character varying";
      case kNumeric:
        if (mod < 4) return "numeric";
        return "numeric(" + std::to_string(((mod - 4) >> 16) & 0xffff) + "," + std::to_string((mod - 4) & 0xffff) + ")";
      default: break;
    }
    auto key = std::make_pair(oid, mod);
    if (auto it = typeNames_.find(key); it != typeNames_.end()) return it->second;
    std::string name = "unknown";
    std::string o = std::to_string(oid), m = std::to_string(mod);
    const char* vals[2] = {o.c_str(), m.c_str()};
    noteRoundTrip();
    PgResult r(awaitLast(!cut_ && PQpipelineStatus(conn_) == PQ_PIPELINE_OFF &&
                         PQsendQueryParams(conn_, "SELECT format_type($1::oid, $2::int)", 2, nullptr, vals, nullptr,
                                           nullptr, 0)));
    if (!r.r || PQresultStatus(r.r) != PGRES_TUPLES_OK || PQntuples(r.r) != 1) return name;  // asked again next time
    name = PQgetvalue(r.r, 0, 0);
    typeNames_[key] = name;
    return name;
  }

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  bool lost_ = false;
  // Cut for passing the answer limit (see cut); lost as soon as the unit hears of it.
  bool cut_ = false;
  std::string cutWhy_;
  // The answer limit's span in which the server was last found gone, and why (see reopenIfLost).
  std::uint64_t gaveUpSpan_ = 0;
  std::string gaveUpWhy_;
  bool beginPending_ = false;  // the unit has begun here but BEGIN is not sent yet
  bool fencesPrepared_ = false;  // see sendFence
  // The statement limit the server session has, in ms (see runSeries); empty when unknown.
  std::optional<long long> serverLimit_;
  // Savepoints set or released since the last exchange, sent before its first statement.
  std::vector<std::string> pendingControls_;
  unsigned long statementSerial_ = 0;
  std::unordered_map<std::string, std::string> cache_;
  std::unordered_set<std::string> seenOnce_;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TextFacts, TextHash, std::equal_to<>> textFacts_;
  std::map<std::pair<Oid, int>, std::string> typeNames_;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo) {
  auto c = std::make_unique<PgConnection>(conninfo);
  c->open();
  return c;
}

}  // namespace db
