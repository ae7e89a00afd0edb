// Item labels on SQLite: printing a list of 100 lines (100 label PDFs, target <= 3 s) and
// one Preview of the options screen (lay out, save, render: target <= 200 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "frame/documents/DocumentSession.h"
#include "platform/db/Dataset.h"
#include "stock/BarcodeOptions.h"
#include "stock/BarcodePrint.h"

namespace {

// Members are destroyed in reverse order, so both sessions go before the database they were built
// on.
struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
  std::filesystem::path files;

  // Without a database it returns early and leaves `one` null; both benchmarks test that pointer
  // before anything else and skip.
  Fixture() {
    database = std::make_unique<stocktest::TestDatabase>(db::Kind::Sqlite);
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    // The recursive query counts from 1 to 100, as the row after i = 99 is the last one added,
    // giving items I1 to I100, the same ids PrintHundred puts in its list.
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
               "SELECT i + 1 FROM n WHERE i < 100) SELECT 'I' || i, 'ص' || i, 'Item ' || i, 1 FROM n");
    files = std::filesystem::temp_directory_path() / "kestrum-labels-bench";
    std::filesystem::create_directories(files / "Reports");
    one = std::make_unique<docstest::DocSession>(*database);
    // AppPath ends in a slash and is set before a form is opened, so the session's files belong to
    // the temporary folder that the destructor removes.
    one->event([&] { one->module->AppPath = files.string() + "/"; });
  }
  ~Fixture() { std::filesystem::remove_all(files); }
};

void PrintHundred(benchmark::State& state) {
  Fixture fx;
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  // The pointer is taken in one event and used in later ones, so the form must stay alive as long
  // as the session does.
  TBarCodePrint* f = nullptr;
  fx.one->event([&] {
    f = &ui::FormInstance<TBarCodePrint>();
    // Each line asks for a quantity of 1, so 100 lines should give 100 labels, the number checked
    // after each run. Filling the list happens before the loop and is not timed.
    for (int i = 1; i <= 100; ++i) {
      f->List().Append();
      f->List().FieldByName("Item_id").setAsString("I" + std::to_string(i));
      f->List().FieldByName("Qty").setAsInteger(1);
      f->List().FieldByName("Price").setAsInteger(5);
      f->List().Post();
    }
  });
  for (auto _ : state) {
    int shown = 0;
    const auto start = std::chrono::steady_clock::now();
    fx.one->event([&] { shown = f->PrintLabels(); });
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (shown != 100) state.SkipWithError("not every label was printed");
  }
}

void Preview(benchmark::State& state) {
  Fixture fx;
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TBarcodeoptions* f = nullptr;
  // The form is fetched once outside the timed loop, so its creation is not counted and the
  // iterations share one instance.
  fx.one->event([&] { f = &ui::FormInstance<TBarcodeoptions>(); });
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Success is judged by what the event answers, not by a result of Preview itself.
    const bool ok = fx.one->event([&] { f->Preview(); });
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) state.SkipWithError("the preview failed");
  }
}

}  // namespace

// With manual time the reported figure is what SetIterationTime was given, so the checks after
// each run stay out of it.
BENCHMARK(PrintHundred)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Preview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
