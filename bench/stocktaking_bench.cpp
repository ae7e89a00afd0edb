// The stocktaking on SQLite: the fill of a store with 100,000 stock rows (target <= 20 s),
// the import of a 10,000-line collector file (<= 5 s), the conversion of 10,000 lines
// (<= 5 s) and opening the filtered lines of a 20,000-line stocktaking (<= 300 ms), each
// a whole unit of work with its commit. A 100,000-line collector file read while a till
// saves every 100 ms on its own thread (SQLite): every save answered within the answer limit. On SQLite and on PostgreSQL (when KESTRUM_PG_DSN is set), with every core
// of the machine kept busy by spinning threads: the screen opened on the 316,000-line sheet
// of a whole store, its grid and totals shown, and its Refresh (each within the answer limit
// of 5 s; target <= 2 s; the totals summed from the values each line keeps), a count saved on one of its lines with the totals after it
// (target <= 300 ms), then its Adapt cut at 45 % and taken up again by another session
// after the stop, which must say it converted the sheet.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

#include "frame/documents/DocumentSession.h"
#include "frame/security/Registries.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/LongTask.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Edit.h"
#include "engines/stock/SheetValue.h"
#include "stock/StockTaking.h"
#include "stock/StocktakingFill.h"
#include "stock/StocktakingImport.h"

namespace {

// Every core of the machine kept busy while it lives: the screen must answer a loaded machine.
// KESTRUM_BENCH_IDLE=1 leaves the cores alone, for the same figures on a machine at rest.
class BusyCores {
 public:
  BusyCores() {
    if (const char* idle = std::getenv("KESTRUM_BENCH_IDLE"); idle && std::string(idle) == "1") return;
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      spinners_.emplace_back([this] {
        volatile unsigned long long x = 0;
        while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (auto& t : spinners_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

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

// A whole store's sheet: n items of three units (a piece, a box of 10, a carton of 100), each
// with a batch in store 1 counted on one line of sheet 1. Its batches were bought at different
// pairs, as a store's are: a third by the box and by the piece (the box's price is the one),
// a third by the box and by the carton (the carton's), a third never bought (the carton's last
// cost); and store 2 holds other batches of every item, bought by the piece, which the sheet
// does not count. Lines are counted one short of a book of 47.
struct BigSheet {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
  std::string skipped;
  double keptMs = 0;  // the upgrade's valuing of the sheet's lines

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
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (2, 'ف', 'Branch')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ق', 'Piece'), (2, 'ع', 'Box'), (3, 'ك', 'Carton')");
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Group_id) " + n + "SELECT " + item +
               ", 'ص' || i, 'Item ' || i, 1, 1, i % 10 FROM n");
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) " + n + "SELECT " + item +
               ", 1, 1, 1.1, 2 FROM n UNION ALL SELECT " + item + ", 2, 10, 11, 20 FROM n UNION ALL SELECT " + item +
               ", 3, 100, 105, 200 FROM n");
    seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) " + n +
               "SELECT " + item + ", 2, 1, 20270101, 10.5 + (i % 7) * 0.13, 20 FROM n WHERE i % 3 <> 0 UNION ALL SELECT " +
               item + ", 1, 1, 20270101, 1.07, 2 FROM n WHERE i % 3 = 1 UNION ALL SELECT " + item +
               ", 3, 1, 20270101, 99.9 + (i % 11) * 0.37, 200 FROM n WHERE i % 3 = 2 UNION ALL SELECT " + item +
               ", 1, 2, 20280101, 1.03, 2 FROM n");
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) " + n +
               "SELECT 1, " + item + ", 1, 20270101, 50, 3, 0 FROM n UNION ALL SELECT 2, " + item +
               ", 2, 20280101, 9, 0, 0 FROM n");
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 1, 20260115, 0)");
    seed->exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
               "Difference, cost, Price) " + n + "SELECT 1, 1, " + item +
               ", 1, 20270101, 1, 1, 46, 47, 1, 1.05 + (i % 5) * 0.0101, 2.0003 FROM n");
    // The lines as an older version wrote them, given the values they keep as the upgrade
    // gives them, in one unit of work; how long that took is said with the figures.
    const auto start = std::chrono::steady_clock::now();
    const bool begun = seed->conn().beginUnit();
    const TSheetValuing kept = KeepUnvaluedSheetLines(seed->conn());
    if (!begun || !kept.Ok || !seed->conn().commit()) {
      skipped = "the lines could not be valued: " + kept.Error;
      return;
    }
    keptMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (kind == db::Kind::Postgres) seed->exec("ANALYZE");
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

BigSheet& bigSheet(db::Kind kind) {
  static std::unique_ptr<BigSheet> made[2];
  auto& sheet = made[kind == db::Kind::Sqlite ? 0 : 1];
  if (!sheet) sheet = std::make_unique<BigSheet>(kind, 316000);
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
  state.counters["upgrade_valuing_ms"] = fx.keptMs;
  BusyCores busy;
  for (auto _ : state) {
    TStockTaking* f = nullptr;
    Timed(state, [&] {
      return fx.one->event([&] {
        f = ShowDocumentScreen<TStockTaking>(true);
        if (f) f->GotoKey({1, 0, 1});
      }) && sheetShown(f);
    });
    if (f) state.SetLabel("totals " + f->TotalPurchText() + " / " + f->TotalSalesText());
    if (f) fx.one->event([&] { f->Close(); });
  }
}

// The screen opened on the whole store's sheet, untimed; null (the benchmark skipped) when it
// did not open.
TStockTaking* openedSheet(benchmark::State& state, BigSheet& fx) {
  if (!fx.one) {
    state.SkipWithError(fx.skipped.c_str());
    return nullptr;
  }
  TStockTaking* f = nullptr;
  fx.one->event([&] {
    f = ShowDocumentScreen<TStockTaking>(false);
    if (f) f->GotoKey({1, 0, 1});
  });
  if (!sheetShown(f)) state.SkipWithError("the sheet did not open");
  return sheetShown(f) ? f : nullptr;
}

void RefreshSheet(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  TStockTaking* f = openedSheet(state, fx);
  if (!f) return;
  BusyCores busy;
  for (auto _ : state) {
    Timed(state, [&] { return fx.one->event([&] { f->RefreshDocument(); }) && sheetShown(f); });
  }
  fx.one->event([&] { f->Close(); });
}

// The whole store's sheet's totals alone, as the screen reads them at each open and Refresh
// (what is left of those is the screen and its grid's first window of lines).
void SheetTotals(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  if (!fx.one) {
    state.SkipWithError(fx.skipped.c_str());
    return;
  }
  BusyCores busy;
  for (auto _ : state) {
    TSheetTotals t;
    Timed(state, [&] {
      t = ReadSheetTotals(fx.seed->conn(), 1, 1);
      return t.Ok && t.Lines == 316000 && t.Unvalued == 0;
    });
    state.SetLabel("totals " + t.AtCost.toString() + " / " + t.AtPrice.toString());
  }
}

// A count typed on a line of the whole store's sheet and saved, the totals shown after it:
// the line's own values move them, the sheet is not read again. Each save counts the first
// line one more, then as it was.
void SaveLine(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  TStockTaking* f = openedSheet(state, fx);
  if (!f) return;
  BusyCores busy;
  int turn = 0;
  for (auto _ : state) {
    const std::string before = f->TotalPurchText(), count = ++turn % 2 ? "47" : "46";
    Timed(state, [&] {
      return fx.one->event([&] {
        db::Dataset& l = f->Lines();
        l.First();
        l.Edit();
        l.FieldByName("Qty").setAsString(count);
        l.Post();
      }) && f->TotalPurchText() != before;
    });
    state.SetLabel("totals " + f->TotalPurchText() + " / " + f->TotalSalesText());
  }
  if (f) fx.one->event([&] { f->Close(); });
}

// Sheet 1's posting cut at 45 % of its slices (the server stopped), then taken up by another
// session as a storekeeper does after the restart: the screen opened, Adapt, Yes. Its words
// must be the conversion's, as an uncut run's are.
void ResumedAdapt(benchmark::State& state, db::Kind kind) {
  BigSheet& fx = bigSheet(kind);
  if (!fx.one) {
    state.SkipWithError(fx.skipped.c_str());
    return;
  }
  RegisterStockTaking();
  for (auto _ : state) {
    const long long lines = fx.seed->conn().query("SELECT COUNT(*) FROM Stock_b WHERE Trans_id = 1").scalar().AsInteger();
    int slices = 0;
    const int cutAt = static_cast<int>(lines / 500 * 45 / 100);
    db::SetBetweenSlicesHook([&] {
      if (++slices >= cutAt) throw std::runtime_error("the server stopped");
    });
    TStockTaking* f = nullptr;
    fx.one->event([&] {
      f = ShowDocumentScreen<TStockTaking>(false);
      if (f) f->GotoKey({1, 0, 1});
    });
    if (f) fx.one->event([&] { f->Convert(); });
    db::SetBetweenSlicesHook(nullptr);
    const long long posted =
        fx.seed->conn().query("SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3").scalar().AsInteger();
    docstest::DocSession two(*fx.database);
    BusyCores busy;
    std::string said;
    bool refused = false;
    Timed(state, [&] {
      two.t->run([] { CallProc("StockTaking"); });
      TStockTaking* g = nullptr;
      two.t->run([&] { g = OpenDocumentScreen<TStockTaking>(); });
      if (!g) return false;
      const std::size_t before = two.t->dialogs().size();
      two.t->click(*g, "btnAdapt");
      two.t->answerLast(ui::mrYes);
      for (std::size_t i = before; i < two.t->dialogs().size(); ++i) refused = refused || two.t->dialogs()[i].kind == "error";
      said = two.lastMessage();
      return !refused && said.rfind("StockTaking converted to Adjustment no.", 0) == 0;
    });
    state.counters["cut_at_lines"] = static_cast<double>(posted);
    state.SetLabel(said);
  }
}

// A collector's file of 100,000 lines read into a sheet while a till saves (SQLite, whose
// writers take one lock): a till on its own thread saves every 100 ms for as long as the
// import runs, each save a committed unit under the answer limit of 5 s, whenever it comes
// (while the file is read and placed, inside a slice or between two), and none is refused.
void ImportBesideTill(benchmark::State& state) {
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += "I" + std::string(6 - std::to_string(i).size(), '0') + std::to_string(i) + ",3\n";
  const std::string log = (std::filesystem::temp_directory_path() / "kestrum-bench-count.Tx11t").string();
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fx(100000);
    stocktest::StockSession till(*fx.database);
    state.ResumeTiming();
    std::atomic<bool> done{false};
    int saves = 0, refusedSaves = 0;
    long long longestMs = 0;
    std::string refusal;
    std::thread cashier([&] {
      db::ScopedAnswerLimit limit(std::chrono::seconds(5));
      while (!done.load()) {
        const auto t = std::chrono::steady_clock::now();
        bool ok = static_cast<bool>(
            till.conn().exec("UPDATE Stores SET Store_nameE = ? WHERE Store_id = 1", {"Main " + std::to_string(saves)}));
        ok = ok && till.conn().commit();
        if (!ok) {
          if (refusal.empty()) refusal = till.conn().lastError();
          if (till.conn().inUnitOfWork()) till.conn().rollback();
        }
        longestMs = std::max<long long>(
            longestMs, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
        ++saves;
        if (!ok) ++refusedSaves;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    TStocktakingImportResult r;
    Timed(state, [&] {
      fx.one->event([&] {
        // As the screen runs it: a long task under the long limit.
        db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
        r = ImportCollectorText(1, 1, text, log);
      });
      return r.Ok;
    });
    done = true;
    cashier.join();
    if (!r.Ok) state.SetLabel(r.Error);
    state.counters["saves"] = saves;
    state.counters["saves_refused"] = refusedSaves;
    state.counters["save_longest_ms"] = static_cast<double>(longestMs);
    if (refusedSaves > 0) state.SkipWithError(("a till's save was refused beside the import: " + refusal).c_str());
  }
}

void OpenSheetSqlite(benchmark::State& s) { OpenSheet(s, db::Kind::Sqlite); }
void RefreshSheetSqlite(benchmark::State& s) { RefreshSheet(s, db::Kind::Sqlite); }
void OpenSheetPostgres(benchmark::State& s) { OpenSheet(s, db::Kind::Postgres); }
void RefreshSheetPostgres(benchmark::State& s) { RefreshSheet(s, db::Kind::Postgres); }
void SheetTotalsSqlite(benchmark::State& s) { SheetTotals(s, db::Kind::Sqlite); }
void SheetTotalsPostgres(benchmark::State& s) { SheetTotals(s, db::Kind::Postgres); }
void SaveLineSqlite(benchmark::State& s) { SaveLine(s, db::Kind::Sqlite); }
void SaveLinePostgres(benchmark::State& s) { SaveLine(s, db::Kind::Postgres); }
void ResumedAdaptSqlite(benchmark::State& s) { ResumedAdapt(s, db::Kind::Sqlite); }
void ResumedAdaptPostgres(benchmark::State& s) { ResumedAdapt(s, db::Kind::Postgres); }

}  // namespace

BENCHMARK(Fill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenFiltered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportBesideTill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OpenSheetSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RefreshSheetSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenSheetPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RefreshSheetPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SheetTotalsSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SheetTotalsPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveLineSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SaveLinePostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ResumedAdaptSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResumedAdaptPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
