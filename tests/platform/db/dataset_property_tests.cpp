// Seeded random sequences over datasets on a real table, checked against a plain model
// after every step: editing, inserting and deleting every kind of value, units of work
// committed and rolled back, a second connection changing rows under the first (optimistic
// concurrency), a client filter and a master/detail pair, and a reopen of the table
// compared row by row with the model.
//
// The seeds are fixed so a run is repeatable; a failure prints its seed and the steps that
// led to it. KESTRUM_PROPERTY_SEED=<n> runs that one seed instead (to explore or to replay).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/ScratchDb.h"

using db::Currency;
using db::Dataset;
using db::DatasetConflict;
using db::DatasetState;
using db::Value;

namespace {

// --- the table and how its values compare ------------------------------------------------

enum class Col { Key, Int, Money, Float, Text, Short, Bytes, Flag, Date };
struct ColDef {
  const char* name;
  Col kind;
};
const std::vector<ColDef> kCols = {{"id", Col::Key},     {"i", Col::Int},    {"m", Col::Money},
                                   {"f", Col::Float},    {"t", Col::Text},   {"s", Col::Short},
                                   {"b", Col::Bytes},    {"flag", Col::Flag}, {"d", Col::Date}};
constexpr int kShortLen = 10;

using RowVals = std::vector<Value>;  // one per kCols, normalised as the table keeps them

bool sameValue(Col k, const Value& a, const Value& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  switch (k) {
    case Col::Money: return a.AsCurrency() == b.AsCurrency();
    case Col::Float: return a.AsFloat() == b.AsFloat();
    case Col::Text:
    case Col::Short: return a.AsString() == b.AsString();
    case Col::Bytes: return a.type() == db::ValueType::Blob && b.type() == db::ValueType::Blob && a.AsBlob() == b.AsBlob();
    case Col::Flag: return a.AsBoolean() == b.AsBoolean();
    default: return a.AsInteger() == b.AsInteger();
  }
}

std::string show(const Value& v) {
  if (v.isNull()) return "NULL";
  if (v.type() == db::ValueType::Blob) return "blob[" + std::to_string(v.AsBlob().size()) + "]";
  std::string s = v.AsString();
  if (s.size() > 40) s = s.substr(0, 40) + "...(" + std::to_string(v.AsString().size()) + " bytes)";
  return v.isText() ? "'" + s + "'" : s;
}

std::string showRow(const RowVals& r) {
  std::string out = "(";
  for (size_t c = 0; c < r.size(); ++c) out += (c ? ", " : "") + std::string(kCols[c].name) + "=" + show(r[c]);
  return out + ")";
}

// First `n` characters of UTF-8 text, as a VARCHAR(n) keeps it.
std::string firstChars(const std::string& s, int n) {
  size_t i = 0;
  for (int chars = 0; i < s.size() && chars < n; ++chars) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return s.substr(0, i);
}

using Table = std::map<int64_t, RowVals>;

// --- random values of every kind -------------------------------------------------------------

class Gen {
 public:
  explicit Gen(uint64_t seed) : g_(seed) {}
  int below(int n) { return static_cast<int>(g_() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // A value to type into a column, and what the table keeps of it.
  std::pair<Value, Value> value(Col k) {
    if (k != Col::Key && chance(12)) return {Value(), Value()};
    switch (k) {
      case Col::Key: return {Value(0), Value(0)};
      case Col::Int: {
        static const int64_t edge[] = {0, -1, 1, std::numeric_limits<int64_t>::max(),
                                       std::numeric_limits<int64_t>::min(), 2147483648LL};
        int64_t v = chance(30) ? edge[below(6)] : static_cast<int64_t>(g_() % 2000001) - 1000000;
        return same(Value(static_cast<long long>(v)));
      }
      case Col::Money: {
        static const int64_t edge[] = {0, 1, -1, 5, 12500, -99999999};
        int64_t raw = chance(30) ? edge[below(6)] : static_cast<int64_t>(g_() % 2000000000001ULL) - 1000000000000LL;
        return same(Value(Currency::fromRaw(raw)));
      }
      case Col::Float: {
        static const double edge[] = {0.1, -2.5, 1e20, 1.0 / 3, 123456.789, 5e-7};
        double v = chance(40) ? edge[below(6)] : std::uniform_real_distribution<double>(-1e6, 1e6)(g_);
        return same(Value(v));
      }
      case Col::Text:
      case Col::Short: {
        std::string t = text();
        Value kept = Value(k == Col::Short ? firstChars(t, kShortLen) : t);
        return {Value(t), kept};
      }
      case Col::Bytes: {
        db::Blob b(static_cast<size_t>(chance(20) ? 0 : below(300)));
        for (auto& x : b) x = static_cast<uint8_t>(g_());
        if (b.size() > 2) b[1] = 0;  // an embedded zero byte
        return same(Value(std::move(b)));
      }
      case Col::Flag: return same(Value(chance(50)));
      case Col::Date: {
        int y = 1900 + below(201), m = 1 + below(12), d = 1 + below(28);
        if (chance(10)) return same(Value(20240229));
        return same(Value(y * 10000 + m * 100 + d));
      }
    }
    return {Value(), Value()};
  }

 private:
  static std::pair<Value, Value> same(Value v) { return {v, v}; }
  std::string text() {
    static const char* samples[] = {"",
                                    "O'Brien",
                                    "it''s \"quoted\"",
                                    "دواء الضغط",
                                    "قال: 'مرحبا' \"يا\" صيدلية",
                                    "x' OR '1'='1",
                                    "what? ? ?",
                                    "back\\slash; DROP TABLE Props;--",
                                    "100% _match_",
                                    "  padded  ",
                                    "line\nbreak\ttab"};
    if (chance(15)) {
      std::string s;
      int n = 1000 + below(4000);
      for (int i = 0; i < n; ++i) s += i % 3 ? "a" : "ب";
      return s;
    }
    return samples[below(static_cast<int>(std::size(samples)))];
  }
  std::mt19937_64 g_;
};

// --- the fixture -----------------------------------------------------------------------------

class DatasetProperty : public scratch::BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string money = isPg() ? "NUMERIC(19,4)" : "REAL";
    std::string bytes = isPg() ? "BYTEA" : "BLOB";
    exec("CREATE TABLE Props (id BIGINT PRIMARY KEY, i BIGINT, m " + money +
         ", f DOUBLE PRECISION, t TEXT, s VARCHAR(10), b " + bytes + ", flag BOOLEAN, d INTEGER)");
    exec("CREATE TABLE Lines (id BIGINT PRIMARY KEY, owner BIGINT, qty INTEGER)");
    ASSERT_TRUE(conn->commit()) << conn->lastError();
    conn2 = scratch().connect();
    ASSERT_TRUE(conn2->isOpen()) << conn2->lastError();
  }
  void TearDown() override {
    conn2.reset();
    BothEngines::TearDown();
  }

  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = conn->exec(sql, p);
    ASSERT_TRUE(r.ok) << r.error << "\n" << sql;
  }

  static std::vector<uint64_t> seeds() {
    if (const char* s = std::getenv("KESTRUM_PROPERTY_SEED"); s && *s) return {std::strtoull(s, nullptr, 10)};
    return {1, 2, 3, 20261212};
  }

  std::unique_ptr<db::Connection> conn2;
};

// Reads every row of a dataset's visible records into a table keyed by id.
Table visibleRows(const Dataset& ds, std::string& problem) {
  Table out;
  std::vector<int> idx;
  for (const auto& c : kCols) idx.push_back(ds.FieldByName(c.name).Index());
  for (int r = 0; r < ds.RecordCount(); ++r) {
    RowVals v;
    for (int i : idx) v.push_back(ds.StoredValueAt(r, i));
    int64_t id = v[0].AsInteger();
    if (!out.emplace(id, v).second) problem += "record " + std::to_string(id) + " shown twice; ";
  }
  return out;
}

std::string compareTables(const Table& got, const Table& want) {
  std::string diff;
  for (const auto& [id, w] : want) {
    auto it = got.find(id);
    if (it == got.end()) {
      diff += "missing " + showRow(w) + "\n";
      continue;
    }
    for (size_t c = 0; c < kCols.size(); ++c)
      if (!sameValue(kCols[c].kind, it->second[c], w[c]))
        diff += "record " + std::to_string(id) + " " + kCols[c].name + ": got " + show(it->second[c]) +
                ", want " + show(w[c]) + "\n";
  }
  for (const auto& [id, g] : got)
    if (!want.count(id)) diff += "extra " + showRow(g) + "\n";
  return diff;
}

// The model of one run: what the database holds inside the unit of work, what it holds
// committed, and what the main dataset caches (stale where the other connection wrote).
struct Model {
  Table db, committed, cache;
  std::optional<Table> cacheAtFirstWrite;  // main dataset's rows before its first write in the unit
  std::map<int64_t, std::pair<int64_t, int64_t>> lines, linesCommitted;  // id -> (owner, qty)
  bool linesWritten = false;
};

bool passesFilter(const RowVals& r) { return r[1].isNull() || r[1].AsInteger() % 2 == 0; }

class SequenceRun {
 public:
  SequenceRun(db::Connection& c1, db::Connection& c2, uint64_t seed)
      : c1_(c1), c2_(c2), gen_(seed), main_(&c1), other_(&c2), detail_(&c1) {
    main_.setCommandText("SELECT * FROM Props ORDER BY id");
    main_.Open();
    other_.setCommandText("SELECT * FROM Props ORDER BY id");
    other_.Open();
    main_.setFilter([](Dataset& d) { return d.FieldByName("i").IsNull() || d.FieldByName("i").AsInteger() % 2 == 0; });
    detail_.setCommandText("SELECT * FROM Lines WHERE owner = ? ORDER BY id");
    detail_.setMaster(&main_, "id", "owner");
  }

  // Runs `steps` random steps; false after the first step that broke an invariant.
  bool go(int steps) {
    for (int n = 0; n < steps; ++n) {
      std::string what;
      try {
        what = step();
      } catch (const std::exception& e) {
        what += std::string(" -> unexpected exception: ") + e.what();
        log_.push_back(what);
        ADD_FAILURE() << trail();
        return false;
      }
      log_.push_back(what);
      std::string bad = check();
      if (!bad.empty()) {
        ADD_FAILURE() << bad << "\n" << trail();
        return false;
      }
    }
    // Leave nothing open for the schema drop.
    c1_.rollback();
    c2_.rollback();
    return true;
  }

  std::string trail() const {
    std::string out = "steps (last is the one that failed):\n";
    size_t from = std::getenv("KESTRUM_PROPERTY_FULL_LOG") ? 0 : log_.size() > 60 ? log_.size() - 60 : 0;
    for (size_t i = from; i < log_.size(); ++i) out += "  " + std::to_string(i + 1) + ". " + log_[i] + "\n";
    return out;
  }

 private:
  int64_t currentId() const { return main_.FieldByName("id").AsInteger(); }

  void noteFirstWrite() {
    if (!m_.cacheAtFirstWrite) m_.cacheAtFirstWrite = m_.cache;
  }

  // Random values typed into some columns of the record being edited; returns the columns
  // set and the values the table keeps.
  std::string typeValues(RowVals& typed, bool all) {
    std::string what;
    for (size_t c = 1; c < kCols.size(); ++c) {
      if (!all && !gen_.chance(40)) continue;
      auto [in, kept] = gen_.value(kCols[c].kind);
      main_.FieldByName(kCols[c].name).setValue(in);
      typed[c] = kept;
      what += std::string(" ") + kCols[c].name + "=" + show(in);
    }
    return what;
  }

  std::string step() {
    int op = gen_.below(100);
    if (op < 22) return editMain();
    if (op < 36) return insertMain();
    if (op < 42) return deleteMain();
    if (op < 50) return moveMain();
    if (op < 56) return unitControl();
    if (op < 64) return otherConnection();
    if (op < 70) return refreshMain();
    if (op < 74) return toggleFilter();
    if (op < 80) return locateMain();
    return detailStep();
  }

  std::string editMain() {
    if (main_.IsEmpty()) return "edit: nothing to edit";
    int64_t id = currentId();
    RowVals typed = m_.cache.at(id);
    main_.Edit();
    std::string what = "edit " + std::to_string(id) + ":" + typeValues(typed, false);
    if (gen_.chance(15)) {
      main_.Cancel();
      return what + " then cancel";
    }
    // The update names the changed columns and checks they still hold what was read.
    const RowVals& before = m_.cache.at(id);
    std::vector<size_t> changed;
    for (size_t c = 1; c < kCols.size(); ++c)
      if (!(typed[c] == before[c])) changed.push_back(c);
    bool conflict = false;
    if (!changed.empty()) {
      auto inDb = m_.db.find(id);
      conflict = inDb == m_.db.end();
      for (size_t c : changed)
        if (!conflict && !sameValue(kCols[c].kind, inDb->second[c], before[c])) conflict = true;
    }
    try {
      main_.Post();
    } catch (const DatasetConflict&) {
      if (!conflict) throw;
      what += " -> conflict";
      if (main_.State() != DatasetState::Edit) return what + " (record left " + db::DatasetStateName(main_.State()) + ")";
      for (size_t c : changed)
        if (!sameValue(kCols[c].kind, main_.FieldByName(kCols[c].name).AsValue(), typed[c]))
          return what + " (the user's value of " + kCols[c].name + " was lost)";
      main_.Cancel();
      main_.RefreshRecord();
      auto inDb = m_.db.find(id);
      if (inDb == m_.db.end()) m_.cache.erase(id);
      else m_.cache[id] = inDb->second;
      return what + ", cancel and reread";
    }
    if (conflict) return what + " -> posted over another connection's change";
    if (!changed.empty()) noteFirstWrite();
    for (size_t c : changed) m_.db[id][c] = typed[c];
    m_.cache[id] = typed;
    return what + " -> posted";
  }

  std::string insertMain() {
    int64_t id = nextId_++;
    bool append = gen_.chance(50);
    append ? main_.Append() : main_.Insert();
    RowVals typed(kCols.size());
    typed[0] = Value(static_cast<long long>(id));
    main_.FieldByName("id").setValue(typed[0]);
    std::string what = std::string(append ? "append " : "insert ") + std::to_string(id) + ":" +
                       typeValues(typed, gen_.chance(50));
    if (gen_.chance(15)) {
      main_.Cancel();
      return what + " then cancel";
    }
    main_.Post();
    noteFirstWrite();
    m_.db[id] = typed;
    m_.cache[id] = typed;
    return what + " -> posted";
  }

  std::string deleteMain() {
    if (main_.IsEmpty()) return "delete: nothing to delete";
    int64_t id = currentId();
    bool gone = !m_.db.count(id);
    try {
      main_.Delete();
    } catch (const DatasetConflict&) {
      if (!gone) throw;
      main_.RefreshRecord();
      m_.cache.erase(id);
      return "delete " + std::to_string(id) + " -> conflict (already deleted), reread";
    }
    if (gone) return "delete " + std::to_string(id) + " -> reported deleted a record the database no longer held";
    noteFirstWrite();
    m_.db.erase(id);
    m_.cache.erase(id);
    return "delete " + std::to_string(id);
  }

  std::string moveMain() {
    switch (gen_.below(4)) {
      case 0: main_.First(); return "first";
      case 1: main_.Last(); return "last";
      case 2: main_.Next(); return "next";
      default: main_.Prior(); return "prior";
    }
  }

  std::string locateMain() {
    int64_t id = gen_.chance(20) || m_.cache.empty() ? nextId_ + 1000 : std::next(m_.cache.begin(), gen_.below(static_cast<int>(m_.cache.size())))->first;
    bool visible = m_.cache.count(id) && (!main_.Filtered() || visibleIds_.count(id));
    bool found = main_.Locate("ID", Value(static_cast<long long>(id)));
    std::string what = "locate " + std::to_string(id);
    if (found != visible) return what + (found ? " -> found a record not shown" : " -> missed a shown record");
    if (found && currentId() != id) return what + " -> landed on " + std::to_string(currentId());
    return what;
  }

  std::string unitControl() {
    int op = gen_.below(3);
    if (op == 0) {
      c1_.beginUnit();
      return "begin unit";
    }
    if (op == 1) {
      if (!c1_.commit()) return "commit failed: " + c1_.lastError();
      m_.committed = m_.db;
      m_.linesCommitted = m_.lines;
      m_.cacheAtFirstWrite.reset();
      return "commit";
    }
    bool ok = c1_.rollback();
    m_.db = m_.committed;
    m_.lines = m_.linesCommitted;
    if (m_.cacheAtFirstWrite) m_.cache = *m_.cacheAtFirstWrite;
    m_.cacheAtFirstWrite.reset();
    std::string what = ok ? "rollback" : "rollback failed: " + c1_.lastError();
    // Before its first write a dataset may have been in edit or insert: it is back in that
    // state with the user's values, which the user now drops (the detail first: moving the
    // master would post it).
    if (detail_.IsEditing()) {
      what += std::string(" (detail back in ") + db::DatasetStateName(detail_.State()) + ", cancel)";
      detail_.Cancel();
    }
    if (main_.IsEditing()) {
      what += std::string(" (back in ") + db::DatasetStateName(main_.State()) + ", cancel)";
      main_.Cancel();
    }
    return what;
  }

  // The other connection changes or deletes a row and commits (only while the first
  // connection holds no unit: it would wait on the first one's locks).
  std::string otherConnection() {
    if (c1_.inUnitOfWork() || m_.db.empty()) return "other: skipped";
    int64_t id = std::next(m_.db.begin(), gen_.below(static_cast<int>(m_.db.size())))->first;
    other_.Refresh();
    if (!other_.Locate("id", Value(static_cast<long long>(id)))) return "other: did not find " + std::to_string(id);
    std::string what;
    if (gen_.chance(20)) {
      other_.Delete();
      m_.db.erase(id);
      what = "other deletes " + std::to_string(id);
    } else {
      other_.Edit();
      RowVals& row = m_.db[id];
      what = "other edits " + std::to_string(id) + ":";
      for (size_t c = 1; c < kCols.size(); ++c) {
        if (!gen_.chance(35)) continue;
        auto [in, kept] = gen_.value(kCols[c].kind);
        other_.FieldByName(kCols[c].name).setValue(in);
        row[c] = kept;
        what += std::string(" ") + kCols[c].name + "=" + show(in);
      }
      other_.Post();
    }
    if (!c2_.commit()) return what + " -> commit failed: " + c2_.lastError();
    m_.committed = m_.db;
    return what;
  }

  std::string refreshMain() {
    if (gen_.chance(50)) {
      main_.Refresh();
      m_.cache = m_.db;
      return "refresh";
    }
    if (main_.IsEmpty()) return "refresh record: none";
    int64_t id = currentId();
    main_.RefreshRecord();
    auto it = m_.db.find(id);
    if (it == m_.db.end()) m_.cache.erase(id);
    else m_.cache[id] = it->second;
    return "refresh record " + std::to_string(id);
  }

  std::string toggleFilter() {
    main_.setFiltered(!main_.Filtered());
    filterExact_ = true;
    return main_.Filtered() ? "filter on" : "filter off";
  }

  std::string detailStep() {
    if (main_.IsEmpty() || !detail_.Active()) return "detail: no master record";
    int64_t owner = currentId();
    int op = gen_.below(3);
    if (op == 0 || detail_.IsEmpty()) {
      int64_t id = nextLine_++;
      int64_t qty = gen_.below(1000);
      detail_.Append();
      detail_.FieldByName("id").setValue(Value(static_cast<long long>(id)));
      detail_.FieldByName("qty").setValue(Value(static_cast<long long>(qty)));
      if (detail_.FieldByName("owner").AsInteger() != owner)
        return "line insert: owner " + detail_.FieldByName("owner").AsString() + " instead of " + std::to_string(owner);
      detail_.Post();
      m_.lines[id] = {owner, qty};
      return "line " + std::to_string(id) + " of " + std::to_string(owner) + " qty " + std::to_string(qty);
    }
    detail_.setRecNo(1 + gen_.below(detail_.RecordCount()));
    int64_t id = detail_.FieldByName("id").AsInteger();
    if (op == 1) {
      int64_t qty = gen_.below(1000);
      detail_.Edit();
      detail_.FieldByName("qty").setValue(Value(static_cast<long long>(qty)));
      detail_.Post();
      m_.lines[id].second = qty;
      return "line " + std::to_string(id) + " qty " + std::to_string(qty);
    }
    detail_.Delete();
    m_.lines.erase(id);
    return "line " + std::to_string(id) + " deleted";
  }

  // --- invariants ---

  std::string check() {
    std::string bad;
    if (main_.State() != DatasetState::Browse) return std::string("main dataset left in ") + db::DatasetStateName(main_.State());
    // What the dataset shows: every visible record as cached, the filter's records all there.
    std::string problem;
    Table shown = visibleRows(main_, problem);
    if (!problem.empty()) return "main dataset: " + problem;
    visibleIds_.clear();
    for (const auto& [id, r] : shown) visibleIds_.insert(id);
    if (!main_.Filtered()) {
      if (auto d = compareTables(shown, m_.cache); !d.empty()) return "main dataset differs from the model:\n" + d;
    } else {
      Table want;
      for (const auto& [id, r] : m_.cache)
        if (passesFilter(r)) want[id] = r;
      Table sub;
      for (const auto& [id, r] : shown) {
        auto it = m_.cache.find(id);
        if (it == m_.cache.end()) return "filtered dataset shows record " + std::to_string(id) + " it does not hold";
        if (filterExact_ && !passesFilter(it->second)) return "filter just applied shows " + std::to_string(id);
        if (passesFilter(it->second)) sub[id] = r;
        if (auto d = compareTables({{id, r}}, {{id, it->second}}); !d.empty()) return "filtered record differs:\n" + d;
      }
      if (auto d = compareTables(sub, want); !d.empty()) return "filtered dataset differs from the model:\n" + d;
    }
    filterExact_ = false;
    // The table read afresh on this connection (inside its unit) and on the other (committed).
    if (auto d = compareTables(reread(c1_), m_.db); !d.empty()) return "table read again differs:\n" + d;
    if (auto d = compareTables(reread(c2_), m_.committed); !d.empty())
      return "committed table (other connection) differs:\n" + d;
    // The detail shows the lines of the master's current record.
    if (!main_.IsEmpty() && detail_.Active()) {
      int64_t owner = currentId();
      std::set<std::pair<int64_t, int64_t>> want, got;
      for (const auto& [id, l] : m_.lines)
        if (l.first == owner) want.insert({id, l.second});
      for (int r = 0; r < detail_.RecordCount(); ++r) {
        if (detail_.StoredValueAt(r, detail_.FieldByName("owner").Index()).AsInteger() != owner)
          return "detail shows a line of another master record";
        got.insert({detail_.StoredValueAt(r, detail_.FieldByName("id").Index()).AsInteger(),
                    detail_.StoredValueAt(r, detail_.FieldByName("qty").Index()).AsInteger()});
      }
      if (got != want)
        return "detail of " + std::to_string(owner) + " shows " + std::to_string(got.size()) + " lines, model " +
               std::to_string(want.size());
    }
    auto l = c1_.query("SELECT id, owner, qty FROM Lines ORDER BY id");
    if (!l.ok) return "lines: " + l.error;
    std::map<int64_t, std::pair<int64_t, int64_t>> lines;
    for (const auto& r : l.rows) lines[r[0].AsInteger()] = {r[1].AsInteger(), r[2].AsInteger()};
    if (lines != m_.lines) {
      std::string d = "lines in the table differ from the model:";
      for (const auto& [id, v] : lines)
        if (!m_.lines.count(id) || m_.lines.at(id) != v)
          d += " table has " + std::to_string(id) + "(" + std::to_string(v.first) + "," + std::to_string(v.second) + ")";
      for (const auto& [id, v] : m_.lines)
        if (!lines.count(id) || lines.at(id) != v)
          d += " model has " + std::to_string(id) + "(" + std::to_string(v.first) + "," + std::to_string(v.second) + ")";
      return d;
    }
    return bad;
  }

  Table reread(db::Connection& c) {
    Dataset fresh(&c);
    fresh.setCommandText("SELECT * FROM Props ORDER BY id");
    fresh.Open();
    std::string problem;
    Table t = visibleRows(fresh, problem);
    if (!problem.empty()) ADD_FAILURE() << problem;
    return t;
  }

  db::Connection& c1_;
  db::Connection& c2_;
  Gen gen_;
  Dataset main_, other_, detail_;
  Model m_;
  std::vector<std::string> log_;
  std::set<int64_t> visibleIds_;
  bool filterExact_ = false;
  int64_t nextId_ = 1;
  int64_t nextLine_ = 1;
};

TEST_P(DatasetProperty, RandomSequencesKeepDatasetsAndTableLikeTheModel) {
  for (uint64_t seed : seeds()) {
    SCOPED_TRACE("KESTRUM_PROPERTY_SEED=" + std::to_string(seed));
    // Each seed starts from empty tables.
    exec("DELETE FROM Lines");
    exec("DELETE FROM Props");
    ASSERT_TRUE(conn->commit());
    SequenceRun run(*conn, *conn2, seed);
    if (!run.go(150)) return;
  }
}

// --- the faults the sequences found, as small fixed cases ----------------------------------

// An empty blob was bound as NULL (an empty vector has no data pointer): the table kept
// NULL, and the next edit of that record compared "b = NULL" and was refused as a conflict.
TEST_P(DatasetProperty, EmptyBlobStaysEmptyAndItsRecordCanBeEditedAgain) {
  Dataset ds(conn.get());
  ds.setCommandText("SELECT id, b, i FROM Props ORDER BY id");
  ds.Open();
  ds.Append();
  ds.FieldByName("id").setValue(Value(1));
  ds.FieldByName("b").setValue(Value(db::Blob{}));
  ds.Post();
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  auto r = conn->query("SELECT b FROM Props WHERE id = 1");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_FALSE(r.rows[0][0].isNull()) << "an empty blob was stored as NULL";
  EXPECT_EQ(r.rows[0][0].type(), db::ValueType::Blob);
  EXPECT_TRUE(r.rows[0][0].AsBlob().empty());

  ds.Edit();
  ds.FieldByName("b").setValue(Value(db::Blob{7, 0, 9}));
  EXPECT_NO_THROW(ds.Post());
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  EXPECT_EQ(conn->query("SELECT b FROM Props WHERE id = 1").scalar().AsBlob(), (db::Blob{7, 0, 9}));
}

// A master and its detail are each put back as they were at their own first write. Here the
// master first wrote on record 1 and the detail then inserted a line under record 2: after
// the rollback the master is back on record 1, and the detail showed record 2's lines with
// the line still pending, which the next move of the master posted under record 2.
TEST_P(DatasetProperty, RollbackLeavesTheDetailOnTheLinesOfTheMastersRecord) {
  exec("INSERT INTO Props (id, i) VALUES (1, 10)");
  exec("INSERT INTO Props (id, i) VALUES (2, 20)");
  exec("INSERT INTO Lines (id, owner, qty) VALUES (1, 1, 5)");
  exec("INSERT INTO Lines (id, owner, qty) VALUES (2, 2, 6)");
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  Dataset master(conn.get()), detail(conn.get());
  master.setCommandText("SELECT * FROM Props ORDER BY id");
  master.Open();
  detail.setCommandText("SELECT * FROM Lines WHERE owner = ? ORDER BY id");
  detail.setMaster(&master, "id", "owner");

  master.Edit();
  master.FieldByName("i").setValue(Value(11));
  master.Post();  // the master's first write: on record 1, in Edit
  master.Next();
  ASSERT_EQ(master.FieldByName("id").AsInteger(), 2);
  detail.Append();
  detail.FieldByName("id").setValue(Value(3));
  detail.FieldByName("qty").setValue(Value(7));
  detail.Post();  // the detail's first write: under record 2, in Insert

  ASSERT_TRUE(conn->rollback());
  EXPECT_EQ(master.State(), DatasetState::Edit);
  EXPECT_EQ(master.FieldByName("id").AsInteger(), 1);
  EXPECT_EQ(detail.State(), DatasetState::Browse) << "a pending line of another master record was kept";
  ASSERT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("id").AsInteger(), 1);
  EXPECT_EQ(detail.FieldByName("owner").AsInteger(), 1);

  master.Cancel();
  master.Next();
  EXPECT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(conn->query("SELECT COUNT(*) FROM Lines").scalar().AsInteger(), 2) << "a line was posted by the move";
  conn->rollback();
}

// The rows put back by a rollback were shown through the filter of the moment of the first
// write: records hidden then stayed hidden after the filter was switched off (and the other
// way round, records the filter now hides were shown).
TEST_P(DatasetProperty, RollbackShowsTheRowsThroughTodaysFilter) {
  for (int id = 1; id <= 4; ++id) exec("INSERT INTO Props (id, i) VALUES (?, ?)", {Value(id), Value(id)});
  ASSERT_TRUE(conn->commit()) << conn->lastError();
  struct Case {
    bool filteredAtWrite, filteredAtRollback;
    int shown;
  };
  for (Case c : {Case{true, false, 4}, Case{false, true, 2}}) {
    SCOPED_TRACE(std::string("filtered at the write: ") + (c.filteredAtWrite ? "yes" : "no"));
    Dataset ds(conn.get());
    ds.setCommandText("SELECT * FROM Props ORDER BY id");
    ds.setFilter([](Dataset& d) { return d.FieldByName("i").AsInteger() % 2 == 0; });
    ds.setFiltered(c.filteredAtWrite);
    ds.Open();
    ds.Last();
    ds.Edit();
    ds.FieldByName("t").setValue(Value("x"));
    ds.Post();
    ds.setFiltered(c.filteredAtRollback);
    ASSERT_TRUE(conn->rollback());
    EXPECT_EQ(ds.State(), DatasetState::Edit) << "back in edit with the user's value";
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), c.shown);
    EXPECT_EQ(ds.FieldByName("id").AsInteger(), 4) << "the current record stays";
    EXPECT_TRUE(ds.FieldByName("t").IsNull());
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (c.filteredAtRollback) {
        EXPECT_EQ(ds.FieldByName("i").AsInteger() % 2, 0);
      }
    }
  }
}

KESTRUM_BOTH_ENGINES(DatasetProperty);

}  // namespace
