#pragma once
// The money of a stored purchase document (invoice or return) through the document
// arithmetic. A purchase line stores its net unit cost (Cost), its two discounts and its
// VAT percent; its list price for the arithmetic is the cost plus the discounts, so a line
// that stores no price of its own (a return line, a line converted from an order) counts
// the same. The vendor is owed the document's net: goods after every discount, plus VAT,
// plus the extra cost, rounded as the settings ask.
#include <vector>

#include "frame/documents/DocumentMoney.h"

namespace db {
class Connection;
}

namespace documents {

TLineMoney PurchaseLineMoney(Currency qty, Currency cost, Currency disc1, Currency disc2, Currency taxPercent);

// A stored purchase document: its live lines by Row_id and its totals.
struct TPurchaseMoney {
  std::vector<int> Rows;           // Row_id of each line
  std::vector<TLineMoney> Lines;   // in the same order
  TDocumentTotals Totals;
};

// Reads document (store, type, id) of Trans_a/Trans_b; false when the database refuses.
bool ReadPurchaseMoney(db::Connection& c, int store, int type, int id, TTotalsRounding rounding, TPurchaseMoney& out);

}  // namespace documents
