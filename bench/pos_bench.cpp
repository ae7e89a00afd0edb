// The till with 20,000 items with barcodes: a scanned barcode to a saved line (barcode
// lookup, stock out, item ledger, the header's totals and its re-save), the commit
// included (target <= 1 ms median on SQLite), with 100 and with 50,000 earlier invoices in
// the store's list (the list is copied when a unit of work first writes through it, so its
// length shows in the figure); and opening the till on 100,000 invoices and moving to one of
// 1,000 lines. PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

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
    rows("Items (Item_id, Name_a, Name_e, Unit_id, Can_sell)", "'I' || i, 'ص' || i, 'Item ' || i, 1, 1", kItems);
    rows("Items_units (Item_id, Unit_id, Qty, Cost, Price)", "'I' || i, 1, 1, 1, 2", kItems);
    rows("Items_Barcode (Item_ID, BarCode)", "'I' || i, '622' || i", kItems);
    rows("Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book)",
         "1, 'I' || i, 0, 0, 100000000, 0, 0", kItems);
    rows("Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Deleted, Posted)",
         "1, 1, 7, i, 20240105, 0, 0", invoices);
    one = std::make_unique<docstest::DocSession>(*database);
    one->settings->POSNo = 1;
  }

  // 1,000 lines on the last invoice.
  void lastInvoiceLines(int invoices) {
    rows("Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
         "Qty, Qty_out, Price, Cost)",
         "1, 7, ?, 1, i, 'I' || i, 20240105, 1, 1, 1, 1, 2, 1", docbench::kLines, {invoices});
  }

 private:
  // Inserts into `table (columns)` the values `select` gives for each i from 1 to count;
  // more binds the select's own parameters.
  void rows(const std::string& table, const std::string& select, int count, db::Params more = {}) {
    db::Params params{count};
    params.insert(params.end(), more.begin(), more.end());
    seed->exec("INSERT INTO " + table + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) " +
                   "SELECT " + select + " FROM n",
               params);
  }
};

// The till opened on the fixture's database; null, and the benchmark skipped, when there is
// no database or the till did not open.
TPosInvoice* OpenTill(benchmark::State& state, Fixture& fx) {
  if (!fx.one) {
    state.SkipWithError("no database");
    return nullptr;
  }
  TPosInvoice* f = nullptr;
  fx.one->event([&] {
    OpenPosInvoice();
    f = OpenDocumentScreen<TPosInvoice>();
  });
  if (!f) state.SkipWithError("the till did not open");
  return f;
}

// A barcode scanned into a new line and saved, the commit included, with the benchmark's
// argument in earlier invoices.
void ScanToSavedLine(benchmark::State& state, db::Kind kind, bool onTmpfs) {
  Fixture fx(kind, static_cast<int>(state.range(0)), onTmpfs);
  TPosInvoice* f = OpenTill(state, fx);
  if (!f) return;
  docbench::TimeEvents(state, *fx.one, [&](int n) {
    db::Dataset& l = f->Lines();
    l.Append();
    l.FieldByName("Item_id").setAsString("622" + std::to_string(1 + n % kItems));
    l.Post();
  });
}

// Opening the till and moving to an invoice of 1,000 lines (target <= 100 ms server time),
// and moving through its list, with 1,000 and with 100,000 invoices stored (the argument).
void OpenAndGoto(benchmark::State& state, db::Kind kind, bool) {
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

void MoveThrough(benchmark::State& state, db::Kind kind, bool) {
  const int invoices = static_cast<int>(state.range(0));
  Fixture fx(kind, invoices);
  if (fx.one) fx.lastInvoiceLines(invoices);
  if (TPosInvoice* f = OpenTill(state, fx)) docbench::TimeMoves<TPosInvoice>(state, *fx.one, *f, invoices, 7);
}

// Where a benchmark runs: its name's last part, the engine and whether its SQLite files lie
// on tmpfs.
struct TEngine {
  const char* name;
  db::Kind kind;
  bool onTmpfs;
};
constexpr TEngine kSqlite{"Sqlite", db::Kind::Sqlite, false};
constexpr TEngine kPostgres{"Postgres", db::Kind::Postgres, false};
// The line save on SQLite files on tmpfs too: the save without the commit's wait for the disk.
constexpr TEngine kSqliteOnTmpfs{"SqliteOnTmpfs", db::Kind::Sqlite, true};

using TTillBench = void (*)(benchmark::State&, db::Kind, bool);

benchmark::internal::Benchmark* Register(const char* bench, TTillBench fn, const TEngine& e) {
  return benchmark::RegisterBenchmark((std::string(bench) + "/" + e.name).c_str(), fn, e.kind, e.onTmpfs);
}

const bool kRegistered = [] {
  for (const auto& [name, fn] : {std::pair<const char*, TTillBench>{"OpenAndGoto", OpenAndGoto},
                                 std::pair<const char*, TTillBench>{"MoveThrough", MoveThrough}})
    for (const TEngine& e : {kSqlite, kPostgres})
      Register(name, fn, e)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  for (const TEngine& e : {kSqlite, kSqliteOnTmpfs, kPostgres})
    Register("ScanToSavedLine", ScanToSavedLine, e)
        ->Arg(100)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(3)
        ->ReportAggregatesOnly(true);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
