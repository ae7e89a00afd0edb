#pragma once
// The cash book against the main cash box: for each month, the money in and out of the
// rows the cash book lists equal what the cash box ledger moved that month.
#include <vector>

#include "support/BooksCheck.h"

namespace books {

// One figure per month and side ("money in", "money out"): kept is the ledger's movement,
// derived the cash book's rows. purchasesMoveTheBox is the company's setting.
std::vector<Figure> CashBookFigures(db::Connection& conn, bool purchasesMoveTheBox);

}  // namespace books
