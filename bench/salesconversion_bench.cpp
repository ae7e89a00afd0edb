// Converting sales documents of 100 lines into sales invoices, the commit included: an
// offer whose every line is taken from three batches by expiry (target <= 300 ms on
// SQLite), and a booking whose every line gives back its reservation and leaves its batch
// (target <= 200 ms on SQLite). PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocumentSession.h"
#include "sales/BookingPost.h"
#include "sales/OfferPost.h"

namespace {

// Also the number of items, since every document gets one line per item. The header amounts below
// are literals worked out for 100 lines, so changing this means changing them too.
constexpr int kLines = 100;

// Members are destroyed in reverse order, so both sessions go before the database they were opened
// on.
struct Data {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
};

// On false the state is already marked as skipped, so the caller only has to return.
bool prepare(benchmark::State& state, db::Kind kind, Data& d) {
  // Tests only that the variable exists; whether a database can really be used is decided by
  // available() below.
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) {
    state.SkipWithError("no database");
    return false;
  }
  d.database = std::make_unique<stocktest::TestDatabase>(kind);
  if (!d.database->available()) {
    state.SkipWithError("no database");
    return false;
  }
  d.seed = std::make_unique<stocktest::StockSession>(*d.database);
  auto& seed = *d.seed;
  seed.exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
  seed.exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES (1, 'C1', 'ع', 'C', 1)");
  // The recursion counts i from 1 to kLines, giving items I1 to I100. The offer and booking lines
  // later read their row number back out of this id.
  seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < ?) SELECT 'I' || i, 'ص' || i, 'Item' || i, 1 FROM n",
            {kLines});
  seed.exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 5, 6 FROM Items");
  // Expiries are 20260101, 20260201 and 20260301, so batch order is also expiry order. Quantities
  // start at zero because each iteration sets the stock it needs.
  for (int batch = 1; batch <= 3; ++batch)
    seed.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) SELECT 1, "
              "Item_id, ?, ?, 0, 0, 0 FROM Items",
              {batch, 20260000 + batch * 100 + 1});
  d.one = std::make_unique<docstest::DocSession>(*d.database);
  return true;
}

void ConvertOffer(benchmark::State& state, db::Kind kind) {
  Data d;
  if (!prepare(state, kind, d)) return;
  TSalesPost* f = nullptr;
  // The form is fetched once, before the loop, so its creation is not in the measured time.
  d.one->t->run([&] { f = &ui::FormInstance<TSalesPost>(); });
  int offer = 0;
  for (auto _ : state) {
    // A new number each time, so every iteration converts a document of its own. Setting Qty_in
    // from Qty_out restores two free units per batch whatever earlier iterations took.
    ++offer;
    // Two units in each of three batches; each line asks five.
    d.seed->exec("UPDATE Items_stock SET Qty_in = Qty_out + 2");
    // 3000 is 100 lines of 5 units at 6.
    d.seed->exec("INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Cust_id, User_id, Items_cost, Net_cost) VALUES "
                 "(1, ?, 20240101, 1, 1, 3000, 3000)",
                 {offer});
    // Five units against batches of two need 2 + 2 + 1, so no line can be met without the third
    // batch. Row_id is the item id without its first letter: I37 becomes row 37.
    d.seed->exec("INSERT INTO Offers_b (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Price) SELECT 1, ?, "
                 "CAST(SUBSTR(Item_id, 2) AS INTEGER), Item_id, 5, 1, 1, 6 FROM Items",
                 {offer});
    // Only the conversion lies between the two clock readings; the seeding above stays out of the
    // figure.
    const auto start = std::chrono::steady_clock::now();
    const bool done = d.one->event([&] { f->Convert(1, offer, std::to_string(offer)); });
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      state.SkipWithError(d.one->lastMessage().c_str());
      return;
    }
    // The library expects seconds here, which is what duration<double> holds; the millisecond unit
    // affects only the display.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void ConvertBooking(benchmark::State& state, db::Kind kind) {
  Data d;
  if (!prepare(state, kind, d)) return;
  TSalesPost2* f = nullptr;
  d.one->t->run([&] { f = &ui::FormInstance<TSalesPost2>(); });
  int booking = 0;
  for (auto _ : state) {
    // Raising Qty_in and Qty_out together leaves their difference unchanged, while Qty_book gains
    // the three units this booking will give back.
    ++booking;
    // Three units of every item reserved in batch 1.
    d.seed->exec("UPDATE Items_stock SET Qty_in = Qty_in + 3, Qty_out = Qty_out + 3, Qty_book = Qty_book + 3 WHERE "
                 "Batch_id = 1");
    // 1800 is 100 lines of 3 units at 6.
    d.seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, "
                 "Net_cost) VALUES (1, 9, ?, 20240101, 1, 1, 1800, 1800)",
                 {booking});
    // Type 9 and the number tie these lines to the header above; batch 1 with expiry 20260101 must
    // match the stock row made in prepare.
    d.seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                 "Unit_id, Unit_qty, Qty, Qty_out, Price) SELECT 1, 9, ?, CAST(SUBSTR(Item_id, 2) AS INTEGER), Item_id, "
                 "1, 20260101, 20240101, 1, 1, 3, 3, 6 FROM Items",
                 {booking});
    const auto start = std::chrono::steady_clock::now();
    const bool done = d.one->event([&] { f->Convert(1, booking, std::to_string(booking)); });
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      state.SkipWithError(d.one->lastMessage().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// Manual time makes the report use SetIterationTime, not the whole loop body with its inserts.
BENCHMARK_CAPTURE(ConvertOffer, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// Registered even without a PostgreSQL database; prepare then skips it at run time.
BENCHMARK_CAPTURE(ConvertOffer, Postgres, db::Kind::Postgres)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(ConvertBooking, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ConvertBooking, Postgres, db::Kind::Postgres)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
