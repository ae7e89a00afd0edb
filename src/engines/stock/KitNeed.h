#pragma once
// What a take-out of an item needs of the items that hold stock, for a caller that checks
// several lines against a store before it moves any (a conversion of a whole document): a
// plain item needs itself; a kit needs each of its parts times the kit's quantity, a part
// that is a kit taken apart in its turn, each part once with its quantities summed, in the
// order the kit's take-out walks them (KitLine.h).
#include <string>
#include <vector>

#include "platform/db/Money.h"

class TTStock;

struct TPartNeed {
  std::string Item_id;
  Currency Qty;
};

// Qty base units of Item_id as the items that leave stock for them. False, with the
// engine's refusal in its ErrorMsg, when a kit's parts cannot be read or nest without end.
bool ReadStockNeed(TTStock& Stock, const std::string& Item_id, Currency Qty, std::vector<TPartNeed>& Needs);

// The refusal of a kit's take-out whose part the store holds too little of, as the
// take-out itself words it: the part, its unit, what the kit needs and what the store
// holds (base units), in the session's language.
std::string KitPartShortText(TTStock& Stock, const std::string& Kit_id, const std::string& Part_id, Currency Need,
                             Currency Held);
