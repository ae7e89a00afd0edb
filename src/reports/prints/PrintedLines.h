#pragma once
// The priced lines of a document print in figures the reader can check: each line's unit
// price and discount as held (the money decimals, up to four where the value holds more),
// the net price of one unit, and the line's amount. The amounts come from the document
// arithmetic as each line's share of the total printed under them, so the printed lines add
// up to that total, and each is its quantity times its net price to the cent.
//
// The lines dataset gets the calculated fields PriceText, DiscText, NetText and Amount.
#include <functional>
#include <string>
#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "platform/db/Value.h"

namespace db {
class Dataset;
}
class TPrintRun;

// One stored line: its Row_id and its money per unit.
struct TPrintedLine {
  long long Row = 0;
  documents::TLineMoney Money;
};

// The lines a statement reads, in its order; its columns are the row, the quantity, the
// price, the first and second discount of one unit and the VAT percent (nulls count 0). A
// statement the database refuses shows its reason and ends the print.
std::vector<TPrintedLine> ReadPrintedLines(const std::string& sql, const db::Params& params);

// The sums of the lines as the arithmetic keeps them.
documents::TLineSums PrintedLineSums(const std::vector<TPrintedLine>& lines);

// Each line's goods after its discounts, as the arithmetic shares `total` out over them.
std::vector<Currency> GoodsShares(const std::vector<TPrintedLine>& lines, Currency total);

// A stored document's totals: its gross and goods as given (its lines' sums, or a return's
// stored credit), its discount, VAT, extra cost and net as its header holds them (a column
// the header lacks counts 0), and what was paid; 0 throughout for a document not found.
documents::TDocumentTotals HeaderTotals(const db::Dataset& header, const documents::TLineSums& lines, Currency paid);
// The same with the goods a return's header stores (Items_cost) in place of its lines' sums.
documents::TDocumentTotals StoredReturnTotals(const db::Dataset& header);

// The totals as the template's variables: Items, Discount, Vat, Extra, Rounding, Net,
// Paid, Due (items - discount + VAT + extra cost + rounding = net; net - paid = due).
void TotalsVariables(TPrintRun& p, const documents::TDocumentTotals& t);

// The calculated fields, amounts[i] being the printed amount of lines[i].
std::function<void(db::Dataset&)> PrintedLineFields(const std::vector<TPrintedLine>& lines,
                                                    const std::vector<Currency>& amounts);
