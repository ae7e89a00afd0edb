// The stocktaking on SQLite: the fill of a store with 100,000 stock rows (target <= 20 s),
// the import of a 10,000-line collector file (<= 5 s), the conversion of 10,000 lines
// (<= 5 s) and opening the filtered lines of a 20,000-line stocktaking (<= 300 ms), each
// a whole unit of work with its commit. On SQLite and on PostgreSQL (when KESTRUM_PG_DSN is
// set): the screen opened on the 300,000-line sheet of a whole store, its grid and totals
// shown, and its Refresh (each within the answer limit of 5 s; target <= 2 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "frame/documents/DocumentSession.h"
#include "platform/ui/controls/Edit.h"
#include "stock/StockTaking.h"
#include "stock/StocktakingFill.h"
#include "stock/StocktakingImport.h"

namespace {

// A store of n items (I000001 ...), each with one stock row of 5 in store 1, and the
// stocktaking 1 of that store.
struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;

  explicit Fixture(int items) {
    database = std::make_unique<stocktest::TestDatabase>(db::Kind::Sqlite);
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Group_id) " + numbers +
                   "SELECT 'I' || substr('000000' || i, -6), 'ص' || i, 'Item ' || i, 1, 0, i % 10 FROM n",
               {items});
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items");
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
               "SELECT 1, Item_id, 0, 0, 5, 0, 0 FROM Items");
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 1, 20260115, 0)");
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

void Timed(benchmark::State& state, const std::function<bool()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = run();
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (!ok) state.SkipWithError("the operation failed");
}

void Fill(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fx(100000);
    state.ResumeTiming();
    Timed(state, [&] {
      bool ok = false;
      fx.one->event([&] { ok = FillStocktaking(1, 1, true).Ok; });
      return ok;
    });
  }
}

void Import(benchmark::State& state) {
  std::string text;
  for (int i = 1; i <= 10000; ++i) text += "I" + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i) + ",3\n";
  const std::string log = (std::filesystem::temp_directory_path() / "kestrum-bench-count.Tx11t").string();
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fx(10000);
    state.ResumeTiming();
    Timed(state, [&] {
      bool ok = false;
      fx.one->event([&] { ok = ImportCollectorText(1, 1, text, log).Ok; });
      return ok;
    });
  }
}

void Convert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fx(10000);
    fx.one->event([&] { FillStocktaking(1, 1, true); });
    fx.seed->exec("UPDATE Stock_b SET Qty = 4");  // one short of every item
    state.ResumeTiming();
    Timed(state, [&] {
      int number = 0;
      fx.one->event([&] { number = fx.one->s.stock->AdaptStocktaking(1, 1, 7, 20260115); });
      return number > 0;
    });
  }
}

void OpenFiltered(benchmark::State& state) {
  Fixture fx(20000);
  fx.one->event([&] { FillStocktaking(1, 1, true); });
  for (auto _ : state) {
    TStockTaking* f = nullptr;
    Timed(state, [&] {
      fx.one->event([&] {
        f = ShowDocumentScreen<TStockTaking>(false);
        if (!f) return;
        f->GotoKey({1, 0, 1});
        if (auto* group = dynamic_cast<ui::Edit*>(f->findComponent("edtFilterGroup"))) group->Text = "3";
        f->ApplyFilter();
      });
      return f && f->Lines().RecordCount() == 2000;
    });
    if (f) fx.one->event([&] { f->Close(); });
  }
}

// A whole store's sheet: n items of two units (a box of 10), every other one with its batch
// bought by the box, each counted on one line of sheet 1 of store 1.
struct BigSheet {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
  std::string skipped;

  BigSheet(db::Kind kind, int lines) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) {
      skipped = "KESTRUM_PG_DSN not set";
      return;
    }
    database = std::make_unique<stocktest::TestDatabase>(kind);
    if (!database->available()) {
      skipped = "no database";
      return;
    }
    seed = std::make_unique<stocktest::StockSession>(*database);
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(lines) + ") ";
    const std::string item = "'I' || (1000000 + i)";
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ق', 'Piece'), (2, 'ع', 'Box')");
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Group_id) " + n + "SELECT " + item +
               ", 'ص' || i, 'Item ' || i, 1, 1, i % 10 FROM n");
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) " + n + "SELECT " + item +
               ", 1, 1, 1.1, 2 FROM n UNION ALL SELECT " + item + ", 2, 10, 11, 20 FROM n");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) " + n +
               "SELECT " + item + ", 2, 1, 20270101, 10.5, 20 FROM n WHERE i % 2 = 0");
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) " + n +
               "SELECT 1, " + item + ", 1, 20270101, 50, 3, 0 FROM n");
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 1, 20260115, 0)");
    seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
               "Difference, cost, Price) " + n + "SELECT 1, 1, " + item + ", 1, 20270101, 1, 1, 45, 47, 2, 1.05, 2 FROM n");
    if (kind == db::Kind::Postgres) seed->exec("ANALYZE");
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

BigSheet& bigSheet(db::Kind kind) {
  static std::unique_ptr<BigSheet> made[2];
  auto& sheet = made[kind == db::Kind::Sqlite ? 0 : 1];
  if (!sheet) sheet = std::make_unique<BigSheet>(kind, 300000);
  return *sheet;
}

// The screen shows the sheet: its totals and the grid's first line.
bool sheetShown(TStockTaking* f) {
  return f && f->CurrentKey().Trans_id == 1 && f->TotalPurchText() != "0" && !f->TotalPurchText().empty() &&
         f->Lines().Active() && !f->Lines().IsEmpty() && f->Lines().FieldByName("Item_id").AsString() == "I1000001";
}

void OpenSheet(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  if (!fx.one) {
    state.SkipWithError(fx.skipped.c_str());
    return;
  }
  for (auto _ : state) {
    TStockTaking* f = nullptr;
    Timed(state, [&] {
      return fx.one->event([&] {
        f = ShowDocumentScreen<TStockTaking>(true);
        if (f) f->GotoKey({1, 0, 1});
      }) && sheetShown(f);
    });
    if (f) fx.one->event([&] { f->Close(); });
  }
}

void RefreshSheet(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  if (!fx.one) {
    state.SkipWithError(fx.skipped.c_str());
    return;
  }
  TStockTaking* f = nullptr;
  fx.one->event([&] {
    f = ShowDocumentScreen<TStockTaking>(false);
    if (f) f->GotoKey({1, 0, 1});
  });
  for (auto _ : state) {
    Timed(state, [&] { return fx.one->event([&] { f->RefreshDocument(); }) && sheetShown(f); });
  }
  if (f) fx.one->event([&] { f->Close(); });
}

void OpenSheetSqlite(benchmark::State& s) { OpenSheet(s, db::Kind::Sqlite); }
void RefreshSheetSqlite(benchmark::State& s) { RefreshSheet(s, db::Kind::Sqlite); }
void OpenSheetPostgres(benchmark::State& s) { OpenSheet(s, db::Kind::Postgres); }
void RefreshSheetPostgres(benchmark::State& s) { RefreshSheet(s, db::Kind::Postgres); }

}  // namespace

BENCHMARK(Fill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenSheetSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RefreshSheetSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenSheetPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RefreshSheetPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
