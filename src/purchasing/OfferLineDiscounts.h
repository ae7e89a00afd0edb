#pragma once
// What an accepted vendor offer gave off each of its lines through its header discount.
//
// An order takes an offer's lines whole or in part: the offer-to-order conversion takes
// every line, the offer comparison only the lines left after the dearer quotations are
// removed, and one order of the comparison may gather lines of several offers of its
// vendor. Each line carries its own share of its own offer's discount: the discount (to the
// cent) spread over all the offer's lines in proportion to what each charges,
// Qty x (Cost - Disc_a), the shares adding up to the discount exactly. An order is thus
// given exactly what the offer gave for the lines it took: the whole discount when it takes
// every line, the taken lines' shares when it takes some, and the sum of each offer's
// shares when it gathers several offers.
#include <map>

#include "platform/db/Money.h"

// The share of each line of offer Offer_id, by its Row_id (empty for an offer without
// lines or without a header discount).
std::map<int, Currency> OfferLineDiscounts(int Offer_id);
