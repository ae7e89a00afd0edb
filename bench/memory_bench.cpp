// The server's memory around a long print: Items' stock in Detailed over a store of 200,000
// batch rows (about 5,000 pages) to PDF, and the same report to a spreadsheet. Counters:
// peak_MiB, how far the resident memory rose above where it stood while the file was made;
// kept_MiB, what it still held once the session ended and free memory was handed back (a
// test session keeps its closed screens until it ends).
// Target: the peak is the rows read, not the pages made; nothing kept.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ProcessMemory.h"
#include "platform/sys/MemoryReturn.h"
#include "reports/kit/ReportKit.h"
#include "reports/stock/Rep406.h"

namespace {

std::string addStock(db::Connection& c) {
  const std::string steps[] = {
      "Insert Into Stores (Store_id, Store_name, Store_nameE) Values (5, 'مخزن كبير', 'Big store')",
      "Insert Into Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date) With Recursive n(i) As "
      "(Select 0 Union All Select i + 1 From n Where i < 19999) Select 'B' || i, 'صنف ' || i, 'Item ' || i, 1, 1, 1, 1 "
      "From n",
      "Insert Into Items_units (Item_id, Unit_id, Qty, Cost, Price) With Recursive n(i) As (Select 0 Union All "
      "Select i + 1 From n Where i < 19999) Select 'B' || i, 1, 1, 2, 3 From n",
      "Insert Into Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) With Recursive n(i) As "
      "(Select 0 Union All Select i + 1 From n Where i < 199999) Select 5, 'B' || (i / 10), i % 10 + 1, 20270101, 10, 1 "
      "From n",
  };
  for (const std::string& sql : steps)
    if (db::ExecResult r = c.exec(sql); !r.ok) return r.error + "\n" + sql;
  return c.commit() ? std::string() : c.lastError();
}

void print(benchmark::State& state, bool spreadsheet) {
  static std::string failed = [] {
    settingstest::EngineDb* db = reportkit::FixtureDb(reportkit::Engine::Sqlite);
    return db ? addStock(db->conn()) : std::string("no database");
  }();
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  for (auto _ : state) {
    sys::ReturnFreeMemory();
    const long before = benchmem::StatusKiB("VmRSS");
    benchmem::ResetPeak();
    auto session = std::make_unique<reportkit::ReportSession>(reportkit::SessionOptions{.store = 5});
    reportkit::ReportSession& s = *session;
    TRep406& rep = s.open<TRep406>();
    s.t().change(rep, "R2", "true");
    bool ok = true;
    if (spreadsheet) ok = s.t().run([&] { rep.RunReport(TReportOutput::Spreadsheet); }).empty();
    else ok = s.t().click(rep, "btnOk").ok();
    const long peak = benchmem::StatusKiB("VmHWM");
    const bool read = rep.Rows() && rep.Rows()->rowCount() >= 200000;
    session.reset();
    sys::ReturnFreeMemory();
    const long kept = benchmem::StatusKiB("VmRSS");
    if (!ok || !read) {
      state.SkipWithError("the stock was not printed");
      break;
    }
    state.counters["peak_MiB"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["kept_MiB"] = static_cast<double>(kept - before) / 1024.0;
  }
}

void BM_ItemsStockDetailedPdfMemory(benchmark::State& s) { print(s, false); }
void BM_ItemsStockDetailedXlsxMemory(benchmark::State& s) { print(s, true); }
BENCHMARK(BM_ItemsStockDetailedPdfMemory)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ItemsStockDetailedXlsxMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
