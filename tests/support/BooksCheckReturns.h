#pragma once
// The books check's figures of the returns: each live return (sales, purchase, till) holds
// its share of what its stored document charged, by the one return rule: its goods,
// discount share, VAT, extra cost and net (less its own extra cost) against what the rule
// makes of the stored document and the returns numbered before it; and its header adds up
// from those parts (goods - discount + VAT + extra cost + its share of the rounding = net).
#include <vector>

#include "support/BooksCheck.h"

namespace books {

// The figures given, then one figure per return and amount; a failing read becomes a figure
// of its own.
std::vector<Figure> WithReturnShareFigures(db::Connection& conn, std::vector<Figure> figures);

}  // namespace books
