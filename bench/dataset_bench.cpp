// Datasets: opening a 10,000-row result (target 15 ms), and posting edits through a
// dataset in one unit of work, on SQLite and (when KESTRUM_PG_DSN is set) PostgreSQL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/db/Dataset.h"
#include "platform/db/Open.h"

namespace {

constexpr int kRows = 10000;

std::string suffix() {
  // Digits only, so the result fits both a folder name and, after the b_ prefix, an unquoted
  // PostgreSQL schema name.
  std::random_device rd;
  return std::to_string(rd()) + std::to_string(rd());
}

// A database with the Items table filled, kept for the whole run of one benchmark.
struct Fixture {
  std::unique_ptr<db::Connection> conn;
  // Set only for SQLite, as schema is only for PostgreSQL; the destructor tells by the non-empty
  // one what to remove.
  std::filesystem::path dir;
  std::string schema;
  std::string dsn;

  // Returns false when the database cannot be opened or set up. The names are stored before
  // anything is created, so the destructor can clean up after a partial failure.
  bool make(db::Kind kind) {
    if (kind == db::Kind::Sqlite) {
      dir = std::filesystem::temp_directory_path() / ("kestrum-dsbench-" + suffix());
      std::filesystem::create_directories(dir);
      conn = db::OpenSqlite((dir / "bench.db").string());
    } else {
      const char* d = std::getenv("KESTRUM_PG_DSN");
      if (!d || !*d) return false;
      dsn = d;
      schema = "b_" + suffix();
      // The schema is committed on a connection of its own before the working one opens with it as
      // search_path, so the unqualified Items is created there. The options are appended as text,
      // so the DSN must be in key=value form, not a URI.
      auto admin = db::OpenPostgres(dsn);
      if (!admin->isOpen() || !admin->exec("CREATE SCHEMA " + schema).ok || !admin->commit()) return false;
      conn = db::OpenPostgres(dsn + " options='-csearch_path=" + schema + "'");
    }
    if (!conn->isOpen()) return false;
    std::string money = kind == db::Kind::Postgres ? "NUMERIC(19,4)" : "REAL";
    if (!conn->exec("CREATE TABLE Items (Item_id INTEGER PRIMARY KEY, Item_name VARCHAR(50), Price " + money +
                    ", Qty INTEGER, Note VARCHAR(100))")
             .ok)
      return false;
    for (int i = 1; i <= kRows; ++i)
      conn->exec("INSERT INTO Items VALUES (?, ?, ?, ?, ?)",
                 {db::Value(i), db::Value("item " + std::to_string(i)), db::Value(db::Currency::fromRaw(i * 125)),
                  db::Value(i % 97), db::Value("note")});
    return conn->commit();
  }

  ~Fixture() {
    // Closed first: a transaction still open on Items would hold locks that DROP SCHEMA has to
    // wait for, and the SQLite file should be closed before its folder goes.
    conn.reset();
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
    if (!schema.empty()) {
      auto admin = db::OpenPostgres(dsn);
      if (admin->isOpen() && admin->exec("DROP SCHEMA " + schema + " CASCADE").ok) admin->commit();
    }
  }
};

void OpenDataset(benchmark::State& state, db::Kind kind) {
  Fixture f;
  if (!f.make(kind)) {
    state.SkipWithError("database not available");
    return;
  }
  // Declared after the fixture, so it is destroyed before the connection it points to.
  db::Dataset ds(f.conn.get());
  ds.setCommandText("SELECT * FROM Items ORDER BY Item_id");
  for (auto _ : state) {
    // Closing first makes each pass run the query again; the close is part of the measured time.
    ds.Close();
    ds.Open();
    benchmark::DoNotOptimize(ds.RecordCount());
  }
  state.counters["rows"] = ds.RecordCount();
}

void PostEdits(benchmark::State& state, db::Kind kind) {
  Fixture f;
  if (!f.make(kind)) {
    state.SkipWithError("database not available");
    return;
  }
  db::Dataset ds(f.conn.get());
  ds.setCommandText("SELECT * FROM Items ORDER BY Item_id");
  ds.Open();
  int64_t round = 0;
  for (auto _ : state) {
    // A new value each pass: Qty becomes 1 in every row, then 2, so from the second pass on every
    // edit changes its row.
    ++round;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      ds.Edit();
      ds.FieldByName("Qty").setAsInteger(round);
      ds.Post();
    }
    // One commit for the 10,000 posts, inside the measured time.
    f.conn->commit();
  }
  state.counters["edits"] = kRows;
}

void SqliteOpen10k(benchmark::State& s) { OpenDataset(s, db::Kind::Sqlite); }
void PostgresOpen10k(benchmark::State& s) { OpenDataset(s, db::Kind::Postgres); }
void SqlitePost10kEditsOneUnit(benchmark::State& s) { PostEdits(s, db::Kind::Sqlite); }
void PostgresPost10kEditsOneUnit(benchmark::State& s) { PostEdits(s, db::Kind::Postgres); }

}  // namespace

BENCHMARK(SqliteOpen10k)->Unit(benchmark::kMillisecond);
BENCHMARK(PostgresOpen10k)->Unit(benchmark::kMillisecond);
// A fixed count spares the library's trial calls, each of which would build and fill a new
// database.
BENCHMARK(SqlitePost10kEditsOneUnit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PostgresPost10kEditsOneUnit)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
