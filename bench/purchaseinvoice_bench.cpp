// The purchase invoice screen with 100,000 invoices in Trans_a: opening the screen and
// moving to an invoice of 1,000 lines (target <= 100 ms server time), and saving one line
// of it with its stock, item ledger, totals, header re-save and vendor ledger, the commit
// included (target <= 1 ms median on SQLite). PostgreSQL runs too when KESTRUM_PG_DSN is set.
#include "DocumentBench.h"
#include "purchasing/PurchaseInvoice.h"

namespace {

const docbench::TBenchDocument kPurchase{
    5, "Vendor_id",
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (1, 'V1', 'م', 'V', 1)",
    "Qty_in"};

DOCUMENT_BENCHMARKS(TPurchaseInvoice, kPurchase);

}  // namespace

BENCHMARK_MAIN();
