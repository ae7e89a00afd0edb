/*
 * Works out which plain items leave stock for a quantity of one item. TKitSpread takes the item
 * apart into leaves, and the leaves are then summed per item.
 */
#include "engines/stock/KitNeed.h"

#include <algorithm>

#include "engines/stock/StockInternal.h"

bool ReadStockNeed(TTStock& Stock, const std::string& Item_id, Currency Qty, std::vector<TPartNeed>& Needs) {
  std::vector<TKitPart> leaves;
  TKitSpread spread(Stock.Db());
  switch (spread.spread(Item_id, Qty, leaves)) {
    case TKitSpread::Result::Done:
      break;
    case TKitSpread::Result::Unreadable:
      Stock.ErrorMsg = TStockText::DbFailure("", Stock.Db());
      return false;
    case TKitSpread::Result::TooDeep:
      Stock.ErrorMsg = TStockText::KitTooDeep(spread.tooDeepAt());
      return false;
  }
  // Emptied only once the spread has succeeded, so a refusal leaves the caller's list as it was.
  Needs.clear();
  for (const TKitPart& leaf : leaves) {
    // An item reached through two branches, needing 2 and then 3, stays one entry of 5 where it
    // was first met.
    auto at = std::find_if(Needs.begin(), Needs.end(), [&](const TPartNeed& n) { return n.Item_id == leaf.Asm_id; });
    if (at == Needs.end())
      Needs.push_back({leaf.Asm_id, leaf.Qty});
    else
      at->Qty += leaf.Qty;
  }
  return true;
}

std::string KitPartShortText(TTStock& Stock, const std::string& Kit_id, const std::string& Part_id, Currency Need,
                             Currency Held) {
  return TStockText::KitPartShort(Stock, Kit_id, Part_id, Need, Held);
}
