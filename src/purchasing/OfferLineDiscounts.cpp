/*
 * Spreads an offer's header discount over its lines and returns each line's part by Row_id. An
 * unknown offer, or a discount of zero or less, gives an empty map, so callers must treat a
 * missing line as zero.
 */
#include "purchasing/OfferLineDiscounts.h"

#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "platform/db/FieldReads.h"
#include "purchasing/PurchaseItemLines.h"
#include "purchasing/VendorOffer.h"

std::map<int, Currency> OfferLineDiscounts(int Offer_id) {
  std::map<int, Currency> out;
  const auto header = BuyingQuery("SELECT Disc_a FROM Purchase_Offers_a WHERE Trans_id = ?", {Offer_id});
  if (header.empty()) return out;
  const Currency discount = ValueMoney(header.rows[0][0]);
  if (discount <= Currency{}) return out;
  // Every line of the offer, as its total (Items_cost) counts them.
  const auto lines =
      BuyingQuery("SELECT Row_id, Qty, Cost, Disc_a FROM Purchase_Offers_b WHERE Trans_id = ? ORDER BY Row_id",
                  {Offer_id});
  // Filled in the order of the query, because the shares come back by position and are matched to
  // Row_id by the same index.
  std::vector<documents::TLineMoney> money;
  for (const auto& r : lines.rows)
    money.push_back(OfferLineMoney(ValueMoney(r[1]), ValueMoney(r[2]), ValueMoney(r[3])));
  const std::vector<Currency> shares = documents::HeaderDiscountShares(money, discount);
  for (std::size_t i = 0; i < lines.rows.size(); ++i) out[ValueInt(lines.rows[i][0])] = shares[i];
  return out;
}
