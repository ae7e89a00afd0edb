// Bulk writes of document lines through the connection, with the schema's triggers (line
// versions on PostgreSQL, the named-record checks on both engines):
// - LinesOfOneDocument: one unit writing 2,000 / 4,000 / 8,000 lines of one document, one
//   statement a line as the server sends them; its time must grow as the lines do (twice
//   the lines, about twice the time).
// - LinesInOneStep: the same inside one step that is kept or undone whole (as the stock
//   engine's calls are), whose statements need no savepoint each.
// - MarkLinesDeleted: one unit marking the 1,000 lines of a document deleted one by one, as
//   a cancel does, inside such a step.
// - SqliteLines: 20,000 lines written in one unit on SQLite, per line, without the
//   named-record checks, with them while no record of a master the lines name was ever
//   deleted, and with them while some were (notes of items and customers). A table with a
//   row trigger makes SQLite keep an undo copy of each statement's pages; held in memory
//   (undo_in_memory = 1) it adds a few microseconds a line, where the temporary file it
//   went to before added about twenty.
// PostgreSQL runs when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "platform/db/Open.h"

namespace {

const char* const kLine =
    "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty) "
    "VALUES (1, 7, ?, ?, ?, 20260101, 1, 1, 1)";

enum class Checks { None, NoNotes, WithNotes };

// A database with a store, a unit and 100 items (I1 ... I100) the lines name; with notes,
// items and customers deleted before (their notes stay); with none, without the checks.
struct Lines {
  std::unique_ptr<BenchDatabase> database;
  std::unique_ptr<db::Connection> conn;

  Lines(db::Kind kind, Checks checks) {
    database = std::make_unique<BenchDatabase>(kind, "bulk");
    conn = database->connectWithSchema();
    if (!conn) return;
    const bool notes = checks == Checks::WithNotes;
    bool ok = true;
    if (checks == Checks::None)
      for (const std::string& drop : schema::NamedRecordCheckDrops(kind)) ok = ok && conn->exec(drop).ok;
    ok = ok && conn->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')").ok &&
              conn->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')").ok;
    for (int i = 1; ok && i <= 100; ++i)
      ok = conn->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)",
                      {"I" + std::to_string(i), "ص" + std::to_string(i), "Item " + std::to_string(i)})
               .ok;
    for (int i = 1; ok && notes && i <= 50; ++i) {
      const std::string item = "GONE" + std::to_string(i);
      ok = conn->exec("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES (?, ?, ?, 1)", {item, item, item}).ok &&
           conn->exec("DELETE FROM Items WHERE Item_id = ?", {item}).ok &&
           conn->exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (?, ?, ?, ?)",
                      {1000 + i, std::to_string(1000 + i), item, item})
               .ok &&
           conn->exec("DELETE FROM Customers WHERE Cust_id = ?", {1000 + i}).ok;
    }
    if (!ok || !conn->commit()) conn.reset();
  }

  // One unit writing `count` lines of document `id`, a statement each; with `whole`, in
  // one step kept or undone whole.
  bool write(int id, int count, bool whole = false) {
    if (whole && !conn->BeginWholeTrans()) return false;
    for (int row = 1; row <= count; ++row)
      if (!conn->exec(kLine, {id, row, "I" + std::to_string(1 + row % 100)}).ok) return false;
    return (!whole || conn->CommitTrans()) && conn->commit();
  }
};

void Skip(benchmark::State& state, const char* why) { state.SkipWithError(why); }

void Write(benchmark::State& state, db::Kind kind, bool whole) {
  Lines fx(kind, Checks::NoNotes);
  if (!fx.conn) return Skip(state, "no database");
  const int count = static_cast<int>(state.range(0));
  int id = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = fx.write(++id, count, whole);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) return Skip(state, fx.conn->lastError().c_str());
  }
}

void LinesOfOneDocument(benchmark::State& state, db::Kind kind) { Write(state, kind, false); }
void LinesInOneStep(benchmark::State& state, db::Kind kind) { Write(state, kind, true); }

void MarkLinesDeleted(benchmark::State& state, db::Kind kind) {
  Lines fx(kind, Checks::NoNotes);
  if (!fx.conn) return Skip(state, "no database");
  int id = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!fx.write(++id, 1000)) return Skip(state, fx.conn->lastError().c_str());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bool ok = fx.conn->BeginWholeTrans();
    for (int row = 1; ok && row <= 1000; ++row)
      ok = fx.conn
               ->exec("UPDATE Trans_b SET Deleted = 1 WHERE Store_id = 1 AND Trans_type = 7 AND Trans_id = ? AND "
                      "Row_id = ?",
                      {id, row})
               .ok;
    ok = ok && fx.conn->CommitTrans() && fx.conn->commit();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) return Skip(state, fx.conn->lastError().c_str());
  }
}

void SqliteLines(benchmark::State& state, Checks checks) {
  Lines fx(db::Kind::Sqlite, checks);
  if (!fx.conn) return Skip(state, "no database");
  constexpr int kCount = 20000;
  int id = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = fx.write(++id, kCount);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    seconds += took;
    if (!ok) return Skip(state, fx.conn->lastError().c_str());
  }
  state.counters["us_per_line"] = seconds * 1e6 / (static_cast<double>(kCount) * static_cast<double>(state.iterations()));
  state.counters["undo_in_memory"] = db::SqliteStatementUndoInMemory() ? 1 : 0;
}

}  // namespace

BENCHMARK_CAPTURE(LinesOfOneDocument, Postgres, db::Kind::Postgres)
    ->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LinesOfOneDocument, Sqlite, db::Kind::Sqlite)
    ->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LinesInOneStep, Postgres, db::Kind::Postgres)
    ->Arg(2000)->Arg(4000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(MarkLinesDeleted, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MarkLinesDeleted, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(SqliteLines, NoChecks, Checks::None)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(SqliteLines, NoNotes, Checks::NoNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(SqliteLines, WithNotes, Checks::WithNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
