#pragma once
// The line pricing of the sales invoice (two discounts, the net unit price, VAT) over the
// frame's invoice arithmetic. Pure functions over Currency values, so the screen's field handlers
// stay one line each and the rules are tested without a screen.
#include "frame/documents/DocumentAmounts.h"
#include "platform/db/Money.h"

namespace sales {

// The net, the percent couplings and the line's price fields are the frame's
// (DocumentAmounts.h), shared with the purchase invoice.
using documents::AmountOf;
using documents::InvoiceNet;
using documents::PercentOf;
using documents::TLinePrice;

// The VAT of one unit, as shown (DocumentMoney.h: derived from the line's VAT on its price
// less both discounts), when the item carries VAT, else none: a line's VAT when its item or
// unit is chosen. The line's stored VAT column is written from the line when it is saved.
void ApplyVat(TLinePrice& l, bool hasVat, Currency percent);
// The VAT of the line's own percent on its discounted price; a line without a percent keeps
// its amount. A saved line keeps its percent through later edits of its price and discounts.
void VatAtLinePercent(TLinePrice& l);
// The rules run when one field was typed (the others follow).
void PriceChanged(TLinePrice& l);         // Disc_b and the VAT follow the price
void PriceOrDiscAChanged(TLinePrice& l);  // Disc_b follows Disc_a
void DiscBChanged(TLinePrice& l);         // Disc_a follows Disc_b
void DiscA2Changed(TLinePrice& l);        // Cost and the percents follow
void DiscB2Changed(TLinePrice& l);        // Disc_a_2 and Cost follow
void CostChanged(TLinePrice& l);          // the first discount or the price follows
// The quick steps of Space on the first discount percent: 0, 9.09, 13.04, 16.66, 0.
Currency NextDiscStep(Currency current);
// What the line charges: its goods after both discounts and its VAT (to the cent).
Currency LineGross(const TLinePrice& l);

}  // namespace sales
