// Converting a purchase order of 100 lines into a purchase invoice: the invoice's rows,
// each line's stock and item ledger, the vendor credit and the order's marks, the commit
// included (target <= 200 ms on SQLite). PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocumentSession.h"
#include "purchasing/PurchasePost.h"

namespace {

// Times the conversion of one purchase order per iteration through a single form that is created
// once and reused. Master data is seeded first, and each pass then inserts a fresh unposted order
// through the seed session. Only the Convert event on the second session lies between the two
// clock readings, so neither the seeding nor the order's inserts count.
constexpr int kLines = 100;

void ConvertOrder(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) {
    state.SkipWithError("no database");
    return;
  }
  stocktest::TestDatabase database(kind);
  if (!database.available()) {
    state.SkipWithError("no database");
    return;
  }
  stocktest::StockSession seed(database);
  seed.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
  seed.exec("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (1, 'V1', 'م', "
            "'V', 1)");
  // The recursive query counts from 1 to the bound kLines, giving items I1 to I100; the units
  // insert below then gives each one a row with Qty 12.
  seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < ?) SELECT 'I' || i, 'ص' || i, 'Item' || i, 1 FROM n",
            {kLines});
  seed.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 12, 5, 6 FROM Items");
  docstest::DocSession one(database);
  TPurchasePost* f = nullptr;
  one.t->run([&] { f = &ui::FormInstance<TPurchasePost>(); });
  int order = 0;
  // Each pass needs its own order number, since the earlier orders have already been converted.
  for (auto _ : state) {
    ++order;
    seed.exec("INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Deleted, Posted) "
              "VALUES (1, 1, ?, 20240101, 1, 0, 0)",
              {order});
    // SUBSTR drops the leading I, so item I37 becomes row 37, with 3 ordered and 0 delivered.
    seed.exec("INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Delivered, Unit_id, "
              "Unit_qty, Posted) SELECT 1, ?, 1, CAST(SUBSTR(Item_id, 2) AS INTEGER), Item_id, 3, 0, 1, 12, 0 FROM Items",
              {order});
    const auto start = std::chrono::steady_clock::now();
    const bool done = one.event([&] { f->Convert(1, 1, order, std::to_string(order)); });
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      state.SkipWithError(one.lastMessage().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// Manual time makes the library report the value given to SetIterationTime; the fixed count means
// orders 1 to 20.
BENCHMARK_CAPTURE(ConvertOrder, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ConvertOrder, Postgres, db::Kind::Postgres)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
