/*
 * Splits an offer's header discount and extra cost over its lines, giving each Row_id one pair of
 * amounts. The map is empty when the offer is unknown or neither amount is positive, so callers
 * read a missing line as zero.
 */
#include "purchasing/OfferLineShares.h"

#include <algorithm>
#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "platform/db/FieldReads.h"
#include "purchasing/PurchaseItemLines.h"
#include "purchasing/VendorOffer.h"

std::map<int, TOfferLineShare> OfferLineShares(int Offer_id) {
  std::map<int, TOfferLineShare> out;
  const auto header = BuyingQuery("SELECT Disc_a, Extra_cost FROM Purchase_Offers_a WHERE Trans_id = ?", {Offer_id});
  if (header.empty()) return out;
  // Negative amounts count as zero, so one can be absent while the other is still spread.
  const Currency discount = std::max(ValueMoney(header.rows[0][0]), Currency{});
  const Currency extra = std::max(ValueMoney(header.rows[0][1]), Currency{});
  if (discount.isZero() && extra.isZero()) return out;
  // Every line of the offer, as its total (Items_cost) counts them.
  const auto lines =
      BuyingQuery("SELECT Row_id, Qty, Cost, Disc_a FROM Purchase_Offers_b WHERE Trans_id = ? ORDER BY Row_id",
                  {Offer_id});
  std::vector<documents::TLineMoney> money;
  for (const auto& r : lines.rows)
    money.push_back(OfferLineMoney(ValueMoney(r[1]), ValueMoney(r[2]), ValueMoney(r[3])));
  // The extra cost is spread over the lines' goods as the discount is.
  const std::vector<Currency> discounts = documents::HeaderDiscountShares(money, discount);
  const std::vector<Currency> extras = documents::HeaderDiscountShares(money, extra);
  for (std::size_t i = 0; i < lines.rows.size(); ++i)
    out[ValueInt(lines.rows[i][0])] = {discounts[i], extras[i]};
  return out;
}
