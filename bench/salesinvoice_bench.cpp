// The sales invoice screen with 100,000 invoices in Trans_a: opening the screen and moving
// to an invoice of 1,000 lines (target <= 100 ms server time), and saving one line of it
// with its stock, item ledger, totals, header and customer ledger, the commit included
// (target <= 1 ms median on SQLite). PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include "DocumentBench.h"
#include "sales/SalesInvoice.h"

namespace {

const docbench::TBenchDocument kSale{
    7, "Cust_id", "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'ع', 'C')",
    "Qty_out"};

DOCUMENT_BENCHMARKS(TSalesInvoice, kSale);

}  // namespace

BENCHMARK_MAIN();
