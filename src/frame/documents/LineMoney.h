#pragma once
// A document's lines as the money arithmetic (DocumentMoney.h) reads them: the sums a
// document screen declares and keeps (TDocumentDecl::LineSums), read back as the
// arithmetic's line sums, and one line's money from its fields.
#include <vector>

#include "frame/documents/DocumentDecl.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentMoneyFields.h"

struct TLineTotals;
namespace db {
class Dataset;
}

namespace documents {

// The money sums in this order: Qty x the list price; Qty x the price after the line
// discounts, the goods; Qty x the VAT column, the lines' VAT before the header discount (the
// column holds each line's VAT over its quantity, StoredUnitVat). Lines without a second
// discount leave it out.
enum TMoneySum { kMoneyGross, kMoneyGoods, kMoneyVat, kMoneySums };
std::vector<TLineSum> MoneyLineSums(const TMoneyFields& f);
std::vector<TLineSum> MoneyLineSums(bool secondDiscount = true);
// Those sums as kept by the frame (all 0 for a document without lines); `first` is the
// index of the gross among the declared sums.
TLineSums MoneySums(const TLineTotals& t, size_t first = 0);

// One line's money from its fields Qty, Price, Disc_a, Disc_a_2 (when the line has it) and
// TaxPercent.
TLineMoney LineMoneyOf(const db::Dataset& line);
// Sets the line's VAT column to what its other fields make of it (StoredUnitVat), when it
// holds anything else.
void WriteLineVat(const TMoneyFields& f, db::Dataset& line);

}  // namespace documents
