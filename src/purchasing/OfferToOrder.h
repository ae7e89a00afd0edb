#pragma once
// Turns an accepted vendor offer into a purchase order of store S in one unit of work: a
// type-1 order for the offer's vendor dated today with the remark "محول من عرض سعر رقم (n)",
// one line per offer line at the offer's net unit cost (Cost - Disc_a) and its shares of the
// offer's header discount and extra cost (OfferLineShares.h) with the store's current stock and last 30
// days' sales of the item, and the offer marked posted with the
// order's number, type and store. An offer no longer open is refused and nothing written.
#include <string>

// Answers the new order's number. AlreadyPosted: the text of the refusal.
int ConvertOfferToOrder(int Offer_id, int Store_id, const std::string& AlreadyPosted);
