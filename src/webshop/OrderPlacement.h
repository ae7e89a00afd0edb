#pragma once
// Turns the logged-in customer's cart into a web booking through the stock engine. An empty
// cart, or one whose lines name more than one store, is refused with a bilingual message
// and nothing is booked. When the store holds none of what the cart asks, nothing is
// booked either: the customer is told which items are no longer available and keeps the
// cart. When it holds part only, the booking is undone and its outcome handed back for the
// customer to see; the order is kept only when booked again with that same outcome. A kept
// order is committed at once, so that what follows (the page, the mail, the message) can
// never undo it, and only then is the cart emptied.
#include <string>
#include <vector>

#include "platform/db/Money.h"

namespace webshop {

// One cart line: what it asked and what the store could book of it, in the line's unit.
struct TBookedLine {
  std::string name;  // item name in the session language
  Currency asked, booked;
  bool operator==(const TBookedLine&) const = default;
};

struct TPlacedOrder {
  bool kept = false;  // false: only part could be booked and nothing was kept
  int number = 0;
  int store = 0;
  Currency itemsCost, tax, netCost;
  std::vector<TBookedLine> lines;
  bool Short() const;
};

// Ends the event with a bilingual error when the order cannot be placed. `agreed`: the
// lines of a part-booked outcome the customer accepted; the order is kept when the store
// books exactly that again.
TPlacedOrder PlaceWebOrder(const std::vector<TBookedLine>* agreed = nullptr);

// The customer's list of lines booked short, "name: booked / asked" (empty when every line
// was booked whole).
std::string ShortLinesText(const std::vector<TBookedLine>& lines);

}  // namespace webshop
