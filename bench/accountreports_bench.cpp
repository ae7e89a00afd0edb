// Account reports on large books (targets: a customer statement of 10,000 lines to PDF in
// 2 s; the customers' vouchers of the 132,000-line set, some 645 pages, to PDF in 2 s; the debt ages of 10,000 customers over 300,000 invoices read in 1 s, on SQLite and
// on PostgreSQL when KESTRUM_PG_DSN is set).
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/routines/Dates.h"
#include "platform/ui/controls/Edit.h"
#include "reports/kit/ReportKit.h"
#include "platform/report/ReportTestSupport.h"
#include "reports/sales/Rep430.h"
#include "reports/sales/Rep434.h"
#include "reports/sales/Rep445.h"

namespace {

// A day of 2020 for a running number (28 days a month, so every one exists).
const char* kDay = "(20200000 + (1 + (i / 28) % 12) * 100 + 1 + i % 28)";

// Returns an empty string on success, otherwise the error text, which the benchmarks show as their
// reason for skipping. The steps run in one unit of work, and a failed step returns before the
// commit.
std::string addBooks(db::Connection& c) {
  // In kDay, i = 1 gives 20200102, i = 28 gives 20200201, and the latest day is 20201228. In the
  // large set, invoice i goes to customer 10000 + i % 10000, so customer 10001 gets invoices 1,
  // 10001, 20001 and so on, 30 in all. Numbers 100001 to 110000 occur in both sets of invoices,
  // but under different stores, 2 and 3.
  const std::string steps[] = {
      // Customer 50 with 10,000 sales of 2020; customers 10000 .. 19999 with 30 invoices each.
      "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (50, '250', 'كشف كبير', 'Big book')",
      std::string("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, "
                  "Deleted, Postponed, Pay_Method_no) With Recursive n(i) As (Select 1 Union All Select i + 1 From n "
                  "Where i < 10000) Select 2, 7, 100000 + i, ") +
          kDay + ", 50, 2, 10, 0, 0, 0, 0 From n",
      "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) With Recursive n(i) As (Select 10000 Union All "
      "Select i + 1 From n Where i < 19999) Select i, 'C' || i, 'عميل', 'Customer' From n",
      std::string("Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Net_cost, Amount, "
                  "Deleted, Postponed, Pay_Method_no) With Recursive n(i) As (Select 1 Union All Select i + 1 From n "
                  "Where i < 300000) Select 3, 7, i, ") +
          kDay + ", 10000 + i % 10000, 2, 100, i % 50, 0, 0, 0 From n",
  };
  for (const std::string& sql : steps)
    if (db::ExecResult r = c.exec(sql); !r.ok) return r.error + "\n" + sql;
  return c.commit() ? std::string() : c.lastError();
}

// The fixture of the engine with the books added once; null (and the reason) without it.
settingstest::EngineDb* books(reportkit::Engine e, std::string& reason) {
  // Kept per engine, index 0 for SQLite and 1 for PostgreSQL, because the benchmark library may
  // call a benchmark function several times while it settles the iteration count, and two
  // benchmarks share the SQLite books.
  static std::string failed[2];
  static settingstest::EngineDb* fixtures[2] = {nullptr, nullptr};
  static bool made[2] = {false, false};
  const int i = e == reportkit::Engine::Sqlite ? 0 : 1;
  if (!made[i]) {
    // Set before the attempt, so a failure is remembered too and later calls repeat its reason
    // instead of inserting the same customers again.
    made[i] = true;
    fixtures[i] = reportkit::FixtureDb(e);
    failed[i] = fixtures[i] ? addBooks(fixtures[i]->conn()) : "no database (KESTRUM_PG_DSN not set)";
  }
  reason = failed[i];
  // The fixture may exist although its books failed, so the stored reason decides, not the
  // pointer.
  return failed[i].empty() ? fixtures[i] : nullptr;
}

// Times the click on btnOk with the filters already filled in. Filling the books and opening the
// report stay outside the loop.
void BM_CustomerStatementOf10000LinesToPdf(benchmark::State& state) {
  std::string failed;
  if (!books(reportkit::Engine::Sqlite, failed)) {
    state.SkipWithError(failed.c_str());
    return;
  }
  // Static, so repeated calls share one session; it is first built only after the books are in
  // place.
  static reportkit::ReportSession s;
  TRep430& rep = s.open<TRep430>();
  // 250 is the Cust_Code of the customer whose Cust_id is 50. The date range covers all of kDay's
  // days, so all 10,000 sales must appear as lines.
  s.t().setText(rep, "CustCode", "250");
  s.t().setText(rep, "DateRange_a", "01/01/2020");
  s.t().setText(rep, "DateRange_b", "31/12/2020");
  for (auto _ : state) {
    const ui::testing::Reply r = s.t().click(rep, "btnOk");
    if (!r.ok() || rep.Lines().size() != 10000) {
      state.SkipWithError("the statement did not print its 10,000 lines");
      // SkipWithError does not end the loop by itself, hence the break.
      break;
    }
  }
}
BENCHMARK(BM_CustomerStatementOf10000LinesToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Times running the statement and fetching its rows over the fixture's own connection; no report
// screen or PDF takes part.
void debtAges(benchmark::State& state, reportkit::Engine e) {
  std::string failed;
  settingstest::EngineDb* fixture = books(e, failed);
  if (!fixture) {
    state.SkipWithError(failed.c_str());
    return;
  }
  // Built once outside the loop. The date lies after the last invoice day, 20201228, so no invoice
  // of the books is later than it.
  const db::Statement st = DebtAgesStatement(20201231, 0);
  for (auto _ : state) {
    const db::QueryResult r = fixture->conn().query(st.sql, st.params);
    // A lower bound, not an exact count, because customers other than the 10,000 added here may
    // also appear.
    if (!r.ok || r.rows.size() < 10000) {
      state.SkipWithError(r.ok ? "too few customers" : r.error.c_str());
      break;
    }
  }
}
void BM_DebtAgesOf10000CustomersSqlite(benchmark::State& state) { debtAges(state, reportkit::Engine::Sqlite); }
void BM_DebtAgesOf10000CustomersPostgres(benchmark::State& state) { debtAges(state, reportkit::Engine::Postgres); }
BENCHMARK(BM_DebtAgesOf10000CustomersSqlite)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DebtAgesOf10000CustomersPostgres)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The heaviest print of the 132,000-line set: its 18,000 customers' vouchers listed by the
// customers' vouchers report (beside them 114,000 invoice lines).
std::string addVouchers(db::Connection& c) {
  // Odd i gives Trans_type 1 with a debit of i % 300, even i gives type 0 with a credit of i %
  // 700; the other amount is 0. i % 3 / 2 is 1 for every third voucher, and i % 97 / 96 marks one
  // in 97 deleted. Each of the 1,000 customers gets 18 vouchers. For the lines, i = 3 is row 3 of
  // document 600000 and i = 4 is row 0 of 600001, so no pair repeats.
  const std::string steps[] = {
      "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) With Recursive n(i) As (Select 30000 Union "
      "All Select i + 1 From n Where i < 30999) Select i, 'V' || i, 'عميل السندات ' || i, 'Voucher customer ' || i "
      "From n",
      std::string("Insert Into Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, Pay_mode, User_id, "
                  "Deleted) With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 18000) Select i % 2, "
                  "500000 + i, ") +
          kDay + ", 30000 + i % 1000, (i % 2) * (i % 300), (1 - i % 2) * (i % 700), i % 3 / 2, 2, i % 97 / 96 From n",
      std::string("Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, "
                  "Qty, Qty_out, Price, Deleted) With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where "
                  "i < 114000) Select 5, 7, 600000 + i / 4, i % 4, 'P500', ") +
          kDay + ", 1, 1, 1, 1, 9.5, 0 From n",
  };
  for (const std::string& sql : steps)
    if (db::ExecResult r = c.exec(sql); !r.ok) return r.error + "\n" + sql;
  return c.commit() ? std::string() : c.lastError();
}

void BM_CustomersVouchersOf132000LinesToPdf(benchmark::State& state) {
  // The static initialiser runs once per process, so further calls of this function do not insert
  // the same ids again. Those ids lie clear of the customers addBooks makes, 50 and 10000 to
  // 19999.
  static std::string failed = [] {
    settingstest::EngineDb* fixture = reportkit::FixtureDb(reportkit::Engine::Sqlite);
    return fixture ? addVouchers(fixture->conn()) : std::string("no database");
  }();
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  static reportkit::ReportSession s;
  TRep434& rep = s.open<TRep434>();
  for (auto _ : state) {
    if (!s.t().click(rep, "btnOk").ok()) {
      state.SkipWithError("the customers' vouchers did not print");
      break;
    }
  }
  // Once more, untimed, for the pages of the PDF.
  const reportkit::ReportRun run = reportkit::RunReport(s, rep);
  // The page count is 0 when this last run showed no report. It is also reached after a failed
  // click, since the break leaves only the loop.
  state.counters["pages"] = run.shown() ? report_test::PdfPages(run.pdf) : 0;
}
BENCHMARK(BM_CustomersVouchersOf132000LinesToPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
