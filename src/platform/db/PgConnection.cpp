// PostgreSQL engine of Connection (libpq).
#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/Open.h"
#include "platform/db/SqlText.h"

namespace db {
namespace {

constexpr size_t kMaxCachedStatements = 500;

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
    if (auto c = Currency::parse(t)) return Value(*c);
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

  bool open() override {
    if (conn_) return true;
    conn_ = PQconnectdb(conninfo_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      setError("Cannot connect to the database server: " + trimmedMessage(conn_ ? PQerrorMessage(conn_) : "out of memory"));
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      return false;
    }
    PQsetClientEncoding(conn_, "UTF8");
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    lost_ = false;
    return true;
  }

  void close() override {
    if (!conn_) return;
    if (inUnitOfWork()) rollback();
    cache_.clear();
    PQfinish(conn_);
    conn_ = nullptr;
    lost_ = false;
  }

  bool isOpen() const override { return conn_ != nullptr; }

 protected:
  ExecResult engineExec(std::string_view sql, const Params& params) override { return execute(sql, params, false); }
  QueryResult engineQuery(std::string_view sql, const Params& params) override { return select(sql, params, false); }
  ExecResult engineExecFenced(std::string_view sql, const Params& params) override {
    return execute(sql, params, true);
  }
  QueryResult engineQueryFenced(std::string_view sql, const Params& params) override {
    return select(sql, params, true);
  }

  ExecResult execute(std::string_view sql, const Params& params, bool fence) {
    ExecResult r;
    PgResult res(run(sql, params, fence, r.error));
    if (!res.r) return r;
    const char* n = PQcmdTuples(res.r);
    r.affected = (n && *n) ? std::atoll(n) : 0;
    r.ok = true;
    return r;
  }

  QueryResult select(std::string_view sql, const Params& params, bool fence) {
    QueryResult r;
    PgResult res(run(sql, params, fence, r.error));
    if (!res.r) return r;
    int n = PQnfields(res.r), rows = PQntuples(res.r);
    std::vector<Oid> oids(n);
    for (int i = 0; i < n; ++i) {
      r.columns.emplace_back(PQfname(res.r, i));
      oids[i] = PQftype(res.r, i);
      r.types.push_back(typeName(oids[i], PQfmod(res.r, i)));
    }
    r.rows.resize(rows);
    for (int row = 0; row < rows; ++row) {
      auto& out = r.rows[row];
      out.reserve(n);
      for (int i = 0; i < n; ++i) {
        if (PQgetisnull(res.r, row, i)) {
          out.emplace_back();
          continue;
        }
        out.push_back(read(PQgetvalue(res.r, row, i), PQgetlength(res.r, row, i), oids[i]));
      }
    }
    r.ok = true;
    return r;
  }

  bool engineBegin(std::string& err) override { return control("BEGIN", err); }
  bool engineCommit(std::string& err) override {
    std::string tag;
    if (!control("COMMIT", err, &tag)) return false;
    if (tag == "ROLLBACK") {  // the server had aborted the transaction
      err = "The unit of work could not be committed: the database server rolled it back.";
      return false;
    }
    return true;
  }
  bool engineRollback(std::string& err) override { return control("ROLLBACK", err); }
  bool engineControl(std::string_view sql, std::string& err) override { return control(std::string(sql), err); }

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
      PgResult r(PQexec(conn_, "DEALLOCATE ALL"));
    }
    cache_.clear();
  }
  bool failureAbortsTransaction() const override { return true; }

  bool reopenIfLost(std::string& err) override {
    if (!conn_ || !lost_) return true;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      err = "The database server cannot be reached: " + trimmedMessage(PQerrorMessage(conn_));
      return false;
    }
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
    PQsetClientEncoding(conn_, "UTF8");
    cache_.clear();  // prepared statements died with the old server session
    seenOnce_.clear();
    lost_ = false;
    return true;
  }

 private:
  // After a failure: when the connection itself is gone (or stuck in the middle of an
  // exchange), mark it lost and end the unit.
  bool checkLost(std::string& err) {
    if (PQstatus(conn_) == CONNECTION_OK && PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) return false;
    lost_ = true;
    err = "The connection to the database server was lost; it is reopened on the next call. " + err;
    connectionLost(err);
    return true;
  }

  bool control(const std::string& sql, std::string& err, std::string* tag = nullptr) {
    if (!conn_ || lost_) {
      err = "The database connection is not open.";
      return false;
    }
    PgResult r(PQexec(conn_, sql.c_str()));
    if (!r.r || PQresultStatus(r.r) != PGRES_COMMAND_OK) {
      err = trimmedMessage(r.r ? PQresultErrorMessage(r.r) : PQerrorMessage(conn_));
      checkLost(err);
      return false;
    }
    if (tag) *tag = PQcmdStatus(r.r);
    return true;
  }

  static bool cacheable(std::string_view sql) {
    auto k = firstKeyword(sql);
    return k == "SELECT" || k == "INSERT" || k == "UPDATE" || k == "DELETE" || k == "WITH" || k == "VALUES";
  }

  // One step of an exchange sent to the server in pipeline mode.
  enum class Step { Savepoint, Prepare, Statement, Release };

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
    const bool synced = PQpipelineSync(conn_) != 0;
    if (synced) {
      // Each sent step yields its result then a null; the sync marker ends the exchange.
      // The bound only guards against a connection that breaks half way.
      size_t step = 0;
      for (size_t guard = 0; guard < 4 * steps.size() + 8; ++guard) {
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
    if (!PQexitPipelineMode(conn_) && synced && PQstatus(conn_) == CONNECTION_OK) {
      // Results still pending: drain them so the connection is usable again.
      while (PGresult* r = PQgetResult(conn_)) PQclear(r);
      PQexitPipelineMode(conn_);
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

  // Runs one statement; the result on success (tuples or command ok), nullptr with err.
  // With `fence` the statement runs inside a savepoint of its own, set and released in the
  // same round trip as the statement: a failure undoes only this statement and the unit
  // goes on (one more round trip then, to roll back to the savepoint).
  PGresult* run(std::string_view sql, const Params& params, bool fence, std::string& err) {
    int placeholders = 0;
    std::string text = numberPlaceholders(sql, &placeholders);
    if (placeholders != static_cast<int>(params.size())) {
      err = "The statement has " + std::to_string(placeholders) + " parameters but " + std::to_string(params.size()) +
            " values were given.";
      return nullptr;
    }
    std::vector<Oid> types(params.size(), 0);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
    std::string signature;
    for (size_t i = 0; i < params.size(); ++i) {
      const Value& v = params[i];
      switch (v.type()) {
        case ValueType::Null: break;
        case ValueType::Float: types[i] = kFloat8; texts[i] = v.AsString(); break;
        case ValueType::Currency: types[i] = kNumeric; texts[i] = v.AsString(); break;
        case ValueType::Blob: {
          types[i] = kBytea;
          formats[i] = 1;
          lengths[i] = static_cast<int>(v.AsBlob().size());
          values[i] = reinterpret_cast<const char*>(v.AsBlob().data());
          break;
        }
        default: texts[i] = v.AsString(); break;  // integers and text: the server infers
      }
      if (v.type() != ValueType::Null && v.type() != ValueType::Blob) values[i] = texts[i].c_str();
      signature += char('0' + (types[i] == 0 ? 0 : static_cast<int>(v.type())));
    }
    const int n = static_cast<int>(params.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string key;
      auto it = cache_.end();
      bool prepared = false;
      if (cacheable(sql)) {
        // A text is prepared the second time it runs: a one-off statement (criteria
        // written into the text) is never kept on the server.
        key = text + '\x01' + signature;
        it = cache_.find(key);
        prepared = it != cache_.end() || !seenOnce_.insert(key).second;
        if (seenOnce_.size() > 4 * kMaxCachedStatements) seenOnce_.clear();
      }
      const bool prepareNow = prepared && it == cache_.end();
      std::string name;
      if (prepareNow) {
        if (cache_.size() >= kMaxCachedStatements) dropCache();
        name = "k" + std::to_string(++statementSerial_);
      } else if (prepared) {
        name = it->second;
      }

      std::vector<Step> steps;
      if (fence) steps.push_back(Step::Savepoint);
      if (prepareNow) steps.push_back(Step::Prepare);
      steps.push_back(Step::Statement);
      if (fence) steps.push_back(Step::Release);
      auto send = [&](Step step) -> int {
        switch (step) {
          case Step::Savepoint: return sendControl("SAVEPOINT kestrum_stmt");
          case Step::Release: return sendControl("RELEASE SAVEPOINT kestrum_stmt");
          case Step::Prepare: return PQsendPrepare(conn_, name.c_str(), text.c_str(), n, types.data());
          case Step::Statement:
            if (prepared)
              return PQsendQueryPrepared(conn_, name.c_str(), n, values.data(), lengths.data(), formats.data(), 0);
            return PQsendQueryParams(conn_, text.c_str(), n, types.data(), values.data(), lengths.data(),
                                     formats.data(), 0);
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
      // A statement prepared on the server stays there whatever happened after it.
      if (prepareNow)
        for (size_t i = 0; i < steps.size(); ++i)
          if (steps[i] == Step::Prepare && succeeded(results[i])) it = cache_.emplace(key, name).first;

      if (failed == steps.size()) {
        size_t at = static_cast<size_t>(std::find(steps.begin(), steps.end(), Step::Statement) - steps.begin());
        PGresult* res = results[at].r;
        results[at].r = nullptr;
        return res;
      }
      const PGresult* bad = results[failed].r;
      err = trimmedMessage(bad ? PQresultErrorMessage(bad) : nullptr);
      if (err.empty()) err = sendErr;
      if (err.empty()) err = trimmedMessage(PQerrorMessage(conn_));
      if (checkLost(err)) return nullptr;
      // The savepoint was set: undo what followed it, and leave no savepoint behind.
      if (fence && failed > 0) {
        PgResult undo(PQexec(conn_, "ROLLBACK TO SAVEPOINT kestrum_stmt; RELEASE SAVEPOINT kestrum_stmt"));
        if (!undo.r || PQresultStatus(undo.r) != PGRES_COMMAND_OK) {
          std::string why = trimmedMessage(undo.r ? PQresultErrorMessage(undo.r) : PQerrorMessage(conn_));
          if (checkLost(why)) return nullptr;  // the unit is gone; the statement's error stands
        }
      }
      const char* state = bad ? PQresultErrorField(bad, PG_DIAG_SQLSTATE) : nullptr;
      if (attempt == 0 && prepared && !prepareNow && steps[failed] == Step::Statement && state &&
          std::string_view(state) == "0A000" && (fence || !inUnitOfWork())) {
        // A table changed shape since the statement was prepared: prepare it again (inside
        // a unit only once the savepoint undid the failure, or the unit would be aborted).
        std::string dealloc = "DEALLOCATE " + it->second;
        PgResult d(PQexec(conn_, dealloc.c_str()));
        cache_.erase(it);
        continue;
      }
      return nullptr;
    }
    return nullptr;
  }

  int sendControl(const char* sql) {
    return PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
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
    PgResult r(PQexecParams(conn_, "SELECT format_type($1::oid, $2::int)", 2, nullptr, vals, nullptr, nullptr, 0));
    if (r.r && PQresultStatus(r.r) == PGRES_TUPLES_OK && PQntuples(r.r) == 1) name = PQgetvalue(r.r, 0, 0);
    typeNames_[key] = name;
    return name;
  }

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  bool lost_ = false;
  unsigned long statementSerial_ = 0;
  std::unordered_map<std::string, std::string> cache_;
  std::unordered_set<std::string> seenOnce_;
  std::map<std::pair<Oid, int>, std::string> typeNames_;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo) {
  auto c = std::make_unique<PgConnection>(conninfo);
  c->open();
  return c;
}

}  // namespace db
