// Stock engine: one sale line (take-out and its item-ledger posting) on SQLite, target
// <= 100 us median; and sales of different items by 1 and 8 sessions at once on
// PostgreSQL (KESTRUM_PG_DSN), where 8 sessions should reach at least 4x the throughput
// of one. Each session has its own connection and engine, as in the server.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/DatabaseCreation.h"
#include "foundation/schema/FormatFunctions.h"
#include "platform/db/Open.h"

namespace {

constexpr int kItems = 64;
const Currency kOne = Currency::fromInt(1);

std::string Suffix() {
  std::random_device rd;
  return std::to_string(rd() % 1000000) + "_" + std::to_string(::getpid());
}

// A database with the schema and kItems items, each with a large stock in store 1.
struct BenchDb {
  db::Kind kind;
  std::string target, pgName, dir;
  bool ok = false;

  std::unique_ptr<db::Connection> connect() const {
    return kind == db::Kind::Sqlite ? db::OpenSqlite(target) : db::OpenPostgres(target);
  }

  static bool pgAdmin(const std::string& sql) {
    PGconn* pg = PQconnectdb((std::string(std::getenv("KESTRUM_PG_DSN")) + " dbname=postgres").c_str());
    bool done = PQstatus(pg) == CONNECTION_OK;
    if (done) {
      PGresult* r = PQexec(pg, sql.c_str());
      done = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    }
    PQfinish(pg);
    return done;
  }

  explicit BenchDb(db::Kind k) : kind(k) {
    if (k == db::Kind::Sqlite) {
      dir = (std::filesystem::temp_directory_path() / ("kestrum_stock_bench_" + Suffix())).string();
      std::filesystem::create_directories(dir);
      target = dir + "/bench.db";
      schema::RegisterSqliteFormatFunctions();
    } else {
      if (!std::getenv("KESTRUM_PG_DSN")) return;
      pgName = "kstock_bench_" + Suffix();
      if (!pgAdmin("CREATE DATABASE " + pgName + " TEMPLATE template0")) return;
      target = std::string(std::getenv("KESTRUM_PG_DSN")) + " dbname=" + pgName;
    }
    auto c = connect();
    if (!c->isOpen() || !schema::RunSchemaScript(*c).ok) return;
    for (int i = 0; i < kItems; ++i) {
      const std::string id = "I" + std::to_string(i);
      c->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)", {id, "a" + id, "e" + id});
      c->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, ?, 0, 0, ?, 0)",
              {id, Currency::fromInt(1000000000)});
    }
    ok = c->commit();
  }
  ~BenchDb() {
    if (kind == db::Kind::Sqlite) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    } else if (!pgName.empty()) {
      pgAdmin("DROP DATABASE IF EXISTS " + pgName + " WITH (FORCE)");
    }
  }
};

struct Session {
  Tx11AdoConnection ado;
  std::unique_ptr<TTStock> stock;
  explicit Session(const BenchDb& d) : ado(d.connect()) { stock = TTStock::CreateUser(ado); }
  // One sale line: take-out and ledger.
  bool sell(const std::string& item) {
    return stock->DoOuTfrxomStock("1", item, 0, 0, 1, kOne, kOne) &&
           stock->DoUpdateItemLedger("1", item, 2024, 5, Currency{}, kOne);
  }
};

// The engine's cost of one line inside a document's unit of work (committed every 100
// lines, as a long document would be).
void BM_SaleLine_Sqlite(benchmark::State& state) {
  BenchDb d(db::Kind::Sqlite);
  if (!d.ok) return state.SkipWithError("no database");
  Session s(d);
  int n = 0;
  s.ado.Db()->beginUnit();
  for (auto _ : state) {
    if (!s.sell("I" + std::to_string(n % kItems))) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    if (++n % 100 == 0) {
      s.ado.Db()->commit();
      s.ado.Db()->beginUnit();
    }
  }
  s.ado.Db()->commit();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleLine_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// One line per event: its own unit of work, committed to disk.
void BM_SaleEvent_Sqlite(benchmark::State& state) {
  BenchDb d(db::Kind::Sqlite);
  if (!d.ok) return state.SkipWithError("no database");
  Session s(d);
  int n = 0;
  for (auto _ : state) {
    s.ado.Db()->beginUnit();
    if (!s.sell("I" + std::to_string(n++ % kItems))) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    s.ado.Db()->commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleEvent_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Sessions selling different items at once, one sale line per event. Compare
// items_per_second of threads:8 with threads:1.
std::unique_ptr<BenchDb> gPg;
std::once_flag gPgOnce;

void BM_SaleEvents_Postgres(benchmark::State& state) {
  std::call_once(gPgOnce, [] { gPg = std::make_unique<BenchDb>(db::Kind::Postgres); });
  if (!gPg->ok) return state.SkipWithError("KESTRUM_PG_DSN not set or database not made");
  Session s(*gPg);
  const std::string item = "I" + std::to_string(state.thread_index());
  for (auto _ : state) {
    s.ado.Db()->beginUnit();
    if (!s.sell(item)) return state.SkipWithError(s.stock->ErrorMsg.c_str());
    s.ado.Db()->commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaleEvents_Postgres)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
