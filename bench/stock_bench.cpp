// Stock engine: one sale line (take-out and its item-ledger posting) on SQLite, target
// <= 100 us median; and sales of different items by 1 and 8 sessions at once on
// PostgreSQL (KESTRUM_PG_DSN), where 8 sessions should reach at least 4x the throughput
// of one. Each session has its own connection and engine, as in the server.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "BenchDatabase.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"

namespace {

constexpr int kItems = 64;
const Currency kOne = Currency::fromInt(1);

// A database with the schema and kItems items, each with a large stock in store 1.
struct BenchDb : BenchDatabase {
  bool ok = false;

  explicit BenchDb(db::Kind k) : BenchDatabase(k, "stock") {
    auto c = connectWithSchema();
    if (!c) return;
    for (int i = 0; i < kItems; ++i) {
      const std::string id = "I" + std::to_string(i);
      c->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)", {id, "a" + id, "e" + id});
      c->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, ?, 0, 0, ?, 0)",
              {id, Currency::fromInt(1000000000)});
    }
    ok = c->commit();
  }
};

struct Session {
  Tx11AdoConnection ado;
  std::unique_ptr<TTStock> stock;
  explicit Session(const BenchDb& d) : ado(d.connect()) { stock = TTStock::CreateUser(ado); }
  // One sale line: take-out and ledger.
  bool sell(const std::string& item) {
    return stock->DoOuTfrxomStock("1", item, 0, 0, 1, kOne, kOne) &&
           stock->DoUpdateItemLedger("1", item, 2024, 5, Currency{}, kOne);
  }
};

// The engine's cost of one line inside a document's unit of work (committed every 100
// lines, as a long document would be).
void BM_SaleLine_Sqlite(benchmark::State& state) {
  BenchDb d(db::Kind::Sqlite);
  if (!d.ok) return state.SkipWithError("no database");
  Session s(d);
  int n = 0;
  s.ado.Db()->beginUnit();
  for (auto _ : state) {
    if (!s.sell("I" + std::to_string(n % kItems))) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    if (++n % 100 == 0) {
      s.ado.Db()->commit();
      s.ado.Db()->beginUnit();
    }
  }
  s.ado.Db()->commit();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleLine_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// One line per event: its own unit of work, committed to disk.
void BM_SaleEvent_Sqlite(benchmark::State& state) {
  BenchDb d(db::Kind::Sqlite);
  if (!d.ok) return state.SkipWithError("no database");
  Session s(d);
  int n = 0;
  for (auto _ : state) {
    s.ado.Db()->beginUnit();
    if (!s.sell("I" + std::to_string(n++ % kItems))) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    s.ado.Db()->commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleEvent_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Sessions selling different items at once, one sale line per event. Compare
// items_per_second of threads:8 with threads:1.
std::unique_ptr<BenchDb> gPg;
std::once_flag gPgOnce;

void BM_SaleEvents_Postgres(benchmark::State& state) {
  std::call_once(gPgOnce, [] { gPg = std::make_unique<BenchDb>(db::Kind::Postgres); });
  if (!gPg->ok) return state.SkipWithError("KESTRUM_PG_DSN not set or database not made");
  Session s(*gPg);
  const std::string item = "I" + std::to_string(state.thread_index());
  for (auto _ : state) {
    s.ado.Db()->beginUnit();
    if (!s.sell(item)) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    s.ado.Db()->commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleEvents_Postgres)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
