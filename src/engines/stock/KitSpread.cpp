// A kit taken apart into the plain items it moves.
#include <algorithm>

#include "engines/stock/StockInternal.h"

// Leaves are appended, not cleared first, and those found before a failure stay in the list. Each
// call resets the two failure marks but keeps known_, so one object reads an item's parts once
// however often it recurs.
TKitSpread::Result TKitSpread::spread(const std::string& item, Currency qty, std::vector<TKitPart>& leaves,
                                      int depth) {
  tooDeepAt_.clear();
  unreadable_ = false;
  const bool whole = walk(item, qty, leaves, depth);
  if (unreadable_) return Result::Unreadable;
  return whole ? Result::Done : Result::TooDeep;
}

bool TKitSpread::walk(const std::string& item, Currency qty, std::vector<TKitPart>& leaves, int depth) {
  if (depth > TTStock::kMaxKitDepth) {
    if (tooDeepAt_.empty()) tooDeepAt_ = item;
    return false;
  }
  auto it = known_.find(item);
  if (it == known_.end()) {
    Known k;
    k.kit = stockdb::IsKit(c_, item);
    // An item whose parts fail to read is not put in known_, so a later call asks the database
    // again.
    if (k.kit && !stockdb::KitParts(c_, item, k.parts)) {
      unreadable_ = true;
      return false;
    }
    it = known_.emplace(item, std::move(k)).first;
  }
  if (!it->second.kit) {
    leaves.push_back({item, qty});
    return true;
  }
  bool whole = true;
  const std::vector<TKitPart>& parts = it->second.parts;  // a map's entries stay where they are
  for (const auto& p : parts) {
    // Quantities multiply down the levels: 2 kits of 3 boxes of 10 give 60. A branch that is too
    // deep does not stop its siblings, an unreadable one ends the walk.
    if (!walk(p.Asm_id, qty.mul(p.Qty), leaves, depth + 1)) whole = false;
    if (unreadable_) return false;
  }
  return whole;
}

std::vector<TKitPart> MergedParts(const std::vector<TKitPart>& leaves) {
  std::vector<TKitPart> merged;
  for (const auto& l : leaves) {
    auto it = std::find_if(merged.begin(), merged.end(), [&](const TKitPart& p) { return p.Asm_id == l.Asm_id; });
    if (it == merged.end())
      merged.push_back(l);
    else
      it->Qty += l.Qty;
  }
  return merged;
}
