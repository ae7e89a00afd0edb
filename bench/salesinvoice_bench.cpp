// The sales invoice screen with 100,000 invoices in Trans_a: opening the screen and moving
// to an invoice of 1,000 lines (target <= 100 ms server time), and saving one line of it
// with its stock, item ledger, totals, header and customer ledger, the commit included
// (target <= 1 ms median on SQLite). PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "DocumentSession.h"
#include "sales/SalesInvoice.h"

namespace {

constexpr int kInvoices = 100000;
constexpr int kLines = 1000;

struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;

  explicit Fixture(db::Kind kind) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
    database = std::make_unique<stocktest::TestDatabase>(kind);
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
    seed->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'ع', 'C')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "2");
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
               "(1, 'A', 0, 0, 100000000, 0)");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, book_id) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "SELECT 1, 7, i, 20240105, 1, i FROM n",
               {kInvoices});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
               "Qty, Qty_out, Price, Cost) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "SELECT 1, 7, ?, i, 'A', 20240105, 1, 1, 1, 1, 2, 2 FROM n",
               {kLines, kInvoices});
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

void OpenAndGoto(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  for (auto _ : state) {
    TSalesInvoice* f = nullptr;
    const auto start = std::chrono::steady_clock::now();
    fx.one->event([&] {
      f = ShowDocumentScreen<TSalesInvoice>(false);
      if (f) f->GotoKey({1, 7, kInvoices});
    });
    const auto end = std::chrono::steady_clock::now();
    if (!f || f->Lines().RecordCount() != kLines) {
      state.SkipWithError("the invoice did not open");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    fx.one->event([&] { f->Close(); });
  }
}

void SaveLine(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TSalesInvoice* f = nullptr;
  fx.one->event([&] {
    f = ShowDocumentScreen<TSalesInvoice>(false);
    if (f) f->GotoKey({1, 7, kInvoices});
  });
  if (!f) {
    state.SkipWithError("the invoice did not open");
    return;
  }
  int qty = 1;
  for (auto _ : state) {
    qty = qty == 1 ? 2 : 1;
    bool saved = false;
    const auto start = std::chrono::steady_clock::now();
    saved = fx.one->event([&] {
      db::Dataset& l = f->Lines();
      l.Edit();
      l.FieldByName("Qty").setAsInteger(qty);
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

BENCHMARK_CAPTURE(OpenAndGoto, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(OpenAndGoto, Postgres, db::Kind::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SaveLine, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(SaveLine, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
