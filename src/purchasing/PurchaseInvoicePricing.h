#pragma once
// The pricing of a purchase invoice line: the list price, two discounts (each an amount
// and a percent), the net purchase price and the tax per unit. Every rule keeps
// Cost = Price - Disc_a - Disc_a_2; a percent whose base is 0 is 0. Pure functions, so the
// screen's field handlers stay one line each and the rules are tested without a screen.
#include "frame/documents/DocumentAmounts.h"
#include "platform/db/Money.h"

namespace purchasing {

using documents::TLinePrice;

// Price, Qty or one of the discount amounts typed: the net price and both percents follow.
// A quantity at or below 0 clears the net price and the discounts.
void PriceChanged(TLinePrice& l);
// The first percent typed: its amount and the net price follow.
void DiscBChanged(TLinePrice& l);
// The second percent typed (of the price after the first discount): its amount and the
// net price follow.
void DiscB2Changed(TLinePrice& l);
// The net price typed: below the list price with no discount yet it becomes the first
// discount (the second goes); with discounts, the first takes up the difference as long as
// it stays at or above 0; only a net price above that moves the list price.
void CostChanged(TLinePrice& l);
// The item's VAT percent when it carries VAT, else none, and the VAT of one unit as shown
// (derived from the line's VAT on its net cost, DocumentMoney.h).
void ApplyTax(TLinePrice& l, bool hasVat, Currency percent);

// The computed columns of a line.
Currency LineTotal(const TLinePrice& l);          // Qty x Price ("Total")
Currency LineAfterFirstDisc(const TLinePrice& l);  // (Cost + Disc_a_2) x Qty
Currency LineGross(const TLinePrice& l);          // goods (Qty x Cost) and their VAT ("Net Disc2")
// The net cost of one unit received, the bonus included: Cost x Qty / (Qty + Bonus); 0 when
// nothing is received.
Currency UnitCostWithBonus(const TLinePrice& l, Currency bonus);

}  // namespace purchasing
