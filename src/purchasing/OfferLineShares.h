#pragma once
// What an accepted vendor offer's header gave off and added to each of its lines: its
// header discount and its extra cost.
//
// An order takes an offer's lines whole or in part: the offer-to-order conversion takes
// every line, the offer comparison only the lines left after the dearer quotations are
// removed, and one order of the comparison may gather lines of several offers of its
// vendor. Each line carries its own share of its own offer's discount and extra cost: each
// amount (to the cent) spread over all the offer's lines in proportion to what each
// charges, Qty x (Cost - Disc_a), the shares adding up to the amount exactly. An order is
// thus given exactly what the offer gave and charged for the lines it took: the whole
// amounts when it takes every line, the taken lines' shares when it takes some, and the sum
// of each offer's shares when it gathers several offers.
#include <map>

#include "platform/db/Money.h"

struct TOfferLineShare {
  Currency Disc;   // share of the header discount
  Currency Extra;  // share of the extra cost
};

// The shares of each line of offer Offer_id, by its Row_id (empty for an offer without
// lines, or without a header discount and an extra cost).
std::map<int, TOfferLineShare> OfferLineShares(int Offer_id);
