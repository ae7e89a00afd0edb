// The stocktaking on SQLite: the fill of a store with 100,000 stock rows (target <= 20 s),
// the import of a 10,000-line collector file (<= 5 s), the conversion of 10,000 lines
// (<= 5 s) and opening the filtered lines of a 20,000-line stocktaking (<= 300 ms), each
// a whole unit of work with its commit.
#include <benchmark/benchmark.h>

#include <chrono>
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

}  // namespace

BENCHMARK(Fill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
