// The lacking list's fill from reorder levels on a store with `n` items (30,000 and
// 300,000), one item in `n / 10,000` under its level, so that every run fills 10,000
// lines: the time must not grow with the items the database holds. The database is seeded
// with bulk SQL; PostgreSQL runs when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocumentSession.h"
#include "purchasing/LackingItems.h"

namespace {

void Fill(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) {
    state.SkipWithError("no database");
    return;
  }
  const int items = static_cast<int>(state.range(0));
  const int lacking = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    stocktest::TestDatabase database(kind);
    if (!database.available()) {
      state.SkipWithError("no database");
      return;
    }
    stocktest::StockSession seed(database);
    seed.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (2, 'ف', 'Branch')");
    seed.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    // Every (items / lacking)-th item is under its level of 10 in store 1 (4 in stock).
    seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Can_buy, Qty_ask, Qty_order) " + numbers +
                  "SELECT 'I' || i, 'ص' || i, 'Item ' || i, 1, 1, 10, 20 FROM n",
              {items});
    seed.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items");
    seed.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) " + numbers +
                  "SELECT s, 'I' || i, 0, 0, CASE WHEN s = 1 AND i % ? = 0 THEN 4 ELSE 50 END, 0, 0 FROM n, "
                  "(SELECT 1 AS s UNION ALL SELECT 2) st",
              {items, items / lacking});
    docstest::DocSession one(database);
    TPurchaseItemsLacking* f = one.open<TPurchaseItemsLacking>(true);
    if (!f || !one.event([&] { f->Header().Post(); })) {
      state.SkipWithError("the list could not be opened");
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool done = one.event([&] { f->FillItemLacking(); });
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const auto filled = one.scalar("SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2").AsInteger();
    if (!done || filled != lacking) {
      state.SkipWithError(("filled " + std::to_string(filled) + ": " + one.lastMessage()).c_str());
      return;
    }
  }
}

BENCHMARK_CAPTURE(Fill, Sqlite, db::Kind::Sqlite)
    ->Args({30000, 10000})->Args({300000, 10000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Fill, Postgres, db::Kind::Postgres)
    ->Args({30000, 10000})->Args({300000, 10000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
