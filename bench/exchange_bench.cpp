// Exchange packages: the master data of 300,000 items (each with a unit, a barcode and a
// batch price) written, zipped, unzipped and read into an empty database of the same
// engine, target <= 30 s in all on SQLite and on PostgreSQL (KESTRUM_PG_DSN). Counters
// give each step's seconds and the package's size; on PostgreSQL also the CPU seconds the
// server spent reading the package (read_server_cpu_s), a figure a loaded machine sways
// far less than the wall-clock ones. The same package downloaded into a branch beside a
// second user who saves every 50 ms gives that save's longest wait (save_longest_ms) and
// how many saves the database refused (saves_refused).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "BenchDatabase.h"
#include "ServerCpu.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "platform/db/AnswerLimit.h"

namespace {

constexpr int kItems = 300000;

// The numbers 1..kItems as a common table expression both engines read.
std::string Numbers() {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kItems) + ") ";
}

struct ExchangeDb : BenchDatabase {
  bool ok = false;
  std::string error;

  ExchangeDb(db::Kind k, const std::string& topic, bool seed) : BenchDatabase(k, topic) {
    auto c = connectWithSchema();
    if (!c) {
      error = "schema";
      return;
    }
    if (seed) {
      const std::string n = Numbers();
      for (const std::string& sql : {
               std::string("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')"),
               std::string("INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES "
                           "(1, 'أدوية', 'Medicines', NULL), (2, 'مسكنات', 'Painkillers', 1)"),
               n + "INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Unit_id, Use_date, Is_asm, Can_buy, Can_sell) "
                   "SELECT 'I' || i, 'صنف ' || i, 'Item ' || i, 1 + i % 2, 1, 0, 0, 1, 1 FROM n",
               n + "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) "
                   "SELECT 'I' || i, 1, 1, (i % 1000) * 0.25, (i % 1000) * 0.3 FROM n",
               n + "INSERT INTO Items_Barcode (Item_ID, BarCode) SELECT 'I' || i, '622' || i FROM n",
               n + "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
                   "SELECT 'I' || i, 1, i % 50, 20261231, (i % 1000) * 0.25, (i % 1000) * 0.3 FROM n",
           }) {
        const auto r = c->exec(sql);
        if (!r.ok) {
          error = r.error;
          return;
        }
      }
    }
    ok = c->commit();
    if (!ok) error = c->lastError();
  }
};

double Since(std::chrono::steady_clock::time_point& t) {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<double> d = now - t;
  t = now;
  return d.count();
}

void MasterData(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return state.SkipWithError("KESTRUM_PG_DSN not set");
  ExchangeDb from(kind, "exfrom", true);
  if (!from.ok) return state.SkipWithError(("no database: " + from.error).c_str());
  for (auto _ : state) {
    state.PauseTiming();
    ExchangeDb to(kind, "exto", false);
    if (!to.ok) return state.SkipWithError(("no database: " + to.error).c_str());
    Tx11AdoConnection src(from.connect()), dst(to.connect());
    const std::string zip = (std::filesystem::temp_directory_path() / ("kexbench_" + std::to_string(::getpid()) + ".zip")).string();
    const long long serverPid = benchcpu::ServerPid(*dst.Db());
    state.ResumeTiming();

    auto t = std::chrono::steady_clock::now();
    TExpVoucher exp;
    int time = 0, date = 0;
    const std::string xml = exp.Items_Export_Rec_gen(src, time, date);
    if (xml.empty()) return state.SkipWithError(("export: " + exp.ErrorMsg).c_str());
    state.counters["write_s"] = Since(t);
    if (!exp.ConvertXmlStrToCompressedFile(zip, xml)) return state.SkipWithError(exp.ErrorMsg.c_str());
    state.counters["zip_s"] = Since(t);
    TImportVoucher imp;
    const std::string back = imp.CompressedFileToConvertXmlStr(zip);
    if (back != xml) return state.SkipWithError(("unzip: " + imp.ErrorMsg).c_str());
    state.counters["unzip_s"] = Since(t);
    const double serverBefore = benchcpu::ServerCpu(serverPid);
    if (!imp.Items_Data_Import_All(dst, back)) return state.SkipWithError(("import: " + imp.ErrorMsg).c_str());
    state.counters["read_s"] = Since(t);
    if (kind == db::Kind::Postgres) state.counters["read_server_cpu_s"] = benchcpu::ServerCpu(serverPid) - serverBefore;

    state.PauseTiming();
    state.counters["package_MB"] = static_cast<double>(xml.size()) / (1 << 20);
    state.counters["zip_MB"] = static_cast<double>(std::filesystem::file_size(zip)) / (1 << 20);
    const auto n = dst.Db()->query("SELECT COUNT(*) FROM Items");
    state.counters["items"] = static_cast<double>(n.scalar().AsInteger());
    std::filesystem::remove(zip);
    state.ResumeTiming();
  }
}

// The download of all items data into a branch that has none yet, as the session applies
// it (under the long limit), while a second user of the branch saves a row under the limit
// of a person's event every 50 ms: the counters give that save's longest wait and how many
// saves the database refused.
void ItemsDownloadBeside(benchmark::State& state, db::Kind kind) {
  if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return state.SkipWithError("KESTRUM_PG_DSN not set");
  ExchangeDb from(kind, "dlfrom", true);
  if (!from.ok) return state.SkipWithError(("no database: " + from.error).c_str());
  std::string xml;
  {
    Tx11AdoConnection src(from.connect());
    TExpVoucher exp;
    int time = 0, date = 0;
    xml = exp.Items_Export_Rec_gen(src, time, date);
    if (xml.empty()) return state.SkipWithError(("export: " + exp.ErrorMsg).c_str());
  }
  for (auto _ : state) {
    state.PauseTiming();
    ExchangeDb to(kind, "dlto", false);
    if (!to.ok) return state.SkipWithError(("no database: " + to.error).c_str());
    Tx11AdoConnection dst(to.connect());
    std::unique_ptr<db::Connection> other = to.connect();
    if (!other->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')").ok ||
        !other->commit())
      return state.SkipWithError(("seed: " + other->lastError()).c_str());
    std::atomic<bool> stop{false};
    std::atomic<double> longest{0};
    std::atomic<int> saves{0}, refused{0};
    std::thread second([&] {
      while (!stop) {
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        {
          db::ScopedAnswerLimit limit(db::EventAnswerLimit());
          ok = other->exec("UPDATE Stores SET Store_name = Store_name WHERE Store_id = 1").ok && other->commit();
          if (!ok) other->rollback();
        }
        const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
        longest = std::max(longest.load(), waited.count());
        if (!ok) ++refused;
        ++saves;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    state.ResumeTiming();

    auto t = std::chrono::steady_clock::now();
    TImportVoucher imp;
    bool done = false;
    {
      db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
      done = imp.Items_Data_Import_All(dst, xml);
    }
    state.counters["download_s"] = Since(t);
    stop = true;
    second.join();
    state.counters["save_longest_ms"] = longest.load();
    state.counters["saves"] = saves.load();
    state.counters["saves_refused"] = refused.load();
    if (!done) return state.SkipWithError(("import: " + imp.ErrorMsg).c_str());
  }
}

void BM_MasterData_300k_Sqlite(benchmark::State& state) { MasterData(state, db::Kind::Sqlite); }
void BM_MasterData_300k_Postgres(benchmark::State& state) { MasterData(state, db::Kind::Postgres); }

BENCHMARK(BM_MasterData_300k_Sqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MasterData_300k_Postgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ItemsDownloadBeside_300k_Sqlite(benchmark::State& state) { ItemsDownloadBeside(state, db::Kind::Sqlite); }
void BM_ItemsDownloadBeside_300k_Postgres(benchmark::State& state) { ItemsDownloadBeside(state, db::Kind::Postgres); }

BENCHMARK(BM_ItemsDownloadBeside_300k_Sqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ItemsDownloadBeside_300k_Postgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
