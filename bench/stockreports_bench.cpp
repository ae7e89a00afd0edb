// The current stock of a store with 100,000 batch rows (targets: the Totals and the
// Detailed statements read in 1 s on SQLite and on PostgreSQL when KESTRUM_PG_DSN is set;
// the Totals printed to PDF in 5 s).
// The monthly item ledger of a big store: 1,040,000 ledger rows (two stores of 20,000 items,
// 26 months each), two years of one store read (480,000 rows). Its statement is read on
// fresh data (never analysed, as a store's first print after a fill finds it) and after
// ANALYZE; target: PostgreSQL within a small factor of SQLite, and both in seconds. Its
// whole print on SQLite is timed once, to show what the making of the report costs.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/db/Dataset.h"
#include "reports/kit/ReportKit.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep407.h"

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

// The fixture database of an engine with a load added to it once per run; null, with the
// reason, when there is no database or the load failed.
struct LoadedFixture {
  explicit LoadedFixture(std::string (*l)(db::Connection&)) : load(l) {}
  std::string (*load)(db::Connection&);
  std::string failed[2];
  settingstest::EngineDb* fixtures[2] = {nullptr, nullptr};
  bool made[2] = {false, false};

  settingstest::EngineDb* get(reportkit::Engine e, std::string& reason) {
    const int i = e == reportkit::Engine::Sqlite ? 0 : 1;
    if (!made[i]) {
      made[i] = true;
      fixtures[i] = reportkit::FixtureDb(e);
      failed[i] = fixtures[i] ? load(fixtures[i]->conn()) : "no database (KESTRUM_PG_DSN not set)";
    }
    reason = failed[i];
    return failed[i].empty() ? fixtures[i] : nullptr;
  }
};

settingstest::EngineDb* stock(reportkit::Engine e, std::string& reason) {
  static LoadedFixture loaded{addStock};
  return loaded.get(e, reason);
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

// ---- the monthly item ledger of a big store ------------------------------------------------

constexpr int kLedgerItems = 20000;
constexpr std::size_t kLedgerRowsRead = kLedgerItems * 24;

std::string addLedger(db::Connection& c) {
  const std::string items = std::to_string(kLedgerItems - 1);
  // PostgreSQL's autovacuum would analyse the new rows at some moment of the run; the fresh
  // reads are to meet them unanalysed.
  if (c.kind() == db::Kind::Postgres)
    for (const char* table : {"Items", "Items_ledger"})
      if (db::ExecResult r = c.exec(std::string("Alter Table ") + table + " Set (autovacuum_enabled = false)"); !r.ok)
        return r.error;
  const std::string steps[] = {
      "Insert Into Stores (Store_id, Store_name, Store_nameE) Values (15, 'مخزن الأستاذ', 'Ledger store'), "
      "(16, 'مخزن آخر', 'Other store')",
      "Insert Into Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date) With Recursive n(i) As "
      "(Select 0 Union All Select i + 1 From n Where i < " + items + ") "
      "Select 'L' || i, 'صنف أستاذ ' || i, 'Ledger item ' || i, 1, 1, 1, 1 From n",
      // November 2022 to December 2024 for both stores; the print asks for 2023 and 2024.
      "Insert Into Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) "
      "With Recursive n(i) As (Select 0 Union All Select i + 1 From n Where i < " + items + "), "
      "m(k) As (Select 0 Union All Select k + 1 From m Where k < 25), s(st) As (Select 15 Union All Select 16) "
      "Select st, 'L' || i, 2022 + (k + 10) / 12, (k + 10) % 12 + 1, 10, 5, 3, 12 From n, m, s",
  };
  for (const std::string& sql : steps)
    if (db::ExecResult r = c.exec(sql); !r.ok) return r.error + "\n" + sql;
  return c.commit() ? std::string() : c.lastError();
}

// The statement of a print of store 15 from January 2023 to December 2024, read from a run
// on the small fixture (the statement does not depend on the rows).
const db::Statement& ledgerStatement() {
  static const db::Statement st = [] {
    reportkit::ReportSession s({.store = 15});
    TRep407_& rep = s.open<TRep407_>();
    s.t().change(rep, "F6", "0");
    s.t().setText(rep, "F7", "2023");
    s.t().change(rep, "F8", "11");
    s.t().setText(rep, "F9", "2024");
    s.t().click(rep, "btnOk");
    return rep.LastStatement();
  }();
  return st;
}

settingstest::EngineDb* ledger(reportkit::Engine e, std::string& reason) {
  static LoadedFixture loaded{addLedger};
  ledgerStatement();  // before the big ledger is in the fixture
  return loaded.get(e, reason);
}

void readLedger(benchmark::State& state, reportkit::Engine e, bool analysed) {
  std::string failed;
  settingstest::EngineDb* fixture = ledger(e, failed);
  if (!fixture) {
    state.SkipWithError(failed.c_str());
    return;
  }
  db::Connection& c = fixture->conn();
  if (analysed && (!c.exec("Analyze").ok || !c.commit())) {
    state.SkipWithError(c.lastError().c_str());
    return;
  }
  const db::Statement& st = ledgerStatement();
  for (auto _ : state) {
    // As the screen reads: in a read unit, planned as it plans.
    c.beginReadUnit();
    db::QueryResult r;
    {
      const TLedgerReadPlan plan(&c);
      r = c.query(st.sql, st.params);
    }
    c.commit();
    if (!r.ok || r.rows.size() != kLedgerRowsRead) {
      state.SkipWithError(r.ok ? ("read " + std::to_string(r.rows.size()) + " rows").c_str() : r.error.c_str());
      break;
    }
  }
  c.commit();
}

// Fresh before analysed: benchmarks run in the order they are registered.
void BM_ItemsLedgerFreshSqlite(benchmark::State& s) { readLedger(s, reportkit::Engine::Sqlite, false); }
void BM_ItemsLedgerFreshPostgres(benchmark::State& s) { readLedger(s, reportkit::Engine::Postgres, false); }
void BM_ItemsLedgerAnalysedSqlite(benchmark::State& s) { readLedger(s, reportkit::Engine::Sqlite, true); }
void BM_ItemsLedgerAnalysedPostgres(benchmark::State& s) { readLedger(s, reportkit::Engine::Postgres, true); }
BENCHMARK(BM_ItemsLedgerFreshSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ItemsLedgerFreshPostgres)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ItemsLedgerAnalysedSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ItemsLedgerAnalysedPostgres)->Unit(benchmark::kMillisecond)->Iterations(2);

// The whole print of those two years (480,000 rows into the PDF), once: what the statement
// leaves to the report's own making.
void BM_ItemsLedgerToPdfSqlite(benchmark::State& state) {
  std::string failed;
  if (!ledger(reportkit::Engine::Sqlite, failed)) {
    state.SkipWithError(failed.c_str());
    return;
  }
  reportkit::ReportSession s({.store = 15});
  TRep407_& rep = s.open<TRep407_>();
  s.t().change(rep, "F6", "0");
  s.t().setText(rep, "F7", "2023");
  s.t().change(rep, "F8", "11");
  s.t().setText(rep, "F9", "2024");
  for (auto _ : state) {
    if (!s.t().click(rep, "btnOk").ok() || !rep.Data("dbx") || rep.Data("dbx")->RecordCount() != int(kLedgerRowsRead)) {
      state.SkipWithError("the ledger was not printed");
      break;
    }
  }
}
BENCHMARK(BM_ItemsLedgerToPdfSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
