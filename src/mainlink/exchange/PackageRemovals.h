#pragma once
// What the main stock deleted, as the items data package carries it: the deletions of items,
// units, item groups, and of an item's barcodes, stand-ins, units and kit parts in its change
// log, each with its place in the log (such a row of an item the package brings that the main
// stock never removed was the branch's own, and its removal is said), so a
// branch applies those after the item data it holds (the changes it has not taken, which a
// change package may have been refused for). The rows of an item the package brings are the
// package's; a record the package does not bring that the main stock deleted since then is
// deleted here by the removal rule (MainStockRemovals.h).
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mainlink/exchange/MainStockRemovals.h"
#include "mainlink/exchange/PackageXml.h"

namespace exchange {

// The part's TN and the select of its rows at the main stock (one parameter: the last change
// the package covers).
inline constexpr const char* kRemovedPart = "Items_Log";
const char* RemovedSelect();
// Its rows' attributes: the change's place in the log and its statement.
const std::vector<Column>& RemovedColumns();
// The statement a logged change of the select above is sent as: a deletion as logged; a
// barcode's change of value or item as the deletion of the row it changed (what a branch
// reads of that row is that the main stock removed it); none for a change of nothing else.
std::optional<std::string> RemovedStatement(const std::string& logged);

struct RemovedAtMain {
  std::unordered_set<std::string> items, units, groups;  // numbers as text
  std::set<std::pair<std::string, std::string>> barcodes;  // item, barcode
  std::set<std::pair<std::string, std::string>> standIns;  // item, stand-in
  std::set<std::pair<std::string, std::string>> itemUnits;  // item, unit
  std::set<std::pair<std::string, std::string>> parts;  // kit, part
};

// Reads the part: the deletions after `held` (the item position held here). False with why.
bool ReadRemoved(pugi::xml_node part, long long held, RemovedAtMain& out, std::string& why);

// The removals of one full download, around the writing of its rows.
class PackageRemovals {
 public:
  explicit PackageRemovals(db::Connection& c) : removals_(c) {}

  // The items whose values pass to the package's records: deleted at the main stock since the
  // position held, or deleted there before and kept here (an item the package brings takes
  // the package's values anyway). Read once, before the package is checked. False with the
  // database's words in `why`.
  bool prepare(db::Connection& c, const RemovedAtMain& removed, std::string& why);
  const std::unordered_set<std::string>& passingItems() const { return passing_; }
  // The item groups whose names pass likewise: deleted at the main stock since the position
  // held, or before and kept here.
  const std::unordered_set<std::string>& passingGroups() const { return passingGroups_; }

  // Before the rows: the items deleted at the main stock that the package does not bring go,
  // or stay when rows here name them; those that stay give up the names and barcodes the
  // package gives to its records (`names`: column -> value -> the package's item; `barcodes`:
  // value -> the package's item).
  bool beforeRows(db::Connection& c, const std::unordered_set<std::string>& broughtItems,
                  const std::unordered_map<std::string, std::unordered_map<std::string, std::string>>& names,
                  const std::unordered_map<std::string, std::string>& barcodes, std::string& why);
  // Before the groups' rows: a group deleted at the main stock that the package does not bring
  // goes, or stays when items here name it; one that stays gives up the name the package
  // gives to its own group (`names`: Group_name -> the package's group).
  bool beforeGroups(db::Connection& c, const std::unordered_set<std::string>& broughtGroups,
                    const std::unordered_map<std::string, std::string>& names, std::string& why);
  // The rows of a brought item that the package lacks, about to be removed: false when the row
  // stays (an item's unit that rows here name), said in the notice; a barcode the main stock
  // never removed is said as dropped.
  bool mayRemove(const std::string& table, const db::Params& key, std::string& why);
  // After the rows: the units and groups deleted at the main stock that the package does not
  // bring go, or stay when rows here name them; the brought items are no longer kept as
  // deleted there.
  bool afterRows(db::Connection& c, const std::unordered_set<std::string>& broughtItems,
                 const std::unordered_set<std::string>& broughtUnits, const std::unordered_set<std::string>& broughtGroups,
                 std::string& why);

  std::string notice() const { return removals_.Notice(); }
  size_t said() const { return removals_.SaidSoFar(); }
  void takeBack(size_t said) { removals_.TakeBack(said); }

 private:
  Removals removals_;
  const RemovedAtMain* removed_ = nullptr;
  std::unordered_set<std::string> passing_, noted_, passingGroups_, notedGroups_, notedUnits_;
  // Units of items (item, unit) kept as deleted at the main stock before this run, and those
  // this run keeps.
  std::vector<std::pair<std::string, std::string>> notedItemUnits_;
  std::set<std::pair<std::string, std::string>> keptItemUnits_;
};

}  // namespace exchange
