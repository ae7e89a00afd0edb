// Item changes taken by a branch: a price rise of every item of the main stock (100,000
// items, a change each) downloaded as "Download items data updates" does it (under the long
// limit), while a clerk of the branch saves under the limit of a person's event every 50 ms.
// Counters: the main stock's export of the changes (export_s: numbered, then read), the
// download's seconds, the clerk's saves, their waits (p50, p95, longest, in ms) and how many
// the database refused. On SQLite (the branch's default) and on PostgreSQL
// (KESTRUM_PG_DSN). The _OneUnit runs take the whole package as one slice, as a download held
// the branch's database before it was sliced, for comparison. KESTRUM_BENCH_SCALE (default 1)
// shrinks the item count for a quick run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"

namespace {

int Items() {
  const char* v = std::getenv("KESTRUM_BENCH_SCALE");
  const double scale = v && *v ? std::atof(v) : 1.0;
  return std::max(100, static_cast<int>(100000 * (scale > 0 ? scale : 1.0)));
}

// The same items on both sides: a unit, a barcode and a price each; store 1.
struct PharmacyDb : BenchDatabase {
  bool ok = false;
  std::string error;

  PharmacyDb(db::Kind k, const std::string& topic, int items) : BenchDatabase(k, topic) {
    auto c = connectWithSchema();
    if (!c) {
      error = "schema";
      return;
    }
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(items) + ") ";
    for (const std::string& sql : {
             std::string("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')"),
             std::string("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')"),
             n + "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) "
                 "SELECT 'I' || i, 'صنف ' || i, 'Item ' || i, 1, 0, 0, 1, 1 FROM n",
             n + "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) "
                 "SELECT 'I' || i, 1, 1, (i % 1000) * 0.25, (i % 1000) * 0.3 FROM n",
             n + "INSERT INTO Items_Barcode (Item_ID, BarCode) SELECT 'I' || i, '622' || i FROM n",
         }) {
      const auto r = c->exec(sql);
      if (!r.ok) {
        error = r.error;
        return;
      }
    }
    ok = c->commit();
    if (!ok) error = c->lastError();
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void PriceRiseBeside(benchmark::State& state, db::Kind kind, bool oneUnit = false) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return state.SkipWithError("KESTRUM_PG_DSN not set");
  const int items = Items();
  // The main stock's price rise, as its change log holds it.
  std::string xml;
  int before = 0;
  {
    PharmacyDb main(kind, "icmain", items);
    if (!main.ok) return state.SkipWithError(("no database: " + main.error).c_str());
    Tx11AdoConnection src(main.connect());
    db::Connection& c = *src.Db();
    long long numbered = 0;
    std::string error;
    if (!exchange::NumberChangesNow(c, exchange::kItemsLog, numbered, error))
      return state.SkipWithError(("change log: " + error).c_str());
    before = static_cast<int>(numbered);
    if (!c.exec("UPDATE Items_units SET Price = ROUND(Price * 1.1, 4)").ok || !c.commit())
      return state.SkipWithError(("price rise: " + c.lastError()).c_str());
    TExpVoucher exp;
    int position = before;
    // The main stock's side: the changes committed are numbered, then read.
    const auto exportStart = std::chrono::steady_clock::now();
    xml = exp.Item_Log_Changes_Export(src, position);
    state.counters["export_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - exportStart).count();
    if (xml.empty()) return state.SkipWithError(("export: " + exp.ErrorMsg).c_str());
    state.counters["changes"] = position - before;
  }
  for (auto _ : state) {
    state.PauseTiming();
    PharmacyDb branch(kind, "icbranch", items);
    if (!branch.ok) return state.SkipWithError(("no database: " + branch.error).c_str());
    Tx11AdoConnection dst(branch.connect());
    if (!WriteOption(dst, "Items_Log_P_ID", db::Value(std::to_string(before)), -1) || !dst.Db()->commit())
      return state.SkipWithError("position");
    std::unique_ptr<db::Connection> clerk = branch.connect();
    std::atomic<bool> stop{false};
    std::mutex m;
    std::vector<double> waits;
    int refused = 0;
    std::thread second([&] {
      for (int n = 1; !stop; ++n) {
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        {
          db::ScopedAnswerLimit limit(db::EventAnswerLimit());
          ok = clerk->exec("UPDATE Items_units SET Cost = Cost WHERE Item_id = ? AND Unit_id = 1",
                           {"I" + std::to_string(1 + n % items)})
                   .ok &&
               clerk->commit();
          if (!ok) clerk->rollback();
        }
        const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
        {
          std::lock_guard lk(m);
          waits.push_back(waited.count());
          if (!ok) ++refused;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    state.ResumeTiming();

    const auto t = std::chrono::steady_clock::now();
    TImportVoucher imp;
    bool done = false;
    {
      db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
      db::SetSliceRows(oneUnit ? items + 1 : 0);
      done = imp.Item_Log_Changes_Import(dst, xml);
      db::SetSliceRows(0);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t;
    stop = true;
    second.join();
    state.counters["download_s"] = took.count();
    state.counters["saves"] = static_cast<double>(waits.size());
    state.counters["save_p50_ms"] = Percentile(waits, 0.5);
    state.counters["save_p95_ms"] = Percentile(waits, 0.95);
    state.counters["save_longest_ms"] = Percentile(waits, 1.0);
    state.counters["saves_refused"] = refused;
    if (!done) return state.SkipWithError(("import: " + imp.ErrorMsg).c_str());
  }
}

void BM_PriceRiseBeside_100k_Sqlite(benchmark::State& state) { PriceRiseBeside(state, db::Kind::Sqlite); }
void BM_PriceRiseBeside_100k_Postgres(benchmark::State& state) { PriceRiseBeside(state, db::Kind::Postgres); }

void BM_PriceRiseBeside_100k_Sqlite_OneUnit(benchmark::State& state) { PriceRiseBeside(state, db::Kind::Sqlite, true); }

BENCHMARK(BM_PriceRiseBeside_100k_Sqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PriceRiseBeside_100k_Postgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PriceRiseBeside_100k_Sqlite_OneUnit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
