#pragma once
// What every sale line shares, whichever screen or conversion writes it: the purchase cost
// its profit is measured against, the profit itself, and the stock a saved line takes out
// of its batch with its item-ledger month.
#include <string>

#include "engines/stock/BatchCost.h"
#include "engines/stock/KitLine.h"
#include "platform/db/Money.h"

namespace db {
class Dataset;
}

namespace sales {

// The purchase cost of the unit of the item's batch: the batch's purchase price in the
// item's prices where one above 0 is stored, else the unit's cost (0 when neither is), and
// what a line's quantity of it costs (a kit: what its parts cost). A batch's price row
// written by a sales price fix alone holds a purchase price of 0.
// Store_id: the store a kit's parts leave; Leaving: what of the unit the line takes out of
// stock (its quantity with any bonus), which a kit's parts' batches are walked for before
// they leave (once they left, the line's cost is what they took: TakenKitCost, KitCost.h).
TUnitCost UnitPurchaseCost(const std::string& Item_id, int Unit_id, int Batch_id, int Exp_date, int Store_id,
                           Currency Leaving);

// What a sale line derives from its price and discounts when it is stored, typed on the
// invoice or written by a conversion: Cost, the net unit price (Price less both discounts),
// and Profit, Qty x Cost less what Qty of the unit cost (TUnitCost::Of, rounded once).
struct TSaleLineNet {
  Currency Cost, Profit;
};
TSaleLineNet SaleLineNet(Currency Qty, Currency Price, Currency Disc_a, Currency Disc_a_2, const TUnitCost& PurchaseCost);

// A save of a stored sale line that keeps its type and stock row: its stock moves by the
// change of its quantity alone (PostSaleLineStock).
bool SaleLineMovesChange(const db::Dataset& Line);

// SaleLineNet of a line being saved with Qty of its unit: a saved line whose stock left and
// whose save moves only its change keeps what that stock cost then (KeptLineCost,
// frame/documents/KeptLineCost.h), the units it adds at PurchaseCost; any other line's
// profit is over PurchaseCost.
TSaleLineNet SaleLineNetOf(const db::Dataset& Line, Currency Qty, Currency Price, Currency Disc_a, Currency Disc_a_2,
                           const TUnitCost& PurchaseCost);

// A sale line's purchase cost once its stock has left, for Leaving of its unit (the quantity
// with any bonus): a kit's, what its parts took for the line (TakenKitCost, KitCost.h); any
// other line's, what its batch costs in the unit (UnitPurchaseCost).
TUnitCost TakenPurchaseCost(const TStockLine& Line, const std::string& Item_id, int Unit_id, int Batch_id,
                            int Exp_date, Currency Leaving);

// A postponed sale just released as sale (Store_id, 7, Trans_id): each line's Profit over
// what its stock took at the release (TakenPurchaseCost), not over what its parts or batch
// cost when it was typed. A failed statement raises.
void CostReleasedSaleLines(int Store_id, int Trans_id);

// Once a sale line's stock has moved (PostSaleLineStock): for a kit whose parts left for it,
// the line's Profit over what they took (TakenKitCost, KitCost.h), Qty at its net unit
// price (Cost) less what its parts cost for Leaving of its unit (the quantity with any bonus);
// false for any other line.
bool TakenKitProfit(const db::Dataset& Line, Currency Leaving, Currency& Profit);

// What the stored lines of a sale (an invoice, a booking) give its header: Items_cost, the sum of the lines' gross with
// their tax, and TaxAmount, the sum of their tax. A failed statement raises.
struct TSaleLineTotals {
  Currency Items_cost;
  double TaxAmount = 0;
};
TSaleLineTotals SaleLineTotals(int Store_id, int Trans_type, int Trans_id);

// Takes the line's Qty_out (base units) out of its batch and books it as issued in the
// month of its Trans_date; with TakeBack the stored values are put back instead. A line of
// a postponed sale (type 11) moves nothing. A save that keeps the line's batch row and month
// moves only the change of Qty_out, in the Apply call. A stock refusal shows the engine's
// text and ends the event; the balance it names is the one the line may use (its stored
// quantity counted as given back), as when the stored line is taken back first.
void PostSaleLineStock(db::Dataset& Line, bool TakeBack);

}  // namespace sales
