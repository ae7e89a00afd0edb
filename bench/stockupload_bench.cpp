// A branch store's stock taken in at the main stock while the head office's clerk saves.
// The main stock holds 300,000 items and, in its own store 1 and in the branch's store 5,
// a batch row of each. The branch changed every tenth row (30,000) and uploads either its
// stock changes ("Upload items stock updates to server") or its whole stock ("Upload all
// Items stocks to server"); WholeStockFirst is the whole stock of a store the main stock
// holds nothing of yet. Beside the upload, a clerk of the main stock saves a movement of an
// item of store 1 (WholeStockBesideATransfer: of a row of the branch's store 5 the upload
// changes, as a transfer to the branch does) under the answer limit of a person's event
// every 50 ms: the counters give
// that save's waits (wait_p50_ms, wait_p95_ms, wait_max_ms), how many saves were answered
// and how many the database refused.
//
// KESTRUM_BENCH_SCALE (default 1) shrinks the stock for a quick run (0.1: 30,000 items).
// The seeding is bulk SQL, untimed. PostgreSQL runs need KESTRUM_PG_DSN.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchDatabase.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"

namespace {

using Clock = std::chrono::steady_clock;

int Items() {
  const char* v = std::getenv("KESTRUM_BENCH_SCALE");
  const double scale = v && *v ? std::atof(v) : 1.0;
  return std::max(100, static_cast<int>(300000 * (scale > 0 ? scale : 1.0)));
}

db::Kind KindOf(const benchmark::State& state) { return state.range(0) ? db::Kind::Postgres : db::Kind::Sqlite; }

// Items I1 ... In in unit 1; store 5 (and store 1 at the main stock) holds a batch of each.
struct StockDb : BenchDatabase {
  std::string error;
  StockDb(db::Kind k, const std::string& topic, bool mainStock, bool branchStoreStock) : BenchDatabase(k, topic) {
    auto c = connectWithSchema();
    if (!c) {
      error = "no database (KESTRUM_PG_DSN not set?)";
      return;
    }
    const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(Items()) + ") ";
    std::vector<std::string> seed = {
        "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main'), (5, 'ف', 'Branch')",
        "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')",
        n + "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) "
            "SELECT 'I' || i, 'صنف ' || i, 'Item ' || i, 0, 1, 0, 0, 1, 1 FROM n",
        "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 1, 2 FROM Items"};
    if (mainStock)
      seed.push_back("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                     "SELECT 1, Item_id, 1, 20271231, 50, 0, 0 FROM Items");
    if (branchStoreStock)
      seed.push_back("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out, Qty_book) "
                     "SELECT 5, Item_id, 1, 20271231, 20, 2, 0 FROM Items");
    for (const std::string& sql : seed)
      if (const auto r = c->exec(sql); !r.ok) {
        error = r.error;
        return;
      }
    if (!c->commit()) error = c->lastError();
    if (error.empty() && k == db::Kind::Postgres) c->exec("ANALYZE");
  }
};

// The branch's packages: its stock changes after the seeding (every tenth row's Qty_out up
// by one) and its whole stock after them.
struct BranchPackages {
  std::string changes, whole, error;
  explicit BranchPackages(db::Kind k) {
    StockDb branch(k, "upbranch", false, true);
    if (!branch.error.empty()) {
      error = branch.error;
      return;
    }
    Tx11AdoConnection conn(branch.connect());
    db::Connection& c = *conn.Db();
    // Where the branch's stock changes stand before the day's sales.
    long long numbered = 0;
    if (!exchange::NumberChangesNow(c, exchange::kStockLog, numbered, error)) return;
    int position = static_cast<int>(numbered);
    if (!c.exec("UPDATE Items_stock SET Qty_out = Qty_out + 1 WHERE Store_id = 5 AND "
                "CAST(SUBSTR(Item_id, 2) AS INTEGER) % 10 = 0")
             .ok ||
        !c.commit()) {
      error = c.lastError();
      return;
    }
    TExpVoucher exp;
    changes = exp.Item_Stock_Log_Changes_Export(conn, 5, position);
    int made = 0;
    whole = exp.ItemsStock_Export_Rec_gen(conn, 5, made);
    if (changes.empty() || whole.empty()) error = "export: " + exp.ErrorMsg;
  }
};

// The head office's clerk: a movement of an item (its stock row, logged as every stock row
// is) under the answer limit of a person's event, every 50 ms. In store 1 it moves I1 ...
// I100; in the branch's store 5 (a transfer to the branch) it moves rows the upload
// changes, I10, I20 ... I1000.
class Clerk {
 public:
  Clerk(const BenchDatabase& db, int store) : c_(db.connect()) {
    thread_ = std::thread([this, store] {
      for (int i = 1; !stop_; ++i) {
        const int n = store == 5 ? 10 * (1 + i % 100) : 1 + i % 100;
        const std::string item = "I" + std::to_string(n);
        const auto start = Clock::now();
        bool ok = false;
        {
          db::ScopedAnswerLimit limit(db::EventAnswerLimit());
          ok = c_->exec("UPDATE Items_stock SET Qty_out = Qty_out + 1 WHERE Store_id = ? AND Item_id = ? AND "
                        "Qty_out + 1 <= Qty_in",
                        {store, item})
                   .ok &&
               c_->commit();
          if (!ok) c_->rollback();
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        {
          std::lock_guard lk(mutex_);
          waits_.push_back(ms);
          if (!ok) ++refused_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~Clerk() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void report(benchmark::State& state) {
    stop();
    std::sort(waits_.begin(), waits_.end());
    auto at = [&](double q) {
      return waits_.empty() ? 0.0 : waits_[std::min(waits_.size() - 1, static_cast<size_t>(q * waits_.size()))];
    };
    state.counters["wait_p50_ms"] = at(0.50);
    state.counters["wait_p95_ms"] = at(0.95);
    state.counters["wait_max_ms"] = waits_.empty() ? 0.0 : waits_.back();
    state.counters["saves"] = static_cast<double>(waits_.size());
    state.counters["saves_refused"] = refused_;
  }

 private:
  std::unique_ptr<db::Connection> c_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> waits_;
  int refused_ = 0;
};

enum class Kind { Changes, Whole, WholeFirst };

void Upload(benchmark::State& state, Kind what, int clerkStore = 1) {
  const db::Kind kind = KindOf(state);
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return state.SkipWithError("KESTRUM_PG_DSN not set");
  const BranchPackages packages(kind);
  if (!packages.error.empty()) return state.SkipWithError(packages.error.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    StockDb main(kind, "upmain", true, what != Kind::WholeFirst);
    if (!main.error.empty()) return state.SkipWithError(main.error.c_str());
    Tx11AdoConnection conn(main.connect());
    Clerk clerk(main, clerkStore);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.ResumeTiming();
    const auto start = Clock::now();
    TImportVoucher imp;
    bool done = false;
    {
      // As the main stock serves a branch's upload: work that rightly runs long.
      db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
      done = what == Kind::Changes ? imp.Items_Stock_Log_Changes_Import(conn, packages.changes)
                                   : imp.ItemsStock_Import_Rec_gen(conn, packages.whole);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    clerk.report(state);
    if (!done) return state.SkipWithError(("the upload failed: " + imp.ErrorMsg).c_str());
    state.counters["rows"] = static_cast<double>(
        conn.Db()->query("SELECT COUNT(*) FROM Items_stock WHERE Store_id = 5").scalar().AsInteger());
  }
}

void StockChanges(benchmark::State& state) { Upload(state, Kind::Changes); }
void WholeStock(benchmark::State& state) { Upload(state, Kind::Whole); }
void WholeStockFirst(benchmark::State& state) { Upload(state, Kind::WholeFirst); }
void WholeStockBesideATransfer(benchmark::State& state) { Upload(state, Kind::Whole, 5); }

}  // namespace

BENCHMARK(StockChanges)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(WholeStock)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(WholeStockFirst)->ArgName("pg")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(WholeStockBesideATransfer)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_MAIN();
