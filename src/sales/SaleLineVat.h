#pragma once
// The VAT of a sale line that its screen does not price itself (the cash invoice's lines, an
// offer's lines made into an invoice), by the rule of the sales invoice and the till: a line
// priced now (new, or its item or unit changed) takes the rate in force for its item (the
// settings' sales tax when the item carries VAT, else none); a stored line keeps its own rate
// through later edits of its quantity, price and discount; its VAT column follows from the
// line through the document arithmetic (DocumentMoney.h).
#include <string>

namespace db {
class Dataset;
}

namespace sales {

// The rate in force for the item: the settings' sales tax when it carries VAT, else 0.
double SaleVatPercent(const std::string& Item_id);

// Sets the line's TaxPercent (when priced now) and TaxAmount before it is saved.
void PriceSaleLineVat(db::Dataset& line);

}  // namespace sales
