#pragma once
// The arithmetic every invoice screen shares: the header's net with its rounding options,
// the couplings of an amount and its percent, and the price fields of one line. Pure
// functions over Currency values, so the screens' field handlers stay short and the rules
// are tested without a screen.
#include "platform/db/Money.h"

namespace documents {

// Items + extra - discount; then, for a positive net, rounded to a whole number (halves
// away from zero) and/or raised to the next multiple of 0.50 (the whole number first).
Currency InvoiceNet(Currency items, Currency extra, Currency disc, bool nearestInt, bool upToHalf);

// amount * 100 / base and base * percent / 100; 0 when base is not positive.
Currency PercentOf(Currency amount, Currency base);
Currency AmountOf(Currency percent, Currency base);

// One line's prices, all per unit of the line.
struct TLinePrice {
  Currency Qty{}, Price{}, Disc_a{}, Disc_b{}, Disc_a_2{}, Disc_b_2{}, Cost{}, TaxPercent{}, TaxAmount{};
};

}  // namespace documents
