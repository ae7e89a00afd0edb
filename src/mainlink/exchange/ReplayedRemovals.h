#pragma once
// The item changes of a package under the removal rule (MainStockRemovals.h), change by
// change in package order. The main stock deletes an item's own rows (units, barcodes,
// prices, kit parts, stand-ins) before the item: those of an item the package deletes wait
// for the item's own deletion, and go with it, or stay with it when this side's rows still
// name it. A value the change gives (a name, a barcode) that a record the main stock deleted
// holds here passes; one that a record of this side alone holds refuses the package by name.
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/MainStockRemovals.h"

namespace exchange {

class ReplayedRemovals {
 public:
  // deletedItems: the items whose own row the package deletes.
  ReplayedRemovals(db::Connection& c, std::unordered_set<std::string> deletedItems)
      : c_(c), removals_(c), deletedItems_(std::move(deletedItems)) {}

  enum class Step { Run, Skip, Refused, Failed };
  // What to do with the change before it runs: run it, skip it (it waits, or its record is
  // kept), refused (`why` says so, in the session's language), or failed (the database's
  // words in `why`). Runs what must go first (the waiting rows of an item deleted now).
  Step before(const ReplayStatement& st, std::string& why);
  // Runs the rows still waiting (none, unless a package deletes an item's rows without it).
  bool finish(std::string& why);

  const Removals& removals() const { return removals_; }

 private:
  Step deletion(const ReplayStatement& st, std::string& why);
  Step values(const ReplayStatement& st, std::string& why);
  bool run(const ReplayStatement& st, std::string& why);

  db::Connection& c_;
  Removals removals_;
  std::unordered_set<std::string> deletedItems_;
  std::map<std::string, std::vector<ReplayStatement>> waiting_;  // item -> its rows' deletions
};

// The value of `column` in the change: what it sets (an update's SET, an insert's value), or
// the row it finds (where = true: an update's or a deletion's WHERE). Empty when it has none.
std::optional<db::Value> ChangeValue(const ReplayStatement& st, const std::string& column, bool where = false);

}  // namespace exchange
