#pragma once
// What the web shop charges, by the one arithmetic of a document's money (DocumentMoney.h):
// a shown price is one unit with that unit's VAT to the cent; the cart is a document whose
// lines each carry their VAT rounded once, and the totals rounding of the settings applies
// to its total only, as on the booking it becomes and the invoice the booking becomes.
#include <string>

#include "engines/stock/Stock.h"
#include "foundation/session/CartData.h"
#include "frame/documents/DocumentMoney.h"

namespace db {
class Connection;
}

// The session's totals rounding (none without a session).
documents::TTotalsRounding ShopRounding();

// One unit of an item at `price`: its VAT at the item's rate, to the cent, and the price
// the shop shows with it.
Currency ShopUnitVat(const std::string& Item_id, Currency price);
Currency ShopPriceWithVat(const std::string& Item_id, Currency price);

// A cart line as a document line (its quantity, price, discount and VAT rate).
documents::TLineMoney CartLineMoney(const TCart& line);

// The cart's totals: goods, VAT (each line's rounded once), the rounding and the net.
documents::TDocumentTotals CartTotals(const TCartList& cart);

// The money of web booking `Trans_id` of `Store_id` (type 9) from its stored lines: writes
// each line's VAT column, and answers the header's goods, VAT and net with the totals
// rounding, which the booking's header is then written with once. False with the
// database's text in `error` when a statement fails.
bool WebBookingMoney(db::Connection& c, int Store_id, int Trans_id, documents::TDocumentTotals& totals,
                     std::string& error);
// The same as the stock engine asks for it when it books a cart (TTStock::InserWebCustBook).
TTStock::TBookingMoneyOf WebBookingMoneyOf();
