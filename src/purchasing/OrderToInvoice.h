#pragma once
// Carries a purchase order into a purchase invoice in one unit of work: a type-5 header at
// today's date, unpaid and on credit, one line per order line at the price the order
// carries (the chosen vendor's) or, without one, the item's unit cost for that unit, each
// line's quantity brought into the store's stock (batch 0, expiry 0) and the month's item
// ledger. An order made from vendor offers gives the invoice the header discount the offers
// gave for its lines (the sum of the lines' Offer_disc), the VAT charged on what remains
// after it, as on a typed invoice, and the extra cost the offers charged for its lines (the
// sum of the lines' Offer_extra, without VAT). The vendor is credited with the invoice's
// net, and the order and its lines marked posted with the invoice's number. A refusal
// (repeated book number, an order already converted, a stock refusal) raises and leaves
// every table as it was.
#include <string>
#include <vector>

#include "platform/db/Money.h"

// The order's lines as the conversion prices them.
struct TOrderInvoiceLine {
  int Row_id = 0;
  std::string Item_id;
  int Unit_id = 0;
  Currency Qty, Unit_qty, Qty_in, Cost, Gross;
  // The unit's sales price and the first discount that brings it down to Cost (the sales
  // price is raised to Cost when it is below it), so the line's prices hold together.
  Currency Price, Disc_a, Disc_b;
  // What the vendor's offer gave off the line through its header discount (0 for a line
  // not made from an offer), at most the line's goods.
  Currency OfferDisc;
  // What the vendor's offer added to the line through its extra cost (0 for a line not made
  // from an offer); it stays with the line whatever its quantity.
  Currency OfferExtra;
  bool HasVat = false;
  // Filled by the conversion: the VAT percent of the settings for an item with VAT, and
  // the VAT of one unit as shown (the stored VAT column follows the line, StoredUnitVat).
  Currency TaxPercent, TaxAmount;
};

// The lines of order (Store_id, Trans_Type, Trans_id), by Row_id.
std::vector<TOrderInvoiceLine> OrderInvoiceLines(int Store_id, int Trans_Type, int Trans_id);

// Writes the invoice and answers its number; book is the typed book number (0 when it is
// no number). Messages: repeated book number and an order no longer open.
struct TOrderToInvoiceTexts {
  std::string RepeatedBook, AlreadyPosted;
};
int ConvertOrderToInvoice(int Store_id, int Trans_Type, int Trans_id, const std::string& book,
                          const TOrderToInvoiceTexts& texts);
