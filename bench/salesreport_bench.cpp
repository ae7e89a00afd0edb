// "Sales & rejections" over 100,000 sales invoices and returns of one store, on the report
// fixture, through the screen a user runs: store 1, both types ticked, OK. Targets: the
// report's statement <= 0.5 s on SQLite and on PostgreSQL (KESTRUM_PG_DSN), the whole run
// (criteria, statement, template "432", the PDF written and shown) <= 20 s.
//   Statement: the statement the screen built, run and read to its last row.
//   Pdf:       one OK of the screen.
//   Period:    the statement of a one-month period of the same store.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/db/Dataset.h"
#include "reports/kit/ReportKit.h"
#include "reports/sales/Rep432.h"

namespace {

using reportkit::Engine;
constexpr int kInvoices = 100000;

// 100,000 documents of store 1 (numbers 100001 ..): nine invoices to one return, over three
// years, three customers, cash and credit, one in fifty deleted, one in seven postponed.
std::string addInvoices(db::Connection& c) {
  const std::string sql =
      "Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, "
      "Amount, Deleted, Postponed, Pay_Method_no) "
      "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < " +
      std::to_string(kInvoices) +
      ") "
      "Select 1, Case When i % 10 = 0 Then 8 Else 7 End, 100000 + i, "
      "20240000 + (i / 7 % 3) * 10000 + (1 + i % 12) * 100 + (1 + i / 12 % 28), 1 + i % 3, 2 + i % 2, "
      "100 + i % 400, 100 + i % 400, 100 + i % 400, Case When i % 50 = 0 Then 1 Else 0 End, "
      "Case When i % 7 = 0 Then 1 Else 0 End, i % 2 From n";
  const db::ExecResult r = c.exec(sql);
  if (!r.ok) return r.error;
  return c.commit() ? std::string() : c.lastError();
}

// The fixture of the engine with the invoices added (once per program); the reason when not.
std::string prepared(Engine e) {
  static std::string why[2] = {"?", "?"};
  std::string& w = why[e == Engine::Sqlite ? 0 : 1];
  if (w == "?") {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
    w = fixture ? addInvoices(fixture->conn()) : "KESTRUM_PG_DSN is not set";
  }
  return w;
}

struct Screen {
  reportkit::ReportSession s;
  TRep432* rep = nullptr;
  std::string why;

  Screen(Engine e, bool period) : s(reportkit::SessionOptions{.engine = e}) {
    if (!s.available()) {
      why = "no database";
      return;
    }
    rep = &s.open<TRep432>();
    for (const char* box : {"C5", "C6"})
      if (!s.t().change(*rep, box, "true").ok()) why = std::string("cannot tick ") + box;
    if (period) {
      s.t().change(*rep, "C3", "true");
      s.t().setText(*rep, "DateRange_a", "01-03-2025");
      s.t().setText(*rep, "DateRange_b", "31-03-2025");
    }
  }
  // One OK; the reason when it was refused.
  std::string click() {
    const ui::testing::Reply reply = s.t().click(*rep, "btnOk");
    if (!reply.ok()) return reply.refused;
    const std::vector<std::string> messages = s.takeMessages();
    return messages.empty() ? std::string() : messages.front();
  }
  // One OK read back (the PDF's text too); the reason when it did not show a report.
  std::string run() {
    const reportkit::ReportRun r = reportkit::RunReport(s, *rep);
    if (!r.messages.empty()) return r.messages.front();
    if (!r.shown()) return "no report shown";
    return {};
  }
};

void Statement(benchmark::State& state, Engine e, bool period) {
  if (std::string why = prepared(e); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  Screen screen(e, period);
  if (screen.why.empty()) screen.why = screen.run();
  if (!screen.why.empty()) {
    state.SkipWithError(screen.why.c_str());
    return;
  }
  const db::Statement statement = screen.rep->LastStatement();
  db::Connection& c = reportkit::FixtureDb(e)->conn();
  std::size_t rows = 0;
  for (auto _ : state) {
    const db::QueryResult r = c.query(statement.sql, statement.params);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    rows = r.rows.size();
  }
  c.rollback();
  state.counters["rows"] = static_cast<double>(rows);
}

void Pdf(benchmark::State& state, Engine e) {
  if (std::string why = prepared(e); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  Screen screen(e, false);
  if (screen.why.empty()) screen.why = screen.run();
  if (!screen.why.empty()) {
    state.SkipWithError(screen.why.c_str());
    return;
  }
  for (auto _ : state) {
    if (std::string why = screen.click(); !why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(reportkit::Listed(*screen.rep, "dbX").size());
}

void BM_SalesRejectionsStatement_Sqlite(benchmark::State& s) { Statement(s, Engine::Sqlite, false); }
void BM_SalesRejectionsStatement_Postgres(benchmark::State& s) { Statement(s, Engine::Postgres, false); }
void BM_SalesRejectionsPeriod_Sqlite(benchmark::State& s) { Statement(s, Engine::Sqlite, true); }
void BM_SalesRejectionsPeriod_Postgres(benchmark::State& s) { Statement(s, Engine::Postgres, true); }
void BM_SalesRejectionsPdf_Sqlite(benchmark::State& s) { Pdf(s, Engine::Sqlite); }
void BM_SalesRejectionsPdf_Postgres(benchmark::State& s) { Pdf(s, Engine::Postgres); }

}  // namespace

BENCHMARK(BM_SalesRejectionsStatement_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRejectionsStatement_Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRejectionsPeriod_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRejectionsPeriod_Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesRejectionsPdf_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SalesRejectionsPdf_Postgres)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
