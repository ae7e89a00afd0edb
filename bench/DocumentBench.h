#pragma once
// The benchmarks every invoice screen shares, over invoices of its type in Trans_a: opening
// the screen and moving to an invoice of 1,000 lines (server time), and moving through the
// list (Last, Prior, First, Next, a go-to by number), each with 1,000 and with 100,000
// invoices stored, so one run shows whether they grow with the pharmacy's history; and
// saving one line of the 1,000 with its postings, totals and header re-save, the commit
// included, over 100,000. A benchmark file declares its screen, its type and its party
// and registers them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "DocumentSession.h"
#include "ServerCpu.h"
#include "TmpfsDir.h"
#include "frame/documents/DocumentOpeners.h"

namespace docbench {

constexpr int kInvoices = 100000;  // stored invoices unless the benchmark's argument says
constexpr int kLines = 1000;

// What the seeded documents are: their type, the party column of the header with the
// statement that adds party 1, and the line column that holds the base quantity moved.
struct TBenchDocument {
  int Type = 0;
  std::string PartyColumn;
  std::string PartySql;
  std::string QtyColumn;
};

struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;

  Fixture(db::Kind kind, const TBenchDocument& d, bool onTmpfs = false, int invoices = kInvoices) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
    {
      const TTmpfsDir tmpfs(onTmpfs);
      database = std::make_unique<stocktest::TestDatabase>(kind);
    }
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    seed->exec("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'م', 'Main')");
    seed->exec(d.PartySql);
    seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'ع', 'Box')");
    seed->item("A", "Aspirin");
    seed->unit("A", 1, "1", "1", "2");
    seed->exec("UPDATE Items SET Has_VAT = 0");
    seed->exec("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES "
               "(1, 'A', 0, 0, 100000000, 0)");
    seed->exec("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, " + d.PartyColumn + ", book_id) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "SELECT 1, ?, i, 20240105, 1, i FROM n",
               {invoices, d.Type});
    seed->exec("INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
               "Qty, " + d.QtyColumn + ", Price, Cost) "
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "SELECT 1, ?, ?, i, 'A', 20240105, 1, 1, 1, 1, 2, 2 FROM n",
               {kLines, d.Type, invoices});
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

// Times one event that opens a screen and moves it to a document of `lines` lines (open
// returns the screen, null when it did not open), then closes the screen, each iteration.
template <class F>
void TimeOpenings(benchmark::State& state, docstest::DocSession& one, const std::function<F*()>& open, int lines) {
  for (auto _ : state) {
    F* f = nullptr;
    const auto start = std::chrono::steady_clock::now();
    one.event([&] { f = open(); });
    const auto end = std::chrono::steady_clock::now();
    if (!f || f->Lines().RecordCount() != lines) {
      state.SkipWithError("the document did not open");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    one.event([&] { f->Close(); });
  }
}

// The invoices stored: the benchmark's argument.
template <class F>
void OpenAndGoto(benchmark::State& state, db::Kind kind, const TBenchDocument& d) {
  const int invoices = static_cast<int>(state.range(0));
  Fixture fx(kind, d, false, invoices);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TimeOpenings<F>(state, *fx.one, [&]() -> F* {
    F* f = ShowDocumentScreen<F>(false);
    if (f) f->GotoKey({1, d.Type, invoices});
    return f;
  }, kLines);
}

// One event of moves through an open screen: Last, Prior, First, Next, a go-to by number to
// the middle of the list and one to the invoice of 1,000 lines (the last stored, of type).
template <class F>
void TimeMoves(benchmark::State& state, docstest::DocSession& one, F& f, int invoices, int type) {
  for (auto _ : state) {
    bool reached = false;
    const auto start = std::chrono::steady_clock::now();
    one.event([&] {
      db::Dataset& h = f.Header();
      h.Last();
      h.Prior();
      h.First();
      h.Next();
      reached = f.GotoNumber(invoices / 2) && h.FieldByName("Trans_id").AsInteger() == invoices / 2;
      reached = reached && f.GotoKey({1, type, invoices}) && f.Lines().RecordCount() == kLines;
    });
    const auto end = std::chrono::steady_clock::now();
    if (!reached) {
      state.SkipWithError("the moves did not reach their invoices");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

template <class F>
void MoveThrough(benchmark::State& state, db::Kind kind, const TBenchDocument& d) {
  const int invoices = static_cast<int>(state.range(0));
  Fixture fx(kind, d, false, invoices);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  F* f = nullptr;
  fx.one->event([&] { f = ShowDocumentScreen<F>(false); });
  if (!f) {
    state.SkipWithError("the screen did not open");
    return;
  }
  TimeMoves<F>(state, *fx.one, *f, invoices, d.Type);
}

// Times one event each iteration: step(n) runs in it, n counting the iterations from 0. The
// benchmark stops with the session's message at the first event that was refused.
template <class Step>
void TimeEvents(benchmark::State& state, docstest::DocSession& one, const Step& step) {
  int n = 0;
  // Per event: the statements sent, the waits for the server, and on PostgreSQL the CPU
  // time its process spent.
  db::Connection& c = one.s.conn();
  const long long serverPid = benchcpu::ServerPid(c);
  const std::uint64_t statements = c.statementsRun(), trips = c.roundTrips();
  const double serverCpu = benchcpu::ServerCpu(serverPid);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = one.event([&] { step(n); });
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      state.SkipWithError(one.lastMessage().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++n;
  }
  if (n == 0) return;
  state.counters["statements"] = static_cast<double>(c.statementsRun() - statements) / n;
  state.counters["round_trips"] = static_cast<double>(c.roundTrips() - trips) / n;
  if (serverPid > 0) state.counters["server_cpu_us"] = (benchcpu::ServerCpu(serverPid) - serverCpu) * 1e6 / n;
}

// Saves the screen's current line each iteration, its quantity 2, then 1, then 2 ..., with
// its postings, totals and header re-save, the commit included.
template <class F>
void TimeLineSaves(benchmark::State& state, docstest::DocSession& one, F& f) {
  TimeEvents(state, one, [&](int n) {
    db::Dataset& l = f.Lines();
    l.Edit();
    l.FieldByName("Qty").setAsInteger(n % 2 == 0 ? 2 : 1);
    l.Post();
  });
}

template <class F>
void SaveLine(benchmark::State& state, db::Kind kind, const TBenchDocument& d, bool onTmpfs = false) {
  Fixture fx(kind, d, onTmpfs);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  F* f = nullptr;
  fx.one->event([&] {
    f = ShowDocumentScreen<F>(false);
    if (f) f->GotoKey({1, d.Type, kInvoices});
  });
  if (!f) {
    state.SkipWithError("the invoice did not open");
    return;
  }
  TimeLineSaves<F>(state, *fx.one, *f);
}

}  // namespace docbench

// Registers the benchmarks of screen F on both engines; the line save also on SQLite files
// on tmpfs, which shows the save without the commit's wait for the disk.
#define DOCUMENT_BENCHMARKS(F, Doc)                                                                          \
  void OpenAndGoto(benchmark::State& state, db::Kind kind) { docbench::OpenAndGoto<F>(state, kind, Doc); }  \
  void MoveThrough(benchmark::State& state, db::Kind kind) { docbench::MoveThrough<F>(state, kind, Doc); }  \
  void SaveLine(benchmark::State& state, db::Kind kind, bool onTmpfs = false) {                           \
    docbench::SaveLine<F>(state, kind, Doc, onTmpfs);                                                   \
  }                                                                                                    \
  BENCHMARK_CAPTURE(OpenAndGoto, Sqlite, db::Kind::Sqlite)                                                    \
      ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);              \
  BENCHMARK_CAPTURE(OpenAndGoto, Postgres, db::Kind::Postgres)                                                \
      ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);              \
  BENCHMARK_CAPTURE(MoveThrough, Sqlite, db::Kind::Sqlite)                                                    \
      ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);              \
  BENCHMARK_CAPTURE(MoveThrough, Postgres, db::Kind::Postgres)                                                \
      ->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);              \
  BENCHMARK_CAPTURE(SaveLine, Sqlite, db::Kind::Sqlite)                                                       \
      ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true); \
  BENCHMARK_CAPTURE(SaveLine, SqliteOnTmpfs, db::Kind::Sqlite, true)                                          \
      ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true); \
  BENCHMARK_CAPTURE(SaveLine, Postgres, db::Kind::Postgres)                                                   \
      ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)
