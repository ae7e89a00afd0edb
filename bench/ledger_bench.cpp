// Ledger engine: one customer posting with its month carry-forward on SQLite (target
// <= 100 us median), and eight sessions posting to different customers on PostgreSQL
// against one session (target >= 4x the throughput; KESTRUM_PG_DSN must be set).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "platform/db/Open.h"

namespace {

std::string Suffix() {
  std::random_device rd;
  return std::to_string(rd()) + std::to_string(rd());
}

// A customer with twelve months of history, so a posting to January carries into eleven
// later months.
bool SeedCustomer(TCashLedger& e, int id) {
  for (int m = 1; m <= 12; ++m)
    if (!e.UpdateCustLedger(id, 0, 20240000 + m * 100 + 1, 0, Currency::fromInt(10), Currency(), false)) return false;
  return true;
}

void BM_CustomerPostingSqlite(benchmark::State& state, bool ownUnit) {
  const auto dir = std::filesystem::temp_directory_path() / ("kestrum-ledgerbench-" + Suffix());
  std::filesystem::create_directories(dir);
  {
    schema::RegisterSqliteFormatFunctions();
    auto conn = db::OpenSqlite((dir / "bench.db").string());
    if (!schema::RunSchemaScript(*conn).ok || !conn->commit()) {
      state.SkipWithError("schema");
      return;
    }
    Tx11AdoConnection ado(std::move(conn));
    TCashLedger engine(ado);
    if (!SeedCustomer(engine, 1)) {
      state.SkipWithError(engine.ErrorMsg.c_str());
      return;
    }
    db::Connection& c = *ado.Db();
    // Inside an event the posting joins the event's unit (committed once at its end);
    // on its own it commits itself.
    if (!ownUnit) c.beginUnit();
    for (auto _ : state) {
      if (!engine.UpdateCustLedger(1, 0, 20240115, 0, Currency::fromRaw(1), Currency(), false)) {
        state.SkipWithError(engine.ErrorMsg.c_str());
        break;
      }
    }
    c.commit();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_CustomerPostingSqlite, in_event_unit, false)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_CustomerPostingSqlite, own_unit, true)->Repetitions(5)->ReportAggregatesOnly(true);

// A PostgreSQL schema of its own in the KESTRUM_PG_DSN database, dropped at the end.
struct PgSchema {
  std::string dsn, name;
  bool ok = false;
  PgSchema() {
    const char* d = std::getenv("KESTRUM_PG_DSN");
    if (!d || !*d) return;
    dsn = d;
    name = "ledgerbench_" + Suffix();
    auto admin = db::OpenPostgres(dsn);
    if (!admin->isOpen() || !admin->exec("CREATE SCHEMA " + name).ok || !admin->commit()) return;
    auto conn = open();
    ok = conn->isOpen() && schema::RunSchemaScript(*conn).ok && conn->commit();
  }
  ~PgSchema() {
    if (name.empty()) return;
    auto admin = db::OpenPostgres(dsn);
    admin->exec("DROP SCHEMA " + name + " CASCADE");
    admin->commit();
  }
  std::unique_ptr<db::Connection> open() const {
    return db::OpenPostgres(dsn + " options='-c search_path=" + name + "'");
  }
};

// Throughput of `sessions` sessions posting to their own customers for `window`: all start
// together, each counts its postings until the window closes (the way pgbench counts
// transactions), so a thread the scheduler starts late does not stretch everyone's time.
double PostingsPerSecond(std::vector<std::unique_ptr<TCashLedger>>& engines, int sessions,
                         std::chrono::milliseconds window, std::string& error) {
  std::atomic<bool> go{false}, stop{false};
  std::atomic<int64_t> postings{0};
  std::mutex errorLock;
  std::vector<std::thread> threads;
  for (int s = 0; s < sessions; ++s)
    threads.emplace_back([&, s] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      int64_t mine = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        if (!engines[s]->UpdateCustLedger(s + 1, 0, 20240115, 0, Currency::fromRaw(1), Currency(), false)) {
          std::lock_guard<std::mutex> g(errorLock);
          error = engines[s]->ErrorMsg;
          break;
        }
        ++mine;
      }
      postings += mine;
    });
  const auto start = std::chrono::steady_clock::now();
  go.store(true, std::memory_order_release);
  std::this_thread::sleep_for(window);
  stop = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return double(postings.load()) / seconds;
}

// Eight sessions against one on the same database, in alternating rounds so that load on
// the machine and the growth of the ledger tables weigh on both alike. Reported: the
// median postings per second of each and their ratio (target: at least 4).
void BM_ConcurrentSessionsPostgres(benchmark::State& state) {
  constexpr int kSessions = 8;
  constexpr auto kWindow = std::chrono::milliseconds(1000);
  PgSchema pg;
  if (!pg.ok) {
    state.SkipWithError("KESTRUM_PG_DSN is not set or the schema could not be made");
    return;
  }
  std::vector<std::unique_ptr<Tx11AdoConnection>> conns;
  std::vector<std::unique_ptr<TCashLedger>> engines;
  for (int s = 0; s < kSessions; ++s) {
    conns.push_back(std::make_unique<Tx11AdoConnection>(pg.open()));
    engines.push_back(std::make_unique<TCashLedger>(*conns.back()));
    // Twelve months of history, and the posting's statements prepared on this connection.
    if (!SeedCustomer(*engines.back(), s + 1)) {
      state.SkipWithError(engines.back()->ErrorMsg.c_str());
      return;
    }
    for (int i = 0; i < 3; ++i) engines.back()->UpdateCustLedger(s + 1, 0, 20240115, 0, Currency::fromRaw(1), Currency(), false);
  }
  std::vector<double> one, eight;
  std::string error;
  for (auto _ : state) {
    one.push_back(PostingsPerSecond(engines, 1, kWindow, error));
    eight.push_back(PostingsPerSecond(engines, kSessions, kWindow, error));
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["one_session_per_s"] = median(one);
  state.counters["eight_sessions_per_s"] = median(eight);
  state.counters["ratio"] = median(one) > 0 ? median(eight) / median(one) : 0;
}
BENCHMARK(BM_ConcurrentSessionsPostgres)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
