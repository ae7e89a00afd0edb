// Data layer figures: key lookups, opening a large result, many updates in one unit.
// PostgreSQL cases run when KESTRUM_PG_DSN names a server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "platform/db/Dataset.h"
#include "platform/db/ScratchDb.h"

namespace {

// Times four kinds of access to one table of 10,000 rows, on SQLite and on PostgreSQL. Each
// benchmark turns its argument into an engine, takes that engine's shared fixture and skips with
// the fixture's message if the setup failed. The fixture is built on first use and reused by later
// benchmarks, so the setup stays outside the timed loops, and the growth of Qty from the update
// case remains in the table for whatever runs after it.
constexpr int kRows = 10000;

// One scratch database per engine, filled once with 10,000 items.
struct Fixture {
  std::unique_ptr<scratch::ScratchDb> db;
  std::unique_ptr<Tx11AdoConnection> conn;
  // Stays false on every early return of the constructor; why then holds the text the benchmarks
  // report.
  bool ok = false;
  std::string why;

  explicit Fixture(db::Kind kind) {
    db = std::make_unique<scratch::ScratchDb>(kind);
    if (!db->available()) {
      why = "KESTRUM_PG_DSN is not set";
      return;
    }
    conn = std::make_unique<Tx11AdoConnection>(db->connect());
    if (!conn->Exec("CREATE TABLE Items (Item_id INTEGER NOT NULL PRIMARY KEY, Code VARCHAR(20), "
                    "Name_e VARCHAR(50), Price NUMERIC(19,4), Qty INTEGER)")) {
      why = conn->ErrorMessage;
      return;
    }
    for (int i = 1; i <= kRows; ++i)
      conn->Exec("INSERT INTO Items VALUES (?, ?, ?, ?, ?)",
                 {i, "C" + std::to_string(i), "Item " + std::to_string(i), db::Currency::fromRaw(i * 125), 0});
    // The inserts above are not checked one by one; a row that failed shows up here as a count
    // below 10,000.
    ok = conn->Db()->commit() && conn->DCount("Items", "") == kRows;
    if (!ok) why = conn->Db()->lastError();
  }
  // Closes the connection before the scratch database it came from is destroyed.
  ~Fixture() { conn.reset(); }
};

Fixture& fixture(db::Kind kind) {
  static std::unique_ptr<Fixture> sqlite, pg;
  auto& f = kind == db::Kind::Sqlite ? sqlite : pg;
  // A fixture that failed is kept as well, so later benchmarks skip at once instead of trying the
  // setup again.
  if (!f) f = std::make_unique<Fixture>(kind);
  return *f;
}

db::Kind kindOf(const benchmark::State& s) { return s.range(0) == 0 ? db::Kind::Sqlite : db::Kind::Postgres; }

void DLookupBound(benchmark::State& state) {
  auto& f = fixture(kindOf(state));
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  int key = 1;
  for (auto _ : state) {
    auto v = f.conn->DLookup("Items", "Name_e", "Item_id = ?", {key});
    benchmark::DoNotOptimize(v);
    // Walks the keys 1 to 10,000 and wraps: 9,999 gives 10,000, and 10,000 gives 1.
    key = key % kRows + 1;
  }
}

void DLookupInCriteria(benchmark::State& state) {
  auto& f = fixture(kindOf(state));
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  int key = 1;
  for (auto _ : state) {
    // The key is part of the text, so the criteria differ from one lookup to the next, where
    // DLookupBound keeps one text and changes only the parameter.
    auto v = f.conn->DLookup("Items", "Name_e", "Item_id = " + std::to_string(key));
    benchmark::DoNotOptimize(v);
    key = key % kRows + 1;
  }
}

void OpenTenThousandRows(benchmark::State& state) {
  auto& f = fixture(kindOf(state));
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  for (auto _ : state) {
    auto ds = f.conn->OpenRecordSet("SELECT * FROM Items", false);
    if (!ds) return state.SkipWithError(f.conn->ErrorMessage.c_str());
    benchmark::DoNotOptimize(ds->RecordCount());
  }
}

void QueryTenThousandRows(benchmark::State& state) {
  auto& f = fixture(kindOf(state));
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  for (auto _ : state) {
    // The same SELECT without OpenRecordSet, as a baseline for OpenTenThousandRows.
    auto r = f.conn->Db()->query("SELECT * FROM Items");
    benchmark::DoNotOptimize(r.rows.size());
  }
}

void TenThousandUpdatesInOneUnit(benchmark::State& state) {
  auto& f = fixture(kindOf(state));
  if (!f.ok) return state.SkipWithError(f.why.c_str());
  auto* c = f.conn->Db();
  for (auto _ : state) {
    for (int i = 1; i <= kRows; ++i) c->exec("UPDATE Items SET Qty = Qty + 1 WHERE Item_id = ?", {i});
    c->commit();
  }
}

// Argument 0 selects SQLite and 1 PostgreSQL, as kindOf reads them; results are labelled pg:0 and
// pg:1.
void Engines(benchmark::internal::Benchmark* b) { b->ArgName("pg")->Arg(0)->Arg(1); }

BENCHMARK(DLookupBound)->Apply(Engines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(DLookupInCriteria)->Apply(Engines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(QueryTenThousandRows)->Apply(Engines)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenTenThousandRows)->Apply(Engines)->Unit(benchmark::kMillisecond);
BENCHMARK(TenThousandUpdatesInOneUnit)->Apply(Engines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
