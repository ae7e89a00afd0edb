// The current stock of a store with 100,000 batch rows (targets: the Totals and the
// Detailed statements read in 1 s on SQLite and on PostgreSQL when KESTRUM_PG_DSN is set;
// the Totals printed to PDF in 5 s).
#include <benchmark/benchmark.h>

#include <string>

#include "reports/kit/ReportKit.h"
#include "reports/stock/Rep406.h"

namespace {

std::string addStock(db::Connection& c) {
  const std::string steps[] = {
      "Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'مخزن كبير', 'Big store')",
      "Insert Into Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date) With Recursive n(i) As "
      "(Select 0 Union All Select i + 1 From n Where i < 9999) Select 'B' || i, 'صنف ' || i, 'Item ' || i, 1, 1, 1, 1 From n",
      "Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) With Recursive n(i) As (Select 0 Union All "
      "Select i + 1 From n Where i < 9999) Select 'B' || i, 1, 1, 2, 3 From n",
      // Ten batches per item.
      "Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) With Recursive n(i) As "
      "(Select 0 Union All Select i + 1 From n Where i < 99999) Select 5, 'B' || (i / 10), i % 10 + 1, 20270101, 10, 1 "
      "From n",
  };
  for (const std::string& sql : steps)
    if (db::ExecResult r = c.exec(sql); !r.ok) return r.error + "\n" + sql;
  return c.commit() ? std::string() : c.lastError();
}

settingstest::EngineDb* stock(reportkit::Engine e, std::string& reason) {
  static std::string failed[2];
  static settingstest::EngineDb* fixtures[2] = {nullptr, nullptr};
  static bool made[2] = {false, false};
  const int i = e == reportkit::Engine::Sqlite ? 0 : 1;
  if (!made[i]) {
    made[i] = true;
    fixtures[i] = reportkit::FixtureDb(e);
    failed[i] = fixtures[i] ? addStock(fixtures[i]->conn()) : "no database (KESTRUM_PG_DSN not set)";
  }
  reason = failed[i];
  return failed[i].empty() ? fixtures[i] : nullptr;
}

// The statement of a run (Totals or Detailed), read from a first print on SQLite.
db::Statement statementOf(bool detailed) {
  static reportkit::ReportSession s({.store = 5});
  TRep406& rep = s.open<TRep406>();
  s.t().change(rep, detailed ? "R2" : "R1", "true");
  s.t().click(rep, "btnOk");
  return rep.LastStatement();
}

void read(benchmark::State& state, reportkit::Engine e, bool detailed) {
  std::string failed;
  settingstest::EngineDb* sqlite = stock(reportkit::Engine::Sqlite, failed);
  settingstest::EngineDb* fixture = sqlite ? stock(e, failed) : nullptr;
  if (!fixture) {
    state.SkipWithError(failed.c_str());
    return;
  }
  const db::Statement st = statementOf(detailed);
  for (auto _ : state) {
    const db::QueryResult r = fixture->conn().query(st.sql, st.params);
    if (!r.ok || r.rows.size() < (detailed ? 100000u : 10000u)) {
      state.SkipWithError(r.ok ? "too few rows" : r.error.c_str());
      break;
    }
  }
}

void BM_StockTotalsStatementSqlite(benchmark::State& s) { read(s, reportkit::Engine::Sqlite, false); }
void BM_StockDetailedStatementSqlite(benchmark::State& s) { read(s, reportkit::Engine::Sqlite, true); }
void BM_StockTotalsStatementPostgres(benchmark::State& s) { read(s, reportkit::Engine::Postgres, false); }
void BM_StockDetailedStatementPostgres(benchmark::State& s) { read(s, reportkit::Engine::Postgres, true); }
BENCHMARK(BM_StockTotalsStatementSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StockDetailedStatementSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StockTotalsStatementPostgres)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_StockDetailedStatementPostgres)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_StockTotalsToPdf(benchmark::State& state) {
  std::string failed;
  if (!stock(reportkit::Engine::Sqlite, failed)) {
    state.SkipWithError(failed.c_str());
    return;
  }
  static reportkit::ReportSession s({.store = 5});
  TRep406& rep = s.open<TRep406>();
  for (auto _ : state) {
    if (!s.t().click(rep, "btnOk").ok() || !rep.Rows() || rep.Rows()->rowCount() < 10000) {
      state.SkipWithError("the stock was not printed");
      break;
    }
  }
}
BENCHMARK(BM_StockTotalsToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
