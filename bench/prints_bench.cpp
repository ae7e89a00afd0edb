// Printing a 1,000-line sales invoice from a database holding 1,000,000 sales lines
// (target 0.5 s on SQLite): the right check, the header and its lines read by the
// document's key, the template filled and the PDF written and shown. And the spreadsheet of
// a whole store's stocktaking sheet, 30,000 lines (target 5 s on SQLite; it runs under the
// long answer limit, so a bigger sheet takes longer without being stopped).
#include <benchmark/benchmark.h>

#include <string>

#include "frame/security/PrintRegistry.h"
#include "reports/kit/ReportKit.h"
#include "reports/prints/DocumentPrints.h"

namespace {

// 999 invoices of 1,000 lines each in store 1 (numbers 1001 ..) and invoice 5000 with its
// 1,000 lines, on the fixture.
std::string addSalesLines(db::Connection& c) {
  auto header = [&](int number) {
    return c.exec(
        "Insert Into Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, "
        "Amount, Deleted, Postponed, Pay_Method_no) Values (1, 7, ?, 20240301, 1, 2, 15000, 15000, 15000, 0, 0, 1)",
        {number});
  };
  for (int doc = 0; doc < 1000; ++doc) {
    const int number = doc < 999 ? 1001 + doc : 5000;
    if (db::ExecResult r = header(number); !r.ok) return std::to_string(number) + ": " + r.error;
    for (int row = 1; row <= 1000; ++row) {
      db::ExecResult r = c.exec(
          "Insert Into Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, "
          "Unit_id, Unit_qty, Qty, Qty_out, Cost, Price, Disc_a, Disc_a_2) "
          "Values (1, 7, ?, ?, 'P500', 11, 20240301, 20261231, 1, 1, 1, 1, 10, 15, 0, 0)",
          {number, row});
      if (!r.ok) return r.error;
    }
  }
  return c.commit() ? std::string() : c.lastError();
}

void BM_PrintSalesInvoiceOf1000Lines(benchmark::State& state) {
  settingstest::EngineDb* fixture = reportkit::FixtureDb(reportkit::Engine::Sqlite);
  // The benchmark body runs more than once: the lines are added at the first run only.
  static const std::string failed = fixture ? addSalesLines(fixture->conn()) : "no fixture database";
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  static reportkit::ReportSession s;
  for (auto _ : state) {
    std::string refused = s.t().run([] { PrintRep422({1, 5000}); });
    if (!refused.empty()) {
      state.SkipWithError(refused.c_str());
      break;
    }
  }
}
BENCHMARK(BM_PrintSalesInvoiceOf1000Lines)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Stocktaking sheet 90 of store 1: 30,000 lines of P500, a batch each.
std::string addSheet(db::Connection& c) {
  const db::ExecResult lines = c.exec(
      "Insert Into Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
      "Difference, cost, Price) With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 30000) "
      "Select 1, 90, 'P500', i, 20271231, 1, 1, 2, 3, -1, 1.25, 2.5 From n");
  if (!lines.ok) return lines.error;
  const db::ExecResult header =
      c.exec("Insert Into Stock_a (Store_id, Trans_id, Trans_date, Posted, User_id) Values (1, 90, 20240310, 0, 2)");
  if (!header.ok) return header.error;
  return c.commit() ? std::string() : c.lastError();
}

void BM_ExportStocktakingSheetOf30000Lines(benchmark::State& state) {
  settingstest::EngineDb* fixture = reportkit::FixtureDb(reportkit::Engine::Sqlite);
  static const std::string failed = fixture ? addSheet(fixture->conn()) : "no fixture database";
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  static const bool registered = [] {
    RegisterDocumentPrints();
    return true;
  }();
  (void)registered;
  static reportkit::ReportSession s;
  for (auto _ : state) {
    std::string refused = s.t().run([] { CallPrint("ExportStocktaking", {1, 90, "", ""}); });
    const auto shown = s.takeMessages();
    if (!refused.empty() || !shown.empty()) {
      state.SkipWithError((refused.empty() ? shown.front() : refused).c_str());
      break;
    }
  }
}
BENCHMARK(BM_ExportStocktakingSheetOf30000Lines)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
