// The move of a pharmacy into a new database (the wizard's "Migration existed SQLite DB to
// PostgreSQL DB", and into a new SQLite file), with 100,000 and 400,000 items (about 60 MB
// and 240 MB of SQLite file). Counters: peak_MiB, how far the resident memory rose above
// where it stood while the move ran; rows_per_s, rows copied a second of wall time. The PostgreSQL runs need KESTRUM_PG_DSN.
// Target: the peak is a window of rows and a statement's worth, the same for both sizes
// (a move that held a table whole rose with the table: 1.17 GB for a 1.1 GB pharmacy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "ProcessMemory.h"
#include "foundation/migration/Migration.h"
#include "foundation/schema/DatabaseCreation.h"
#include "platform/db/Open.h"
#include "platform/sys/MemoryReturn.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own, removed when it goes.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/kestrum-migration-bench.XXXXXX";
    path = std::string(::mkdtemp(name)) + "/";
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The source pharmacy: `items` items with long names, each with a unit row.
std::string MakeSource(const std::string& folder, int items) {
  schema::TMMConnectionSettings s(folder);
  s.InitConn();
  s.EngineType = schema::etSQLite;
  s.DataPath = folder;
  s.DatabaseName = "Source";
  if (!schema::CreateNewSqliteDatabase(s).ok) return {};
  auto c = db::OpenSqlite(s.DatabaseFile());
  const std::string n = std::to_string(items - 1);
  const std::string series = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
  const bool ok =
      c->exec("INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box')").ok &&
      c->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) " + series +
              "SELECT 'M' || i, 'صنف دوائي باسم طويل رقم ' || i, 'A medicine with a long name, number ' || i, 1, 1 "
              "FROM n")
          .ok &&
      c->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) " + series +
              "SELECT 'M' || i, 1, 1, 2.5, 3.75 FROM n")
          .ok &&
      c->commit();
  c->close();
  return ok ? s.DatabaseFile() : std::string();
}

schema::TMMConnectionSettings Target(const std::string& folder, bool postgres) {
  schema::TMMConnectionSettings s(folder);
  s.InitConn();
  if (!postgres) {
    s.EngineType = schema::etSQLite;
    s.DataPath = folder + "new/";
  } else {
    std::string host = "127.0.0.1", port, user;
    std::istringstream in(std::getenv("KESTRUM_PG_DSN"));
    for (std::string word; in >> word;) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
      if (k == "host") host = v;
      if (k == "port") port = v;
      if (k == "user") user = v;
    }
    s.EngineType = schema::etPostgres;
    s.ConnectionType = schema::dbctServer;
    s.ServerName = port.empty() ? host : host + ":" + port;
    s.SQLUsr = user;
    s.Persist_Security_Info = true;
  }
  s.DatabaseName = "bench_move_" + std::to_string(::getpid());
  return s;
}

void Move(benchmark::State& state, bool postgres) {
  if (postgres && !std::getenv("KESTRUM_PG_DSN")) {
    state.SkipWithError("KESTRUM_PG_DSN not set");
    return;
  }
  const int items = static_cast<int>(state.range(0));
  Folder folder;
  const std::string source = MakeSource(folder.path, items);
  if (source.empty()) {
    state.SkipWithError("the source pharmacy could not be made");
    return;
  }
  for (auto _ : state) {
    schema::TMMConnectionSettings target = Target(folder.path, postgres);
    sys::ReturnFreeMemory();
    const long before = benchmem::StatusKiB("VmRSS");
    benchmem::ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    const auto r = postgres ? migration::MigrateAccessToSQL(source, target, {})
                            : migration::MigrateAccessToNewAccess(source, target, {});
    const long peak = benchmem::StatusKiB("VmHWM");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (postgres) schema::DropPostgresDatabase(target, target.DatabaseName);
    else fs::remove(target.DatabaseFile());
    if (!r.outcome.ok) {
      state.SkipWithError(r.outcome.english.c_str());
      break;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["rows_per_s"] = static_cast<double>(r.stats.rowsCopied) / seconds;
  }
}

void BM_MoveIntoSqlite(benchmark::State& s) { Move(s, false); }
void BM_MoveIntoPostgres(benchmark::State& s) { Move(s, true); }
BENCHMARK(BM_MoveIntoSqlite)->Arg(100000)->Arg(400000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MoveIntoPostgres)->Arg(100000)->Arg(400000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
