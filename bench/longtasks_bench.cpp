// The stocktaking's long tasks on a history-sized pharmacy, on both engines: the fill of a
// store with 900,000 batch rows of 300,000 items, the import of a collector file counting
// 30,000 of them, and the conversion of the filled sheet (a difference on every tenth
// line), each run from the screen as a user runs it, and the recalculation of every item. Beside each, a second user saves a
// stock movement of an item the task has passed every 50 ms: the counters give that save's
// longest wait and how many saves the database refused.
//
// SheetOpen: the filled sheet opened on the screen as a user opens it; peak_MiB is how far
// the server's resident memory rose above where it stood while the sheet was read.
//
// KESTRUM_BENCH_SCALE (default 1) shrinks the pharmacy for a quick run (0.1: 30,000 items).
// The seeding is bulk SQL, a few statements, untimed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ProcessMemory.h"
#include "frame/documents/DocumentSession.h"
#include "platform/db/AnswerLimit.h"
#include "platform/sys/MemoryReturn.h"
#include "stock/StockTaking.h"

namespace {

using Clock = std::chrono::steady_clock;

int Scaled(int n) {
  const char* v = std::getenv("KESTRUM_BENCH_SCALE");
  const double scale = v && *v ? std::atof(v) : 1.0;
  return std::max(10, static_cast<int>(n * (scale > 0 ? scale : 1.0)));
}

db::Kind KindOf(const benchmark::State& state) { return state.range(0) ? db::Kind::Postgres : db::Kind::Sqlite; }

// Items I0000001 ...; store 1 holds three batches of each (5 in each), stocktaking 1 of
// store 1 is empty.
struct Pharmacy {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
  int items = 0;

  explicit Pharmacy(db::Kind kind) : items(Scaled(300000)) {
    database = std::make_unique<stocktest::TestDatabase>(kind);
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (2, 'ف', 'Branch')");
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    seed->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Group_id) " + numbers +
                   "SELECT 'I' || SUBSTR('0000000' || CAST(i AS TEXT), LENGTH('0000000' || CAST(i AS TEXT)) - 6, 7), "
                   "'ص' || CAST(i AS TEXT), 'Item ' || CAST(i AS TEXT), 1, 1, i % 10 FROM n",
               {items});
    seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items");
    for (int batch = 1; batch <= 3; ++batch)
      seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                 "SELECT 1, Item_id, ?, ?, 5, 0, 0 FROM Items",
                 {batch, 20270100 + batch});
    seed->exec("INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 1, 20260115, 0)");
    if (kind == db::Kind::Postgres) seed->exec("ANALYZE");
    one = std::make_unique<docstest::DocSession>(*database);
  }
  bool ready() const { return one != nullptr; }

  TStockTaking* screen() {
    TStockTaking* f = nullptr;
    one->event([&] {
      f = ShowDocumentScreen<TStockTaking>(false);
      if (f) f->GotoKey({1, 0, 1});
    });
    return f;
  }
};

// A second user saving beside the task: a stock movement of the first item (its batch row
// and its ledger month locked, as any sale's are) under the answer limit of a person's event,
// every 50 ms while the task runs.
class SecondUser {
 public:
  explicit SecondUser(const stocktest::TestDatabase& database) : s_(database) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto start = Clock::now();
        bool ok = false;
        {
          db::ScopedAnswerLimit limit(db::EventAnswerLimit());
          db::Connection& c = s_.conn();
          ok = c.exec("UPDATE Items_stock SET Qty_out = Qty_out + 0 WHERE Store_id = 1 AND Item_id = 'I0000001'").ok &&
               s_.stock->DoUpdateItemLedger("1", "I0000001", 2026, 1, Currency{}, Currency{});
          if (ok) ok = c.commit();
          if (!ok) c.rollback();
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        longest_ = std::max(longest_.load(), ms);
        if (!ok) ++refused_;
        ++saves_;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~SecondUser() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void report(benchmark::State& state) {
    stop();
    state.counters["save_longest_ms"] = longest_.load();
    state.counters["saves"] = saves_.load();
    state.counters["saves_refused"] = refused_.load();
  }

 private:
  stocktest::StockSession s_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<double> longest_{0};
  std::atomic<int> saves_{0}, refused_{0};
};

// Each iteration: a pharmacy of its own, prepared (untimed), then the task run on the
// stocktaking's screen in one event, timed, with a second user saving beside it.
void RunTask(benchmark::State& state, const std::function<void(Pharmacy&)>& prepare,
             const std::function<void(TStockTaking&)>& task) {
  for (auto _ : state) {
    state.PauseTiming();
    Pharmacy ph(KindOf(state));
    if (!ph.ready()) return state.SkipWithError("no database (KESTRUM_PG_DSN not set?)");
    if (prepare) prepare(ph);
    TStockTaking* f = ph.screen();
    if (!f) return state.SkipWithError("the stocktaking did not open");
    SecondUser other(*ph.database);
    state.ResumeTiming();
    const auto start = Clock::now();
    const bool ok = ph.one->event([&] { task(*f); });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    other.report(state);
    if (!ok) state.SkipWithError(("the task failed: " + ph.one->lastMessage()).c_str());
  }
}

// The sheet as a fill leaves it, every tenth item's first batch counted one short.
void FilledSheet(Pharmacy& ph) {
  ph.seed->exec("INSERT INTO Stock_b (Trans_id, Store_id, Item_id, Batch_id, Exp_date, Qty, Difference, "
                "Qty_Stock, Unit_id, Unit_qty) SELECT 1, 1, Item_id, Batch_id, Exp_date, CASE WHEN Batch_id = 1 "
                "AND CAST(SUBSTR(Item_id, 2) AS INTEGER) % 10 = 1 THEN 4 ELSE 5 END, 0, 5, 1, 1 FROM Items_stock "
                "WHERE Store_id = 1");
}

void Fill(benchmark::State& state) {
  RunTask(state, {}, [](TStockTaking& f) { f.Fill(true); });
}

void Import(benchmark::State& state) {
  std::string text;
  RunTask(
      state,
      [&](Pharmacy& ph) {
        text.clear();
        for (int i = 1; i <= ph.items; i += 10) {
          const std::string n = std::to_string(i);
          text += "I" + std::string(7 - n.size(), '0') + n + ",3\n";
        }
      },
      [&](TStockTaking& f) { f.ImportText(text); });
}

void Adapt(benchmark::State& state) {
  RunTask(
      state,
      FilledSheet, [](TStockTaking& f) { f.Convert(); });
}

void SheetOpen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Pharmacy ph(KindOf(state));
    if (!ph.ready()) return state.SkipWithError("no database (KESTRUM_PG_DSN not set?)");
    FilledSheet(ph);
    sys::ReturnFreeMemory();
    const long before = benchmem::StatusKiB("VmRSS");
    benchmem::ResetPeak();
    state.ResumeTiming();
    const auto start = Clock::now();
    TStockTaking* f = ph.screen();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    const long peak = benchmem::StatusKiB("VmHWM");
    if (!f || f->Lines().RecordCount() != 3 * ph.items) return state.SkipWithError("the sheet did not open whole");
    state.counters["lines"] = f->Lines().RecordCount();
    state.counters["peak_MiB"] = static_cast<double>(peak - before) / 1024.0;
  }
}

// The recalculation of every item's stock and ledger (the main form's command), run on a
// connection of its own under the long limit: a receiving line for each batch row (three
// of each item, 900,000 lines at full scale) and the items' ledger months to rebuild.
void Recalculation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Pharmacy ph(KindOf(state));
    if (!ph.ready()) return state.SkipWithError("no database (KESTRUM_PG_DSN not set?)");
    const std::string number = "CAST(SUBSTR(Item_id, 2) AS INTEGER)";
    ph.seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_id, Trans_date) SELECT 1, 1, " + number +
                  ", 20260110 FROM Items");
    ph.seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, "
                  "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) SELECT 1, 1, " + number +
                  ", Batch_id, Item_id, Batch_id, Exp_date, 20260110, 1, 1, 5, 5, 0, 0 FROM Items_stock");
    ph.seed->exec("INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
                  "SELECT 1, Item_id, 2026, 1, 0, 15, 0, 15 FROM Items");
    if (KindOf(state) == db::Kind::Postgres) ph.seed->exec("ANALYZE");
    stocktest::StockSession runner(*ph.database);
    SecondUser other(*ph.database);
    state.ResumeTiming();
    const auto start = Clock::now();
    bool ok = false;
    {
      db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
      ok = runner.stock->RecalcItemsStock(false);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    other.report(state);
    if (!ok) state.SkipWithError(("the recalculation failed: " + runner.stock->ErrorMsg).c_str());
  }
}

}  // namespace

BENCHMARK(Fill)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Import)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Adapt)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(SheetOpen)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Recalculation)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
