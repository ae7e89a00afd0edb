#pragma once
// The arithmetic of the sales invoice: the header's net amount with its rounding options,
// the couplings of amounts and percents, and the pricing of a line (two discounts, the net
// unit price, VAT). Pure functions over Currency values, so the screen's field handlers
// stay one line each and the rules are tested without a screen.
#include "platform/db/Money.h"

namespace sales {

// Items + extra - discount; then, for a positive net, rounded to a whole number (halves
// away from zero) and/or raised to the next multiple of 0.50 (the whole number first).
Currency InvoiceNet(Currency items, Currency extra, Currency disc, bool nearestInt, bool upToHalf);

// amount * 100 / base and base * percent / 100; 0 when base is not positive.
Currency PercentOf(Currency amount, Currency base);
Currency AmountOf(Currency percent, Currency base);

// One line's prices, all per unit of sale.
struct TLinePrice {
  Currency Qty{}, Price{}, Disc_a{}, Disc_b{}, Disc_a_2{}, Disc_b_2{}, Cost{}, TaxPercent{}, TaxAmount{};
};

// VAT on the undiscounted price when the item carries VAT, else none.
void ApplyVat(TLinePrice& l, bool hasVat, Currency percent);
// The rules run when one field was typed (the others follow).
void PriceOrDiscAChanged(TLinePrice& l);  // Disc_b follows Disc_a
void DiscBChanged(TLinePrice& l);         // Disc_a follows Disc_b
void DiscA2Changed(TLinePrice& l);        // Cost and the percents follow
void DiscB2Changed(TLinePrice& l);        // Disc_a_2 and Cost follow
void CostChanged(TLinePrice& l);          // the first discount or the price follows
// The quick steps of Space on the first discount percent: 0, 9.09, 13.04, 16.66, 0.
Currency NextDiscStep(Currency current);
// (Price + TaxAmount - Disc_a - Disc_a_2) * Qty.
Currency LineGross(const TLinePrice& l);

}  // namespace sales
