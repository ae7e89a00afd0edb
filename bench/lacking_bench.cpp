// The lacking list's fill from reorder levels on a store with `n` items (30,000 and
// 300,000), one item in `n / 10,000` under its level, so that every run fills 10,000
// lines, over a sales history of two years (816,000 lines by default, two thirds
// invoices and a third till sales, spread over the items and five stores, seven lines a
// document): the time must not grow with the items or the history the database holds.
// KESTRUM_BENCH_SCALE scales the items, the lacking lines and the history alike (0.1 runs
// 3,000 and 30,000 items, 1,000 lacking, 81,600 sales lines). The database is seeded with
// bulk SQL; PostgreSQL runs when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocumentSession.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "purchasing/LackingItems.h"

namespace {

int Scaled(long long n) {
  const char* v = std::getenv("KESTRUM_BENCH_SCALE");
  const double scale = v && *v ? std::atof(v) : 1.0;
  return std::max(10, static_cast<int>(static_cast<double>(n) * (scale > 0 ? scale : 1.0)));
}

// Sales lines of type 7 over the last 730 days, `lines` of them in `table` (with a cashier
// for the till's lines), each line one unit of an item picked across all `items`.
void SeedSales(stocktest::StockSession& seed, const char* table, bool till, int lines, int items, int salt) {
  const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
  seed.exec(std::string("INSERT INTO ") + table + " (Store_id, Trans_type, Trans_id, " + (till ? "Cashier_id, " : "") +
                "Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) " +
                numbers + "SELECT 1 + i % 5, 7, 1 + i / 7, " + (till ? "1, " : "") +
                "i % 7, 'I' || (1 + (CAST(i AS BIGINT) * ? + ?) % ?), 0, Bench_days.d, 0, 1, 1, 1, 0, 1, 0 "
                "FROM n INNER JOIN Bench_days ON Bench_days.n = i % 730",
            {lines - 1, 7919, salt, items});
}

void Fill(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) {
    state.SkipWithError("no database");
    return;
  }
  const int items = Scaled(state.range(0));
  const int lacking = Scaled(state.range(1));
  const int history = Scaled(state.range(2));
  for (auto _ : state) {
    state.PauseTiming();
    stocktest::TestDatabase database(kind);
    if (!database.available()) {
      state.SkipWithError("no database");
      return;
    }
    stocktest::StockSession seed(database);
    seed.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (2, 'ف', 'Branch'), "
              "(3, 'ث', 'Third'), (4, 'ر', 'Fourth'), (5, 'خ', 'Fifth')");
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
    // Two years of days back from today.
    seed.exec("CREATE TABLE Bench_days (n INTEGER PRIMARY KEY, d INTEGER NOT NULL)");
    std::string days = "INSERT INTO Bench_days (n, d) VALUES ";
    for (int d = 0; d < 730; ++d)
      days += (d ? ", (" : "(") + std::to_string(d) + ", " + std::to_string(IncDayInt(TodayIntDate(), -d)) + ")";
    seed.exec(days);
    SeedSales(seed, "Trans_b", false, history - history / 3, items, 0);
    SeedSales(seed, "Trans_pos_b", true, history / 3, items, 3);
    seed.exec("DROP TABLE Bench_days");
    // The server's own statistics, as its autovacuum would have them on a shop's database.
    if (kind == db::Kind::Postgres) seed.exec("ANALYZE");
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
    ->Args({30000, 10000, 816000})->Args({300000, 10000, 816000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Fill, Postgres, db::Kind::Postgres)
    ->Args({30000, 10000, 816000})->Args({300000, 10000, 816000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
