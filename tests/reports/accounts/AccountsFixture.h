#pragma once
// The accounts reports' own rows, added to this test program's copy of the report fixture on
// both engines: a vendor (40) and two customers (40, 41) with documents and vouchers around
// January 2020, ledger months, and invoices of known ages for the debt bands.
#include "platform/db/Money.h"
#include "reports/kit/ReportKit.h"

namespace accounts_test {

// Adds the rows once per program (before the first session opens).
void Seed();

// A statement's closing balance as the ledger engine gives it at the day after To:
// positive = the vendor is owed / the customer owes.
Currency VendorBalanceAfter(int Vendor_id, int To);
Currency CustBalanceAfter(int Cust_id, int To);

}  // namespace accounts_test
