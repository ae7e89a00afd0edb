// The till with 20,000 items with barcodes: a scanned barcode to a saved line (barcode
// lookup, stock out, item ledger, the header's totals and its re-save), the commit
// included (target <= 1 ms median on SQLite), with 100 and with 50,000 earlier invoices in
// the store's list (the list is copied when a unit of work first writes through it, so its
// length shows in the figure); and opening the till on 100,000 invoices and moving to one of
// 1,000 lines. PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DocumentBench.h"
#include "TmpfsDir.h"
#include "pos/PosInvoice.h"

namespace {

constexpr int kItems = 20000;

struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;

  Fixture(db::Kind kind, int invoices, bool onTmpfs = false) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
    {
      const TTmpfsDir tmpfs(onTmpfs);
      database = std::make_unique<stocktest::TestDatabase>(kind);
    }
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Can_sell) " + series +
                   "SELECT 'I' || i, 'ص' || i, 'Item ' || i, 1, 1 FROM n",
               {kItems});
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) " + series +
                   "SELECT 'I' || i, 1, 1, 1, 2 FROM n",
               {kItems});
    seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) " + series + "SELECT 'I' || i, '622' || i FROM n",
               {kItems});
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) " + series +
                   "SELECT 1, 'I' || i, 0, 0, 100000000, 0, 0 FROM n",
               {kItems});
    seed->exec("INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Deleted, Posted) " +
                   series + "SELECT 1, 1, 7, i, 20240105, 0, 0 FROM n",
               {invoices});
    one = std::make_unique<docstest::DocSession>(*database);
    one->settings->POSNo = 1;
  }

  // 1,000 lines on the last invoice.
  void lastInvoiceLines(int invoices) {
    seed->exec("INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, "
               "Unit_id, Unit_qty, Qty, Qty_out, Price, Cost) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "SELECT 1, 7, ?, 1, i, 'I' || i, 20240105, 1, 1, 1, 1, 2, 1 FROM n",
               {docbench::kLines, invoices});
  }
};

void ScanToSavedLine(benchmark::State& state, db::Kind kind, bool onTmpfs = false) {
  Fixture fx(kind, static_cast<int>(state.range(0)), onTmpfs);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TPosInvoice* f = nullptr;
  fx.one->event([&] {
    OpenPosInvoice();
    f = OpenDocumentScreen<TPosInvoice>();
  });
  if (!f) {
    state.SkipWithError("the till did not open");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    const std::string barcode = "622" + std::to_string(1 + n++ % kItems);
    const auto start = std::chrono::steady_clock::now();
    const bool saved = fx.one->event([&] {
      db::Dataset& l = f->Lines();
      l.Append();
      l.FieldByName("Item_id").setAsString(barcode);
      l.Post();
    });
    const auto end = std::chrono::steady_clock::now();
    if (!saved) {
      state.SkipWithError(fx.one->lastMessage().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// Opening the till and moving to an invoice of 1,000 lines (target <= 100 ms server time),
// and moving through its list, with 1,000 and with 100,000 invoices stored (the argument).
void OpenAndGoto(benchmark::State& state, db::Kind kind) {
  const int invoices = static_cast<int>(state.range(0));
  Fixture fx(kind, invoices);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  fx.lastInvoiceLines(invoices);
  docbench::TimeOpenings<TPosInvoice>(state, *fx.one, [&]() -> TPosInvoice* {
    OpenPosInvoice();
    TPosInvoice* f = OpenDocumentScreen<TPosInvoice>();
    if (f) f->GotoKey({1, 7, invoices});
    return f;
  }, docbench::kLines);
}

void MoveThrough(benchmark::State& state, db::Kind kind) {
  const int invoices = static_cast<int>(state.range(0));
  Fixture fx(kind, invoices);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  fx.lastInvoiceLines(invoices);
  TPosInvoice* f = nullptr;
  fx.one->event([&] {
    OpenPosInvoice();
    f = OpenDocumentScreen<TPosInvoice>();
  });
  if (!f) {
    state.SkipWithError("the till did not open");
    return;
  }
  docbench::TimeMoves<TPosInvoice>(state, *fx.one, *f, invoices, 7);
}

BENCHMARK_CAPTURE(OpenAndGoto, Sqlite, db::Kind::Sqlite)
    ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(OpenAndGoto, Postgres, db::Kind::Postgres)
    ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(MoveThrough, Sqlite, db::Kind::Sqlite)
    ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(MoveThrough, Postgres, db::Kind::Postgres)
    ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ScanToSavedLine, Sqlite, db::Kind::Sqlite)
    ->Arg(100)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(3)
    ->ReportAggregatesOnly(true);
// The same on SQLite files on tmpfs: the save without the commit's wait for the disk.
BENCHMARK_CAPTURE(ScanToSavedLine, SqliteOnTmpfs, db::Kind::Sqlite, true)
    ->Arg(100)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(ScanToSavedLine, Postgres, db::Kind::Postgres)
    ->Arg(100)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
