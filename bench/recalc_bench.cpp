// Recalculation of batch stock and the item ledger of a store with 1,000,000 document
// lines (100,000 documents of 10 lines, 1,000 items in 5 batches, over 12 months), on
// SQLite and on PostgreSQL (KESTRUM_PG_DSN). Target: <= 15 s each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchDatabase.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kLinesPerDoc = 10;
constexpr int kItems = 1000;

// The numbers 0 .. n-1 as a row source both engines accept.
std::string Series(int n) {
  return "WITH RECURSIVE n (i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) + ") ";
}

struct RecalcDb : BenchDatabase {
  std::string error;
  bool ok = false;

  explicit RecalcDb(db::Kind k) : BenchDatabase(k, "recalc") {
    auto c = connectWithSchema();
    if (!c || !c->commit()) return;
    // Every fifth document receives 100 of each line's item; the four after it sell 1 each.
    const std::string date = "(20240000 + (1 + (@ % 12)) * 100 + 1 + (@ % 28))";
    auto dated = [&](const std::string& doc) {
      std::string s = date;
      for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, doc);
      return s;
    };
    const std::string steps[] = {
        "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) " + Series(kItems) +
            "SELECT 'I' || CAST(i AS VARCHAR(10)), 'a' || CAST(i AS VARCHAR(10)), 'e' || CAST(i AS VARCHAR(10)), 1 FROM n",
        "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) " + Series(kLines / kLinesPerDoc) +
            "SELECT 1, CASE WHEN i % 5 = 0 THEN 1 ELSE 7 END, i + 1, " + dated("i") + " FROM n",
        "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
        "Unit_qty, Qty, Qty_in, Qty_out) " +
            Series(kLines) + "SELECT 1, CASE WHEN (i / 10) % 5 = 0 THEN 1 ELSE 7 END, i / 10 + 1, i % 10 + 1, "
            // Documents 5q .. 5q+4 share their items and batches: one brings them in, four sell.
            "'I' || CAST((i % 10) * 100 + (i / 50) % 100 AS VARCHAR(10)), (i / 5000) % 5, " + dated("(i / 10)") + ", 0, 1, 1, 1, CASE WHEN (i / 10) % 5 = 0 THEN 100 ELSE 0 END, "
            "CASE WHEN (i / 10) % 5 = 0 THEN 0 ELSE 1 END FROM n",
    };
    for (const auto& sql : steps)
      if (!c->exec(sql)) {
        error = c->lastError();
        return;
      }
    ok = c->commit();
    if (k == db::Kind::Postgres) c->exec("ANALYZE");
  }
};

void Recalc(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return state.SkipWithError("KESTRUM_PG_DSN not set");
  RecalcDb d(kind);
  if (!d.ok) return state.SkipWithError(("no database: " + d.error).c_str());
  Tx11AdoConnection ado(d.connect());
  auto stock = TTStock::CreateUser(ado);
  // Where the time goes: seconds spent up to each progress step, on stderr.
  const auto start = std::chrono::steady_clock::now();
  const auto progress = [&](const std::string& message) {
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "  %6.2f s  %s\n", t.count(), message.c_str());
  };
  for (auto _ : state)
    if (!stock->RecalcItemsStock(false, progress)) return state.SkipWithError(stock->ErrorMsg.c_str());
  const auto rows = ado.Db()->query("SELECT COUNT(*), SUM(Qty_in - Qty_out) FROM Items_stock");
  state.counters["stock_rows"] = static_cast<double>(rows.rows[0][0].AsInteger());
  state.counters["lines"] = kLines;
}

void BM_Recalc_1M_Sqlite(benchmark::State& state) { Recalc(state, db::Kind::Sqlite); }
void BM_Recalc_1M_Postgres(benchmark::State& state) { Recalc(state, db::Kind::Postgres); }

BENCHMARK(BM_Recalc_1M_Sqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Recalc_1M_Postgres)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
