#pragma once
// The money columns of the document tables, named once for every document screen. The
// frame shows each from its fixed-point value in one of two ways and takes it typed as a
// number (a decimal point, the Arabic-Indic digits and the Arabic decimal separator):
//
//   Amount     a figure of the document or a line's total: the money decimals (12.50, 750.00);
//   UnitPrice  what one unit costs (a line's price, cost, discount or VAT of one unit): the
//              money decimals, and up to four where the value holds more (37.50, 2.4875),
//              so a quantity times the shown price gives the line's total.
//
// A screen's own calculated money (TDocumentDecl::MoneyFields, LineMoneyFields) shows as
// an Amount unless this list names its kind.
#include <string_view>

namespace documents {

enum class TMoneyKind { None, Amount, UnitPrice };

// The kind of a header column and of a line column, by name (any case).
TMoneyKind HeaderMoneyKind(std::string_view column);
TMoneyKind LineMoneyKind(std::string_view column);

}  // namespace documents
