#pragma once
// Turns the logged-in customer's cart into a web booking through the stock engine and
// commits it at once, so that what follows (the page, the mail, the message) can never
// undo the order. An empty cart, or one whose lines name more than one store, is refused
// with a bilingual message and nothing is booked; the cart is emptied only after the
// booking was written.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace webshop {

struct TPlacedOrder {
  int number = 0;
  int store = 0;
  Currency itemsCost, tax, netCost;
  // Cart lines the store could not serve in full, named for the customer.
  std::vector<std::string> shortLines;
};

// Ends the event with a bilingual error when the order cannot be placed.
TPlacedOrder PlaceWebOrder();

// The customer's message for lines booked short (empty when every line was booked whole).
std::string ShortLinesText(const std::vector<std::string>& lines);

}  // namespace webshop
