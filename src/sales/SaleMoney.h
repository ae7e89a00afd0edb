#pragma once
// The money of a sale (an invoice, a cash invoice, a booking, an offer) over the documents'
// arithmetic (DocumentMoney.h): the line sums every sale keeps, its header figures written
// from them, and a line's VAT on its discounted price.
#include <string>
#include <vector>

#include "frame/documents/DocumentDecl.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/LineMoney.h"

namespace db {
class Dataset;
}

namespace sales {

// The sums over a sale's lines are the documents' money sums (LineMoney.h); the same sums
// with their lines, read from the stored lines of one document (conversions, returns).
documents::TLineSums StoredSaleSums(const std::string& lineTable, int Store_id, int Trans_type, int Trans_id);

// The settings' totals rounding (none when `rounded` is false or before the database is open).
documents::TTotalsRounding SettingsRounding(bool rounded = true);

// The document's totals for lines `sums` and the header's discount, extra cost and paid
// amount (fields Disc_a, Extra_cost and `paidField`, which may be empty); a stored header
// whose money this leaves as it is keeps its net (HeaderMoneyWriter.h).
documents::TDocumentTotals SaleTotals(const db::Dataset& header, const documents::TLineSums& sums,
                                      documents::TTotalsRounding rounding, const std::string& paidField = "Amount");
// Writes what the header holds of them through the documents' one writer: Items_cost (the
// goods after line discounts), TaxAmount and Net_cost, and the typed discount, extra cost and
// paid amount at the shown decimals they are charged at; only the fields that differ (each
// write starts its own rule).
void WriteSaleTotals(db::Dataset& header, const documents::TDocumentTotals& t, const std::string& paidField = "Amount");

// The header discount's couplings against Items_cost (the goods): the percent follows a
// typed amount, the amount follows a typed percent or new goods.
void DiscountPercentFollows(db::Dataset& header);
void DiscountAmountFollows(db::Dataset& header);

}  // namespace sales
