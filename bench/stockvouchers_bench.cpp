// The stock vouchers, 100,000 of each kind in Trans_a: opening the receiving voucher and
// moving to a voucher of 1,000 lines (target <= 100 ms server time); saving one receiving
// or outlay line with its stock and ledger postings, the commit included (target <= 1 ms
// median on SQLite; also measured on tmpfs, without the commit's wait); and the adjustment's
// "Fill Grid" candidates of a store among 1,000,000 document lines (target <= 5 s on
// SQLite and PostgreSQL), and the whole fill of a 20,000-item store with 200 batches below
// zero, each slice's lines written and its items rebuilt. PostgreSQL runs when
// KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "DocumentBench.h"
#include "TmpfsDir.h"
#include "stock/NegativeStockFill.h"
#include "stock/StockAdjust.h"
#include "stock/StockIn.h"
#include "stock/StockOut.h"

namespace {

// Besides being the number of headers seeded for each type, this is the Trans_ID of the last
// voucher, the one that gets lines and is opened, so a change here moves both.
constexpr int kVouchers = 100000;
constexpr int kLines = 1000;

// Callers test one for null to learn whether the fixture is ready. It is set last, so a non-null
// value means the seeding has run to its end. The sessions are built on the database, so it is
// declared first: members are destroyed in reverse order and it outlives both.
struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;

  explicit Fixture(db::Kind kind, bool onTmpfs = false) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
    {
      // The guard lasts only while the database object is made; it is gone before the first
      // session is opened.
      const TTmpfsDir tmpfs(onTmpfs);
      database = std::make_unique<stocktest::TestDatabase>(kind);
    }
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (2, 'ف', 'Branch')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "2");
    // The store, batch 0 and expiry 0 match the seeded voucher lines, and 100,000,000 received
    // leaves ample stock for repeated outlay saves.
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
               "(1, 'A', 0, 0, 100000000, 0)");
    // Types 1 and 2 each get headers numbered 1 to kVouchers. The parameters bind in the order of
    // the question marks in the text: the recursion's bound comes first, then the type.
    for (int type : {1, 2})
      seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "SELECT 1, ?, i, 20240105, 0 FROM n",
                 {kVouchers, type});
    // Only voucher kVouchers of each type gets lines, kLines of them; the other headers stay empty
    // and serve as bulk. Type 1 lines carry Qty_in 1 and Qty_out 0, type 2 lines the reverse.
    for (int type : {1, 2})
      seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                 "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Price, Cost, Deleted) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "SELECT 1, ?, ?, i, 'A', 0, 0, 20240105, 1, 1, 1, ?, ?, 2, 1, 0 FROM n",
                 {kLines, type, kVouchers, type == 1 ? 1 : 0, type == 2 ? 1 : 0});
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

// F is the voucher's screen class. The fixture is seeded once, outside the timing helper, and all
// openings run against the same data.
template <class F>
void OpenVoucher(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  // The callback shows the screen and moves to the voucher in one go, and returns null when the
  // screen could not be shown.
  docbench::TimeOpenings<F>(state, *fx.one, [&]() -> F* {
    F* f = ShowDocumentScreen<F>(false);
    // The key is store, type, number. The type comes from the screen's own declaration, so the
    // same template serves each voucher class, provided the fixture seeds that type.
    if (f) f->GotoKey({1, f->Decl().Type, kVouchers});
    return f;
  }, kLines);
}

// Unlike OpenVoucher, this opens the voucher once, before TimeLineSaves is called, and hands it
// the open screen, so the opening of the voucher is not part of the saves.
template <class F>
void SaveLine(benchmark::State& state, db::Kind kind, bool onTmpfs) {
  Fixture fx(kind, onTmpfs);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  F* f = nullptr;
  // The pointer is declared outside and captured by reference because the screen is used after
  // this event ends; it stays null if the screen was not shown.
  fx.one->event([&] {
    f = ShowDocumentScreen<F>(false);
    if (f) f->GotoKey({1, f->Decl().Type, kVouchers});
  });
  if (!f) {
    state.SkipWithError("the voucher did not open");
    return;
  }
  docbench::TimeLineSaves<F>(state, *fx.one, *f);
}

// 1,000,000 lines over 10 stores, 1,000 items and 10 batches each, of every kind the
// balance reads; the store's batch rows all disagree with them.
void FillCandidates(benchmark::State& state, db::Kind kind) {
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
  seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "SELECT 'I' || i, 'ص' || i, 'Item ' || i, 1, 0 FROM n");
  // Store and type both follow from the number: every eighth voucher is type 4 with a TStore_id,
  // the rest cycle through types 1 to 7 with none. Voucher 40 is store 1, type 4, TStore_id 2;
  // voucher 9 is store 10, type 3.
  seed.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, TStore_id, Deleted) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "SELECT i % 10 + 1, CASE WHEN i % 8 = 0 THEN 4 ELSE i % 7 + 1 END, i, 20240105, "
            "CASE WHEN i % 8 = 0 THEN (i + 1) % 10 + 1 ELSE NULL END, 0 FROM n");
  // Each voucher gets 100 lines, all of one item, ten for each of the batches 0 to 9. Line n =
  // 1234 falls in voucher 13 as row 35, item I13, batch 4; that voucher is store 4, type 7, so
  // Qty_out is 2. Since the item and the store both follow from the voucher number, an item stays
  // in one store: store 1 holds I10, I20 ... I1000.
  seed.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
            "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
            "SELECT a.Store_id, a.Trans_type, a.Trans_ID, n.i % 100 + 1, 'I' || (n.i / 100 % 1000 + 1), n.i % 10, 0, "
            "20240105, 1, 1, 1, CASE WHEN a.Trans_type IN (1, 3, 5, 8) THEN 1 ELSE 0 END, "
            "CASE WHEN a.Trans_type IN (2, 4, 6, 7) THEN 2 ELSE 0 END, 0 "
            "FROM n JOIN Trans_a a ON a.Trans_ID = n.i / 100 + 1");
  // DISTINCT folds the million lines into one row for each store, item and batch: 10,000 rows,
  // 1,000 of them in store 1.
  seed.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
            "SELECT DISTINCT Store_id, Item_id, Batch_id, Exp_date, 0, 0, 0 FROM Trans_b");
  // Freshly loaded PostgreSQL tables have no planner statistics until they are analyzed, so
  // without this the plan, and the time, could vary with when autovacuum runs.
  if (kind == db::Kind::Postgres) seed.exec("ANALYZE");
  std::size_t found = 0;
  for (auto _ : state) {
    // A new vector for each iteration keeps the earlier results out, and declaring it before the
    // clock starts leaves only the search in the measured span.
    std::vector<TNegativeBatch> rows;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!NegativeStockCandidates(seed.conn(), 1, rows, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto end = std::chrono::steady_clock::now();
    found = rows.size();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["batches"] = static_cast<double>(found);
  // Counted from the table rather than taken from the seeding's numbers, so the report shows what
  // was really searched.
  state.counters["lines"] = static_cast<double>(seed.conn().query("SELECT COUNT(*) FROM Trans_b").scalar().AsInteger());
}

// 20,000 items received in store 1, 10 each, with their stock and ledger; 200 of them (every
// hundredth) issued 15 on a voucher whose stock never moved: 5 below zero each.
void FillNegativeStock(benchmark::State& state, db::Kind kind) {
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
  seed.exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ق', 'Piece')");
  seed.exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "SELECT 'I' || i, 'ص' || i, 'Item ' || i, 1, 0 FROM n");
  seed.exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 1, 1, 20240105, 0), "
            "(1, 2, 1, 20240110, 0)");
  // The digits of the item's id become the Row_id, I37 giving row 37, so the rows are unique
  // within the voucher.
  seed.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
            "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) "
            "SELECT 1, 1, 1, CAST(SUBSTR(Item_id, 2) AS INTEGER), Item_id, 0, 0, 20240105, 1, 1, 10, 10, 0, 0 FROM Items");
  // The remainder test picks I100, I200 ... I20000. Each has 10 received and 15 issued in its
  // lines, hence a balance of -5.
  seed.exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
            "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) "
            "SELECT 1, 2, 1, CAST(SUBSTR(Item_id, 2) AS INTEGER), Item_id, 0, 0, 20240110, 1, 1, 15, 0, 15, 0 FROM Items "
            "WHERE CAST(SUBSTR(Item_id, 2) AS INTEGER) % 100 = 0");
  seed.exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
            "SELECT 1, Item_id, 0, 0, 10, 0, 0 FROM Items");
  // The ledger month agrees with the stock rows, 0 + 10 - 0 = 10, and like them leaves out the
  // issue of 15.
  seed.exec("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
            "SELECT 1, Item_id, 2024, 1, 0, 10, 0, 10 FROM Items");
  if (kind == db::Kind::Postgres) seed.exec("ANALYZE");
  docstest::DocSession one(database);
  // The header is posted in an event of its own before the loop, so the measured time covers the
  // fill alone.
  TStockAdjust* f = one.open<TStockAdjust>(true);
  if (!f || !one.event([&] { f->Header().Post(); })) {
    state.SkipWithError("the voucher did not open");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    one.event([&] { f->FillWithNegativeStock(0); });
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  // The seeding writes only types 1 and 2, so the type 3 lines counted here are those the fill
  // wrote.
  state.counters["lines"] = static_cast<double>(
      seed.conn().query("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3").scalar().AsInteger());
}

void OpenReceiving(benchmark::State& state, db::Kind kind) { OpenVoucher<TStockIn>(state, kind); }
// The default for onTmpfs lets the captures below pass the database kind alone.
void SaveReceivingLine(benchmark::State& state, db::Kind kind, bool onTmpfs = false) {
  SaveLine<TStockIn>(state, kind, onTmpfs);
}
void SaveOutlayLine(benchmark::State& state, db::Kind kind, bool onTmpfs = false) {
  SaveLine<TStockOut>(state, kind, onTmpfs);
}

// With a fixed iteration count the library does not call the function again and again to find one,
// which would repeat the whole seeding each time.
BENCHMARK_CAPTURE(OpenReceiving, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(OpenReceiving, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Each of the five repetitions calls the function anew and so seeds a new fixture. Only the
// aggregates are printed, among them the median that the target is set on.
BENCHMARK_CAPTURE(SaveReceivingLine, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SaveOutlayLine, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
// The same saves on SQLite files on tmpfs: without the commit's wait for the disk.
BENCHMARK_CAPTURE(SaveReceivingLine, SqliteOnTmpfs, db::Kind::Sqlite, true)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SaveOutlayLine, SqliteOnTmpfs, db::Kind::Sqlite, true)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SaveReceivingLine, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SaveOutlayLine, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
// The search can be repeated on the same data, so the three iterations share one seeding.
BENCHMARK_CAPTURE(FillCandidates, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FillCandidates, Postgres, db::Kind::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// One fill: a voucher is filled once.
BENCHMARK_CAPTURE(FillNegativeStock, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(FillNegativeStock, Postgres, db::Kind::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// This stands outside the unnamed namespace because it defines main, which must be at global scope
// to be the program's entry.
BENCHMARK_MAIN();
