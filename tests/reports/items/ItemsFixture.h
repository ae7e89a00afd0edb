#pragma once
// The stock reports' own rows, added to this test program's copy of the report fixture on
// both engines: a store (7) with two items in pieces and a 12-piece box, batches with and
// without prices, a zero-stock batch, a group tree 5 > 7, 9 > 11, and countries of origin.
#include "reports/kit/ReportKit.h"

namespace items_test {

// Adds the rows once per program (before the first session opens).
void Seed();

}  // namespace items_test
